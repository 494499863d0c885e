/*
 * Turns a report template and its datasets into a document of pages with placed items. prepare()
 * starts one Run, which compiles the bands and expressions once and then walks the main dataset's
 * rows. A band is laid out in its own coordinates and then placed at the page's current position,
 * with a page break when it does not fit. If an expression uses the page count, a measuring pass
 * that stores no pages goes first. These steps share the flow position, totals and group
 * snapshots, from which a kept-together group can restart when it meets a page break.
 */
#include "plataforma/informes/engine.h"

#include "plataforma/datos/dataset.h"
#include "plataforma/informes/expression.h"
#include "plataforma/informes/images.h"
#include "plataforma/informes/richtext.h"
#include "plataforma/informes/textmetrics.h"
#include "plataforma/sistema/format.h"

#include <QCryptographicHash>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>

namespace rpt {

namespace {

// Holds the one hook of the process in a function-local static, which is built at first use and so
// does not depend on the order in which other statics start.
PreparedHook &hookSlot() {
    static PreparedHook hook;
    return hook;
}

// Two nulls are equal and a null differs from anything else, so rows with an empty key form a
// group of their own. Values of different types are compared by their text, which lets a numeric
// key match a text key that reads the same. Group breaks and sub-detail links both rest on this.
bool sameValue(const Value &a, const Value &b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    if (a.type != b.type) return a.toText() == b.toText();
    switch (a.type) {
        case Value::Type::Number:
            return a.number == b.number;
        case Value::Type::Date:
            return a.date == b.date;
        case Value::Type::Bool:
            return a.boolean == b.boolean;
        default:
            return a.text == b.text;
    }
}

// The mask applies to numbers and dates; texts, booleans and nulls ignore it and give their plain
// text.
QString formatValue(const Value &v, const QString &mask) {
    if (mask.isEmpty() || v.isNull()) return v.toText();
    if (v.type == Value::Type::Number) return sys::formatFloat(mask, v.number);
    if (v.type == Value::Type::Date) return sys::formatDateTime(mask, v.date);
    return v.toText();
}

QString upperName(const QString &s) { return s.toUpper(); }

// Thrown inside the layout when a group kept together has to start on a new page.
struct Rollback {
    // Index into groups_ and snaps_. newPage() throws it and walk() catches it, restores that
    // group's snapshot and starts the group again.
    int group;
};

// The run of one prepare: the scope of its expressions and its layout.
class Run : public Scope {
public:
    // The report, bindings and options are kept by reference and must outlive the run. The context
    // is copied because its time may be filled in below.
    Run(const Report &r, const Bindings &b, const PrintContext &c, const PrepareOptions &o)
        : report_(r), bindings_(b), context_(c), options_(o) {
        // Fixed once for the whole run, so that the date and time read the same on the first page
        // and the last, and in both passes.
        if (!context_.now.isValid()) context_.now = QDateTime::currentDateTime();
    }

    std::shared_ptr<Document> run();

    // ---- Scope
    int resolve(const QString &qualifier, const QString &name) override;
    Value value(int id) override;
    int registerAggregate(AggregateKind kind, const Expression *arg, const QString &resetScope) override;
    Value aggregateValue(int id) override;

private:
    // ---- names
    struct NameRef {
        // Null is a name that resolves to nothing printable, such as a field of a closed dataset.
        // The other kinds besides Field and Context are the built-in names that resolve() knows.
        enum Kind { Field, Null, Page, Pages, Date, Time, Now, Company, User, Line, Context } kind = Null;
        db::DataSet *dataSet = nullptr;
        db::Field *field = nullptr;
        QVariant context;
    };
    // The id given out is the position in names_. Entries are not removed during the run, so ids
    // kept in compiled elements stay valid in both passes.
    int addName(NameRef n) {
        names_.push_back(std::move(n));
        return static_cast<int>(names_.size()) - 1;
    }

    // ---- aggregates
    struct Acc {
        // Running state of one aggregate. It is fed row by row and read when a band is laid out,
        // so the value printed depends on how many rows were fed by then.
        AggregateKind kind = AggregateKind::Sum;
        // Null for an aggregate without an argument, which feed() treats as a plain count of rows.
        const Expression *arg = nullptr;
        // When the total goes back to zero. Whole is cleared just at the start of a pass; the
        // others are cleared by resetAccs() at a new page, group or sub-detail.
        enum Reset { Whole, PageReset, GroupReset, SubReset } reset = Whole;
        int group = -1;
        int sub = -1;
        double sum = 0, count = 0;
        Value min, max;
        void clear() {
            sum = count = 0;
            min = max = Value();
        }
    };
    void feed(Acc &a);
    void resetAccs(Acc::Reset r, int index = -1);

    // ---- compiled template
    struct MemoChunk {
        // A piece of a memo: with expr set it is an insert to evaluate, otherwise the literal is
        // copied as it stands.
        QString literal;
        std::unique_ptr<Expression> expr;
    };
    // An element of a band with what can be worked out before any row is read: its font index,
    // expressions and fixed picture or rich text. lastText and hasLast are the exception, as they
    // change during the layout to suppress repeated texts.
    struct CElement {
        const Element *e = nullptr;
        int font = -1;
        std::unique_ptr<Expression> expr;
        std::unique_ptr<Expression> visible;
        std::vector<MemoChunk> memo;
        // Position in names_ of the field the element shows, or -1 when it has none and its fixed
        // content is used.
        int fieldId = -1;
        int image = -1;  // embedded picture
        QString html;    // fixed rich text
        QString lastText;
        bool hasLast = false;
        bool pageNumber = false;  // its text tells the page's number or their count
    };
    // A compiled band. group and sub are -1 unless the band belongs to a group or a sub-detail,
    // and they decide the default scope of its aggregates and which line counter it reads.
    struct CBand {
        const Band *band = nullptr;
        std::vector<CElement> elements;
        std::unique_ptr<Expression> visible;
        bool stretches = false;  // its height is known only once laid out
        // Texts drawn past the band's bottom make it taller than designed (by
        // their own height, as they do not grow): the page-count pass counts them too.
        std::vector<size_t> overhanging;
        int group = -1;
        int sub = -1;
    };
    struct CSub {
        const SubDetail *def = nullptr;
        db::DataSet *dataSet = nullptr;
        // Linked by position: the first detail field is compared with the first master field, and
        // so on. When both are empty, the rows of the dataset are all printed under each main row.
        QList<db::Field *> masterFields, detailFields;
        CBand *header = nullptr, *detail = nullptr, *footer = nullptr;
    };
    struct CGroup {
        const Group *def = nullptr;
        std::unique_ptr<Expression> key;
        CBand *header = nullptr, *footer = nullptr;
    };

    void compile();
    CBand *compileBand(const Band *b);
    void compileElement(CBand &cb, const Element &e, CElement &ce);
    std::unique_ptr<Expression> compileExpr(const QString &text, const CBand &cb, const Element *e);
    TextMetrics &metrics(int font);

    // ---- layout
    struct Out {
        // Result of laying out a band. Item coordinates are relative to the band's top left corner
        // until place() moves them onto the page. An invisible band has no items and no height.
        double height = 0;
        std::vector<Item> items;
        bool visible = true;
    };
    Out layout(CBand &cb, double width, bool measureOnly);
    void layoutText(Out &o, CElement &ce, const QString &text, bool furniture);
    QString elementText(CElement &ce);
    void layoutImage(Out &o, CElement &ce);
    void layoutRich(Out &o, CElement &ce);

    // The position on the current page. startPage() builds it anew, so whatever must survive a
    // page break has to be set again by the code that asked for the page.
    struct Flow {
        double y = 0;
        // No body band has been placed on this page yet; headers do not count. Code that would
        // break the page checks it first, as a break on an empty page gains nothing and could
        // repeat without end.
        bool fresh = true;
        bool inCells = false;
        // State of the multi-column grid. When filling across, rowTop and rowHeight describe the
        // row in progress; when filling down, colTop is where columns start, colY the next cell
        // and maxY the lowest cell bottom so far.
        int col = 0;
        double rowTop = 0, rowHeight = 0;
        double colTop = 0, colY = 0, maxY = 0;
        bool firstCellPlaced = false;
    };
    double bottom() const;
    void startPage();
    void finishPage(bool last);
    void newPage();
    void place(Out &o, double x, double y);
    bool placeFull(CBand *cb);
    void placeOverPages(CBand &cb, Out &o);
    void placeDetail(CBand *cb);
    void closeCells();
    void placeSubDetails();
    void printHeaders(int from);
    void printFooters(int from);

    // What is needed to go back to the moment before a kept-together group began. State that
    // changes during the walk and affects the output has to be in here, or a retried group would
    // print differently.
    struct Snapshot {
        // The three flags steer newPage(): active while the group is open, midPage when it began
        // below other content so that moving it gains room, and retried once it has been moved,
        // which stops a group taller than a page from being moved again and again.
        bool active = false;
        bool retried = false;
        bool midPage = false;
        size_t pages = 0;
        size_t items = 0;
        int pageNo = 0;
        Flow flow;
        double bodyTop = 0;
        std::vector<Acc> accs;
        std::vector<std::pair<QString, bool>> lasts;
        int row = -1;
        int line = 0;
        std::vector<Value> keys;
        bool openGroup = false;
    };
    Snapshot takeSnapshot();
    void restore(const Snapshot &s);

    void walk();
    void runPass();
    void report();  // the caller's progress; its refusal stops the run

    const Report &report_;
    const Bindings &bindings_;
    PrintContext context_;
    const PrepareOptions &options_;

    std::vector<NameRef> names_;
    std::vector<Acc> accs_;
    // Owns the bands. They are held by pointer because groups_, subs_ and the members below keep
    // raw pointers to them while this vector is still growing.
    std::vector<std::unique_ptr<CBand>> bands_;
    std::vector<std::unique_ptr<TextMetrics>> metrics_;
    std::vector<CGroup> groups_;
    std::vector<CSub> subs_;
    CBand *background_ = nullptr, *pageHeader_ = nullptr, *title_ = nullptr, *columnHeader_ = nullptr,
          *detail_ = nullptr, *summary_ = nullptr, *pageFooter_ = nullptr;
    // The band being compiled or laid out, null in between. registerAggregate() takes the default
    // scope from it and value() the line counter.
    CBand *compiling_ = nullptr;
    bool usesPages_ = false;
    bool namesPage_ = false;  // the element being compiled names PAGINA or PAGINAS
    // Picture index by SHA-1 of the field's bytes, with -1 for bytes that could not be decoded. It
    // stays valid across both passes because the document's pictures are not cleared between them.
    QHash<QByteArray, int> blobImages_;

    db::DataSet *main_ = nullptr;
    std::shared_ptr<Document> doc_;
    Flow flow_;
    double bodyTop_ = 0;  // where the bands of this page start, under its headers
    int pageNo_ = 0;
    int totalPages_ = 0;
    int line_ = 0;
    bool measuring_ = false;  // the first of two passes
    std::vector<Value> keys_;
    std::vector<Snapshot> snaps_;
    std::vector<bool> continuing_;  // group g is open (its rows go on over a page break)
    int subLine_ = 0;
    bool probing_ = false;  // a layout made only to know a band's height
};

// ---------------------------------------------------------------- names

int Run::resolve(const QString &qualifier, const QString &name) {
    // A qualified name is looked up in the bindings alone. An unqualified one is tried as a
    // built-in name, then as a context value, then as a field of the main dataset. So [FECHA]
    // gives the run's date even when the main dataset has a field FECHA, which has to be written
    // with its dataset. An unknown name gives -1.
    const QString n = upperName(name);
    if (!qualifier.isEmpty()) {
        db::DataSet *ds = bindings_.find(qualifier);
        if (!ds) return -1;
        NameRef r;
        r.dataSet = ds;
        r.field = ds->findField(name);
        if (r.field) {
            r.kind = NameRef::Field;
        } else if (!ds->active()) {
            r.kind = NameRef::Null;  // a closed dataset prints nothing
        } else {
            return -1;
        }
        return addName(r);
    }
    NameRef r;
    if (n == QLatin1String("PAGINA") || n == QLatin1String("PÁGINA") || n == QLatin1String("PAGE"))
        r.kind = NameRef::Page;
    else if (n == QLatin1String("PAGINAS") || n == QLatin1String("PÁGINAS") || n == QLatin1String("PAGES"))
        r.kind = NameRef::Pages;
    else if (n == QLatin1String("FECHA") || n == QLatin1String("DATE"))
        r.kind = NameRef::Date;
    else if (n == QLatin1String("HORA") || n == QLatin1String("TIME"))
        r.kind = NameRef::Time;
    else if (n == QLatin1String("AHORA") || n == QLatin1String("NOW"))
        r.kind = NameRef::Now;
    else if (n == QLatin1String("EMPRESA") || n == QLatin1String("COMPANY"))
        r.kind = NameRef::Company;
    else if (n == QLatin1String("USUARIO") || n == QLatin1String("USER"))
        r.kind = NameRef::User;
    else if (n == QLatin1String("LINEA") || n == QLatin1String("LÍNEA") || n == QLatin1String("LINE"))
        r.kind = NameRef::Line;
    // Read by compileElement() to mark the element. A qualified field called PAGINA has already
    // returned above and does not set it.
    if (r.kind == NameRef::Page || r.kind == NameRef::Pages) namesPage_ = true;
    if (r.kind != NameRef::Null) return addName(r);
    for (auto it = context_.values.constBegin(); it != context_.values.constEnd(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            r.kind = NameRef::Context;
            r.context = it.value();
            return addName(r);
        }
    }
    if (main_) {
        if (db::Field *f = main_->findField(name)) {
            r.kind = NameRef::Field;
            r.dataSet = main_;
            r.field = f;
            return addName(r);
        }
    }
    return -1;
}

Value Run::value(int id) {
    const NameRef &r = names_[static_cast<size_t>(id)];
    switch (r.kind) {
        case NameRef::Field:
            // A closed or empty dataset has no row to read, so its fields give null instead of
            // being touched.
            if (!r.dataSet->active() || r.dataSet->isEmpty()) return {};
            return Value::fromVariant(r.field->value());
        case NameRef::Null:
            return {};
        case NameRef::Page:
            return Value::ofNumber(pageNo_);
        case NameRef::Pages:
            // Still 0 in the measuring pass; the real pass reads the count that the measuring pass
            // found.
            return Value::ofNumber(totalPages_);
        case NameRef::Date:
            return Value::ofDate(QDateTime(context_.now.date(), QTime(0, 0)));
        case NameRef::Time:
            return Value::ofText(context_.now.time().toString(QStringLiteral("HH:mm:ss")));
        case NameRef::Now:
            return Value::ofDate(context_.now);
        case NameRef::Company:
            return Value::ofText(context_.company);
        case NameRef::User:
            return Value::ofText(context_.user);
        case NameRef::Line:
            // Bands of a sub-detail count their own rows, the others the main rows. Both counters
            // are raised before the row's band is laid out, so the first row reads 1, while a
            // sub-detail header printed before its first row reads 0.
            return Value::ofNumber(compiling_ && compiling_->sub >= 0 ? subLine_ : line_);
        case NameRef::Context:
            return Value::fromVariant(r.context);
    }
    return {};
}

// An explicit scope wins; without one the band decides. A sum in a group's band covers that group,
// in a sub-detail's band that sub-detail, in a page header or footer the page, and anywhere else
// the whole report. The argument is kept as a pointer, so the expression must live as long as
// accs_.
int Run::registerAggregate(AggregateKind kind, const Expression *arg, const QString &resetScope) {
    Acc a;
    a.kind = kind;
    a.arg = arg;
    const CBand *b = compiling_;
    if (!resetScope.isEmpty()) {
        const QString s = upperName(resetScope);
        if (s == QLatin1String("INFORME") || s == QLatin1String("REPORT")) {
            a.reset = Acc::Whole;
        } else if (s == QLatin1String("PAGINA") || s == QLatin1String("PÁGINA") || s == QLatin1String("PAGE")) {
            a.reset = Acc::PageReset;
        } else {
            const int g = report_.groupIndex(resetScope);
            if (g < 0)
                throw Error(
                    QStringLiteral("El ámbito «%1» no es 'INFORME', 'PAGINA' ni un grupo del informe.").arg(resetScope),
                    Error::Kind::Expression);
            a.reset = Acc::GroupReset;
            a.group = g;
        }
    } else if (b && b->sub >= 0) {
        a.reset = Acc::SubReset;
        a.sub = b->sub;
    } else if (b && b->group >= 0) {
        a.reset = Acc::GroupReset;
        a.group = b->group;
    } else if (b && (b->band->kind == BandKind::PageFooter || b->band->kind == BandKind::PageHeader)) {
        a.reset = Acc::PageReset;
    }
    accs_.push_back(a);
    return static_cast<int>(accs_.size()) - 1;
}

Value Run::aggregateValue(int id) {
    const Acc &a = accs_[static_cast<size_t>(id)];
    switch (a.kind) {
        case AggregateKind::Sum:
            return Value::ofNumber(a.sum);
        case AggregateKind::Count:
            return Value::ofNumber(a.count);
        case AggregateKind::Avg:
            // Without any value there is no average: null is given, which also avoids dividing by
            // zero.
            return a.count > 0 ? Value::ofNumber(a.sum / a.count) : Value();
        case AggregateKind::Min:
            return a.min;
        case AggregateKind::Max:
            return a.max;
    }
    return {};
}

// Null values are skipped when there is an argument, while a count without one takes each row. For
// the values 10, null and 20 the count is 2, the sum 30 and the average 15.
void Run::feed(Acc &a) {
    if (!a.arg) {
        a.count += 1;
        return;
    }
    const Value v = a.arg->evaluate(*this);
    if (v.isNull()) return;
    a.count += 1;
    if (a.kind == AggregateKind::Sum || a.kind == AggregateKind::Avg) a.sum += v.toNumber();
    if (a.kind == AggregateKind::Min || a.kind == AggregateKind::Max) {
        Value &slot = a.kind == AggregateKind::Min ? a.min : a.max;
        // The first value that is not null starts the minimum or maximum, so there is no need for
        // an artificial starting number.
        if (slot.isNull()) {
            slot = v;
        } else {
            const bool numbers = v.type == Value::Type::Number && slot.type == Value::Type::Number;
            const bool dates = v.type == Value::Type::Date && slot.type == Value::Type::Date;
            bool less;
            // Numbers and dates are compared by value. Texts and mixed types are compared by their
            // text, where 10 comes before 9.
            if (numbers)
                less = v.number < slot.number;
            else if (dates)
                less = v.date < slot.date;
            else
                less = QString::compare(v.toText(), slot.toText()) < 0;
            if (a.kind == AggregateKind::Min ? less : (!less && !sameValue(v, slot))) slot = v;
        }
    }
}

// The index matters for groups and sub-details only. A group reset takes the inner groups along:
// with groups 0 to 2, index 1 clears the totals of 1 and 2 and leaves those of 0.
void Run::resetAccs(Acc::Reset r, int index) {
    for (Acc &a : accs_) {
        if (a.reset != r) continue;
        if (r == Acc::GroupReset && a.group < index) continue;  // outer groups go on
        if (r == Acc::SubReset && a.sub != index) continue;
        a.clear();
    }
}

// ---------------------------------------------------------------- compile

TextMetrics &Run::metrics(int font) {
    // Made at first use, one for each font of the document. The objects are held by pointer, so a
    // reference given out stays valid when the table grows for another font.
    if (font >= static_cast<int>(metrics_.size())) metrics_.resize(static_cast<size_t>(font) + 1);
    auto &m = metrics_[static_cast<size_t>(font)];
    if (!m) m = std::make_unique<TextMetrics>(doc_->fonts[static_cast<size_t>(font)]);
    return *m;
}

// Compiles with this run as the scope, so names and aggregates register themselves through
// resolve() and registerAggregate(). An error is thrown again with the element, band and group in
// front of its text, so that the user can find the place in the template.
std::unique_ptr<Expression> Run::compileExpr(const QString &text, const CBand &cb, const Element *e) {
    try {
        auto ex = Expression::compile(text, *this);
        // One expression with the page count is enough to make run() do two passes.
        if (ex->usesPageCount()) usesPages_ = true;
        return ex;
    } catch (const Error &err) {
        QString where = QStringLiteral("la banda «%1»").arg(bandKindName(cb.band->kind));
        if (!cb.band->group.isEmpty()) where += QStringLiteral(" del grupo «%1»").arg(cb.band->group);
        if (e)
            where = QStringLiteral("el elemento «%1» de ").arg(e->name.isEmpty() ? elementKindName(e->kind) : e->name) +
                    where;
        throw Error(QStringLiteral("Error en %1:\n%2").arg(where, err.message()), Error::Kind::Expression);
    }
}

void Run::compileElement(CBand &cb, const Element &e, CElement &ce) {
    ce.e = &e;
    namesPage_ = false;
    if (e.isText()) ce.font = doc_->fontIndex(e.font);
    if (!e.visibleIf.trimmed().isEmpty()) ce.visible = compileExpr(e.visibleIf, cb, &e);
    auto fieldRef = [&] {
        // The field is compiled as a bracketed name, so it takes the same lookup and error texts
        // as one written in an expression. Just its id is kept; the expression itself can go.
        const QString ref = e.dataSet.isEmpty() ? QStringLiteral("[%1]").arg(e.field)
                                                : QStringLiteral("[%1].[%2]").arg(e.dataSet, e.field);
        auto ex = compileExpr(ref, cb, &e);
        ce.fieldId = ex->loneNameId();
    };
    switch (e.kind) {
        case ElementKind::Label:
            break;
        case ElementKind::Field:
            fieldRef();
            break;
        case ElementKind::Expression:
            ce.expr = compileExpr(e.text, cb, &e);
            break;
        case ElementKind::Memo:
            try {
                for (const MemoPart &p : splitMemo(e.text)) {
                    MemoChunk c;
                    if (p.insert)
                        c.expr = compileExpr(p.text, cb, &e);
                    else
                        c.literal = p.text;
                    ce.memo.push_back(std::move(c));
                }
            } catch (const Error &err) {
                // An error from compileExpr() already names its place and is passed on as it is.
                // The others, raised while the memo is split, get the element's name here.
                if (err.kind() != Error::Kind::Expression || err.message().startsWith(QLatin1String("Error en"))) throw;
                throw Error(QStringLiteral("Error en el elemento «%1»:\n%2").arg(e.name, err.message()),
                            Error::Kind::Expression);
            }
            break;
        case ElementKind::RichText:
            if (!e.field.isEmpty())
                fieldRef();
            else
                ce.html = rtfToHtml(e.text.toUtf8());
            break;
        case ElementKind::Image:
            if (!e.field.isEmpty())
                fieldRef();
            else if (!e.imageData.isEmpty()) {
                QImage img = decodeImage(e.imageData);
                // A picture that cannot be decoded leaves the index at -1, and layoutImage() then
                // draws nothing.
                if (!img.isNull()) ce.image = doc_->addImage(img);
            }
            break;
        case ElementKind::Line:
        case ElementKind::Rectangle:
            break;
    }
    if (e.stretch && (e.isText() || e.kind == ElementKind::RichText)) cb.stretches = true;
    ce.pageNumber = namesPage_;
}

Run::CBand *Run::compileBand(const Band *b) {
    if (!b) return nullptr;
    auto cb = std::make_unique<CBand>();
    cb->band = b;
    if (b->kind == BandKind::GroupHeader || b->kind == BandKind::GroupFooter) cb->group = report_.groupIndex(b->group);
    if (b->kind == BandKind::SubDetailHeader || b->kind == BandKind::SubDetail ||
        b->kind == BandKind::SubDetailFooter) {
        for (size_t i = 0; i < report_.subDetails.size(); ++i)
            if (report_.subDetails[i].name.compare(b->subDetail, Qt::CaseInsensitive) == 0)
                cb->sub = static_cast<int>(i);
    }
    // Set before any expression is compiled, because aggregates found on the way take their scope
    // from this band's group, sub-detail or kind.
    compiling_ = cb.get();
    if (!b->visibleIf.trimmed().isEmpty()) cb->visible = compileExpr(b->visibleIf, *cb, nullptr);
    cb->elements.resize(b->elements.size());
    for (size_t i = 0; i < b->elements.size(); ++i) {
        compileElement(*cb, b->elements[i], cb->elements[i]);
        const Element &e = b->elements[i];
        // Noted at compile time so that the quick way through layout() can find the band's height
        // without measuring texts.
        if ((e.isText() || e.kind == ElementKind::RichText) && e.rect.bottom() > b->height)
            cb->overhanging.push_back(i);
    }
    compiling_ = nullptr;
    bands_.push_back(std::move(cb));
    return bands_.back().get();
}

void Run::compile() {
    // Done first, before any band is compiled from the template.
    report_.validate();
    background_ = compileBand(report_.band(BandKind::Background));
    pageHeader_ = compileBand(report_.band(BandKind::PageHeader));
    title_ = compileBand(report_.band(BandKind::Title));
    columnHeader_ = compileBand(report_.band(BandKind::ColumnHeader));
    detail_ = compileBand(report_.band(BandKind::Detail));
    summary_ = compileBand(report_.band(BandKind::Summary));
    pageFooter_ = compileBand(report_.band(BandKind::PageFooter));
    for (size_t g = 0; g < report_.groups.size(); ++g) {
        CGroup cg;
        cg.def = &report_.groups[g];
        cg.header = compileBand(report_.band(BandKind::GroupHeader, cg.def->name));
        cg.footer = compileBand(report_.band(BandKind::GroupFooter, cg.def->name));
        if (!cg.def->key.trimmed().isEmpty()) {
            // This band is not part of the report. It gives compileExpr() a place to name in its
            // error text when the key is wrong: the group's header, its footer, or the dummy below
            // when it has neither.
            CBand keyBand;
            keyBand.band = cg.header ? cg.header->band : (cg.footer ? cg.footer->band : nullptr);
            Band dummy;
            dummy.kind = BandKind::GroupHeader;
            dummy.group = cg.def->name;
            if (!keyBand.band) keyBand.band = &dummy;
            cg.key = compileExpr(cg.def->key, keyBand, nullptr);
        }
        groups_.push_back(std::move(cg));
    }
    for (const SubDetail &s : report_.subDetails) {
        CSub cs;
        cs.def = &s;
        cs.dataSet = bindings_.find(s.dataSet);
        if (!cs.dataSet)
            throw Error(
                QStringLiteral("El subdetalle «%1» lee el conjunto de datos «%2», que este tipo de listado no ofrece.")
                    .arg(s.name, s.dataSet),
                Error::Kind::Invalid);
        if (!s.masterFields.trimmed().isEmpty()) {
            if (!main_)
                throw Error(
                    QStringLiteral(
                        "El subdetalle «%1» se enlaza con campos del conjunto principal, y el informe no tiene.")
                        .arg(s.name),
                    Error::Kind::Invalid);
            try {
                // The field lists are resolved now, so a wrong name stops the run with the
                // sub-detail's name before any page is made.
                cs.masterFields = main_->getFieldList(s.masterFields);
                cs.detailFields = cs.dataSet->getFieldList(s.detailFields);
            } catch (const db::Error &e) {
                throw Error(QStringLiteral("El subdetalle «%1»: %2").arg(s.name, e.message()), Error::Kind::Invalid);
            }
        }
        cs.header = compileBand(report_.band(BandKind::SubDetailHeader, s.name));
        cs.detail = compileBand(report_.band(BandKind::SubDetail, s.name));
        cs.footer = compileBand(report_.band(BandKind::SubDetailFooter, s.name));
        subs_.push_back(std::move(cs));
    }
}

// ---------------------------------------------------------------- layout of one band

QString Run::elementText(CElement &ce) {
    const Element &e = *ce.e;
    switch (e.kind) {
        case ElementKind::Label:
            return e.text;
        case ElementKind::Field: {
            const NameRef &r = names_[static_cast<size_t>(ce.fieldId)];
            if (r.kind != NameRef::Field || !r.dataSet->active() || r.dataSet->isEmpty()) return {};
            // Without a mask the field's own display text is used; with one, the raw value is
            // formatted. The memo inserts below that are a lone field follow the same rule, so a
            // field reads the same in both.
            if (e.format.isEmpty()) return r.field->displayText();
            return formatValue(Value::fromVariant(r.field->value()), e.format);
        }
        case ElementKind::Expression:
            return formatValue(ce.expr->evaluate(*this), e.format);
        case ElementKind::Memo: {
            QString out;
            for (MemoChunk &c : ce.memo) {
                if (!c.expr) {
                    out += c.literal;
                    continue;
                }
                // An insert that is just one name, and that name a field, can use the field's
                // display text. Any other expression is evaluated to a value, which has no display
                // text of its own.
                const int id = c.expr->loneNameId();
                if (id >= 0 && names_[static_cast<size_t>(id)].kind == NameRef::Field && e.format.isEmpty()) {
                    const NameRef &r = names_[static_cast<size_t>(id)];
                    if (r.dataSet->active() && !r.dataSet->isEmpty()) out += r.field->displayText();
                } else {
                    out += formatValue(c.expr->evaluate(*this), e.format);
                }
            }
            return out;
        }
        default:
            return {};
    }
}

void Run::layoutText(Out &o, CElement &ce, const QString &rawText, bool furniture) {
    const Element &e = *ce.e;
    QString text = rawText;
    // A text equal to the last one printed by this element on the page is blanked. A probing
    // layout must leave this memory alone: otherwise the real layout that follows would take the
    // probed text for a repeat and print nothing.
    if (e.suppressRepeated && !probing_) {
        if (ce.hasLast && ce.lastText == text)
            text.clear();
        else {
            ce.lastText = text;
            ce.hasLast = true;
        }
    }
    // A framed text keeps 0.5 mm from its border on each side.
    const double pad = e.frame ? 0.5 : 0;
    const QRectF box = e.rect.adjusted(pad, pad, -pad, -pad);
    // A text of one line that fits (most) is placed as it is, with the width measured once.
    const double boxWidth = std::max(0.1, box.width());
    int font = ce.font;
    double oneWidth = -1;
    bool oneLine = false;
    QStringList lines;  // when broken
    bool cut = false;   // a line cut to its box (it ends in "…")
    // Breaks the text with font f and tells whether it fits whole. It leaves oneLine, lines and
    // cut set for that font, and the code below relies on them matching the last font tried.
    auto breakIn = [&](int f) {
        TextMetrics &fm = metrics(f);
        cut = false;
        lines.clear();
        oneLine = fm.fitsOneLine(text, boxWidth, &oneWidth);
        if (!oneLine) lines = fm.breakLines(text, boxWidth, e.wordWrap || e.kind == ElementKind::Memo, &cut);
        // At least one line is given room, however low the box. The 0.01 mm absorbs rounding: a
        // box of 11.995 mm with 4 mm lines holds 3, where a bare division would give 2.
        const int room = std::max(1, static_cast<int>(std::floor((box.height() + 0.01) / fm.lineSpacing())));
        return oneLine || (!cut && (e.stretch || lines.size() <= room));
    };
    if (!text.isEmpty() && !breakIn(font) && e.shrink) {
        // Smaller, half a point at a time, until it fits its box (or the
        // smallest size, cut as any other).
        Font smaller = doc_->fonts[static_cast<size_t>(ce.font)];
        // The font is a copy, because fontIndex() may move the document's table while it adds a
        // size. If no size fits, the loop ends with the lines broken for the last one tried.
        while (smaller.size - 0.5 >= kMinShrinkSize - 1e-9) {
            smaller.size -= 0.5;
            font = doc_->fontIndex(smaller);
            if (breakIn(font)) break;
        }
    }
    TextMetrics &m = metrics(font);
    const double lh = m.lineSpacing();
    double height = e.rect.height();
    qsizetype count = oneLine ? 1 : lines.size();
    // The box grows but does not shrink below its design: three lines of 4 mm in a framed box of
    // 10 mm need 3 x 4 + 2 x 0.5 = 13 mm, while one line leaves it at 10.
    if (e.stretch) {
        height = std::max(height, count * lh + 2 * pad);
    } else if (count > 1) {
        // A box of 10 mm with 4 mm lines has room for 2, so of five lines the first two are kept
        // and the second ends in the ellipsis.
        const int fit = std::max(1, static_cast<int>(std::floor((box.height() + 0.01) / lh)));
        if (count > fit) {
            // The lines that do not fit are left out: the last one shown says so.
            count = fit;
            lines[count - 1] = m.withEllipsis(lines[count - 1], boxWidth);
            cut = true;
        }
    }
    const QRectF full(e.rect.left(), e.rect.top(), e.rect.width(), height);
    if (e.background.isValid() && e.background.alpha() > 0) {
        // Pushed before the lines, as the frame is pushed after them; slicing and placing keep
        // this order.
        Item bg;
        bg.kind = ItemKind::Rect;
        bg.rect = full;
        bg.fill = e.background.rgba();
        o.items.push_back(bg);
    }
    const double textHeight = count * lh;
    const QRectF inner = full.adjusted(pad, pad, -pad, -pad);
    double y = inner.top();
    // The text may be taller than the box, as one line is given in any case. A 4 mm line centred
    // in a 3 mm box then starts 0.5 mm above it.
    if (e.vAlign == VAlign::Center)
        y += (inner.height() - textHeight) / 2;
    else if (e.vAlign == VAlign::Bottom)
        y += inner.height() - textHeight;
    const QRgb color = e.color.isValid() ? e.color.rgba() : 0xff000000;
    qint16 made = 0;  // the lines given, the first with the whole text
    for (qsizetype i = 0; i < count; ++i) {
        const QString &line = oneLine ? text : lines[i];
        // A blank line takes its height but makes no item, and it does not use up a number: the
        // lines A, blank, B give two items numbered 0 and 1.
        if (!line.isEmpty()) {
            double x = inner.left();
            if (e.hAlign != HAlign::Left) {
                // The width found while fitting is used again for a single line; broken lines are
                // measured one by one. In a box of 50 mm, a line of 30 mm moves 20 mm when right
                // aligned and 10 mm when centred.
                const double w = oneLine ? oneWidth : m.width(line);
                x += e.hAlign == HAlign::Right ? inner.width() - w : (inner.width() - w) / 2;
            }
            Item it;
            it.kind = ItemKind::Text;
            it.rect = QRectF(inner.left(), y, inner.width(), lh);
            it.origin = QPointF(x, y + m.ascent());
            it.text = line;
            it.font = font;
            it.color = color;
            it.line = made;
            // A line that shows the whole text already holds it, so the copy is kept only when the
            // text was broken or cut.
            if (made == 0 && (cut || count > 1)) it.whole = text;
            // The line number is stored in 16 bits and stays at the highest value instead of
            // wrapping to a negative one.
            if (made < 32767) ++made;
            it.furniture = furniture;
            o.items.push_back(std::move(it));
        }
        y += lh;
    }
    if (e.frame) {
        Item f;
        f.kind = ItemKind::Rect;
        f.rect = full;
        f.pen = e.penWidth;
        f.color = e.penColor.isValid() ? e.penColor.rgba() : 0xff000000;
        o.items.push_back(f);
    }
    // A text that reaches past the band's bottom makes the band taller, so the band that follows
    // starts under it.
    o.height = std::max(o.height, full.bottom());
}

void Run::layoutImage(Out &o, CElement &ce) {
    int index = ce.image;
    if (ce.fieldId >= 0) {
        const NameRef &r = names_[static_cast<size_t>(ce.fieldId)];
        // The picture comes from the row now. A null field or a closed dataset leaves the index at
        // -1.
        index = -1;
        if (r.kind == NameRef::Field && r.dataSet->active() && !r.dataSet->isEmpty() && !r.field->isNull()) {
            const QByteArray bytes = r.field->asBytes();
            // Rows that carry the same picture, a logo for instance, find it by its hash and
            // decode it once. A failed decode is remembered too and not tried again.
            const QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
            auto it = blobImages_.constFind(key);
            if (it != blobImages_.constEnd()) {
                index = it.value();
            } else {
                const QImage img = decodeImage(bytes);
                index = img.isNull() ? -1 : doc_->addImage(img);
                blobImages_.insert(key, index);
            }
        }
    }
    if (index < 0) return;
    Item it;
    it.kind = ItemKind::Image;
    it.rect = ce.e->rect;
    it.image = index;
    it.scale = ce.e->scale;
    o.items.push_back(it);
}

void Run::layoutRich(Out &o, CElement &ce) {
    QString html = ce.html;
    if (ce.fieldId >= 0) {
        const NameRef &r = names_[static_cast<size_t>(ce.fieldId)];
        html.clear();
        if (r.kind == NameRef::Field && r.dataSet->active() && !r.dataSet->isEmpty() && !r.field->isNull())
            html = rtfToHtml(r.field->asBytes());
    }
    const Element &e = *ce.e;
    double height = e.rect.height();
    // Only a stretching element is measured; the others keep their designed height whatever the
    // length of the text.
    if (e.stretch && !html.isEmpty()) height = std::max(height, richTextHeight(html, e.rect.width()));
    if (!html.isEmpty()) {
        Item it;
        it.kind = ItemKind::RichText;
        it.rect = QRectF(e.rect.left(), e.rect.top(), e.rect.width(), height);
        it.text = html;
        o.items.push_back(std::move(it));
    }
    o.height = std::max(o.height, e.rect.top() + height);
}

// Lays one band out for the current row. measureOnly allows a shortcut that finds the height
// without making items; a band that stretches takes the full way even then, because its height
// depends on its texts. compiling_ is set back to null on each normal way out.
Run::Out Run::layout(CBand &cb, double width, bool measureOnly) {
    Out o;
    compiling_ = &cb;  // LINEA reads the sub-detail's line in its bands
    const Band &b = *cb.band;
    if (cb.visible && !cb.visible->evaluate(*this).toBool()) {
        o.visible = false;
        compiling_ = nullptr;
        return o;
    }
    o.height = b.height;
    // The texts of such a band do not grow, so its height is the designed one or the bottom of a
    // visible text that hangs over it. Both passes must get the same height here, or the page
    // count would not match the pages.
    if (measureOnly && !cb.stretches) {
        for (size_t i : cb.overhanging) {
            const CElement &ce = cb.elements[i];
            if (!ce.visible || ce.visible->evaluate(*this).toBool()) o.height = std::max(o.height, ce.e->rect.bottom());
        }
        compiling_ = nullptr;
        return o;
    }
    if (b.background.isValid() && b.background.alpha() > 0) {
        // Must be the first item: the growth step at the end finds the background at the front of
        // the list.
        Item bg;
        bg.kind = ItemKind::Rect;
        bg.rect = QRectF(0, 0, width, b.height);
        bg.fill = b.background.rgba();
        o.items.push_back(bg);
    }
    // Positions in o.items rather than pointers, as the list moves in memory while it grows.
    std::vector<size_t> stretchingShapes;
    for (CElement &ce : cb.elements) {
        const Element &e = *ce.e;
        if (ce.visible && !ce.visible->evaluate(*this).toBool()) continue;
        switch (e.kind) {
            case ElementKind::Label:
            case ElementKind::Field:
            case ElementKind::Expression:
            case ElementKind::Memo:
                // Texts of the page footer and those that name the page number are marked as page
                // furniture, which the spreadsheet export reads.
                layoutText(o, ce, elementText(ce), b.kind == BandKind::PageFooter || ce.pageNumber);
                break;
            case ElementKind::RichText:
                layoutRich(o, ce);
                break;
            case ElementKind::Image:
                layoutImage(o, ce);
                break;
            case ElementKind::Line: {
                Item it;
                it.kind = ItemKind::Line;
                const QRectF &r = e.rect;
                switch (e.line) {
                    case LineDirection::Horizontal:
                        it.origin = QPointF(r.left(), r.top());
                        it.end = QPointF(r.right(), r.top());
                        break;
                    case LineDirection::Vertical:
                        it.origin = QPointF(r.left(), r.top());
                        it.end = QPointF(r.left(), r.bottom());
                        break;
                    case LineDirection::Diagonal:
                        it.origin = r.topLeft();
                        it.end = r.bottomRight();
                        break;
                    case LineDirection::DiagonalUp:
                        it.origin = r.bottomLeft();
                        it.end = r.topRight();
                        break;
                }
                it.rect = r;
                it.pen = e.penWidth;
                it.color = e.penColor.isValid() ? e.penColor.rgba() : 0xff000000;
                // A vertical line can follow the band's growth; horizontal and diagonal ones keep
                // their place and size.
                if (e.stretch && e.line == LineDirection::Vertical) stretchingShapes.push_back(o.items.size());
                o.items.push_back(it);
                break;
            }
            case ElementKind::Rectangle: {
                Item it;
                it.kind = ItemKind::Rect;
                it.rect = e.rect;
                it.pen = e.penWidth;
                it.radius = e.radius;
                it.color = e.penColor.isValid() ? e.penColor.rgba() : 0xff000000;
                it.fill = e.background.isValid() ? e.background.rgba() : 0;
                if (e.stretch) stretchingShapes.push_back(o.items.size());
                o.items.push_back(it);
                break;
            }
        }
    }
    // Lines and boxes marked to stretch follow the band's growth.
    const double growth = o.height - b.height;
    // With a band designed at 10 mm that came out at 16, a stretching rectangle of 8 mm becomes 14
    // mm tall. Its top stays where it was, and a vertical line moves its lower end by the same 6
    // mm.
    if (growth > 0) {
        for (size_t i : stretchingShapes) {
            Item &it = o.items[i];
            it.rect.setHeight(it.rect.height() + growth);
            if (it.kind == ItemKind::Line) it.end.setY(it.end.y() + growth);
        }
        if (!o.items.empty() && b.background.isValid() && b.background.alpha() > 0)
            o.items.front().rect.setHeight(o.height);
    }
    compiling_ = nullptr;
    return o;
}

// ---------------------------------------------------------------- pages

double Run::bottom() const {
    const Page &p = report_.page;
    return p.height - p.marginBottom - (pageFooter_ ? pageFooter_->band->height : 0);
}

void Run::place(Out &o, double x, double y) {
    // The measuring pass has no pages to write to; the callers still move flow_ on by the height,
    // which is all that pass needs.
    if (measuring_ || o.items.empty()) return;
    DocPage &page = doc_->pages.back();
    const double limit = page.height - report_.page.marginBottom + 0.01;
    for (Item &it : o.items) {
        it.rect.translate(x, y);
        it.origin += QPointF(x, y);
        it.end += QPointF(x, y);
        // Whatever lies under the bottom margin (a label's cell taller than the page) is not printed.
        if (it.rect.top() > limit) continue;
        // The items are moved out, so an Out can be placed once; its height may still be read
        // afterwards.
        page.items.push_back(std::move(it));
    }
}

void Run::startPage() {
    const Page &p = report_.page;
    // Stops a template that would go on asking for pages without end.
    if (pageNo_ >= options_.maxPages)
        throw Error(QStringLiteral("El informe pasa de %1 páginas: revise la plantilla.").arg(options_.maxPages),
                    Error::Kind::General);
    ++pageNo_;
    report();
    DocPage page;
    page.width = p.width;
    page.height = p.height;
    if (!measuring_) doc_->pages.push_back(std::move(page));
    // The previous page's footer has been laid out by now, so its page totals were read before
    // they are cleared here.
    resetAccs(Acc::PageReset);
    // Suppressed texts are printed again at the top of each page, where the reader cannot see the
    // earlier one.
    for (auto &cb : bands_)
        for (CElement &ce : cb->elements) ce.hasLast = false;
    flow_ = Flow();
    flow_.y = p.marginTop;
    // The background lies under everything from the top margin and does not move flow_.y. Its
    // items come first on the page.
    if (background_) {
        Out o = layout(*background_, p.printableWidth(), false);
        if (o.visible) place(o, p.marginLeft, p.marginTop);
    }
    if (pageHeader_ && (pageNo_ > 1 || pageHeader_->band->printOnFirstPage)) {
        Out o = layout(*pageHeader_, p.printableWidth(), measuring_);
        if (o.visible) {
            place(o, p.marginLeft, flow_.y);
            flow_.y += o.height;
        }
    }
    if (pageNo_ == 1 && title_) {
        Out o = layout(*title_, p.printableWidth(), measuring_);
        if (o.visible) {
            place(o, p.marginLeft, flow_.y);
            flow_.y += o.height;
            // The title is on the page already, so this page is closed and another started. The
            // nested call does not come here again, because the page number is then 2.
            if (title_->band->newPageBefore) {
                // The title on a page of its own.
                finishPage(false);
                startPage();
                return;
            }
        }
    }
    if (columnHeader_) {
        Out o = layout(*columnHeader_, p.printableWidth(), measuring_);
        if (o.visible) {
            place(o, p.marginLeft, flow_.y);
            flow_.y += o.height;
        }
    }
    // Groups that go on over the break repeat their headers when asked to.
    for (size_t g = 0; g < groups_.size(); ++g) {
        // continuing_ is still empty when the first pass starts its first page, since walk() gives
        // it its size later.
        if (!continuing_.empty() && continuing_[g] && groups_[g].def->repeatHeader && groups_[g].header) {
            Out o = layout(*groups_[g].header, p.printableWidth(), measuring_);
            if (o.visible) {
                place(o, p.marginLeft, flow_.y);
                flow_.y += o.height;
            }
        }
    }
    // Set after the headers, because a page that holds just headers still counts as empty for the
    // bands that follow.
    flow_.fresh = true;
    bodyTop_ = flow_.y;
    if (!measuring_) {
        doc_->pages.back().bodyTop = bodyTop_;
        doc_->pages.back().bodyBottom = bottom();
    }
}

void Run::finishPage(bool last) {
    if (!pageFooter_) return;
    const Band &b = *pageFooter_->band;
    // On page 1 this setting alone decides. The setting for the last page does not apply to a
    // report of a single page, which is first and last at once.
    if (pageNo_ == 1 && !b.printOnFirstPage) return;
    if (last && !b.printOnLastPage && pageNo_ > 1) return;
    const Page &p = report_.page;
    Out o = layout(*pageFooter_, p.printableWidth(), measuring_);
    if (o.visible) place(o, p.marginLeft, p.height - p.marginBottom - b.height);
}

void Run::newPage() {
    // A group kept together that began on this page goes to the next one whole.
    for (size_t g = 0; g < snaps_.size(); ++g)
        if (snaps_[g].active && snaps_[g].midPage && !snaps_[g].retried) throw Rollback{static_cast<int>(g)};
    finishPage(false);
    startPage();
}

// Leaves the grid and puts flow_.y under its cells, so that a band of full width does not overlap
// them.
void Run::closeCells() {
    if (!flow_.inCells) return;
    if (report_.page.columns.order == ColumnOrder::Across) {
        // A row that was filled has already moved flow_.y to the next row and set col to 0; just a
        // partly filled one is closed here.
        if (flow_.col > 0) flow_.y = flow_.rowTop + flow_.rowHeight + report_.page.columns.rowGap;
    } else {
        flow_.y = std::max(flow_.y, flow_.maxY);
    }
    flow_.col = 0;
    flow_.inCells = false;
}

// Prints a band over the full width and tells whether it was visible. A missing band counts as
// invisible, so callers may pass null.
bool Run::placeFull(CBand *cb) {
    if (!cb) return false;
    closeCells();
    const Page &p = report_.page;
    Out o = layout(*cb, p.printableWidth(), measuring_);
    if (!o.visible) return false;
    // With the bottom at 272 and the position at 250, a band of 30 mm does not fit. If the body
    // starts at 40 it has 232 mm, so the band goes to the next page; one of 240 mm would start
    // here and be split.
    if (flow_.y + o.height > bottom() + 1e-6) {
        // A band that a page holds goes whole to the next one; a taller one
        // starts here and goes on over the pages.
        if (o.height > bottom() - bodyTop_ + 1e-6) {
            placeOverPages(*cb, o);
            return true;
        }
        if (!flow_.fresh) {
            newPage();
            // Laid out again for the new page, because the page number, the page totals and the
            // suppressed repeats may all have changed.
            o = layout(*cb, p.printableWidth(), measuring_);
        }
    }
    place(o, p.marginLeft, flow_.y);
    flow_.y += o.height;
    flow_.fresh = false;
    return true;
}

namespace {

// What a page cannot cut: a line of text, a picture. A rich text is cut
// between its lines.
bool whole(const Item &it) { return it.kind == ItemKind::Text || it.kind == ItemKind::Image; }

// The part [from, to) of a band's items, moved up by from: whole items by where
// they start, boxes and lines cut to the part.
std::vector<Item> slice(const std::vector<Item> &items, double from, double to, bool last) {
    constexpr double eps = 1e-6;
    std::vector<Item> out;
    const QPointF up(0, -from);
    for (const Item &it : items) {
        // Lines are measured from their two ends, and normalised because a rising diagonal has its
        // end above its origin.
        const QRectF r = it.kind == ItemKind::Line ? QRectF(it.origin, it.end).normalized() : it.rect.normalized();
        if (whole(it)) {
            // An item that starts exactly at the cut belongs to the next part, so it is printed
            // once. The last part has no lower limit and takes whatever is left.
            if (r.top() < from - eps || (!last && r.top() >= to - eps)) continue;
            Item c = it;
            c.rect.translate(up);
            c.origin += up;
            out.push_back(std::move(c));
            continue;
        }
        // An item that can be cut gives the stretch that overlaps the part. Skipped are those
        // outside it, those with no height left in it, and a flat line lying exactly on the cut,
        // which goes to the next part.
        const double top = std::max(r.top(), from), bottom = last ? r.bottom() : std::min(r.bottom(), to);
        if (bottom < top - eps || (r.height() > eps && bottom <= top + eps) ||
            (r.height() <= eps && !last && r.top() >= to - eps))
            continue;
        Item c = it;
        if (it.kind == ItemKind::RichText) {
            // The part of it from where this page's part starts.
            c.from = it.from + (top - r.top());
            c.rect.setTop(top);
            c.rect.setBottom(bottom);
            c.rect.translate(up);
            out.push_back(std::move(c));
            continue;
        }
        if (it.kind == ItemKind::Line) {
            // A line goes on over the break: each page draws its stretch.
            const QPointF a = it.origin, b = it.end;
            // Point of the line at height y. For a line from (0, 0) to (10, 200), y = 100 gives t
            // = 0.5 and so x = 5.
            auto at = [&](double y) {
                if (std::fabs(b.y() - a.y()) < eps) return QPointF(a.x(), y);
                const double t = (y - a.y()) / (b.y() - a.y());
                return QPointF(a.x() + t * (b.x() - a.x()), y);
            };
            if (std::fabs(b.y() - a.y()) >= eps) {
                // Keeps the direction of the line: a rising one still has its origin at the
                // bottom.
                const bool down = b.y() > a.y();
                c.origin = at(down ? top : bottom);
                c.end = at(down ? bottom : top);
            }
            c.rect = QRectF(c.origin, c.end).normalized();
        } else {
            c.rect.setTop(top);
            c.rect.setBottom(bottom);
        }
        c.rect.translate(up);
        c.origin += up;
        c.end += up;
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace

// A band taller than what a page holds goes on over the pages that follow:
// each page takes the lines that fit whole, the rest starts under the next
// page's headers. Nothing of it is dropped.
void Run::placeOverPages(CBand &cb, Out &o) {
    constexpr double eps = 1e-6;
    const Page &p = report_.page;
    // The shortcut of layout() gave a height but no items, and the breaks below depend on the
    // items. Probing keeps this extra layout from changing the memory of repeated texts.
    if (measuring_ && !cb.stretches) {
        // The page count pass measures such a band by its items too.
        probing_ = true;
        o = layout(cb, p.printableWidth(), false);
        probing_ = false;
    }
    double from = 0;
    while (true) {
        const double room = bottom() - flow_.y;
        // The rest fits on this page and ends the band. Positions are measured within the band:
        // from is how much of it has been printed.
        if (from + room >= o.height - eps) {
            Out part;
            part.height = o.height - from;
            part.items = slice(o.items, from, o.height, true);
            place(part, p.marginLeft, flow_.y);
            flow_.y += part.height;
            flow_.fresh = false;
            return;
        }
        // The break goes above the first whole item that would not fit, and
        // between two lines of a rich text.
        double cut = from + room;
        // Moving the cut up may make it cross another item, so the search repeats until nothing
        // moves. With room for 100 mm, a text from 96 to 101 moves the cut to 96; another from 93
        // to 97 now crosses it and moves it to 93. The cut only goes up, so the loop ends.
        for (bool moved = true; moved;) {
            moved = false;
            for (const Item &it : o.items) {
                const QRectF r = it.rect.normalized();
                if (r.top() >= cut - eps || r.bottom() <= cut + eps) continue;
                double at = cut;
                if (whole(it)) {
                    // An item that already starts at the top of this part cannot be pushed further
                    // down by the cut and leaves it alone.
                    if (r.top() > from + eps) at = r.top();
                } else if (it.kind == ItemKind::RichText) {
                    // The start and the limit are turned from band coordinates into the rich
                    // text's own and the answer is turned back. If not even one line fits, the cut
                    // goes above the whole text when it starts below the top of the part.
                    const double start = std::max(from, r.top()) - r.top() + it.from;
                    const double line = richTextBreak(it.text, r.width(), start, cut - r.top() + it.from);
                    at = line > start + eps ? r.top() + line - it.from : (r.top() > from + eps ? r.top() : cut);
                }
                if (at < cut - eps) {
                    cut = at;
                    moved = true;
                }
            }
        }
        // Nothing fits in what is left of this page. An empty page is tried before anything is cut
        // through, and from stays as it is.
        if (cut <= from + eps && !flow_.fresh) {
            newPage();
            continue;
        }
        if (cut <= from + eps) cut = from + room;  // an item taller than a whole page: cut through it
        Out part;
        part.height = cut - from;
        part.items = slice(o.items, from, cut, false);
        place(part, p.marginLeft, flow_.y);
        from = cut;
        newPage();
    }
}

// Places one row of the detail. With a single column it is an ordinary band; otherwise it becomes
// a cell of a grid filled either row by row or column by column.
void Run::placeDetail(CBand *cb) {
    const Page &p = report_.page;
    const Columns &c = p.columns;
    if (c.count <= 1) {
        placeFull(cb);
        return;
    }
    const double w = p.columnWidth();
    Out o = layout(*cb, w, measuring_);
    if (!o.visible) return;
    const double h = o.height;
    // The grid starts at the current position. A band of full width closes it, and the next row
    // then opens a new one below that band.
    if (!flow_.inCells) {
        flow_.inCells = true;
        flow_.col = 0;
        flow_.rowTop = flow_.y;
        flow_.rowHeight = 0;
        flow_.colTop = flow_.y;
        flow_.colY = flow_.y;
        flow_.maxY = flow_.y;
        if (!flow_.firstCellPlaced && c.firstPosition > 1) {
            // A label sheet already partly used: start at its first free cell.
            const int skip = c.firstPosition - 1;
            if (c.order == ColumnOrder::Across) {
                // With 3 columns and a first position of 6, five cells are skipped: 5 / 3 = 1 row
                // down and 5 % 3 = 2, so the first label goes to the third column of the second
                // row.
                flow_.rowTop += (skip / c.count) * (h + c.rowGap);
                flow_.col = skip % c.count;
            } else {
                // Cells that fit in a column. With 200 mm free, cells of 48 mm and a gap of 2 mm,
                // (200 + 2) / 50 gives 4, as the last cell needs no gap below it. Five skipped
                // cells then lead to the second column, one cell down.
                const int perColumn =
                    std::max(1, static_cast<int>(std::floor((bottom() - flow_.y + c.rowGap + 1e-6) / (h + c.rowGap))));
                flow_.col = std::min(c.count - 1, skip / perColumn);
                flow_.colY += (skip % perColumn) * (h + c.rowGap);
            }
        }
    }
    flow_.firstCellPlaced = true;
    if (c.order == ColumnOrder::Across) {
        if (flow_.col == 0 || flow_.rowTop + h > bottom() + 1e-6) {
            if (flow_.col != 0) {
                // The row is full up to the bottom: close it.
                flow_.rowTop += flow_.rowHeight + c.rowGap;
                flow_.col = 0;
                flow_.rowHeight = 0;
            }
            // A cell at the top of an empty page is placed there even when it is too tall, since
            // another page would give it no more room.
            if (flow_.rowTop + h > bottom() + 1e-6 && !(flow_.fresh && flow_.rowTop <= flow_.y + 1e-6)) {
                newPage();
                // startPage() has rebuilt flow_, so the grid is opened again here, with its first
                // cell marked as placed so that the skip for a used label sheet is not repeated.
                flow_.inCells = true;
                flow_.firstCellPlaced = true;
                flow_.rowTop = flow_.y;
                flow_.col = 0;
                flow_.rowHeight = 0;
                o = layout(*cb, w, measuring_);
            }
        }
        place(o, p.marginLeft + flow_.col * (w + c.gap), flow_.rowTop);
        // The tallest cell decides where the next row starts.
        flow_.rowHeight = std::max(flow_.rowHeight, h);
        ++flow_.col;
        // A full row moves the position on at once, which is why closeCells() has nothing to add
        // when col is 0.
        if (flow_.col >= c.count) {
            flow_.col = 0;
            flow_.rowTop += flow_.rowHeight + c.rowGap;
            flow_.rowHeight = 0;
            flow_.y = flow_.rowTop;
        } else {
            flow_.y = flow_.rowTop + flow_.rowHeight;
        }
    } else {
        // The second condition lets a cell taller than the column stay at its top instead of
        // passing from column to column without end.
        if (flow_.colY + h > bottom() + 1e-6 && flow_.colY > flow_.colTop + 1e-6) {
            ++flow_.col;
            flow_.colY = flow_.colTop;
            if (flow_.col >= c.count) {
                newPage();
                flow_.inCells = true;
                flow_.firstCellPlaced = true;
                flow_.col = 0;
                flow_.colTop = flow_.colY = flow_.maxY = flow_.y;
                o = layout(*cb, w, measuring_);
            }
        }
        place(o, p.marginLeft + flow_.col * (w + c.gap), flow_.colY);
        flow_.colY += h + c.rowGap;
        // The gap below the last cell does not count, so the band that follows the grid starts
        // directly under the longest column.
        flow_.maxY = std::max(flow_.maxY, flow_.colY - c.rowGap);
    }
    flow_.fresh = false;
}

// ---------------------------------------------------------------- data

void Run::placeSubDetails() {
    for (size_t si = 0; si < subs_.size(); ++si) {
        CSub &s = subs_[si];
        // The link values are taken from the main row before any row of the detail dataset is
        // read.
        std::vector<QVariant> masterValues;
        for (db::Field *f : s.masterFields) masterValues.push_back(f->value());
        resetAccs(Acc::SubReset, static_cast<int>(si));
        subLine_ = 0;
        if (!s.dataSet->active()) continue;
        const int rows = s.dataSet->recordCount();
        bool headerDone = false;
        // The header waits for the first matching row, so a sub-detail without rows prints neither
        // header nor footer unless printIfEmpty asks for it. The flag is set even when there is no
        // header band, because the footer depends on it.
        auto header = [&] {
            if (!headerDone && s.header) placeFull(s.header);
            headerDone = true;
        };
        if (s.def->printIfEmpty) header();
        for (int i = 0; i < rows; ++i) {
            s.dataSet->readRow(i, [&] {
                for (size_t k = 0; k < static_cast<size_t>(s.detailFields.size()); ++k) {
                    const QVariant v = s.detailFields[static_cast<qsizetype>(k)]->value();
                    // Leaves the callback for this row only; the loop goes on with the next one.
                    if (!sameValue(Value::fromVariant(v), Value::fromVariant(masterValues[k]))) return;
                }
                header();
                ++subLine_;
                // Fed before the band is laid out, so a running total in the detail band includes
                // its own row.
                for (Acc &a : accs_)
                    if (a.reset == Acc::SubReset && a.sub == static_cast<int>(si)) feed(a);
                if (s.detail) placeFull(s.detail);
            });
        }
        if (headerDone && s.footer) placeFull(s.footer);
    }
}

// Opens the groups from the given level inwards; those outside it are still open and are left
// alone.
void Run::printHeaders(int from) {
    const Page &p = report_.page;
    for (int g = from; g < static_cast<int>(groups_.size()); ++g) {
        CGroup &cg = groups_[static_cast<size_t>(g)];
        closeCells();
        // A new page for every group but the first, when asked to.
        if (cg.def->newPage && line_ > 0 && !flow_.fresh) newPage();
        if (cg.def->keepTogether && !snaps_[static_cast<size_t>(g)].retried) {
            // Taken before the header is placed and before the totals are reset, so going back
            // undoes the group entirely. A group that has been moved once takes no new snapshot;
            // it starts on a fresh page through the branch below.
            snaps_[static_cast<size_t>(g)] = takeSnapshot();
            snaps_[static_cast<size_t>(g)].active = true;
            snaps_[static_cast<size_t>(g)].midPage = !flow_.fresh;
        } else if (cg.def->keepTogether && snaps_[static_cast<size_t>(g)].retried && !flow_.fresh) {
            newPage();
        }
        // Done after the page breaks above, so that a page footer printed by them still reads the
        // totals of the group that ended.
        resetAccs(Acc::GroupReset, g);
        // Off while the header is printed: if that needs a new page, startPage() must not repeat
        // the same header just before it.
        continuing_[static_cast<size_t>(g)] = false;
        if (cg.header) {
            // The header stays with the group's first row.
            probing_ = true;
            Out o = layout(*cg.header, p.printableWidth(), true);
            probing_ = false;
            if (o.visible) {
                const double next = detail_ ? detail_->band->height : 0;
                // With the bottom at 272, a header of 6 mm at 262 fits by itself, but with a row
                // of 5 mm it would reach 273, so both go to the next page. The row counts with its
                // designed height.
                if (flow_.y + o.height + next > bottom() + 1e-6 && !flow_.fresh) newPage();
                placeFull(cg.header);
            }
        }
        continuing_[static_cast<size_t>(g)] = true;
    }
}

// Closes the groups from the innermost out to the given level. The dataset is still on the last
// row of the group and the totals are not yet reset, so the footers can print both.
void Run::printFooters(int from) {
    for (int g = static_cast<int>(groups_.size()) - 1; g >= from; --g) {
        CGroup &cg = groups_[static_cast<size_t>(g)];
        if (cg.footer) placeFull(cg.footer);
        // Cleared after the footer, so a page break caused by the footer still repeats the group's
        // header.
        continuing_[static_cast<size_t>(g)] = false;
        Snapshot &s = snaps_[static_cast<size_t>(g)];
        s.active = false;
        s.retried = false;
    }
}

Run::Snapshot Run::takeSnapshot() {
    Snapshot s;
    s.pages = doc_->pages.size();
    // Within a pass pages and items are just added at the end, so two counts are enough to cut the
    // document back. Both are 0 in the measuring pass, which keeps no pages.
    s.items = doc_->pages.empty() ? 0 : doc_->pages.back().items.size();
    s.pageNo = pageNo_;
    s.flow = flow_;
    s.bodyTop = bodyTop_;
    s.accs = accs_;
    // Stored in the order of bands and elements; restore() walks them in the same order and
    // matches them by position.
    for (auto &cb : bands_)
        for (CElement &ce : cb->elements) s.lasts.emplace_back(ce.lastText, ce.hasLast);
    s.row = main_ ? main_->activeIndex() : -1;
    s.line = line_;
    s.keys = keys_;
    return s;
}

void Run::restore(const Snapshot &s) {
    if (!measuring_) {
        doc_->pages.resize(s.pages);
        if (!doc_->pages.empty()) doc_->pages.back().items.resize(s.items);
    }
    pageNo_ = s.pageNo;
    flow_ = s.flow;
    bodyTop_ = s.bodyTop;
    accs_ = s.accs;
    size_t k = 0;
    for (auto &cb : bands_)
        for (CElement &ce : cb->elements) {
            ce.lastText = s.lasts[k].first;
            ce.hasLast = s.lasts[k].second;
            ++k;
        }
    // activeIndex() counts from 0 and setRecNo() from 1, so row 7 is reached with 8.
    if (main_ && s.row >= 0 && main_->activeIndex() != s.row) main_->setRecNo(s.row + 1);
    line_ = s.line;
    keys_ = s.keys;
}

void Run::walk() {
    const size_t G = groups_.size();
    snaps_.assign(G, Snapshot());
    continuing_.assign(G, false);
    keys_.assign(G, Value());
    auto evalKeys = [&](std::vector<Value> &out) {
        out.resize(G);
        for (size_t g = 0; g < G; ++g) out[g] = groups_[g].key ? groups_[g].key->evaluate(*this) : Value();
    };
    // Everything one main row prints, from the headers of the groups it opens to its sub-details.
    // The footers come afterwards, once the next row has been looked at.
    auto rowStep = [&](int from) {
        // Headers of the groups that start here, the row, and the footers of the
        // groups that end with it (the next row is peeked at without moving).
        printHeaders(from);
        ++line_;
        // Fed after the headers have reset the group totals and before the detail, so a running
        // total in the detail band includes its row.
        for (Acc &a : accs_)
            if (a.reset != Acc::SubReset && a.reset != Acc::PageReset) feed(a);
        if (detail_) placeDetail(detail_);
        // Page totals wait until the detail has been placed. If the row moved to a new page,
        // startPage() has cleared them by now and the row counts on the page where it was printed.
        for (Acc &a : accs_)
            if (a.reset == Acc::PageReset) feed(a);
        placeSubDetails();
    };

    if (!main_) {
        // Without a main dataset there is one pass over the detail. The level is past the last
        // group, so no group header is printed.
        rowStep(static_cast<int>(G));
        return;
    }
    if (bindings_.mainRows() == Bindings::MainRows::Current) {
        if (main_->isEmpty()) return;
        // Just the current row is printed and the dataset is not moved. All the groups open before
        // the row and close after it.
        evalKeys(keys_);
        rowStep(0);
        printFooters(0);
        return;
    }
    main_->first();
    int from = 0;
    bool started = false;
    while (!main_->isEmpty() && !main_->eof()) {
        try {
            if (!started) {
                evalKeys(keys_);
                started = true;
            }
            rowStep(from);
            std::vector<Value> next;
            bool hasNext = false;
            // Past the last row the callback does not run and hasNext stays false, which is how
            // the end is noticed.
            main_->readRow(main_->activeIndex() + 1, [&] {
                hasNext = true;
                evalKeys(next);
            });
            int level = 0;
            if (hasNext) {
                // The outermost group whose key changed decides, and the groups inside it end as
                // well. With country and city, a new city gives level 1 and closes the city; a new
                // country gives 0 and closes both, even if the city's name is the same. No change
                // gives G, which closes none.
                level = static_cast<int>(G);
                for (size_t g = 0; g < G; ++g) {
                    if (!sameValue(keys_[g], next[g])) {
                        level = static_cast<int>(g);
                        break;
                    }
                }
            }
            printFooters(level);
            if (!hasNext) break;
            main_->next();
            keys_ = next;
            from = level;
            // Progress is reported every 16 rows, besides the report at each new page.
            if (line_ % 16 == 0) report();
        } catch (const Rollback &rb) {
            Snapshot &s = snaps_[static_cast<size_t>(rb.group)];
            const Snapshot copy = s;
            restore(copy);
            // The inner groups began after the snapshot and will be opened again, so their own
            // snapshots no longer hold.
            for (size_t g = static_cast<size_t>(rb.group); g < G; ++g) {
                snaps_[g].active = false;
                snaps_[g].retried = false;
            }
            // Lets the group pass the next page breaks without another move. The walk then goes on
            // from the group's first row and prints its headers again.
            snaps_[static_cast<size_t>(rb.group)].retried = true;
            from = rb.group;
        }
    }
}

void Run::report() {
    // A false answer from the progress callback becomes an exception, which unwinds to run(),
    // where the dataset is put back.
    if (options_.progress && !options_.progress(PrepareProgress{line_, pageNo_, measuring_}))
        throw Error(QStringLiteral("Preparación del informe cancelada."), Error::Kind::Cancelled);
}

// One complete layout of the report. Both passes run this same code, which is what makes the page
// count of the first valid for the second.
void Run::runPass() {
    // Just the pages go. Fonts and pictures stay, because the compiled elements and the caches
    // hold indexes into them.
    doc_->pages.clear();
    pageNo_ = 0;
    line_ = 0;
    for (Acc &a : accs_) a.clear();
    for (auto &cb : bands_)
        for (CElement &ce : cb->elements) ce.hasLast = false;
    startPage();
    walk();
    if (summary_) {
        if (summary_->band->newPageBefore && !flow_.fresh) newPage();
        placeFull(summary_);
    }
    // Puts the position under an open grid before the last page is closed.
    closeCells();
    finishPage(true);
}

std::shared_ptr<Document> Run::run() {
    doc_ = std::make_shared<Document>();
    doc_->title = report_.name;
    main_ = bindings_.main();
    // The dataset given by the bindings wins over the one the template names. A missing one is an
    // error only when there are bindings; without any, the report is prepared with no main
    // dataset.
    if (!main_ && !report_.mainDataSet.isEmpty()) {
        main_ = bindings_.find(report_.mainDataSet);
        if (!main_ && !bindings_.isEmpty())
            throw Error(
                QStringLiteral("La plantilla recorre el conjunto de datos «%1», que este tipo de listado no ofrece.")
                    .arg(report_.mainDataSet),
                Error::Kind::Invalid);
    }
    // The main dataset is opened when closed and left as it was found.
    bool openedHere = false;
    db::Bookmark mark = 0;
    if (main_) {
        if (!main_->active()) {
            main_->open();
            openedHere = true;
        }
        // Walking the rows would leave the record being edited, so the user has to save or cancel
        // first. Printing just the current row does not move the dataset and is allowed.
        if (bindings_.mainRows() == Bindings::MainRows::All && main_->isEditing())
            throw Error(QStringLiteral("Guarde o cancele los cambios del registro antes de imprimir."),
                        Error::Kind::General);
        mark = main_->getBookmark();
    }
    // The walk moves the main dataset row by row: its grids and other controls
    // follow once, when it is back on its row, not at every row.
    std::optional<db::ControlsDisabled> still;
    // Destroyed when this function ends, so after putBack() has returned the dataset to its row,
    // and also when an exception leaves the function.
    if (main_ && bindings_.mainRows() == Bindings::MainRows::All) still.emplace(*main_);
    auto putBack = [&] {
        if (!main_) return;
        try {
            if (openedHere)
                main_->close();
            else if (bindings_.mainRows() == Bindings::MainRows::All && mark && main_->bookmarkValid(mark))
                main_->gotoBookmark(mark);
        } catch (...) {
            // Putting the dataset back is best effort: the report's own outcome is what counts.
        }
    };
    try {
        compile();
        // The count of pages is known only when the last one has been laid out, so a report that
        // prints it is first laid out without storing anything.
        if (usesPages_) {
            measuring_ = true;
            runPass();
            totalPages_ = pageNo_;
            measuring_ = false;
        }
        runPass();
        totalPages_ = pageNo_;
    } catch (const Rollback &) {
        putBack();
        throw Error(QStringLiteral("Error interno al agrupar las páginas."), Error::Kind::General);
    } catch (const db::Error &e) {
        putBack();
        throw Error(e.message(), Error::Kind::General);
    } catch (...) {
        putBack();
        throw;
    }
    putBack();
    return doc_;
}

}  // namespace

// Prepares the document and then passes it to the hook, if one is set, before the caller gets it.
// When the preparation throws, the hook is not called.
std::shared_ptr<Document> prepare(const Report &report, const Bindings &bindings, const PrintContext &context,
                                  const PrepareOptions &options) {
    Run run(report, bindings, context, options);
    std::shared_ptr<Document> doc = run.run();
    if (const PreparedHook &hook = hookSlot()) hook(*doc, report);
    return doc;
}

// Gives back the hook that was set before, so that the caller can restore it later.
PreparedHook setPreparedHook(PreparedHook hook) {
    PreparedHook old = std::move(hookSlot());
    hookSlot() = std::move(hook);
    return old;
}

}  // namespace rpt
