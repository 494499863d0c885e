/*
 * Asks the user for a file, shows warnings and errors, and paints the tool icons in code instead
 * of loading them. The dialogs all go through ui::DialogService: each function fills a request and
 * hands it to show(). The file question also supplies a callback that runs a QFileDialog, and
 * afterwards reconciles the typed extension with the chosen filter. The icon painter stands apart
 * from the dialogs and keeps nothing between calls.
 */
#include "plataforma/informes/dialogs.h"

#include "plataforma/ui/dialogservice.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegularExpression>

namespace rpt {

namespace {

// Collects what follows each "*." in a Qt name filter, in order and without the dot: "Images
// (*.png *.jpg)" gives png and jpg. "All files (*.*)" gives an empty list, because the pattern
// needs at least one letter or digit after the dot.
QStringList extensionsOf(const QString &filter) {
    QStringList out;
    const QRegularExpression re(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    for (auto it = re.globalMatch(filter); it.hasNext();) out << it.next().captured(1);
    return out;
}

}  // namespace

// Returns a default FileChoice when the user cancels or the name is blank. Otherwise the path
// comes back trimmed, with the index in filters of the format to use. A selected outside the list,
// such as -1, just means that no filter is preselected.
FileChoice askFile(QWidget *parent, const QString &title, const QStringList &filters, int selected,
                   const QString &initial, bool save) {
    ui::DialogRequest r;
    r.kind = ui::DialogKind::TextRequest;
    r.title = title;
    // Double semicolons are Qt's own separator between name filters. The file dialog below does
    // not read this text; it takes the list itself.
    r.text = filters.join(QStringLiteral(";;"));
    r.initialText = initial;
    r.buttons = {ui::Answer::OK, ui::Answer::Cancel};
    // Carries the filter out of the callback beside the result, which is filled there with just an
    // answer and a text. It stays at selected unless a file is accepted.
    int chosenFilter = selected;
    // Captures this call's locals by reference, so the callback must not be kept or run after
    // askFile() has returned.
    r.present = [&](const ui::DialogRequest &q) {
        QFileDialog dlg(parent, q.title);
        dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // AnyFile lets the user type a name that does not exist yet; ExistingFile insists on one
        // that does.
        dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dlg.setNameFilters(filters);
        if (selected >= 0 && selected < filters.size()) dlg.selectNameFilter(filters[selected]);
        if (!q.initialText.isEmpty()) {
            // An absolute path such as /tmp/a/ventas.pdf opens the dialog in /tmp/a with
            // ventas.pdf filled in. A bare ventas.pdf fills in the name and leaves the dialog's
            // directory alone.
            const QFileInfo fi(q.initialText);
            if (fi.isAbsolute()) dlg.setDirectory(fi.absolutePath());
            dlg.selectFile(fi.fileName());
        }
        ui::DialogResult res;
        // The emptiness test guards constFirst(), which must not be called on an empty list.
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
            res.answer = ui::Answer::OK;
            res.text = dlg.selectedFiles().constFirst();
            // indexOf() gives -1 if the dialog reports a filter that is not in the list; the
            // checks after show() deal with that.
            chosenFilter = static_cast<int>(filters.indexOf(dlg.selectedNameFilter()));
        } else {
            res.answer = ui::Answer::Cancel;
        }
        return res;
    };
    const ui::DialogResult res = ui::DialogService::instance().show(r);
    FileChoice c;
    if (res.answer != ui::Answer::OK || res.text.trimmed().isEmpty()) return c;
    c.path = res.text.trimmed();
    // Takes only what follows the last dot, so ventas.tar.gz gives gz, and a name without a dot
    // gives an empty suffix that matches no filter.
    const QString suffix = QFileInfo(c.path).suffix();
    // The extension names the format; without one the chosen filter gives both.
    int byExtension = -1;
    // The first filter that lists the extension wins. The bound on byExtension stops the outer
    // loop; the inner one may run on, but can only store the same i again.
    for (int i = 0; i < filters.size() && byExtension < 0; ++i)
        for (const QString &e : extensionsOf(filters[i]))
            if (e.compare(suffix, Qt::CaseInsensitive) == 0) byExtension = i;
    // The user's filter is kept if it lists the extension too, which matters when two filters
    // share one. With "PDF (*.pdf)" at 0 and "Excel (*.xlsx)" at 1, typing ventas.xlsx under
    // filter 0 moves the choice to 1. value() returns an empty string for an index past the end,
    // so the lookup cannot overrun.
    if (byExtension >= 0 &&
        (chosenFilter < 0 || !extensionsOf(filters.value(chosenFilter)).contains(suffix, Qt::CaseInsensitive)))
        chosenFilter = byExtension;
    // Reached with a bad index only if the extension did not settle it either. A selected of -1
    // becomes 0 here, so callers never receive a negative filter.
    if (chosenFilter < 0 || chosenFilter >= filters.size()) chosenFilter = std::max(0, selected);
    // Has to follow the choice of filter, because the filter supplies the ending: ventas under
    // "PDF (*.pdf)" becomes ventas.pdf. A filter such as "*.*" has no extension to offer, and the
    // name stays as typed. Names of files to open are never altered.
    if (save && suffix.isEmpty()) {
        const QStringList ext = extensionsOf(filters.value(chosenFilter));
        if (!ext.isEmpty()) c.path += QLatin1Char('.') + ext.front();
    }
    c.filter = chosenFilter;
    return c;
}

// Sent as a Notice, where showFailure() sends an Error. Neither looks at the service's answer, so
// callers cannot learn how the message was closed.
void showWarning(const QString &title, const QString &text) {
    ui::DialogRequest r;
    r.kind = ui::DialogKind::Notice;
    r.title = title;
    r.text = text;
    r.icon = ui::DialogIcon::Warning;
    ui::DialogService::instance().show(r);
}

void showFailure(const QString &title, const QString &text) {
    ui::DialogRequest r;
    r.kind = ui::DialogKind::Error;
    r.title = title;
    r.text = text;
    r.icon = ui::DialogIcon::Error;
    ui::DialogService::instance().show(r);
}

// Every icon is described once on a 24 by 24 grid and painted afresh at four sizes, so strokes
// stay sharp where a scaled bitmap would blur. An unknown name matches no branch and yields fully
// transparent pixmaps, not a null icon. As with any QPixmap, the GUI application object must exist
// first.
QIcon toolIcon(const QString &name) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pm(size, size);
        // A new QPixmap has undefined contents, so it must be cleared before anything is painted
        // on it.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps grid units to pixels: at size 48 the factor is 2 and the 1.6 pen draws 3.2 pixels
        // wide; at 16 the factor is 2/3 and it draws about 1.07.
        p.scale(size / 24.0, size / 24.0);
        const QColor ink(0x33, 0x3d, 0x4a), blue(0x2f, 0x6f, 0xc9), paper(0xfd, 0xfd, 0xfd), red(0xc9, 0x3c, 0x2f);
        QPen pen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        // Leaves the brush empty afterwards, so shapes that follow are outlines until a branch
        // sets a brush again.
        auto page = [&](QRectF r) {
            p.setBrush(paper);
            p.drawRect(r);
            p.setBrush(Qt::NoBrush);
        };
        // Two flags give the four navigation icons. The bar sits just beyond the tip: a left arrow
        // ends at x 7 with its bar from 4 to 6, a right one ends at 17 with its bar from 18 to 20.
        // Pen and brush stay changed, so nothing should be drawn after it in the default style.
        auto arrow = [&](bool left, bool bar) {
            p.setBrush(blue);
            p.setPen(QPen(blue.darker(130), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPolygonF tri;
            if (left)
                tri << QPointF(15, 5) << QPointF(15, 19) << QPointF(7, 12);
            else
                tri << QPointF(9, 5) << QPointF(9, 19) << QPointF(17, 12);
            p.drawPolygon(tri);
            if (bar) p.drawRect(left ? QRectF(4, 5, 2, 14) : QRectF(18, 5, 2, 14));
        };
        // Puts the normal pen back after the thick handle but keeps the pale blue brush, which is
        // why the zoom-fit rectangle comes out filled.
        auto magnifier = [&]() {
            p.setBrush(QColor(0xe8, 0xf1, 0xfc));
            p.drawEllipse(QRectF(3, 3, 13, 13));
            p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
            p.setPen(pen);
        };
        if (name == QLatin1String("zoom-fit")) {
            magnifier();
            p.drawRect(QRectF(6.5, 6, 6, 7));
        } else if (name == QLatin1String("zoom-100")) {
            magnifier();
            QFont f = p.font();
            // Font pixel sizes are grid units too, since the painter's scale applies to text: 7
            // here becomes 14 pixels in the 48 pixel icon.
            f.setPixelSize(7);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRectF(3, 3, 13, 13), Qt::AlignCenter, QStringLiteral("1:1"));
        } else if (name == QLatin1String("zoom-width")) {
            magnifier();
            p.drawLine(QPointF(5.5, 9.5), QPointF(13.5, 9.5));
            p.drawLine(QPointF(5.5, 9.5), QPointF(7.5, 7.5));
            p.drawLine(QPointF(5.5, 9.5), QPointF(7.5, 11.5));
            p.drawLine(QPointF(13.5, 9.5), QPointF(11.5, 7.5));
            p.drawLine(QPointF(13.5, 9.5), QPointF(11.5, 11.5));
        } else if (name == QLatin1String("first")) {
            arrow(true, true);
        } else if (name == QLatin1String("prev")) {
            arrow(true, false);
        } else if (name == QLatin1String("next")) {
            arrow(false, false);
        } else if (name == QLatin1String("last")) {
            arrow(false, true);
        } else if (name == QLatin1String("print") || name == QLatin1String("print-setup")) {
            // Painted back to front: the body covers the foot of the rear sheet, and the front
            // sheet then covers the lower part of the body.
            page(QRectF(7, 3, 10, 7));
            p.setBrush(QColor(0xc8, 0xcf, 0xd8));
            p.drawRoundedRect(QRectF(3, 9, 18, 8), 2, 2);
            page(QRectF(7, 14, 10, 7));
            p.drawLine(QPointF(9, 17), QPointF(15, 17));
            if (name == QLatin1String("print-setup")) {
                p.setBrush(QColor(0xf0, 0xb4, 0x29));
                p.setPen(QPen(ink, 1.2));
                // Both circles are centred on (18.5, 16.5), the smaller one inside the larger.
                p.drawEllipse(QRectF(14, 12, 9, 9));
                p.drawEllipse(QRectF(17, 15, 3, 3));
            }
        } else if (name == QLatin1String("save")) {
            p.setBrush(blue);
            p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
            p.setBrush(paper);
            p.drawRect(QRectF(7, 3, 10, 7));
            p.setBrush(QColor(0xdd, 0xe3, 0xea));
            p.drawRect(QRectF(6, 13, 12, 8));
        } else if (name == QLatin1String("open")) {
            p.setBrush(QColor(0xf0, 0xc0, 0x4a));
            QPainterPath path;
            path.moveTo(2.5, 19);
            path.lineTo(2.5, 5);
            path.lineTo(9, 5);
            path.lineTo(11, 7.5);
            path.lineTo(20, 7.5);
            path.lineTo(20, 19);
            path.closeSubpath();
            p.drawPath(path);
            p.setBrush(QColor(0xf7, 0xd7, 0x7a));
            // Comes after the back of the folder so that the slanted front overlaps it.
            QPolygonF front;
            front << QPointF(2.5, 19) << QPointF(5.5, 10.5) << QPointF(22.5, 10.5) << QPointF(20, 19);
            p.drawPolygon(front);
        } else if (name == QLatin1String("mail")) {
            p.setBrush(paper);
            p.drawRect(QRectF(2.5, 5.5, 19, 13));
            p.drawPolyline(QPolygonF() << QPointF(2.5, 5.5) << QPointF(12, 13) << QPointF(21.5, 5.5));
            p.setPen(QPen(red, 1.6));
            p.drawLine(QPointF(2.5, 18.5), QPointF(9.5, 12));
            p.drawLine(QPointF(21.5, 18.5), QPointF(14.5, 12));
        } else if (name == QLatin1String("close")) {
            p.setPen(QPen(red, 2.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(6, 6), QPointF(18, 18));
            p.drawLine(QPointF(18, 6), QPointF(6, 18));
        } else if (name == QLatin1String("select")) {
            p.setBrush(paper);
            QPolygonF a;
            a << QPointF(6, 3) << QPointF(6, 19) << QPointF(10, 15) << QPointF(13, 21) << QPointF(15.5, 20)
              << QPointF(12.5, 14) << QPointF(18, 14);
            p.drawPolygon(a);
        } else if (name == QLatin1String("label")) {
            QFont f = p.font();
            f.setPixelSize(17);
            f.setBold(true);
            // If this family is not installed, Qt substitutes another, so the letter's shape can
            // vary between systems.
            f.setFamily(QStringLiteral("DejaVu Serif"));
            p.setFont(f);
            p.setPen(blue.darker(120));
            p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("A"));
        } else if (name == QLatin1String("field")) {
            p.setBrush(QColor(0xe8, 0xf1, 0xfc));
            p.drawRoundedRect(QRectF(2.5, 6.5, 19, 11), 2, 2);
            QFont f = p.font();
            f.setPixelSize(8);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRectF(2.5, 6.5, 19, 11), Qt::AlignCenter, QStringLiteral("abc"));
        } else if (name == QLatin1String("expression")) {
            QFont f = p.font();
            f.setPixelSize(15);
            f.setItalic(true);
            f.setFamily(QStringLiteral("DejaVu Serif"));
            p.setFont(f);
            p.setPen(QColor(0x7a, 0x3f, 0xb5));
            // The literal holds a non-ASCII character, so this source has to stay in UTF-8.
            p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("ƒx"));
        } else if (name == QLatin1String("memo") || name == QLatin1String("rich")) {
            page(QRectF(4.5, 2.5, 15, 19));
            // Lines fall at y 7, 10.5, 14 and 17.5, and the last stops at x 13 like the end of a
            // paragraph. The rich variant then covers the start of the first one in red.
            for (int i = 0; i < 4; ++i) p.drawLine(QPointF(7, 7 + i * 3.5), QPointF(i == 3 ? 13 : 17, 7 + i * 3.5));
            if (name == QLatin1String("rich")) {
                p.setPen(QPen(red, 2));
                p.drawLine(QPointF(7, 7), QPointF(12, 7));
            }
        } else if (name == QLatin1String("image")) {
            p.setBrush(paper);
            p.drawRect(QRectF(2.5, 4.5, 19, 15));
            p.setBrush(QColor(0x5c, 0xa8, 0x5c));
            QPolygonF hill;
            hill << QPointF(3, 19) << QPointF(9, 11) << QPointF(13, 16) << QPointF(16, 13) << QPointF(21, 19);
            // Without an outline the hill ends exactly at its points, from x 3 to 21 and down to y
            // 19, just inside the frame's edges at 2.5, 21.5 and 19.5.
            p.setPen(Qt::NoPen);
            p.drawPolygon(hill);
            p.setBrush(QColor(0xf0, 0xb4, 0x29));
            p.drawEllipse(QRectF(14, 6.5, 4, 4));
        } else if (name == QLatin1String("line")) {
            p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4, 20), QPointF(20, 4));
        } else if (name == QLatin1String("rect")) {
            p.setBrush(QColor(0xe8, 0xf1, 0xfc));
            p.drawRect(QRectF(3.5, 6.5, 17, 11));
        } else if (name == QLatin1String("undo") || name == QLatin1String("redo")) {
            const bool undo = name == QLatin1String("undo");
            p.save();
            if (!undo) {
                // Mirrors the undo drawing, taking x to 24 - x, so the arrow tip at 2 lands on 22.
                // The translation must come before the scale; the other way round everything would
                // fall left of the canvas.
                p.translate(24, 0);
                p.scale(-1, 1);
            }
            QPainterPath path;
            path.moveTo(6, 10);
            path.cubicTo(10, 4, 22, 6, 19, 16);
            p.setPen(QPen(blue, 2.4, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(path);
            p.setBrush(blue);
            p.setPen(Qt::NoPen);
            p.drawPolygon(QPolygonF() << QPointF(2, 11) << QPointF(10, 4) << QPointF(10, 14));
            p.restore();
        } else if (name.startsWith(QLatin1String("align-"))) {
            p.setPen(QPen(ink, 1.6));
            // Any other name starting with "align-" leaves all four flags false and gets the
            // same-size picture in the last branch.
            const bool left = name == QLatin1String("align-left"), right = name == QLatin1String("align-right");
            const bool top = name == QLatin1String("align-top"), bottom = name == QLatin1String("align-bottom");
            p.setBrush(QColor(0xe8, 0xf1, 0xfc));
            if (left || right) {
                const double x = left ? 4 : 20;
                p.drawLine(QPointF(x, 3), QPointF(x, 21));
                // Both bars share the edge 1.5 from the guide: they start at 5.5 for a guide at 4,
                // or end at 18.5 for one at 20 (6.5 + 12 and 11.5 + 7). The vertical pair below
                // uses the same figures on y.
                p.drawRect(left ? QRectF(5.5, 6, 12, 4) : QRectF(6.5, 6, 12, 4));
                p.drawRect(left ? QRectF(5.5, 14, 7, 4) : QRectF(11.5, 14, 7, 4));
            } else if (top || bottom) {
                const double y = top ? 4 : 20;
                p.drawLine(QPointF(3, y), QPointF(21, y));
                p.drawRect(top ? QRectF(6, 5.5, 4, 12) : QRectF(6, 6.5, 4, 12));
                p.drawRect(top ? QRectF(14, 5.5, 4, 7) : QRectF(14, 11.5, 4, 7));
            } else {  // same size
                p.drawRect(QRectF(4, 4, 16, 6));
                p.drawRect(QRectF(4, 14, 16, 6));
            }
        } else if (name == QLatin1String("grid")) {
            p.setPen(QPen(ink, 1));
            for (int i = 0; i < 4; ++i) {
                // Steps of 5.3 put the lines at 4, 9.3, 14.6 and 19.9, nearly filling the span
                // from 3 to 21.
                p.drawLine(QPointF(4 + i * 5.3, 3), QPointF(4 + i * 5.3, 21));
                p.drawLine(QPointF(3, 4 + i * 5.3), QPointF(21, 4 + i * 5.3));
            }
        } else if (name == QLatin1String("preview")) {
            page(QRectF(3.5, 2.5, 13, 17));
            p.drawLine(QPointF(6, 7), QPointF(14, 7));
            p.drawLine(QPointF(6, 10), QPointF(12, 10));
            p.setBrush(QColor(0xe8, 0xf1, 0xfc));
            p.drawEllipse(QRectF(11, 11, 8, 8));
            p.setPen(QPen(ink, 2.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(18, 18), QPointF(21.5, 21.5));
        } else if (name == QLatin1String("page-setup")) {
            page(QRectF(5.5, 2.5, 13, 19));
            p.setPen(QPen(blue, 1, Qt::DashLine));
            // Set 2.5 inside the sheet on all four sides; page() left no brush, so only the dashes
            // are drawn.
            p.drawRect(QRectF(8, 5, 8, 14));
        } else if (name == QLatin1String("group")) {
            p.setBrush(QColor(0xf7, 0xe3, 0xb0));
            p.drawRect(QRectF(3, 4, 18, 5));
            p.setBrush(paper);
            p.drawRect(QRectF(7, 11, 14, 3));
            p.drawRect(QRectF(7, 16, 14, 3));
        } else if (name == QLatin1String("delete")) {
            p.setPen(QPen(red, 2.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(6, 6), QPointF(18, 18));
            p.drawLine(QPointF(18, 6), QPointF(6, 18));
        } else if (name == QLatin1String("new")) {
            page(QRectF(5.5, 2.5, 13, 19));
            p.setPen(QPen(QColor(0x3c, 0x9a, 0x4b), 2.4, Qt::SolidLine, Qt::RoundCap));
            // The two strokes cross at (16, 18), over the sheet's lower right corner.
            p.drawLine(QPointF(16, 14), QPointF(16, 22));
            p.drawLine(QPointF(12, 18), QPointF(20, 18));
        }
        // Painting must finish before the pixmap is handed to the icon; the painter's destructor
        // would run only after addPixmap().
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

}  // namespace rpt
