// The template model: what a user designs and what the template blobs store.
//
// A report is a page set-up, an ordered list of groups, the sub-details and the
// bands. Every measure is in millimetres; an element's rectangle is relative to
// its band's top left corner. The model holds no pointer to data: it names the
// datasets it reads ("qContratosCabecera.NOMBRE") and the engine binds them by
// name when a document is prepared (bindings.h, engine.h).
#pragma once

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace rpt {

// Every failure of the report layer; the message is for the user (Spanish).
class Error : public std::runtime_error {
public:
    enum class Kind {
        General,
        OldGenerator,  // a template of the older generator (its designer's component stream)
        NewerVersion,  // ours, but of a format version this program does not know
        Invalid,       // damaged or not a template at all
        TooLarge,      // beyond the limits of an imported file
        Expression,    // an expression of the template does not compile or fails
        NoPrinter,     // no printer installed, or the one named is not
        Output,        // a file could not be written
        Cancelled      // the user stopped the preparation: nothing to show
    };
    explicit Error(const QString &message, Kind kind = Kind::General)
        : std::runtime_error(message.toStdString()), message_(message), kind_(kind) {}
    const QString &message() const { return message_; }
    Kind kind() const { return kind_; }

private:
    QString message_;
    Kind kind_;
};

// The GENERADOR column of LISTADOS and FORMULARIOS for templates of this engine
// (0, the column's default, marks the rows of the older generator).
inline constexpr int kGeneratorId = 2;

// The smallest size (points) a text that shrinks to fit its box is written in.
inline constexpr double kMinShrinkSize = 5;

enum class Orientation { Portrait, Landscape };
enum class ColumnOrder { Across, Down };

// Label sheets and newspaper columns: the detail band is laid out in cells of
// one column's width. Across fills a row of cells left to right and then goes
// down; Down fills a column top to bottom and then moves right. firstPosition
// (1-based) skips the cells of a sheet already partly used.
struct Columns {
    int count = 1;
    double width = 0;   // 0: the printable width shared out among the columns
    double gap = 0;     // between columns
    double rowGap = 0;  // between rows of cells
    ColumnOrder order = ColumnOrder::Across;
    int firstPosition = 1;
};

struct Page {
    QString paper = QStringLiteral("A4");  // A4, A5, A3, Letter, Legal, or "Personalizado"
    double width = 210, height = 297;      // of the sheet as printed (orientation applied)
    Orientation orientation = Orientation::Portrait;
    double marginLeft = 10, marginRight = 10, marginTop = 10, marginBottom = 10;
    Columns columns;

    double printableWidth() const { return width - marginLeft - marginRight; }
    double printableHeight() const { return height - marginTop - marginBottom; }
    double columnWidth() const;
    // Sets width and height from a paper name and the orientation; false when
    // the name is not known (the size stays).
    bool applyPaper(const QString &name, Orientation o);
    static QStringList paperNames();
};

struct Font {
    QString family = QStringLiteral("DejaVu Sans");
    double size = 9;  // points
    bool bold = false, italic = false, underline = false, strikeOut = false;
    bool operator==(const Font &o) const = default;
};

enum class ElementKind {
    Label,       // fixed text
    Field,       // a dataset field, shown as the grids show it (or with its own mask)
    Expression,  // an expression, formatted by its mask
    Memo,        // text with {expression} inserts; grows the band when stretch is on
    RichText,    // RTF, fixed (text) or from a field
    Image,       // embedded (imageData) or from a blob field
    Line,
    Rectangle
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
enum class LineDirection { Horizontal, Vertical, Diagonal, DiagonalUp };
enum class ImageScale { Fit, Stretch, Original };

struct Element {
    ElementKind kind = ElementKind::Label;
    QString name;
    QRectF rect;             // mm, relative to the band
    QString text;            // caption, expression, memo text or RTF, by kind
    QString dataSet, field;  // Field, and Image/RichText read from a field
    QString format;          // number or date mask; empty: the field's own text
    Font font;
    QColor color = Qt::black;
    QColor background;  // invalid: transparent
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = false;
    bool shrink = false;            // a text that does not fit its box is written smaller, down to kMinShrinkSize
    bool stretch = false;           // the element (and its band) grows to hold its text
    QString visibleIf;              // expression; empty: always
    bool suppressRepeated = false;  // the same value as just above is left blank
    bool frame = false;             // a border around text elements
    double penWidth = 0.25;         // mm, lines, rectangles and frames
    QColor penColor = Qt::black;
    LineDirection line = LineDirection::Horizontal;
    double radius = 0;     // rounded rectangle corners, mm
    QByteArray imageData;  // embedded picture (PNG or JPEG bytes)
    ImageScale scale = ImageScale::Fit;

    bool isText() const;
};

enum class BandKind {
    Background,  // behind everything, the whole sheet, every page
    PageHeader,
    Title,         // once, on the first page below the page header
    ColumnHeader,  // every page below the header (and the title)
    GroupHeader,   // when a group's key changes (outer groups first)
    Detail,        // once a row of the main dataset
    SubDetailHeader,
    SubDetail,
    SubDetailFooter,  // the rows of a sub-detail under each detail row
    GroupFooter,      // after the group's last row (inner groups first)
    Summary,          // once, at the end
    PageFooter        // the bottom of every page
};

struct Band {
    BandKind kind = BandKind::Detail;
    double height = 10;
    QString group;                 // GroupHeader/GroupFooter: the group's name
    QString subDetail;             // SubDetail*: the sub-detail's name
    QString visibleIf;             // expression; empty: always
    QColor background;             // invalid: transparent
    bool newPageBefore = false;    // Title, Summary: on a page of their own
    bool printOnFirstPage = true;  // PageHeader, PageFooter
    bool printOnLastPage = true;   // PageHeader, PageFooter
    std::vector<Element> elements;
};

struct Group {
    QString name;
    QString key;                // expression; the group breaks when its value changes
    bool newPage = false;       // every group but the first starts a page
    bool keepTogether = false;  // a group that fits on one page is not split
    bool repeatHeader = false;  // its header again at the top of a page that continues it
};

// Rows of another dataset printed under each row of the main one: those whose
// detailFields equal the main row's masterFields (names separated by ';'), or
// every row when no fields are given (a detail dataset that follows its master).
struct SubDetail {
    QString name;
    QString dataSet;
    QString masterFields;
    QString detailFields;
    bool printIfEmpty = false;  // header and footer even without rows
};

enum class ReportKind { Listing, Form };

struct Report {
    QString name;
    QString description;
    ReportKind kind = ReportKind::Listing;
    QString mainDataSet;  // walked row by row; empty: the bands print once
    Page page;
    std::vector<Group> groups;  // outermost first
    std::vector<SubDetail> subDetails;
    std::vector<Band> bands;

    // The band of a kind (group/sub-detail name for the kinds that need one);
    // nullptr when the report has none.
    const Band *band(BandKind kind, const QString &owner = {}) const;
    Band *band(BandKind kind, const QString &owner = {});
    // Adds the band when missing and returns it.
    Band &ensureBand(BandKind kind, const QString &owner = {});
    int groupIndex(const QString &name) const;
    const SubDetail *subDetail(const QString &name) const;
    // Bands in the order the designer shows them (and the engine prints them).
    std::vector<const Band *> orderedBands() const;
    // Checks names and references (groups and sub-details of bands exist, no
    // duplicate groups); raises Error(Invalid) with the first fault found.
    void validate() const;
};

// Names the user sees for band kinds ("Cabecera de página", ...).
QString bandKindName(BandKind k);
QString elementKindName(ElementKind k);

// A blank listing: A4, page header with the report name, detail, page footer
// with "Página N de M". The designer's "Nuevo".
Report newListing(const QString &name = {});

}  // namespace rpt
