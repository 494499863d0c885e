/*
 * Works on a report's definition: it finds, creates and orders bands, sets the paper, checks the
 * whole for consistency and builds a starter listing. Bands are stored in the order they were
 * added and point to their group or sub-detail by name, compared without regard to case. Creating
 * a band doesn't check that its owner exists; validate() does that later. orderedBands() gives the
 * layout order as a separate list of pointers and leaves the stored order alone.
 */
#include "plataforma/informes/report.h"

#include <QSet>

#include <algorithm>

namespace rpt {

namespace {

struct Paper {
    const char *name;
    double width, height;  // portrait, mm
};

constexpr Paper kPapers[] = {
    {"A4", 210, 297}, {"A5", 148, 210}, {"A3", 297, 420}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6},
};

// Ranks for the sort in orderedBands(). The three sub-detail kinds must keep neighbouring ranks (6
// to 8): that sort compares them by sub-detail first, and a kind ranked between them would make
// its order contradictory. A value outside the enum goes last, as 12.
int kindRank(BandKind k) {
    switch (k) {
        case BandKind::Background:
            return 0;
        case BandKind::PageHeader:
            return 1;
        case BandKind::Title:
            return 2;
        case BandKind::ColumnHeader:
            return 3;
        case BandKind::GroupHeader:
            return 4;
        case BandKind::Detail:
            return 5;
        case BandKind::SubDetailHeader:
            return 6;
        case BandKind::SubDetail:
            return 7;
        case BandKind::SubDetailFooter:
            return 8;
        case BandKind::GroupFooter:
            return 9;
        case BandKind::Summary:
            return 10;
        case BandKind::PageFooter:
            return 11;
    }
    return 12;
}

bool ownedByGroup(BandKind k) { return k == BandKind::GroupHeader || k == BandKind::GroupFooter; }
bool ownedBySubDetail(BandKind k) {
    return k == BandKind::SubDetailHeader || k == BandKind::SubDetail || k == BandKind::SubDetailFooter;
}

// The owner counts only for group and sub-detail kinds. For the others it is ignored, so a report
// has at most one page header or detail band as far as the lookups can tell.
bool sameOwner(const Band &b, BandKind kind, const QString &owner) {
    if (b.kind != kind) return false;
    if (ownedByGroup(kind)) return b.group.compare(owner, Qt::CaseInsensitive) == 0;
    if (ownedBySubDetail(kind)) return b.subDetail.compare(owner, Qt::CaseInsensitive) == 0;
    return true;
}

}  // namespace

// A width set by hand wins, even if the columns then don't fit. Otherwise the gaps are taken off
// and the rest is shared: 190 mm printable with 2 columns and a 5 mm gap gives (190 - 5) / 2 =
// 92.5 mm. The floor of 1 mm keeps the result positive when the gaps use up the width.
double Page::columnWidth() const {
    const int n = std::max(1, columns.count);
    if (columns.width > 0) return columns.width;
    return std::max(1.0, (printableWidth() - (n - 1) * columns.gap) / n);
}

// Stores the table's own spelling of the name, and swaps the sides for landscape: "a4" becomes
// "A4" at 297 x 210. An unknown name returns false and leaves the page as it was.
bool Page::applyPaper(const QString &name, Orientation o) {
    for (const Paper &p : kPapers) {
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) != 0) continue;
        paper = QLatin1String(p.name);
        orientation = o;
        width = o == Orientation::Portrait ? p.width : p.height;
        height = o == Orientation::Portrait ? p.height : p.width;
        return true;
    }
    return false;
}

// The last entry isn't in the paper table, so applyPaper() returns false for it and the present
// measurements stay.
QStringList Page::paperNames() {
    QStringList out;
    for (const Paper &p : kPapers) out << QLatin1String(p.name);
    out << QStringLiteral("Personalizado");
    return out;
}

// Rich text is not included, although it holds text too.
bool Element::isText() const {
    return kind == ElementKind::Label || kind == ElementKind::Field || kind == ElementKind::Expression ||
           kind == ElementKind::Memo;
}

// The pointer leads into the report's own list, so don't keep it across adding or removing bands.
// Null when there is no such band.
const Band *Report::band(BandKind kind, const QString &owner) const {
    for (const Band &b : bands)
        if (sameOwner(b, kind, owner)) return &b;
    return nullptr;
}

Band *Report::band(BandKind kind, const QString &owner) {
    for (Band &b : bands)
        if (sameOwner(b, kind, owner)) return &b;
    return nullptr;
}

// An existing band comes back unchanged; the starting height is given only to a new one: the full
// printable height for a background, 8 mm for the rest. A background therefore keeps the height of
// the page as it was at creation, even if the paper changes later.
Band &Report::ensureBand(BandKind kind, const QString &owner) {
    if (Band *b = band(kind, owner)) return *b;
    Band b;
    b.kind = kind;
    if (ownedByGroup(kind)) b.group = owner;
    if (ownedBySubDetail(kind)) b.subDetail = owner;
    b.height = kind == BandKind::Background ? page.printableHeight() : 8;
    bands.push_back(std::move(b));
    return bands.back();
}

// The position is also the nesting level, outermost group first, as orderedBands() uses it.
// Unknown names give -1.
int Report::groupIndex(const QString &name) const {
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

const SubDetail *Report::subDetail(const QString &name) const {
    for (const SubDetail &s : subDetails)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

// With groups Region and Customer the headers come out as Region, Customer and the footers as
// Customer, Region, so that they nest around the detail. The pointers refer to this report's bands
// and are good only while that list isn't changed.
std::vector<const Band *> Report::orderedBands() const {
    std::vector<const Band *> out;
    for (const Band &b : bands) out.push_back(&b);
    auto subIndex = [this](const QString &n) {
        for (size_t i = 0; i < subDetails.size(); ++i)
            if (subDetails[i].name.compare(n, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
        return -1;
    };
    std::stable_sort(out.begin(), out.end(), [&](const Band *a, const Band *b) {
        const int ra = kindRank(a->kind), rb = kindRank(b->kind);
        // Group headers outer first, footers inner first; sub-details by their order,
        // the three bands of one sub-detail together.
        const bool subA = ownedBySubDetail(a->kind), subB = ownedBySubDetail(b->kind);
        // Rank alone would put the headers of all sub-details before the first one's rows.
        // Comparing the sub-detail first gives header, rows and footer of one, then those of the
        // next. A band whose sub-detail is unknown has index -1 and goes ahead of the known ones.
        if (subA && subB) {
            const int sa = subIndex(a->subDetail), sb = subIndex(b->subDetail);
            if (sa != sb) return sa < sb;
            return ra < rb;
        }
        if (ra != rb) return ra < rb;
        if (a->kind == BandKind::GroupHeader) return groupIndex(a->group) < groupIndex(b->group);
        if (a->kind == BandKind::GroupFooter) return groupIndex(a->group) > groupIndex(b->group);
        // Equal bands keep their stored order, thanks to the stable sort.
        return false;
    });
    return out;
}

// Raises the first problem found as an Invalid error and changes nothing. Groups and sub-details
// go first because the band checks look up the names gathered there.
void Report::validate() const {
    QSet<QString> groupNames;
    for (const Group &g : groups) {
        const QString key = g.name.toUpper();
        if (g.name.trimmed().isEmpty()) throw Error(QStringLiteral("Hay un grupo sin nombre."), Error::Kind::Invalid);
        if (groupNames.contains(key))
            throw Error(QStringLiteral("El grupo \"%1\" está repetido.").arg(g.name), Error::Kind::Invalid);
        groupNames.insert(key);
    }
    QSet<QString> subNames;
    for (const SubDetail &s : subDetails) {
        const QString key = s.name.toUpper();
        if (s.name.trimmed().isEmpty() || subNames.contains(key))
            throw Error(QStringLiteral("Hay un subdetalle sin nombre o repetido."), Error::Kind::Invalid);
        if (s.dataSet.trimmed().isEmpty())
            throw Error(QStringLiteral("El subdetalle \"%1\" no tiene conjunto de datos.").arg(s.name),
                        Error::Kind::Invalid);
        // Master and detail fields are paired by count, with empty parts skipped: "A;;B" against
        // "C;D" passes as two and two, "A;B" against "C" fails.
        if (s.masterFields.split(';', Qt::SkipEmptyParts).size() !=
            s.detailFields.split(';', Qt::SkipEmptyParts).size())
            throw Error(
                QStringLiteral("El subdetalle \"%1\" no tiene tantos campos de detalle como de maestro.").arg(s.name),
                Error::Kind::Invalid);
        subNames.insert(key);
    }
    QSet<QString> seen;
    for (const Band &b : bands) {
        QString owner;
        if (ownedByGroup(b.kind)) {
            if (!groupNames.contains(b.group.toUpper()))
                throw Error(QStringLiteral("La banda \"%1\" es de un grupo que no existe (%2).")
                                .arg(bandKindName(b.kind), b.group),
                            Error::Kind::Invalid);
            owner = b.group.toUpper();
        } else if (ownedBySubDetail(b.kind)) {
            if (!subNames.contains(b.subDetail.toUpper()))
                throw Error(QStringLiteral("La banda \"%1\" es de un subdetalle que no existe (%2).")
                                .arg(bandKindName(b.kind), b.subDetail),
                            Error::Kind::Invalid);
            owner = b.subDetail.toUpper();
        }
        // Kind plus upper-case owner identifies a band, so each group may have its own header but
        // not two. The owner stays empty for the other kinds, which limits them to one per report.
        const QString key = QString::number(static_cast<int>(b.kind)) + QLatin1Char('/') + owner;
        if (seen.contains(key))
            throw Error(QStringLiteral("La banda \"%1\" está repetida.").arg(bandKindName(b.kind)),
                        Error::Kind::Invalid);
        seen.insert(key);
        // Written as a negated comparison so that NaN, for which every comparison is false, is
        // refused as well. Zero is allowed. The page size check below works the same way.
        if (!(b.height >= 0) || b.height > 2000)
            throw Error(QStringLiteral("La banda \"%1\" tiene una altura no válida.").arg(bandKindName(b.kind)),
                        Error::Kind::Invalid);
    }
    if (!(page.width > 10 && page.height > 10 && page.width <= 5000 && page.height <= 5000))
        throw Error(QStringLiteral("El tamaño de la página no es válido."), Error::Kind::Invalid);
    // A separate check, since a page of valid size can still be eaten up by its margins.
    if (page.printableWidth() <= 0 || page.printableHeight() <= 0)
        throw Error(QStringLiteral("Los márgenes no dejan espacio en la página."), Error::Kind::Invalid);
    if (page.columns.count < 1 || page.columns.count > 50 || page.columns.firstPosition < 1)
        throw Error(QStringLiteral("Las columnas de la página no son válidas."), Error::Kind::Invalid);
}

// These names go into the messages of validate(). A value outside the enum gives an empty string.
QString bandKindName(BandKind k) {
    switch (k) {
        case BandKind::Background:
            return QStringLiteral("Fondo");
        case BandKind::PageHeader:
            return QStringLiteral("Cabecera de página");
        case BandKind::Title:
            return QStringLiteral("Título");
        case BandKind::ColumnHeader:
            return QStringLiteral("Cabecera de columnas");
        case BandKind::GroupHeader:
            return QStringLiteral("Cabecera de grupo");
        case BandKind::Detail:
            return QStringLiteral("Detalle");
        case BandKind::SubDetailHeader:
            return QStringLiteral("Cabecera de subdetalle");
        case BandKind::SubDetail:
            return QStringLiteral("Subdetalle");
        case BandKind::SubDetailFooter:
            return QStringLiteral("Pie de subdetalle");
        case BandKind::GroupFooter:
            return QStringLiteral("Pie de grupo");
        case BandKind::Summary:
            return QStringLiteral("Resumen");
        case BandKind::PageFooter:
            return QStringLiteral("Pie de página");
    }
    return {};
}

QString elementKindName(ElementKind k) {
    switch (k) {
        case ElementKind::Label:
            return QStringLiteral("Texto");
        case ElementKind::Field:
            return QStringLiteral("Campo");
        case ElementKind::Expression:
            return QStringLiteral("Expresión");
        case ElementKind::Memo:
            return QStringLiteral("Memo");
        case ElementKind::RichText:
            return QStringLiteral("Texto enriquecido");
        case ElementKind::Image:
            return QStringLiteral("Imagen");
        case ElementKind::Line:
            return QStringLiteral("Línea");
        case ElementKind::Rectangle:
            return QStringLiteral("Rectángulo");
    }
    return {};
}

// Builds a page header with the title, an empty detail band and a footer with the page numbers.
// Each band is finished before the next ensureBand() call, because adding a band may move the ones
// already stored and leave the earlier reference dangling.
Report newListing(const QString &name) {
    Report r;
    r.name = name;
    Band &header = r.ensureBand(BandKind::PageHeader);
    header.height = 12;
    Element title;
    title.kind = ElementKind::Label;
    title.name = QStringLiteral("Titulo");
    // Only the visible title falls back to a default; the report's own name stays empty.
    title.text = name.isEmpty() ? QStringLiteral("Listado") : name;
    title.rect = QRectF(0, 2, r.page.printableWidth(), 7);
    title.font.size = 12;
    title.font.bold = true;
    header.elements.push_back(title);
    r.ensureBand(BandKind::Detail).height = 5;
    Band &footer = r.ensureBand(BandKind::PageFooter);
    footer.height = 8;
    Element pages;
    pages.kind = ElementKind::Expression;
    pages.name = QStringLiteral("Paginas");
    pages.text = QStringLiteral("'Página ' + PAGINA + ' de ' + PAGINAS");
    // Starts 50 mm before the right edge and is 50 mm wide, so the right-aligned text ends at the
    // margin. This is worked out once, from the default page, and doesn't follow a later change of
    // paper.
    pages.rect = QRectF(r.page.printableWidth() - 50, 2, 50, 5);
    pages.hAlign = HAlign::Right;
    pages.font.size = 8;
    footer.elements.push_back(pages);
    return r;
}

}  // namespace rpt
