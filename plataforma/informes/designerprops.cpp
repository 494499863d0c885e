// The designer's property editor.
#include "plataforma/datos/dataset.h"
#include "plataforma/informes/designer.h"
#include "plataforma/informes/designerdialogs.h"
#include "plataforma/informes/dialogs.h"
#include "plataforma/informes/expression.h"
#include "plataforma/informes/images.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace rpt {

namespace {

// A multi-line editor that reports when the user leaves it.
class MemoEdit : public QPlainTextEdit {
public:
    // Left unset, the editor simply reports nothing. The owner assigns it after building the
    // widget and reads the text itself, since the callback carries no argument.
    std::function<void()> onLeave;
    using QPlainTextEdit::QPlainTextEdit;

protected:
    // Uses the document's modified flag as the test for a real edit. setPlainText() leaves that
    // flag clear, so filling the editor and walking through it without typing reports nothing.
    void focusOutEvent(QFocusEvent *e) override {
        QPlainTextEdit::focusOutEvent(e);
        if (onLeave && document()->isModified()) {
            // Cleared before the callback runs: onLeave may open a warning dialog, and a second
            // loss of focus caused by it must not report the same edit again.
            document()->setModified(false);
            onLeave();
        }
    }
};

// An invalid QColor stands for having no colour and gets a word instead of a code. A valid one
// loses its alpha here: QColor(0xd6, 0xe4, 0xf5) gives "#D6E4F5".
QString colorName(const QColor &c) {
    return c.isValid() ? c.name(QColor::HexRgb).toUpper() : QStringLiteral("Ninguno");
}

// Chooses white or black lettering by the grey value of the background. Qt weighs the channels as
// (11r + 16g + 5b) / 32, so pure red gives 87 and white ink, while pure yellow gives 215 and black
// ink.
void paintSwatch(QPushButton *b, const QColor &c) {
    b->setText(colorName(c));
    if (c.isValid()) {
        const QColor ink = qGray(c.rgb()) < 128 ? Qt::white : Qt::black;
        b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid #8a939e;padding:2px 6px}")
                             .arg(c.name(), ink.name()));
    } else {
        // An empty sheet removes the colours of an earlier call, so the button goes back to its
        // ordinary look.
        b->setStyleSheet(QString());
    }
}

// Prefers the field objects of the data set and falls back on its field definitions only when
// there are none. A null data set, such as a failed lookup by name, gives an empty list, so
// callers need no check of their own.
QStringList fieldNames(db::DataSet *ds) {
    QStringList out;
    if (!ds) return out;
    for (db::Field *f : ds->fields()) out << f->fieldName();
    if (out.isEmpty())
        for (const db::FieldDef &d : ds->fieldDefs()) out << d.name;
    return out;
}

}  // namespace

// The constructor already fills the panel, so the owner must be able to answer report(),
// selection(), selectedBand() and options() before it creates this editor.
PropertyEditor::PropertyEditor(DesignerWindow *owner) : QScrollArea(owner), owner_(owner) {
    setObjectName(QStringLiteral("Propiedades"));
    setWidgetResizable(true);
    setMinimumWidth(270);
    refresh();
}

// Finds a row by its visible label, passed without the colon: "Alto" matches the row "Alto:". The
// first match wins. For rows made of several widgets, such as a colour or the font styles, the
// result is the container and not the button or check box inside it.
QWidget *PropertyEditor::editor(const QString &label) const {
    if (!form_) return nullptr;
    for (int i = 0; i < form_->rowCount(); ++i) {
        // Rows that span the form and rows added with an empty label have no label item, so the
        // item is tested before its widget is asked for.
        auto *l = qobject_cast<QLabel *>(
            form_->itemAt(i, QFormLayout::LabelRole) ? form_->itemAt(i, QFormLayout::LabelRole)->widget() : nullptr);
        if (l && l->text() == label + QLatin1Char(':')) {
            QLayoutItem *f = form_->itemAt(i, QFormLayout::FieldRole);
            return f ? f->widget() : nullptr;
        }
    }
    return nullptr;
}

// The common path of the edits made in this panel. The change runs on a copy of the report, and
// the owner receives the whole copy together with a text that names the change, so the live report
// is never altered in place from here.
void PropertyEditor::apply(const std::function<void(Report &)> &change, const QString &what) {
    Report after = owner_->report();
    change(after);
    // The change keeps the selection; the editors stay as they are.
    const auto sel = owner_->selection();
    // Selection and band are read before changeReport(), because they have to be put back after
    // the report has been replaced. Selected elements take precedence over a band, in the same
    // order as in refresh().
    const int band = owner_->selectedBand();
    // While this is set, refresh() returns at once. Without it, a refresh during changeReport() or
    // select() would delete the page holding the very widget whose signal is still being handled.
    applying_ = true;
    owner_->changeReport(after, what);
    if (!sel.empty())
        owner_->select(sel);
    else if (band >= 0)
        owner_->selectBand(band);
    applying_ = false;
}

// Rebuilds the whole panel from the current selection: one element shows its properties, several
// show only their number, otherwise the selected band is shown, and with no band the report
// itself. The editors are not updated in place, so each call makes new ones.
void PropertyEditor::refresh() {
    if (applying_) return;
    auto *page = new QWidget;
    // The rows at the top, one after another; what the panel has left stays below them.
    auto *column = new QVBoxLayout(page);
    form_ = new QFormLayout;
    column->addLayout(form_);
    column->addStretch(1);
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form_->setLabelAlignment(Qt::AlignRight);
    // The scroll area takes ownership of the page and deletes the previous one with all its
    // editors. Pointers to widgets obtained before a refresh must not be used after it. The layout
    // is already on the page here, as QScrollArea requires.
    setWidget(page);
    const auto sel = owner_->selection();
    if (sel.size() == 1)
        showElement(sel[0].first, sel[0].second);
    else if (sel.size() > 1)
        form_->addRow(new QLabel(QStringLiteral("%1 elementos seleccionados").arg(sel.size())));
    else if (owner_->selectedBand() >= 0)
        showBand(owner_->selectedBand());
    else
        showReport();
}

// The handlers connected here run long after this method has returned, so they capture the widget
// and ask the owner for the report again instead of keeping the reference r.
void PropertyEditor::showReport() {
    const Report &r = owner_->report();
    auto *title = new QLabel(QStringLiteral("<b>Informe</b>"));
    form_->addRow(title);
    auto *name = new QLineEdit(r.name);
    name->setObjectName(QStringLiteral("PropNombre"));
    // editingFinished comes both with Enter and with the loss of focus. Comparing with the current
    // report keeps the second signal from recording the same name twice.
    connect(name, &QLineEdit::editingFinished, this, [this, name] {
        if (name->text() != owner_->report().name)
            apply([t = name->text()](Report &x) { x.name = t; }, QStringLiteral("Nombre"));
    });
    form_->addRow(QStringLiteral("Nombre:"), name);
    auto *desc = new MemoEdit;
    desc->setObjectName(QStringLiteral("PropDescripcion"));
    desc->setPlainText(r.description);
    desc->setMaximumHeight(80);
    // No comparison is needed here: MemoEdit calls this only when the text has been modified since
    // it was last loaded or reported.
    desc->onLeave = [this, desc] {
        apply([t = desc->toPlainText()](Report &x) { x.description = t; }, QStringLiteral("Descripción"));
    };
    form_->addRow(QStringLiteral("Descripción:"), desc);
    auto *main = new QComboBox;
    main->setObjectName(QStringLiteral("PropDatosPrincipal"));
    main->addItem(QStringLiteral("(ninguno)"));
    main->addItems(owner_->options().bindings.names());
    // The list is not editable, so a stored name that is not among the bindings leaves the first
    // entry showing. The stored value stays in the report until the user picks something.
    if (!r.mainDataSet.isEmpty()) main->setCurrentText(r.mainDataSet);
    // activated is emitted for the user's choices and not for setCurrentText(), so filling the
    // list changes nothing. Entry 0 is the text "(ninguno)" and is stored as an empty name; the
    // other entries are stored as they read.
    connect(main, &QComboBox::activated, this, [this, main](int i) {
        const QString v = i == 0 ? QString() : main->currentText();
        apply([v](Report &x) { x.mainDataSet = v; }, QStringLiteral("Conjunto principal"));
    });
    form_->addRow(QStringLiteral("Datos:"), main);
    auto *hint = new QLabel(
        QStringLiteral("Cuando el listado se imprime desde su ventana, se recorren los datos de esa ventana."));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color:#5a6470"));
    form_->addRow(hint);
}

// bi is an index into the report's bands and must be valid, as it is not checked. The reference b
// serves only to fill the editors; the handlers keep bi and look the band up again, because each
// change replaces the report.
void PropertyEditor::showBand(int bi) {
    const Band &b = owner_->report().bands[static_cast<size_t>(bi)];
    QString title = bandKindName(b.kind);
    if (!b.group.isEmpty()) title += QStringLiteral(": ") + b.group;
    if (!b.subDetail.isEmpty()) title += QStringLiteral(": ") + b.subDetail;
    // The title is shown as rich text, so the names of groups and details are escaped; a name
    // containing "<" would otherwise be read as markup.
    form_->addRow(new QLabel(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped())));
    auto *height = new QDoubleSpinBox;
    height->setObjectName(QStringLiteral("PropAlto"));
    height->setLocale(QLocale(QLocale::Spanish));
    // The range goes before setValue(), which clamps: under the default upper limit of 99.99 a
    // band 150 mm high would show as 99.99.
    height->setRange(0, 2000);
    height->setDecimals(1);
    height->setSuffix(QStringLiteral(" mm"));
    height->setValue(b.height);
    connect(height, &QDoubleSpinBox::editingFinished, this, [this, bi, height] {
        apply([bi, v = height->value()](Report &x) { x.bands[static_cast<size_t>(bi)].height = v; },
              QStringLiteral("Alto de banda"));
    });
    form_->addRow(QStringLiteral("Alto:"), height);
    auto *visible = new QLineEdit(b.visibleIf);
    visible->setObjectName(QStringLiteral("PropVisibleSi"));
    visible->setPlaceholderText(QStringLiteral("siempre"));
    connect(visible, &QLineEdit::editingFinished, this, [this, bi, visible] {
        const QString t = visible->text().trimmed();
        // Compares trimmed text with the stored condition, so extra spaces around it, or the
        // second editingFinished after Enter, make no change.
        if (t == owner_->report().bands[static_cast<size_t>(bi)].visibleIf) return;
        // An empty condition is accepted without a check and means the band has no condition, as
        // the placeholder "siempre" says. For any other text, a non-empty answer from check() is
        // the reason for rejecting it; the report keeps its old condition while the typed text
        // stays in the editor.
        if (const QString why = t.isEmpty() ? QString() : Expression::check(t); !why.isEmpty()) {
            showWarning(QStringLiteral("Visible si"), QStringLiteral("La condición no es válida: %1").arg(why));
            return;
        }
        apply([bi, t](Report &x) { x.bands[static_cast<size_t>(bi)].visibleIf = t; }, QStringLiteral("Visible si"));
    });
    form_->addRow(QStringLiteral("Visible si:"), visible);
    auto *bg = new QPushButton;
    bg->setObjectName(QStringLiteral("PropFondo"));
    paintSwatch(bg, b.background);
    connect(bg, &QPushButton::clicked, this, [this, bi] {
        const QColor c = QColorDialog::getColor(owner_->report().bands[static_cast<size_t>(bi)].background, this,
                                                QStringLiteral("Color de fondo"), QColorDialog::DontUseNativeDialog);
        apply([bi, c](Report &x) { x.bands[static_cast<size_t>(bi)].background = c; }, QStringLiteral("Fondo"));
    });
    form_->addRow(QStringLiteral("Fondo:"), bg);
    // Builds a check box for one flag of the band. The setter is copied into the handler, which
    // outlives this method, while the reference captures of the helper itself are used only during
    // the call.
    auto check = [&](const char *name, const QString &text, bool value, auto set) {
        auto *c = new QCheckBox(text);
        c->setObjectName(QLatin1String(name));
        // Set before connecting, because toggled is also emitted for changes made by code and
        // would record a change while the panel is being filled.
        c->setChecked(value);
        connect(c, &QCheckBox::toggled, this, [this, bi, set](bool on) {
            apply([bi, on, set](Report &x) { set(x.bands[static_cast<size_t>(bi)], on); }, QStringLiteral("Banda"));
        });
        form_->addRow(QString(), c);
    };
    // Both kinds edit the same flag, newPageBefore, under different wording: for a title the box
    // reads as standing alone on the first page, for a summary as starting a new one.
    if (b.kind == BandKind::Title || b.kind == BandKind::Summary)
        check("PropNuevaPagina",
              b.kind == BandKind::Title ? QStringLiteral("Sola en la primera página")
                                        : QStringLiteral("En una página nueva"),
              b.newPageBefore, [](Band &x, bool on) { x.newPageBefore = on; });
    if (b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter) {
        check("PropPrimeraPagina", QStringLiteral("En la primera página"), b.printOnFirstPage,
              [](Band &x, bool on) { x.printOnFirstPage = on; });
        check("PropUltimaPagina", QStringLiteral("En la última página"), b.printOnLastPage,
              [](Band &x, bool on) { x.printOnLastPage = on; });
    }
}

// Both indices must be valid, as neither is checked. The lambdas below are small builders: each
// makes an editor, fills it from e and connects it to change(). The builders capture by reference
// because they run only inside this method; the handlers they connect capture copies because they
// run later.
void PropertyEditor::showElement(int bi, int ei) {
    const Element &e = owner_->report().bands[static_cast<size_t>(bi)].elements[static_cast<size_t>(ei)];
    form_->addRow(new QLabel(QStringLiteral("<b>%1</b>").arg(elementKindName(e.kind))));
    // Turns a change of one element into a change of the whole report for apply(). It keeps the
    // two indices and not a reference, so it finds the element in whichever copy of the report it
    // is given.
    auto change = [this, bi, ei](const QString &what, auto fn) {
        apply([bi, ei, fn](Report &x) { fn(x.bands[static_cast<size_t>(bi)].elements[static_cast<size_t>(ei)]); },
              what);
    };
    // With expression set, text that is not blank must pass Expression::check() before it is
    // stored. Blank text skips the check, which is how an expression is removed. On rejection the
    // element stays unchanged and the typed text remains for correction.
    auto line = [&](const char *name, const QString &label, const QString &value, auto set, bool expression = false) {
        auto *w = new QLineEdit(value);
        w->setObjectName(QLatin1String(name));
        connect(w, &QLineEdit::editingFinished, this, [this, w, set, change, label, expression, value] {
            const QString t = w->text();
            if (t == value) return;
            if (expression && !t.trimmed().isEmpty()) {
                if (const QString why = Expression::check(t); !why.isEmpty()) {
                    showWarning(label, QStringLiteral("La expresión no es válida: %1").arg(why));
                    return;
                }
            }
            change(label, [set, t](Element &el) { set(el, t); });
        });
        form_->addRow(label + QLatin1Char(':'), w);
        return w;
    };
    // The default lower limit lets a position be negative, to the left of or above the band's
    // origin. Sizes, pen widths and radii pass 0 as lo, since they cannot be negative.
    auto mm = [&](const char *name, const QString &label, double value, auto set, double lo = -1000) {
        auto *s = new QDoubleSpinBox;
        s->setObjectName(QLatin1String(name));
        s->setLocale(QLocale(QLocale::Spanish));
        s->setRange(lo, 5000);
        s->setDecimals(1);
        s->setSingleStep(0.5);
        s->setSuffix(QStringLiteral(" mm"));
        s->setValue(value);
        connect(s, &QDoubleSpinBox::editingFinished, this, [s, set, change, label, value] {
            if (s->value() == value) return;
            change(label, [set, v = s->value()](Element &el) { set(el, v); });
        });
        form_->addRow(label + QLatin1Char(':'), s);
    };
    auto check = [&](const char *name, const QString &text, bool value, auto set) {
        auto *c = new QCheckBox(text);
        c->setObjectName(QLatin1String(name));
        // As with the band's boxes, the state is set before connecting, so building the panel does
        // not fire the handler.
        c->setChecked(value);
        connect(c, &QCheckBox::toggled, this,
                [set, change, text](bool on) { change(text, [set, on](Element &el) { set(el, on); }); });
        form_->addRow(QString(), c);
    };
    // Works with positions and not texts. The callers cast an enum to current and the chosen
    // position back to the enum, so each list of items must follow the order of its enum's values;
    // moving an entry would change what is stored.
    auto combo = [&](const char *name, const QString &label, const QStringList &items, int current, auto set) {
        auto *c = new QComboBox;
        c->setObjectName(QLatin1String(name));
        c->addItems(items);
        c->setCurrentIndex(current);
        connect(c, &QComboBox::activated, this,
                [set, change, label](int i) { change(label, [set, i](Element &el) { set(el, i); }); });
        form_->addRow(label + QLatin1Char(':'), c);
        return c;
    };
    // The row holds the colour button and, where having no colour is allowed, a second button to
    // remove it. The button stretches and the remover keeps its natural width.
    auto color = [&](const char *name, const QString &label, const QColor &value, bool allowNone, auto set) {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *b = new QPushButton;
        b->setObjectName(QLatin1String(name));
        paintSwatch(b, value);
        h->addWidget(b, 1);
        connect(b, &QPushButton::clicked, this, [this, value, set, change, label] {
            // An invalid colour cannot be a useful starting point, so the dialog opens on white in
            // that case.
            const QColor c = QColorDialog::getColor(value.isValid() ? value : QColor(Qt::white), this, label,
                                                    QColorDialog::DontUseNativeDialog);
            // A cancelled dialog returns an invalid colour, which is ignored here. Removing the
            // colour therefore has its own button below, which stores QColor().
            if (c.isValid()) change(label, [set, c](Element &el) { set(el, c); });
        });
        if (allowNone) {
            auto *none = new QPushButton(QStringLiteral("Quitar"));
            // The name derives from that of the colour button, so "PropFondo" gets a companion
            // "PropFondoQuitar" and the two can be found separately.
            none->setObjectName(QLatin1String(name) + QStringLiteral("Quitar"));
            connect(none, &QPushButton::clicked, this,
                    [set, change, label] { change(label, [set](Element &el) { set(el, QColor()); }); });
            h->addWidget(none);
        }
        form_->addRow(label + QLatin1Char(':'), row);
    };
    // Shared by the kinds that can take their content from a data field. Both boxes are editable,
    // so a data set or a field that is not in the lists can still be shown and kept.
    auto dataField = [&]() {
        const Bindings &bind = owner_->options().bindings;
        auto *ds = new QComboBox;
        ds->setObjectName(QStringLiteral("PropDatos"));
        ds->setEditable(true);
        ds->addItems(bind.names());
        ds->setCurrentText(e.dataSet);
        auto *fld = new QComboBox;
        fld->setObjectName(QStringLiteral("PropCampo"));
        fld->setEditable(true);
        // When the bindings have no such data set, find() is expected to give null and
        // fieldNames() turns that into an empty list.
        fld->addItems(fieldNames(bind.find(e.dataSet)));
        fld->setCurrentText(e.field);
        connect(ds, &QComboBox::activated, this, [this, ds, fld, change] {
            // The field list follows the data chosen; the field typed stays as it is.
            const QString campo = fld->currentText();
            // Clearing an editable combo also empties its text, and adding items selects the first
            // one. That is why the field text is saved before and put back after.
            fld->clear();
            fld->addItems(fieldNames(owner_->options().bindings.find(ds->currentText())));
            fld->setCurrentText(campo);
            change(QStringLiteral("Datos"), [t = ds->currentText()](Element &el) { el.dataSet = t; });
        });
        connect(fld, &QComboBox::activated, this, [fld, change] {
            change(QStringLiteral("Campo"), [t = fld->currentText()](Element &el) { el.field = t; });
        });
        form_->addRow(QStringLiteral("Datos:"), ds);
        form_->addRow(QStringLiteral("Campo:"), fld);
    };

    line("PropNombre", QStringLiteral("Nombre"), e.name, [](Element &el, const QString &t) { el.name = t; });
    // Only the rows peculiar to each kind are added here; position, size, font and condition are
    // shared and follow after the switch. A rectangle has nothing of its own at this point.
    switch (e.kind) {
        case ElementKind::Label:
            line("PropTexto", QStringLiteral("Texto"), e.text, [](Element &el, const QString &t) { el.text = t; });
            break;
        case ElementKind::Field:
            dataField();
            line("PropFormato", QStringLiteral("Formato"), e.format,
                 [](Element &el, const QString &t) { el.format = t; });
            break;
        case ElementKind::Expression:
            line(
                "PropExpresion", QStringLiteral("Expresión"), e.text,
                [](Element &el, const QString &t) { el.text = t; }, true);
            line("PropFormato", QStringLiteral("Formato"), e.format,
                 [](Element &el, const QString &t) { el.format = t; });
            break;
        case ElementKind::Memo: {
            auto *m = new MemoEdit;
            m->setObjectName(QStringLiteral("PropTexto"));
            m->setPlainText(e.text);
            m->setMinimumHeight(90);
            m->setToolTip(QStringLiteral("Los datos entre llaves se sustituyen: {qContratosCabecera.NOMBRE}"));
            // Only the inserts between braces are checked as expressions; the plain text around
            // them is accepted as it is. The element receives the full text, braces included, and
            // only if no insert fails.
            m->onLeave = [m, change] {
                const QString t = m->toPlainText();
                // Throwing leaves the loop at the first bad insert and reaches the same warning as
                // an Error raised by splitMemo() itself, so a rejected memo has a single way out.
                try {
                    for (const MemoPart &p : splitMemo(t))
                        if (p.insert)
                            if (const QString why = Expression::check(p.text); !why.isEmpty())
                                throw Error(QStringLiteral("La inserción {%1} no es válida: %2").arg(p.text, why));
                } catch (const Error &err) {
                    showWarning(QStringLiteral("Texto"), err.message());
                    return;
                }
                change(QStringLiteral("Texto"), [t](Element &el) { el.text = t; });
            };
            form_->addRow(QStringLiteral("Texto:"), m);
            line("PropFormato", QStringLiteral("Formato"), e.format,
                 [](Element &el, const QString &t) { el.format = t; });
            break;
        }
        case ElementKind::RichText: {
            dataField();
            auto *edit = new QPushButton(QStringLiteral("Editar el texto..."));
            edit->setObjectName(QStringLiteral("PropEditarTexto"));
            connect(edit, &QPushButton::clicked, this, [this, e, change] {
                bool ok = false;
                const QString rtf = editRichText(this, e.text, &ok);
                // ok tells a cancelled edit from one accepted with empty text; only an accepted
                // edit reaches the report.
                if (ok)
                    change(QStringLiteral("Texto"), [rtf](Element &el) {
                        el.text = rtf;
                        // Text written here replaces a link to a field. The scene draws the stored
                        // text only when the field is empty, so a name left behind would hide it.
                        el.field.clear();
                    });
            });
            form_->addRow(QString(), edit);
            break;
        }
        case ElementKind::Image: {
            dataField();
            auto *load = new QPushButton(QStringLiteral("Cargar imagen..."));
            load->setObjectName(QStringLiteral("PropCargarImagen"));
            connect(load, &QPushButton::clicked, this, [this, change] {
                const FileChoice c = askFile(this, QStringLiteral("Cargar imagen"),
                                             {QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.bmp)")}, 0, {}, false);
                // An empty path means the user chose no file, which ends the operation without a
                // warning.
                if (c.path.isEmpty()) return;
                QByteArray bytes;
                // An empty result means success, with the contents in bytes; otherwise it is the
                // reason shown to the user. The element is touched only after success.
                const QString why = readImageFile(c.path, bytes);
                if (!why.isEmpty()) {
                    showWarning(QStringLiteral("Cargar imagen"),
                                QStringLiteral("No se puede usar la imagen: %1.").arg(why));
                    return;
                }
                change(QStringLiteral("Imagen"), [bytes](Element &el) {
                    el.imageData = bytes;
                    // The loaded picture takes the place of a picture coming from a field, so the
                    // link is dropped in the same change.
                    el.field.clear();
                });
            });
            form_->addRow(QString(), load);
            combo("PropEscala", QStringLiteral("Escala"),
                  {QStringLiteral("Ajustar"), QStringLiteral("Estirar"), QStringLiteral("Original")}, int(e.scale),
                  [](Element &el, int i) { el.scale = ImageScale(i); });
            break;
        }
        case ElementKind::Line:
            combo("PropDireccion", QStringLiteral("Dirección"),
                  {QStringLiteral("Horizontal"), QStringLiteral("Vertical"), QStringLiteral("Diagonal"),
                   QStringLiteral("Diagonal hacia arriba")},
                  int(e.line), [](Element &el, int i) { el.line = LineDirection(i); });
            break;
        case ElementKind::Rectangle:
            break;
    }
    // moveLeft() and moveTop() shift the rectangle and keep its size; setLeft() would move one
    // edge and alter the width. Positions are relative to the body of the band, below its title
    // strip.
    mm("PropX", QStringLiteral("Izquierda"), e.rect.x(), [](Element &el, double v) { el.rect.moveLeft(v); });
    mm("PropY", QStringLiteral("Arriba"), e.rect.y(), [](Element &el, double v) { el.rect.moveTop(v); });
    mm(
        "PropAncho", QStringLiteral("Ancho"), e.rect.width(), [](Element &el, double v) { el.rect.setWidth(v); }, 0);
    mm(
        "PropAlto", QStringLiteral("Alto"), e.rect.height(), [](Element &el, double v) { el.rect.setHeight(v); }, 0);
    if (e.isText()) {
        auto *font = new QFontComboBox;
        font->setObjectName(QStringLiteral("PropFuente"));
        // The stored size is not passed with the family, because the size has its own editor and
        // the handler reads back only the family name.
        font->setCurrentFont(QFont(e.font.family));
        connect(font, &QFontComboBox::activated, this, [font, change] {
            change(QStringLiteral("Fuente"), [f = font->currentFont().family()](Element &el) { el.font.family = f; });
        });
        form_->addRow(QStringLiteral("Fuente:"), font);
        auto *size = new QDoubleSpinBox;
        size->setObjectName(QStringLiteral("PropTamano"));
        size->setLocale(QLocale(QLocale::Spanish));
        size->setRange(1, 200);
        size->setDecimals(1);
        size->setSuffix(QStringLiteral(" pt"));
        size->setValue(e.font.size);
        connect(size, &QDoubleSpinBox::editingFinished, this, [size, change, old = e.font.size] {
            if (size->value() != old)
                change(QStringLiteral("Tamaño"), [v = size->value()](Element &el) { el.font.size = v; });
        });
        form_->addRow(QStringLiteral("Tamaño:"), size);
        auto *styles = new QWidget;
        auto *h = new QHBoxLayout(styles);
        h->setContentsMargins(0, 0, 0, 0);
        // A variant of check() that places its box in the shared horizontal row, so the three
        // styles take a single line of the form.
        auto style = [&](const char *name, const QString &text, bool value, auto set) {
            auto *c = new QCheckBox(text);
            c->setObjectName(QLatin1String(name));
            c->setChecked(value);
            connect(c, &QCheckBox::toggled, this,
                    [set, change, text](bool on) { change(text, [set, on](Element &el) { set(el, on); }); });
            h->addWidget(c);
        };
        style("PropNegrita", QStringLiteral("Negrita"), e.font.bold, [](Element &el, bool on) { el.font.bold = on; });
        style("PropCursiva", QStringLiteral("Cursiva"), e.font.italic,
              [](Element &el, bool on) { el.font.italic = on; });
        style("PropSubrayado", QStringLiteral("Subrayado"), e.font.underline,
              [](Element &el, bool on) { el.font.underline = on; });
        form_->addRow(QStringLiteral("Estilo:"), styles);
        color("PropColor", QStringLiteral("Color"), e.color, false, [](Element &el, const QColor &c) { el.color = c; });
        combo("PropAlineacion", QStringLiteral("Alineación"),
              {QStringLiteral("Izquierda"), QStringLiteral("Centro"), QStringLiteral("Derecha")}, int(e.hAlign),
              [](Element &el, int i) { el.hAlign = HAlign(i); });
        combo("PropVertical", QStringLiteral("Vertical"),
              {QStringLiteral("Arriba"), QStringLiteral("Centro"), QStringLiteral("Abajo")}, int(e.vAlign),
              [](Element &el, int i) { el.vAlign = VAlign(i); });
        check("PropAjustar", QStringLiteral("Partir en líneas"), e.wordWrap,
              [](Element &el, bool on) { el.wordWrap = on; });
        check("PropReducir", QStringLiteral("Reducir hasta caber"), e.shrink,
              [](Element &el, bool on) { el.shrink = on; });
        check("PropSuprimir", QStringLiteral("Suprimir valores repetidos"), e.suppressRepeated,
              [](Element &el, bool on) { el.suppressRepeated = on; });
        check("PropMarco", QStringLiteral("Con marco"), e.frame, [](Element &el, bool on) { el.frame = on; });
    }
    if (e.isText() || e.kind == ElementKind::RichText || e.kind == ElementKind::Rectangle ||
        e.kind == ElementKind::Line)
        check("PropCrecer", QStringLiteral("Crecer con su contenido"), e.stretch,
              [](Element &el, bool on) { el.stretch = on; });
    if (e.kind != ElementKind::Image && e.kind != ElementKind::Line)
        color("PropFondo", QStringLiteral("Fondo"), e.background, true,
              [](Element &el, const QColor &c) { el.background = c; });
    // The frame of a text is drawn with the same pen as lines and rectangles, so a framed element
    // gets these two rows as well.
    if (e.kind == ElementKind::Line || e.kind == ElementKind::Rectangle || e.frame) {
        mm(
            "PropGrosor", QStringLiteral("Grosor"), e.penWidth, [](Element &el, double v) { el.penWidth = v; }, 0);
        color("PropColorLinea", QStringLiteral("Color de línea"), e.penColor, false,
              [](Element &el, const QColor &c) { el.penColor = c; });
    }
    if (e.kind == ElementKind::Rectangle)
        mm(
            "PropRadio", QStringLiteral("Radio"), e.radius, [](Element &el, double v) { el.radius = v; }, 0);
    // Stored without surrounding spaces, so a condition made only of blanks becomes empty, which
    // stands for no condition.
    line(
        "PropVisibleSi", QStringLiteral("Visible si"), e.visibleIf,
        [](Element &el, const QString &t) { el.visibleIf = t.trimmed(); }, true);
}

}  // namespace rpt
