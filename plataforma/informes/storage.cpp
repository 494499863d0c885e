/*
 * Converts a report to an XML blob and back, and reads or writes the same bytes as a file. Saving
 * walks the model and leaves out many values that equal their defaults. Loading first sorts the
 * blob into empty, too large, ours, the older generator's or foreign; then a pull parser fills a
 * Report and validates it. The name tables serve both directions, so writer and parser must change
 * together. Each parsing method starts on an element's start tag and leaves the parser on its end
 * tag, which the loop over child elements relies on.
 */
#include "plataforma/informes/storage.h"

#include "plataforma/informes/images.h"
#include "plataforma/sistema/savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace rpt {

namespace {

// ---------------------------------------------------------------- names in the file

struct Name {
    // The enumerator as an int, so that one table type and one pair of lookups serve several
    // enums.
    int value;
    const char *text;
};

// These strings are the stored format: renaming one makes the templates saved with it fail to
// load, because valueOf throws on an unknown name. The numbers are not stored, so enumerators may
// be reordered. A new BandKind needs a row here, or nameOf would write it as "fondo".
constexpr Name kBandNames[] = {
    {int(BandKind::Background), "fondo"},
    {int(BandKind::PageHeader), "cabeceraPagina"},
    {int(BandKind::Title), "titulo"},
    {int(BandKind::ColumnHeader), "cabeceraColumnas"},
    {int(BandKind::GroupHeader), "cabeceraGrupo"},
    {int(BandKind::Detail), "detalle"},
    {int(BandKind::SubDetailHeader), "cabeceraSubdetalle"},
    {int(BandKind::SubDetail), "subdetalle"},
    {int(BandKind::SubDetailFooter), "pieSubdetalle"},
    {int(BandKind::GroupFooter), "pieGrupo"},
    {int(BandKind::Summary), "resumen"},
    {int(BandKind::PageFooter), "piePagina"},
};

// An ElementKind without a row would be saved as "texto", the first one, and come back as a Label.
constexpr Name kElementNames[] = {
    {int(ElementKind::Label), "texto"},
    {int(ElementKind::Field), "campo"},
    {int(ElementKind::Expression), "expresion"},
    {int(ElementKind::Memo), "memo"},
    {int(ElementKind::RichText), "textoEnriquecido"},
    {int(ElementKind::Image), "imagen"},
    {int(ElementKind::Line), "linea"},
    {int(ElementKind::Rectangle), "rectangulo"},
};

constexpr Name kHAlign[] = {
    {int(HAlign::Left), "izquierda"}, {int(HAlign::Center), "centro"}, {int(HAlign::Right), "derecha"}};
constexpr Name kVAlign[] = {
    {int(VAlign::Top), "arriba"}, {int(VAlign::Center), "centro"}, {int(VAlign::Bottom), "abajo"}};
constexpr Name kLines[] = {{int(LineDirection::Horizontal), "horizontal"},
                           {int(LineDirection::Vertical), "vertical"},
                           {int(LineDirection::Diagonal), "diagonal"},
                           {int(LineDirection::DiagonalUp), "diagonalArriba"}};
constexpr Name kScales[] = {
    {int(ImageScale::Fit), "ajustar"}, {int(ImageScale::Stretch), "estirar"}, {int(ImageScale::Original), "original"}};

// A value outside the table gives the first row, so writing does not fail on it. The alignment,
// line and scale tables begin with Element's own default, which makes that default their fallback.
template <size_t N>
const char *nameOf(const Name (&table)[N], int v) {
    for (const Name &n : table)
        if (n.value == v) return n.text;
    return table[0].text;
}

// Strict where nameOf is lenient: a missing attribute arrives as empty text, matches no row and is
// refused like an unknown name. Letter case is ignored. `what` is the Spanish noun for the
// message, for instance "tipo de banda".
template <size_t N>
int valueOf(const Name (&table)[N], QStringView text, const char *what) {
    for (const Name &n : table)
        if (text.compare(QLatin1String(n.text), Qt::CaseInsensitive) == 0) return n.value;
    throw Error(
        QStringLiteral("La plantilla está dañada: %1 «%2» desconocido.").arg(QLatin1String(what), text.toString()),
        Error::Kind::Invalid);
}

QString number(double v) { return QString::number(v, 'g', 10); }

// Opaque red gives "#ff0000"; red with alpha 128 gives "#80ff0000", alpha first, which QColor
// parses back. An invalid colour gives empty text, and then no attribute is written.
QString colorText(const QColor &c) {
    if (!c.isValid()) return {};
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// `why` lands between a colon and a full stop, so pass a lower-case fragment without a stop of its
// own.
Error damaged(const QString &why) {
    return Error(QStringLiteral("La plantilla está dañada: %1.").arg(why), Error::Kind::Invalid);
}

// Returned, not thrown, like notATemplate, so that loadReport can choose between the two in one
// conditional expression.
Error oldGenerator() {
    return Error(
        QStringLiteral("La plantilla se hizo con un generador de informes anterior y este programa no la puede "
                       "abrir.\nVuelva a crearla o impórtela de un fichero de este programa; la plantilla "
                       "guardada no se ha modificado."),
        Error::Kind::OldGenerator);
}

// Neither ours nor the older generator's: a file or a blob of something else.
Error notATemplate() {
    return Error(QStringLiteral("El contenido no es una plantilla de informe: no la ha hecho este programa ni un "
                                "generador de informes anterior.\nLa plantilla guardada no se ha modificado."),
                 Error::Kind::Invalid);
}

// ---------------------------------------------------------------- writing

void writeElement(QXmlStreamWriter &w, const Element &e) {
    // The defaults that values are compared with. Attributes equal to them are omitted, and the
    // reader starts from an Element with the same initial values. Changing a default such as the
    // pen width (0.25) therefore changes how templates already saved are read.
    const Element def;
    w.writeStartElement(QStringLiteral("elemento"));
    w.writeAttribute(QStringLiteral("tipo"), QLatin1String(nameOf(kElementNames, int(e.kind))));
    if (!e.name.isEmpty()) w.writeAttribute(QStringLiteral("nombre"), e.name);
    w.writeAttribute(QStringLiteral("x"), number(e.rect.x()));
    w.writeAttribute(QStringLiteral("y"), number(e.rect.y()));
    w.writeAttribute(QStringLiteral("ancho"), number(e.rect.width()));
    w.writeAttribute(QStringLiteral("alto"), number(e.rect.height()));
    auto text = [&](const char *n, const QString &v) {
        if (!v.isEmpty()) w.writeAttribute(QLatin1String(n), v);
    };
    // `d` must be the default that the reader passes to its own flag() for the same attribute;
    // otherwise an omitted value would come back changed.
    auto flag = [&](const char *n, bool v, bool d) {
        if (v != d) w.writeAttribute(QLatin1String(n), v ? QStringLiteral("1") : QStringLiteral("0"));
    };
    text("datos", e.dataSet);
    text("campo", e.field);
    text("formato", e.format);
    // The font, alignment and the rest of this block are kept for text elements only; on other
    // kinds they return to their defaults after a save and a load.
    if (e.isText()) {
        if (e.font.family != def.font.family) w.writeAttribute(QStringLiteral("fuente"), e.font.family);
        if (e.font.size != def.font.size) w.writeAttribute(QStringLiteral("tamano"), number(e.font.size));
        flag("negrita", e.font.bold, false);
        flag("cursiva", e.font.italic, false);
        flag("subrayado", e.font.underline, false);
        flag("tachado", e.font.strikeOut, false);
        if (e.color != def.color) text("color", colorText(e.color));
        if (e.hAlign != def.hAlign)
            w.writeAttribute(QStringLiteral("alineacion"), QLatin1String(nameOf(kHAlign, int(e.hAlign))));
        if (e.vAlign != def.vAlign)
            w.writeAttribute(QStringLiteral("vertical"), QLatin1String(nameOf(kVAlign, int(e.vAlign))));
        flag("ajustar", e.wordWrap, false);
        flag("reducir", e.shrink, false);
        flag("suprimirRepetidos", e.suppressRepeated, false);
        flag("marco", e.frame, false);
    }
    text("fondo", colorText(e.background));
    flag("crecer", e.stretch, false);
    text("visibleSi", e.visibleIf);
    if (e.penWidth != def.penWidth) w.writeAttribute(QStringLiteral("grosor"), number(e.penWidth));
    if (e.penColor != def.penColor) text("colorLinea", colorText(e.penColor));
    if (e.kind == ElementKind::Line)
        w.writeAttribute(QStringLiteral("direccion"), QLatin1String(nameOf(kLines, int(e.line))));
    if (e.radius != 0) w.writeAttribute(QStringLiteral("radio"), number(e.radius));
    if (e.kind == ElementKind::Image && e.scale != def.scale)
        w.writeAttribute(QStringLiteral("escala"), QLatin1String(nameOf(kScales, int(e.scale))));
    // Child elements go after the attributes, because QXmlStreamWriter can add an attribute only
    // while the start tag is still open.
    if (!e.text.isEmpty()) w.writeTextElement(QStringLiteral("texto"), e.text);
    if (!e.imageData.isEmpty())
        w.writeTextElement(QStringLiteral("imagen"), QString::fromLatin1(e.imageData.toBase64()));
    w.writeEndElement();
}

// ---------------------------------------------------------------- reading

class Reader {
public:
    // Only a reference to the limits is kept, so they must outlive the Reader.
    Reader(const QByteArray &blob, const StorageLimits &limits) : x_(blob), limits_(limits) {}

    Report read() {
        Report r;
        r.bands.clear();
        // The root: our marker, then the version.
        while (!x_.atEnd()) {
            const auto t = x_.readNext();
            if (t == QXmlStreamReader::DTD) throw damaged(QStringLiteral("trae una definición de tipo de documento"));
            if (t == QXmlStreamReader::StartElement) break;
        }
        // Input that is not XML, or that ends before a root element, sets the parser's error and
        // is reported as foreign rather than as damaged.
        if (x_.hasError() || x_.name() != QLatin1String("informe") ||
            x_.attributes().value(QLatin1String("generador")) != QLatin1String(kGeneratorMark))
            throw notATemplate();
        // A missing version reads as 0 and is refused below as damaged. The version is settled
        // before the children are read, so a template from a newer program asks for an update
        // instead of failing on a name unknown here.
        const int version = integer(QStringLiteral("version"), 0);
        if (version > kFormatVersion)
            throw Error(
                QStringLiteral("La plantilla es de una versión más moderna del programa (formato %1; este programa lee "
                               "hasta el %2).\nActualice el programa para abrirla; la plantilla no se ha modificado.")
                    .arg(version)
                    .arg(kFormatVersion),
                Error::Kind::NewerVersion);
        if (version < 1) throw damaged(QStringLiteral("no tiene una versión de formato válida"));
        version_ = version;
        r.name = text(QStringLiteral("nombre"));
        r.mainDataSet = text(QStringLiteral("datos"));
        r.kind = text(QStringLiteral("tipo")) == QLatin1String("formulario") ? ReportKind::Form : ReportKind::Listing;
        // Unknown children are skipped together with their contents. Groups, sub-details and bands
        // keep the order of the file, which for groups is the nesting, outermost first.
        while (next()) {
            const QStringView n = x_.name();
            if (n == QLatin1String("descripcion"))
                r.description = elementText();
            else if (n == QLatin1String("pagina"))
                readPage(r.page);
            else if (n == QLatin1String("grupo"))
                readGroup(r);
            else if (n == QLatin1String("subdetalle"))
                readSub(r);
            else if (n == QLatin1String("banda"))
                readBand(r);
            else
                x_.skipCurrentElement();
        }
        if (x_.hasError()) throw damaged(x_.errorString());
        // Runs once the whole document is read, so a band may come before the group or sub-detail
        // it names.
        r.validate();
        return r;
    }

private:
    // The next child element of the current one; false at its end.
    bool next() {
        // Text and comments between elements are passed over. An end tag is taken as the end of
        // the current element, which holds only if each child was consumed up to its own end tag
        // before this is called again. Cut or malformed XML leaves the loop with an error and
        // throws.
        while (!x_.atEnd()) {
            const auto t = x_.readNext();
            if (t == QXmlStreamReader::DTD) throw damaged(QStringLiteral("trae una definición de tipo de documento"));
            if (t == QXmlStreamReader::StartElement) return true;
            if (t == QXmlStreamReader::EndElement) return false;
        }
        if (x_.hasError()) throw damaged(x_.errorString());
        return false;
    }

    // Reads up to the end tag and drops nested elements. The base64 of a picture passes through
    // here too, so maxTextLength also bounds embedded images, at about three bytes for every four
    // characters.
    QString elementText() {
        const QString s = x_.readElementText(QXmlStreamReader::SkipChildElements);
        if (x_.hasError()) throw damaged(x_.errorString());
        if (s.size() > limits_.maxTextLength)
            throw Error(QStringLiteral("La plantilla tiene un texto demasiado largo."), Error::Kind::TooLarge);
        return s;
    }

    // Works only while the parser stands on a start tag, so callers read their attributes before
    // next() or skipCurrentElement() moves it on. A missing attribute gives empty text.
    QString text(const QString &attr) {
        const QString s = x_.attributes().value(attr).toString();
        if (s.size() > limits_.maxTextLength)
            throw Error(QStringLiteral("La plantilla tiene un texto demasiado largo."), Error::Kind::TooLarge);
        return s;
    }

    bool has(const QString &attr) const { return x_.attributes().hasAttribute(attr); }

    double real(const QString &attr, double def, double lo = -10000, double hi = 10000) {
        if (!has(attr)) return def;
        bool ok = false;
        const double v = x_.attributes().value(attr).toDouble(&ok);
        if (!ok || !std::isfinite(v) || v < lo || v > hi)
            throw damaged(QStringLiteral("el valor de «%1» no es válido").arg(attr));
        return v;
    }

    int integer(const QString &attr, int def, int lo = -1000000, int hi = 1000000) {
        if (!has(attr)) return def;
        bool ok = false;
        const int v = x_.attributes().value(attr).toInt(&ok);
        if (!ok || v < lo || v > hi) throw damaged(QStringLiteral("el valor de «%1» no es válido").arg(attr));
        return v;
    }

    // `def` stands only for a missing attribute. Any value other than "1" or "true" is false, even
    // where def is true: primeraPagina="0" keeps a band off the first page.
    bool flag(const QString &attr, bool def) {
        if (!has(attr)) return def;
        const QStringView v = x_.attributes().value(attr);
        return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }

    // A missing attribute keeps def, an empty one means an invalid (transparent) colour, and
    // anything else must be a form that QColor can parse.
    QColor color(const QString &attr, const QColor &def) {
        if (!has(attr)) return def;
        const QString v = text(attr);
        if (v.isEmpty()) return QColor();
        QColor c(v);
        if (!c.isValid()) throw damaged(QStringLiteral("el color «%1» no es válido").arg(v));
        return c;
    }

    void readPage(Page &p) {
        p.paper = text(QStringLiteral("papel"));
        // The measures already have the orientation applied, so they are taken as stored and not
        // swapped: a landscape A4 has ancho 297 and alto 210.
        p.width = real(QStringLiteral("ancho"), p.width, 10, 5000);
        p.height = real(QStringLiteral("alto"), p.height, 10, 5000);
        p.orientation = text(QStringLiteral("orientacion")) == QLatin1String("horizontal") ? Orientation::Landscape
                                                                                           : Orientation::Portrait;
        p.marginLeft = real(QStringLiteral("izquierdo"), p.marginLeft, 0, 1000);
        p.marginRight = real(QStringLiteral("derecho"), p.marginRight, 0, 1000);
        p.marginTop = real(QStringLiteral("superior"), p.marginTop, 0, 1000);
        p.marginBottom = real(QStringLiteral("inferior"), p.marginBottom, 0, 1000);
        while (next()) {
            if (x_.name() == QLatin1String("columnas")) {
                Columns &c = p.columns;
                c.count = integer(QStringLiteral("numero"), 1, 1, 50);
                c.width = real(QStringLiteral("ancho"), 0, 0, 5000);
                c.gap = real(QStringLiteral("separacion"), 0, 0, 1000);
                c.rowGap = real(QStringLiteral("separacionFilas"), 0, 0, 1000);
                c.order = text(QStringLiteral("orden")) == QLatin1String("vertical") ? ColumnOrder::Down
                                                                                     : ColumnOrder::Across;
                c.firstPosition = integer(QStringLiteral("primera"), 1, 1, 10000);
            }
            // Closes columnas as well as unknown children. It has to come after the attributes are
            // read, since skipping moves the parser off the start tag.
            x_.skipCurrentElement();
        }
    }

    void readGroup(Report &r) {
        // Tested before the insertion, so exactly maxGroups are accepted: with a limit of 10, the
        // tenth group finds 9 held and is read, and the eleventh is refused.
        if (static_cast<int>(r.groups.size()) >= limits_.maxGroups)
            throw Error(QStringLiteral("La plantilla tiene demasiados grupos."), Error::Kind::TooLarge);
        Group g;
        g.name = text(QStringLiteral("nombre"));
        g.key = text(QStringLiteral("clave"));
        g.newPage = flag(QStringLiteral("nuevaPagina"), false);
        g.keepTogether = flag(QStringLiteral("juntos"), false);
        g.repeatHeader = flag(QStringLiteral("repetirCabecera"), false);
        r.groups.push_back(g);
        x_.skipCurrentElement();
    }

    void readSub(Report &r) {
        // Sub-details use the same limit value as groups but are counted on their own.
        if (static_cast<int>(r.subDetails.size()) >= limits_.maxGroups)
            throw Error(QStringLiteral("La plantilla tiene demasiados subdetalles."), Error::Kind::TooLarge);
        SubDetail s;
        s.name = text(QStringLiteral("nombre"));
        s.dataSet = text(QStringLiteral("datos"));
        s.masterFields = text(QStringLiteral("maestro"));
        s.detailFields = text(QStringLiteral("detalle"));
        s.printIfEmpty = flag(QStringLiteral("siVacio"), false);
        r.subDetails.push_back(s);
        x_.skipCurrentElement();
    }

    void readBand(Report &r) {
        if (static_cast<int>(r.bands.size()) >= limits_.maxBands)
            throw Error(QStringLiteral("La plantilla tiene demasiadas bandas."), Error::Kind::TooLarge);
        Band b;
        // An unknown or missing band type stops the load, whereas an unknown child element is only
        // skipped.
        b.kind = BandKind(valueOf(kBandNames, x_.attributes().value(QLatin1String("tipo")), "tipo de banda"));
        b.height = real(QStringLiteral("alto"), 10, 0, 2000);
        b.group = text(QStringLiteral("grupo"));
        b.subDetail = text(QStringLiteral("subdetalle"));
        b.visibleIf = text(QStringLiteral("visibleSi"));
        b.background = color(QStringLiteral("fondo"), QColor());
        b.newPageBefore = flag(QStringLiteral("nuevaPagina"), false);
        b.printOnFirstPage = flag(QStringLiteral("primeraPagina"), true);
        b.printOnLastPage = flag(QStringLiteral("ultimaPagina"), true);
        while (next()) {
            if (x_.name() != QLatin1String("elemento")) {
                x_.skipCurrentElement();
                continue;
            }
            // The counter runs over the bands of the whole report, so the limit is on the template
            // and not on one band. Counting first means that the element beyond the limit is not
            // parsed.
            if (++elements_ > limits_.maxElements)
                throw Error(QStringLiteral("La plantilla tiene demasiados elementos."), Error::Kind::TooLarge);
            b.elements.push_back(readElement());
        }
        r.bands.push_back(std::move(b));
    }

    Element readElement() {
        Element e;
        e.kind = ElementKind(valueOf(kElementNames, x_.attributes().value(QLatin1String("tipo")), "tipo de elemento"));
        e.name = text(QStringLiteral("nombre"));
        // The position may be negative, which puts an element above or to the left of its band's
        // corner; width and height may not. Missing measures give a box of 20 by 5 mm at the
        // corner.
        e.rect = QRectF(real(QStringLiteral("x"), 0, -5000, 5000), real(QStringLiteral("y"), 0, -5000, 5000),
                        real(QStringLiteral("ancho"), 20, 0, 5000), real(QStringLiteral("alto"), 5, 0, 5000));
        e.dataSet = text(QStringLiteral("datos"));
        e.field = text(QStringLiteral("campo"));
        e.format = text(QStringLiteral("formato"));
        // has() is needed because text() would replace the default family with an empty one when
        // the writer left the attribute out.
        if (has(QStringLiteral("fuente"))) e.font.family = text(QStringLiteral("fuente"));
        e.font.size = real(QStringLiteral("tamano"), e.font.size, 1, 400);
        e.font.bold = flag(QStringLiteral("negrita"), false);
        e.font.italic = flag(QStringLiteral("cursiva"), false);
        e.font.underline = flag(QStringLiteral("subrayado"), false);
        e.font.strikeOut = flag(QStringLiteral("tachado"), false);
        e.color = color(QStringLiteral("color"), e.color);
        e.background = color(QStringLiteral("fondo"), QColor());
        // The writer omits a default alignment and valueOf refuses empty text, so the lookup is
        // made only when the attribute is there. The same goes for the direction and the scale
        // below.
        if (has(QStringLiteral("alineacion")))
            e.hAlign = HAlign(valueOf(kHAlign, x_.attributes().value(QLatin1String("alineacion")), "alineación"));
        if (has(QStringLiteral("vertical")))
            e.vAlign =
                VAlign(valueOf(kVAlign, x_.attributes().value(QLatin1String("vertical")), "alineación vertical"));
        e.wordWrap = flag(QStringLiteral("ajustar"), false);
        e.shrink = flag(QStringLiteral("reducir"), false);
        e.stretch = flag(QStringLiteral("crecer"), false);
        e.visibleIf = text(QStringLiteral("visibleSi"));
        e.suppressRepeated = flag(QStringLiteral("suprimirRepetidos"), false);
        e.frame = flag(QStringLiteral("marco"), false);
        e.penWidth = real(QStringLiteral("grosor"), e.penWidth, 0, 100);
        e.penColor = color(QStringLiteral("colorLinea"), e.penColor);
        if (has(QStringLiteral("direccion")))
            e.line =
                LineDirection(valueOf(kLines, x_.attributes().value(QLatin1String("direccion")), "dirección de línea"));
        e.radius = real(QStringLiteral("radio"), 0, 0, 1000);
        if (has(QStringLiteral("escala")))
            e.scale = ImageScale(valueOf(kScales, x_.attributes().value(QLatin1String("escala")), "escala de imagen"));
        while (next()) {
            if (x_.name() == QLatin1String("texto")) {
                e.text = elementText();
            } else if (x_.name() == QLatin1String("imagen")) {
                const QString b64 = elementText();
                // With this option a bad character makes fromBase64 return nothing instead of a
                // partly decoded picture, so empty bytes from text that is not blank mean damage.
                // Blank text is simply no picture.
                const QByteArray bytes =
                    QByteArray::fromBase64(b64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                if (bytes.isEmpty() && !b64.trimmed().isEmpty())
                    throw damaged(QStringLiteral("una imagen no se puede leer"));
                if (!bytes.isEmpty()) {
                    // A reason given here refuses the whole template, not just the picture.
                    const QString why = imageProblem(bytes);
                    if (!why.isEmpty())
                        throw Error(QStringLiteral("La plantilla trae una imagen que no se puede usar: %1.").arg(why),
                                    Error::Kind::TooLarge);
                }
                e.imageData = bytes;
            } else {
                x_.skipCurrentElement();
            }
        }
        return e;
    }

    QXmlStreamReader x_;
    const StorageLimits &limits_;
    int elements_ = 0;
    int version_ = kFormatVersion;
};

// Drops a UTF-8 byte order mark and then blanks, and copies at most 512 bytes, so telling the
// formats apart costs little on a large blob. For the mark, a line feed and "<informe", i ends at
// 4.
QByteArray withoutLeadingBlanks(const QByteArray &blob) {
    qsizetype i = 0;
    if (blob.startsWith("\xEF\xBB\xBF")) i = 3;
    while (i < blob.size() && (blob[i] == ' ' || blob[i] == '\n' || blob[i] == '\r' || blob[i] == '\t')) ++i;
    return blob.mid(i, 512);
}

}  // namespace

// Stamps the current kFormatVersion whatever version the report was loaded from, since the model
// does not carry it: saving a template of a lower version raises its number.
QByteArray saveReport(const Report &r) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    // The line breaks and indents added between elements reach the reader as text tokens, which
    // next() passes over.
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("informe"));
    w.writeAttribute(QStringLiteral("generador"), QLatin1String(kGeneratorMark));
    w.writeAttribute(QStringLiteral("version"), QString::number(kFormatVersion));
    w.writeAttribute(QStringLiteral("nombre"), r.name);
    w.writeAttribute(QStringLiteral("tipo"),
                     r.kind == ReportKind::Form ? QStringLiteral("formulario") : QStringLiteral("listado"));
    if (!r.mainDataSet.isEmpty()) w.writeAttribute(QStringLiteral("datos"), r.mainDataSet);
    if (!r.description.isEmpty()) w.writeTextElement(QStringLiteral("descripcion"), r.description);

    const Page &p = r.page;
    w.writeStartElement(QStringLiteral("pagina"));
    w.writeAttribute(QStringLiteral("papel"), p.paper);
    w.writeAttribute(QStringLiteral("ancho"), number(p.width));
    w.writeAttribute(QStringLiteral("alto"), number(p.height));
    w.writeAttribute(QStringLiteral("orientacion"), p.orientation == Orientation::Landscape
                                                        ? QStringLiteral("horizontal")
                                                        : QStringLiteral("vertical"));
    w.writeAttribute(QStringLiteral("izquierdo"), number(p.marginLeft));
    w.writeAttribute(QStringLiteral("derecho"), number(p.marginRight));
    w.writeAttribute(QStringLiteral("superior"), number(p.marginTop));
    w.writeAttribute(QStringLiteral("inferior"), number(p.marginBottom));
    // Left out for one column starting at cell 1; the reader then keeps the defaults of Page.
    // firstPosition counts too, because a sheet with a single column can also be partly used.
    if (p.columns.count > 1 || p.columns.firstPosition > 1) {
        const Columns &c = p.columns;
        w.writeStartElement(QStringLiteral("columnas"));
        w.writeAttribute(QStringLiteral("numero"), QString::number(c.count));
        // 0 means that the printable width is shared out, and it is also the reader's default, so
        // it needs no attribute.
        if (c.width > 0) w.writeAttribute(QStringLiteral("ancho"), number(c.width));
        w.writeAttribute(QStringLiteral("separacion"), number(c.gap));
        if (c.rowGap > 0) w.writeAttribute(QStringLiteral("separacionFilas"), number(c.rowGap));
        w.writeAttribute(QStringLiteral("orden"),
                         c.order == ColumnOrder::Down ? QStringLiteral("vertical") : QStringLiteral("horizontal"));
        w.writeAttribute(QStringLiteral("primera"), QString::number(c.firstPosition));
        w.writeEndElement();
    }
    w.writeEndElement();

    // No level is stored: the order of these elements is the nesting of the groups.
    for (const Group &g : r.groups) {
        w.writeStartElement(QStringLiteral("grupo"));
        w.writeAttribute(QStringLiteral("nombre"), g.name);
        w.writeAttribute(QStringLiteral("clave"), g.key);
        w.writeAttribute(QStringLiteral("nuevaPagina"), g.newPage ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("juntos"), g.keepTogether ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("repetirCabecera"), g.repeatHeader ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeEndElement();
    }
    for (const SubDetail &s : r.subDetails) {
        w.writeStartElement(QStringLiteral("subdetalle"));
        w.writeAttribute(QStringLiteral("nombre"), s.name);
        w.writeAttribute(QStringLiteral("datos"), s.dataSet);
        if (!s.masterFields.isEmpty()) w.writeAttribute(QStringLiteral("maestro"), s.masterFields);
        if (!s.detailFields.isEmpty()) w.writeAttribute(QStringLiteral("detalle"), s.detailFields);
        if (s.printIfEmpty) w.writeAttribute(QStringLiteral("siVacio"), QStringLiteral("1"));
        w.writeEndElement();
    }
    // Written in printing order and not in that of r.bands, so a report loaded back may hold its
    // bands in another sequence.
    for (const Band *b : r.orderedBands()) {
        w.writeStartElement(QStringLiteral("banda"));
        w.writeAttribute(QStringLiteral("tipo"), QLatin1String(nameOf(kBandNames, int(b->kind))));
        w.writeAttribute(QStringLiteral("alto"), number(b->height));
        if (!b->group.isEmpty()) w.writeAttribute(QStringLiteral("grupo"), b->group);
        if (!b->subDetail.isEmpty()) w.writeAttribute(QStringLiteral("subdetalle"), b->subDetail);
        if (!b->visibleIf.isEmpty()) w.writeAttribute(QStringLiteral("visibleSi"), b->visibleIf);
        if (b->background.isValid()) w.writeAttribute(QStringLiteral("fondo"), colorText(b->background));
        if (b->newPageBefore) w.writeAttribute(QStringLiteral("nuevaPagina"), QStringLiteral("1"));
        // Both page flags are true by default, here and in the reader, so only a "0" needs
        // writing.
        if (!b->printOnFirstPage) w.writeAttribute(QStringLiteral("primeraPagina"), QStringLiteral("0"));
        if (!b->printOnLastPage) w.writeAttribute(QStringLiteral("ultimaPagina"), QStringLiteral("0"));
        for (const Element &e : b->elements) writeElement(w, e);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// The order of the tests picks the message: blank first, then size, before any parsing, then
// format. The older generator is looked for only when the blob is not ours. Reader checks the
// marker again and does the rest.
Report loadReport(const QByteArray &blob, const StorageLimits &limits) {
    if (isEmptyTemplate(blob)) throw Error(QStringLiteral("No existe plantilla asociada ..."), Error::Kind::Invalid);
    if (blob.size() > limits.maxBytes)
        throw Error(QStringLiteral("La plantilla es demasiado grande."), Error::Kind::TooLarge);
    if (!isOurTemplate(blob)) throw isOlderGeneratorTemplate(blob) ? oldGenerator() : notATemplate();
    Reader reader(blob, limits);
    return reader.read();
}

// Blanks alone count as empty, so a blob holding just a line break is reported as no template
// rather than as a damaged one.
bool isEmptyTemplate(const QByteArray &blob) { return blob.trimmed().isEmpty(); }

bool isOlderGeneratorTemplate(const QByteArray &blob) {
    // The older designer saved its reports as component streams: binary, behind
    // their signature, or the same written out as text.
    if (blob.startsWith("TPF0")) return true;
    const QByteArray head = withoutLeadingBlanks(blob);
    // Matches a first line such as "object Informe: TInforme" together with its line end, which
    // must fall within the 512 bytes of head. Asking for the name, the colon and the class keeps
    // other text that begins with "object" from matching.
    static const QRegularExpression text(QStringLiteral("^(object|inherited)\\s+\\w+\\s*:\\s*T\\w+\\s*\\r?\\n"),
                                         QRegularExpression::CaseInsensitiveOption);
    return text.match(QString::fromLatin1(head)).hasMatch();
}

bool isOurTemplate(const QByteArray &blob) {
    const QByteArray head = withoutLeadingBlanks(blob);
    // Spares the XML parser for blobs that are binary or plain text.
    if (!head.startsWith('<')) return false;
    // The answer depends on the root's start tag alone, so it does not matter where the cut at 64
    // KiB falls after it. A root tag not complete by then gives false.
    QXmlStreamReader x(blob.left(64 * 1024));
    while (!x.atEnd()) {
        // A document type definition is passed over here: the blob still counts as ours, and
        // Reader then refuses it as damaged.
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement)
            return x.name() == QLatin1String("informe") &&
                   x.attributes().value(QLatin1String("generador")) == QLatin1String(kGeneratorMark);
        if (t == QXmlStreamReader::Invalid) return false;
    }
    return false;
}

// Adds the file's name to errors that loadReport, which sees only bytes, could not name. The
// format is tested here for that reason, and an empty file is reported as not being a template.
// The older generator's files go through, so that loadReport gives its own message for them.
Report readReportFile(const QString &path, const StorageLimits &limits) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se puede abrir el fichero %1:\n%2").arg(path, f.errorString()),
                    Error::Kind::Invalid);
    if (f.size() > limits.maxBytes)
        throw Error(
            QStringLiteral("El fichero %1 es demasiado grande para ser una plantilla.").arg(QFileInfo(path).fileName()),
            Error::Kind::TooLarge);
    // Asks for one byte more than the limit, because size() was taken earlier and can be 0 for
    // something that is not a regular file. With a limit of 1000, getting 1001 bytes shows that
    // there is too much.
    const QByteArray bytes = f.read(limits.maxBytes + 1);
    if (bytes.size() > limits.maxBytes)
        throw Error(
            QStringLiteral("El fichero %1 es demasiado grande para ser una plantilla.").arg(QFileInfo(path).fileName()),
            Error::Kind::TooLarge);
    if (!isOurTemplate(bytes) && !isOlderGeneratorTemplate(bytes))
        throw Error(QStringLiteral("El fichero %1 no es una plantilla de informe: no lo ha hecho este programa ni un "
                                   "generador de informes anterior.")
                        .arg(QFileInfo(path).fileName()),
                    Error::Kind::Invalid);
    return loadReport(bytes, limits);
}

void writeReportFile(const QString &path, const Report &report) {
    // saveReport builds the whole blob in memory before the write starts, so a failure while
    // composing it does not touch the file.
    const sys::WriteResult written = sys::writeFileWhole(path, saveReport(report));
    if (!written)
        throw Error(QStringLiteral("No se puede grabar la plantilla en el fichero %1:\n%2").arg(path, written.reason),
                    Error::Kind::Output);
}

}  // namespace rpt
