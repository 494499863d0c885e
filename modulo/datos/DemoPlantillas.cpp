/*
 * Builds the demo report templates in memory as rpt::Report values and stores those that the
 * template datasets lack. CrearPlantillasDemo asks PlantillaDemoListado for a report per listing
 * type and PlantillaDemoFormulario for the contract form, and Guardar puts each one into a dataset
 * row. PlantillaDemoListado picks among three builders: Listado turns a TListado description into
 * a banded table, Etiquetas lays out address labels, and Libre is the fallback without data.
 * Positions and sizes are millimetres within a band, and a band's reference must not be used once
 * another band has been added.
 */
#include "modulo/datos/DemoPlantillas.h"

#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/TiposListado.h"
#include "plataforma/informes/report.h"
#include "plataforma/informes/storage.h"

#include <QColor>

namespace {

using rpt::BandKind;
using rpt::ElementKind;
using rpt::HAlign;

const QColor kAzul(44, 150, 200);
const QColor kAzulClaro(222, 237, 247);
const QColor kGris(110, 110, 110);

// The literals hold accented letters, such as the one in Página, and are decoded here as UTF-8.
QString T(const char *s) { return QString::fromUtf8(s); }

// Common base of the three makers below; the memo of the contract form uses it directly. Callers
// set colour, wrapping or shrinking on the returned value before pushing it, because the band
// stores a copy.
rpt::Element Texto(ElementKind Tipo, const QString &Contenido, double x, double y, double w, double h,
                   double Tamano = 9, bool Negrita = false, HAlign Alineacion = HAlign::Left) {
    rpt::Element e;
    e.kind = Tipo;
    e.text = Contenido;
    e.rect = QRectF(x, y, w, h);
    e.font.size = Tamano;
    e.font.bold = Negrita;
    e.hAlign = Alineacion;
    return e;
}

rpt::Element Etiqueta(const QString &t, double x, double y, double w, double h, double tam = 9, bool negrita = false,
                      HAlign a = HAlign::Left) {
    return Texto(ElementKind::Label, t, x, y, w, h, tam, negrita, a);
}

// The text is a formula, so its literal parts need quotes of their own inside the string, and a
// dataset field is written with its dataset's name in front.
rpt::Element Expresion(const QString &t, double x, double y, double w, double h, double tam = 9, bool negrita = false,
                       HAlign a = HAlign::Left) {
    return Texto(ElementKind::Expression, t, x, y, w, h, tam, negrita, a);
}

// The element points to its value by dataset and field and leaves its text empty. formato is a
// display mask such as dd/mm/yyyy or #,##0.00.
rpt::Element Campo(const QString &conjunto, const QString &campo, double x, double y, double w, double h,
                   double tam = 9, bool negrita = false, HAlign a = HAlign::Left, const QString &formato = {}) {
    rpt::Element e = Texto(ElementKind::Field, QString(), x, y, w, h, tam, negrita, a);
    e.dataSet = conjunto;
    e.field = campo;
    e.format = formato;
    return e;
}

// The box of a rule has height 0; the pen width alone gives its thickness.
rpt::Element Linea(double x, double y, double w, const QColor &color = kAzul, double grosor = 0.3) {
    rpt::Element e;
    e.kind = ElementKind::Line;
    e.rect = QRectF(x, y, w, 0);
    e.penColor = color;
    e.penWidth = grosor;
    return e;
}

// One column of a listing: a field (or an expression when Expresion is given).
struct TColumna {
    // Needed even when expresion supplies the printed value: Listado compares this name with suma
    // to find the column that carries the total.
    const char *campo;
    const char *titulo;
    // Full width of the column in millimetres, including the margin that Listado takes off at each
    // side.
    double ancho;
    HAlign alineacion = HAlign::Left;
    // Empty by default, not null: Listado reads the first character of formato and expresion to
    // see whether one was given, so neither may be a null pointer.
    const char *formato = "";
    const char *expresion = "";
    bool ajustar = false;  // a long text goes on in more lines instead of being cut (every text field does)
};

// Description from which Listado builds a whole report. nombre becomes the template's name, which
// Guardar compares, while titulo is only printed. The pointers refer to string literals, so a copy
// of the struct owns nothing and stays valid. An empty grupo gives a listing without group bands.
struct TListado {
    const char *nombre;
    const char *titulo;
    QList<TColumna> columnas;
    const char *grupo = "";          // key expression
    const char *cabeceraGrupo = "";  // its header's expression
    // Must equal the campo of one of the columns; when none matches, no total is placed, as there
    // is no column to put it under.
    const char *suma = "";           // field summed in group footers and the summary
    bool apaisado = false;
};

const char *const kPie = "'Página ' + TEXTO(PAGINA) + ' de ' + TEXTO(PAGINAS)";

// Places the columns by adding up their widths, once for headings and cells and once more to find
// the summed column. The widths are used as given and not fitted to the page, so their sum has to
// stay within the printable width.
rpt::Report Listado(const TTipoListado &tipo, const TListado &l) {
    rpt::Report r;
    r.name = T(l.nombre);
    r.description = QStringLiteral("Plantilla de demostración: ") + tipo.NombreMenu;
    r.kind = rpt::ReportKind::Listing;
    r.mainDataSet = tipo.DataSetPrincipal;
    // The paper comes first, because the printable width read next depends on the size and
    // orientation set here.
    r.page.applyPaper(QStringLiteral("A4"), l.apaisado ? rpt::Orientation::Landscape : rpt::Orientation::Portrait);
    const double ancho = r.page.printableWidth();
    const QString ds = tipo.DataSetPrincipal;

    rpt::Band &cab = r.ensureBand(BandKind::PageHeader);
    cab.height = 20;
    // The company takes the left 60% and the date the remaining 40%, so the two boxes meet without
    // overlapping.
    cab.elements.push_back(Expresion(QStringLiteral("EMPRESA"), 0, 0, ancho * 0.6, 5, 9, true));
    cab.elements.push_back(Expresion(QStringLiteral("FECHA"), ancho * 0.6, 0, ancho * 0.4, 5, 8, false, HAlign::Right));
    rpt::Element titulo = Etiqueta(T(l.titulo), 0, 6, ancho, 8, 14, true, HAlign::Center);
    titulo.color = kAzul;
    cab.elements.push_back(titulo);
    cab.elements.push_back(Linea(0, 17, ancho, kAzul, 0.5));

    // Both bands first: a band added later moves the ones before it.
    r.ensureBand(BandKind::ColumnHeader);
    r.ensureBand(BandKind::Detail);
    rpt::Band &columnas = *r.band(BandKind::ColumnHeader);
    columnas.height = 7;
    columnas.background = kAzulClaro;
    rpt::Band &detalle = *r.band(BandKind::Detail);
    detalle.height = 5.5;
    // Two millimetres between neighbouring columns, so that a text cut at the end of
    // its column does not read as one with the next one.
    const double margen = 1;
    double x = 0;
    // Widths of 25 and 54, for example, put the first box from 1 to 24 and the second from 26 to
    // 78. Heading and cell share x, width and alignment, so they stay in line.
    for (const TColumna &c : l.columnas) {
        columnas.elements.push_back(
            Etiqueta(T(c.titulo), x + margen, 1, c.ancho - 2 * margen, 5, 8, true, c.alineacion));
        // An expression wins over the field, as in the Sí/No columns, where campo names the flag
        // and the formula turns it into a word. A formato given together with an expression has no
        // effect.
        rpt::Element e =
            *c.expresion ? Expresion(T(c.expresion), x + margen, 0.5, c.ancho - 2 * margen, 4.5, 8, false, c.alineacion)
                         : Campo(ds, T(c.campo), x + margen, 0.5, c.ancho - 2 * margen, 4.5, 8, false, c.alineacion,
                                 T(c.formato));
        // A name, an address or a code as long as its column in the database
        // can hold goes on in more lines: a text field is never cut.
        const bool texto = !*c.expresion && !*c.formato && c.alineacion == HAlign::Left;
        // NOMBRE wraps, for example, while FECHAFIRMA, left-aligned but with a format, and ANIO,
        // right-aligned, shrink instead. Exactly one of the two treatments applies to a cell.
        e.wordWrap = e.stretch = c.ajustar || texto;
        // A figure or a date never loses digits: one wider than its column is written smaller.
        e.shrink = !e.wordWrap;
        detalle.elements.push_back(e);
        x += c.ancho;
    }
    // The sum goes under its column.
    double xSuma = -1, anchoSuma = 0;
    // Second pass over the same widths. For TOTALALBARAN in the listing by periods, the columns
    // before it add up to 22 + 48 + 15 + 22 + 22 + 39 = 168, so its totals start at 168. Without a
    // match xSuma stays at -1; 0 could not mark that, being the offset of the first column.
    x = 0;
    for (const TColumna &c : l.columnas) {
        if (*l.suma && QLatin1String(c.campo) == QLatin1String(l.suma)) {
            xSuma = x;
            anchoSuma = c.ancho;
        }
        x += c.ancho;
    }
    // Every column summed is an amount.
    const QString suma = QStringLiteral("FORMATONUMERO('#,##0.00', SUMA(%1.%2)) + ' €'").arg(ds, T(l.suma));

    if (*l.grupo) {
        rpt::Group g;
        g.name = QStringLiteral("Grupo");
        g.key = T(l.grupo);
        // A group can be longer than a page, so it may break, and its header is repeated where it
        // goes on.
        g.keepTogether = false;
        g.repeatHeader = true;
        r.groups.push_back(g);
        // gc has to be complete before the footer band is requested below, since that request may
        // move it.
        rpt::Band &gc = r.ensureBand(BandKind::GroupHeader, g.name);
        gc.height = 8;
        rpt::Element e = Expresion(T(l.cabeceraGrupo), 0, 2, ancho, 5.5, 9.5, true);
        e.color = kAzul;
        // The header joins codes and names, of contract and customer in some listings, and may
        // need more than one line.
        e.wordWrap = e.stretch = true;
        gc.elements.push_back(e);
        rpt::Band &gp = r.ensureBand(BandKind::GroupFooter, g.name);
        gp.height = 8;
        gp.elements.push_back(Linea(0, 0.5, ancho, kGris, 0.2));
        gp.elements.push_back(Expresion(QStringLiteral("'Registros: ' + TEXTO(CUENTA())"), 0, 1.5, 60, 5, 8, true));
        // When suma is empty the formula above lacks a field name, but xSuma is then still -1 and
        // the formula is not placed.
        if (xSuma >= 0) {
            // The box begins at the column's left edge and ends 0.5 before its right one. A column
            // 22 wide gives 21.5 here against 20 for its figures, which leaves room for the extra
            // digits of a total; beyond that the text shrinks.
            rpt::Element total = Expresion(suma, xSuma, 1.5, anchoSuma - 0.5, 5, 8, true, HAlign::Right);
            total.shrink = true;
            gp.elements.push_back(total);
        }
    }

    // The summary is added with or without a group, and uses the same sum formula as the group
    // footer.
    rpt::Band &resumen = r.ensureBand(BandKind::Summary);
    resumen.height = 10;
    resumen.elements.push_back(Linea(0, 1, ancho, kAzul, 0.5));
    resumen.elements.push_back(
        Expresion(QStringLiteral("'Total registros: ' + TEXTO(CUENTA())"), 0, 3, 80, 5, 9, true));
    if (xSuma >= 0) {
        rpt::Element total = Expresion(suma, xSuma, 3, anchoSuma - 0.5, 5, 9, true, HAlign::Right);
        total.shrink = true;
        resumen.elements.push_back(total);
    }

    rpt::Band &pie = r.ensureBand(BandKind::PageFooter);
    pie.height = 8;
    pie.elements.push_back(Linea(0, 1, ancho, kGris, 0.2));
    pie.elements.push_back(Expresion(QStringLiteral("'Usuario: ' + USUARIO"), 0, 2.5, ancho / 2, 4.5, 7));
    pie.elements.push_back(Expresion(T(kPie), ancho / 2, 2.5, ancho / 2, 4.5, 7, false, HAlign::Right));
    return r;
}

// The address labels: 3 across, 8 rows a sheet, no header. A label does not
// grow: each line of the address goes on in the lines its box has and, when
// even so it does not fit (a name as long as its column holds), is written
// smaller; an addressee is never cut.
rpt::Report Etiquetas(const TTipoListado &tipo) {
    rpt::Report r;
    r.name = QStringLiteral("Etiquetas de envío 3 x 8");
    r.description = QStringLiteral("Plantilla de demostración: etiquetas de 70 x 37 mm, tres por fila.");
    r.mainDataSet = tipo.DataSetPrincipal;
    r.page.applyPaper(QStringLiteral("A4"), rpt::Orientation::Portrait);
    // Three columns of 70 fill the 210 mm width of A4 only with no side margins. Of its 297 mm
    // height, 0.5 at the top and bottom leaves 296, which is exactly eight labels of 37. A larger
    // margin or label would cost a row on each sheet.
    r.page.marginLeft = r.page.marginRight = 0;
    r.page.marginTop = r.page.marginBottom = 0.5;
    r.page.columns.count = 3;
    r.page.columns.width = 70;
    r.page.columns.gap = 0;
    const QString ds = tipo.DataSetPrincipal;
    rpt::Band &d = r.ensureBand(BandKind::Detail);
    d.height = 37;
    // Sets the fitting rules on its own copy of the element and stores it. partir is true for the
    // boxes 8 and 9 mm high, which have room for a second line; the lower ones hold a single line
    // and can only shrink.
    auto linea = [&](rpt::Element e, bool partir) {
        e.wordWrap = partir;
        e.shrink = true;
        d.elements.push_back(e);
    };
    // The boxes run down the label from 3 to 36.5, inside its 37 mm. Across, 6 + 60 leaves 4 mm
    // free at the right edge.
    linea(Campo(ds, QStringLiteral("NOMBREDIRECCION"), 6, 3, 60, 9, 9.5, true), true);
    linea(Campo(ds, QStringLiteral("PERSONACONTACTO"), 6, 12.5, 60, 4, 8), false);
    linea(Campo(ds, QStringLiteral("DIRECCION"), 6, 17, 60, 8, 8.5), true);
    linea(Expresion(QStringLiteral("%1.CODIGOPOSTAL + ' ' + %1.LOCALIDAD").arg(ds), 6, 25.5, 60, 4, 8.5, true), false);
    linea(Campo(ds, QStringLiteral("PROVINCIA"), 6, 29.5, 60, 3.5, 8), false);
    rpt::Element contrato = Expresion(QStringLiteral("'Contrato ' + %1.CODIGOCONTRATO").arg(ds), 6, 33, 60, 3.5, 6.5);
    // The colour is set before the call because linea stores a copy.
    contrato.color = kGris;
    linea(contrato, false);
    return r;
}

// Names no main dataset and prints only EMPRESA, FECHA and fixed text, so it suits a listing type
// whose data is not known.
rpt::Report Libre() {
    rpt::Report r;
    r.name = QStringLiteral("Hoja de empresa");
    r.description = QStringLiteral("Plantilla de demostración sin datos: una hoja con la empresa y la fecha.");
    const double ancho = r.page.printableWidth();
    rpt::Band &t = r.ensureBand(BandKind::Title);
    t.height = 40;
    t.elements.push_back(Expresion(QStringLiteral("EMPRESA"), 0, 0, ancho, 8, 14, true));
    t.elements.push_back(Expresion(QStringLiteral("'Fecha: ' + FORMATOFECHA('dd/mm/yyyy', FECHA)"), 0, 10, ancho, 5));
    t.elements.push_back(Linea(0, 17, ancho));
    t.elements.push_back(Etiqueta(QStringLiteral("Listado libre: escriba aquí su propio texto."), 0, 20, ancho, 6, 10));
    return r;
}

// The due dates of the customer query, by contract: two columns first, then the rest.
TListado VencimientosPorContrato(const char *Nombre, const char *Titulo, const TColumna &Primera,
                                 const TColumna &Segunda) {
    const HAlign D = HAlign::Right;
    // Both listings by contract share these columns and differ in which of period and year comes
    // first. With two leading columns of 16, the amount starts at 16 + 16 + 26 + 30 + 14 + 14 =
    // 116 and the row ends at 154. The formulas spell out qConsultasClientesVenci, so they fit
    // only types that list that dataset.
    return {Nombre,
            Titulo,
            {Primera,
             Segunda,
             {"FECHAVENCIMIENTO", "Vencimiento", 26, HAlign::Left, "dd/mm/yyyy"},
             {"MESVENCIMIENTO", "Mes", 30},
             {"FACTURADO", "Fact.", 14, HAlign::Center, "", "SI(qConsultasClientesVenci.FACTURADO = 1, 'Sí', 'No')"},
             {"CONFIRMADO", "Conf.", 14, HAlign::Center, "", "SI(qConsultasClientesVenci.CONFIRMADO = 1, 'Sí', 'No')"},
             {"IMPORTE", "Importe", 38, D, "#,##0.00"}},
            "qConsultasClientesVenci.CODIGOCONTRATO",
            "'Contrato ' + qConsultasClientesVenci.CODIGOCONTRATO + ' - ' + qConsultasClientesVenci.NOMBRECONTRATO + "
            "'   Cliente ' + qConsultasClientesVenci.CODIGOCLIENTE + ' - ' + qConsultasClientesVenci.NOMBRECLIENTE",
            "IMPORTE"};
}

// One description per entry of kTiposDemo, in the same order. Plain columns take their dataset
// from the type's DataSetPrincipal, whereas the formulas write its name out, so the two must agree
// if a dataset is renamed. No row adds up to more than 190 mm, for instance 25 + 54 + 20 + 55 + 22
// + 14 = 190 in the first; widening one column means narrowing another.
QList<TListado> Listados() {
    const HAlign D = HAlign::Right;
    return {
        {"Listado de contratos",
         "Contratos",
         {{"CODIGO", "Código", 25},
          {"NOMBRE", "Contrato", 54},
          {"CODIGOCLIENTE", "Cliente", 20},
          {"NOMBRECLIENTE", "Nombre cliente", 55},
          {"FECHAFIRMA", "Firma", 22, HAlign::Left, "dd/mm/yyyy"},
          {"CANCELADO", "Cancel.", 14, HAlign::Center, "", "SI(qContratosCabecera.CANCELADO = 1, 'Sí', '')"}},
         "qContratosCabecera.CODIGOTIPOCONTRATO",
         "'Tipo ' + qContratosCabecera.CODIGOTIPOCONTRATO + ' - ' + qContratosCabecera.NOMBRETIPOCONTRATO"},
        {"Contratos por periodos",
         "Contratos y periodos",
         {{"CODIGO", "Código", 22},
          {"NOMBRE", "Contrato", 48},
          {"ANIO", "Periodo", 15, D},
          {"FECHAINICIO", "Inicio", 22, HAlign::Left, "dd/mm/yyyy"},
          {"FECHAFIN", "Fin", 22, HAlign::Left, "dd/mm/yyyy"},
          {"NOMBRECLIENTE", "Cliente", 39},
          {"TOTALALBARAN", "Total", 22, D, "#,##0.00"}},
         "qContratosAnios.CODIGOTIPOCONTRATO",
         "'Tipo ' + qContratosAnios.CODIGOTIPOCONTRATO + ' - ' + qContratosAnios.NOMBRETIPOCONTRATO",
         "TOTALALBARAN"},
        // Each group is a key the rows come sorted by: the list goes by contract.
        {"Direcciones de envío de contratos",
         "Envíos de los contratos",
         {{"NOMBREFORMADISTRIBUCION", "Distribución", 30},
          {"NOMBRECLIENTE", "Cliente", 38},
          {"NOMBREDIRECCION", "Destinatario", 36},
          {"DIRECCIONNORMAL", "Dirección", 44},
          {"CODIGOPOSTALNORMAL", "C.P.", 14},
          {"LOCALIDADNORMAL", "Localidad", 28}},
         "qListaEnvios.CODIGOCONTRATO",
         "'Contrato ' + qListaEnvios.CODIGOCONTRATO + ' - ' + qListaEnvios.NOMBRECONTRATO"},
        {"Contratos por cliente",
         "Clientes con contrato",
         {{"CODIGO", "Contrato", 25},
          {"NOMBRE", "Nombre", 68},
          {"CODIGOTIPOCONTRATO", "Tipo", 20},
          {"PERIODO", "Periodo", 17, D},
          {"FECHAFIRMA", "Firma", 25, HAlign::Left, "dd/mm/yyyy"},
          {"IMPORTE", "Importe", 35, D, "#,##0.00"}},
         "qConsultasClientes.CODIGOCLIENTE",
         "qConsultasClientes.CODIGOCLIENTE + ' - ' + qConsultasClientes.NOMBRECLIENTE",
         "IMPORTE"},
        {"Conceptos por cliente",
         "Conceptos de los clientes",
         {{"CODIGO", "Contrato", 22},
          {"CODIGOARTICULO", "Artículo", 25},
          {"NOMBREARTICULO", "Concepto", 75},
          {"ANIO", "Periodo", 16, D},
          {"CANTIDAD", "Cantidad", 22, D},
          {"PRECIO", "Precio", 30, D, "#,##0.00"}},
         "qConsultasClientesConceptos.CODIGOCLIENTE",
         "qConsultasClientesConceptos.CODIGOCLIENTE + ' - ' + qConsultasClientesConceptos.NOMBRECLIENTE"},
        // The query lists by contract type and contract (then by the due date's year
        // for " Por Periodo", 6050, or by the period for " Por Año", 6060): both go
        // by contract, with its customer.
        VencimientosPorContrato("Vencimientos por contrato y periodo", "Vencimientos de los contratos por periodo",
                                {"PERIODOCONTRATO", "Periodo", 16, D}, {"ANIOVENCIMIENTO", "Año", 16, D}),
        VencimientosPorContrato("Vencimientos por contrato y año", "Vencimientos de los contratos por año",
                                {"ANIOVENCIMIENTO", "Año", 16, D}, {"PERIODOCONTRATO", "Periodo", 16, D}),
        {"Conceptos y sus clientes",
         "Conceptos con sus clientes",
         {{"CODIGOCLIENTE", "Cliente", 22},
          {"NOMBRECLIENTE", "Nombre", 70},
          {"CONTRATOANIO", "Periodo", 16, D},
          {"CANTIDAD", "Cantidad", 22, D},
          {"PRECIO", "Precio", 28, D, "#,##0.00"},
          {"IMPORTELINEA", "Importe", 32, D, "#,##0.00"}},
         "qConsultasConceptosClientes.CODIGOARTICULO",
         "qConsultasConceptosClientes.CODIGOARTICULO + ' - ' + qConsultasConceptosClientes.NOMBREARTICULO",
         "IMPORTELINEA"},
        {"Vencimientos por fecha",
         "Vencimientos por fecha",
         {{"FECHAVENCIMIENTO", "Vencimiento", 24, HAlign::Left, "dd/mm/yyyy"},
          {"CODIGOCONTRATO", "Contrato", 22},
          {"NOMBRECONTRATO", "Nombre", 48},
          {"NOMBRECLIENTE", "Cliente", 48},
          {"FACTURADO", "Fact.", 14, HAlign::Center, "", "SI(qConsultasVencimientos.FACTURADO = 1, 'Sí', 'No')"},
          {"IMPORTE", "Importe", 34, D, "#,##0.00"}},
         "",
         "",
         "IMPORTE"},
        {"Vencimientos por periodo y fecha",
         "Vencimientos por periodo",
         {{"FECHAVENCIMIENTO", "Vencimiento", 24, HAlign::Left, "dd/mm/yyyy"},
          {"CODIGOCONTRATO", "Contrato", 22},
          {"NOMBRECONTRATO", "Nombre", 48},
          {"NOMBRECLIENTE", "Cliente", 48},
          {"FACTURADO", "Fact.", 14, HAlign::Center, "", "SI(qConsultasVencimientos.FACTURADO = 1, 'Sí', 'No')"},
          {"IMPORTE", "Importe", 34, D, "#,##0.00"}},
         "qConsultasVencimientos.PERIODOCONTRATO",
         "'Periodo ' + TEXTO(qConsultasVencimientos.PERIODOCONTRATO)",
         "IMPORTE"},
        {"Planning anual de contratos",
         "Planning anual",
         {{"CODIGOTIPOCONTRATO", "Tipo", 18},
          {"CODIGO", "Contrato", 22},
          {"NOMBRE", "Nombre", 56},
          {"CODIGOCLIENTE", "Cliente", 20},
          {"NOMBRECLIENTE", "Nombre cliente", 56},
          {"ANIO", "Periodo", 18, D}}},
        {"Direcciones de envío",
         "Direcciones de envío",
         {{"CODIGOCONTRATO", "Contrato", 20},
          {"NOMBRECLIENTE", "Cliente", 44},
          {"NOMBREDIRECCION", "Destinatario", 40},
          {"DIRECCIONNORMAL", "Dirección", 46},
          {"CODIGOPOSTALNORMAL", "C.P.", 14},
          {"LOCALIDADNORMAL", "Localidad", 26}},
         "qConsultasDistribucion.NOMBREFORMADISTRIBUCION",
         "'Forma de distribución: ' + NVL(qConsultasDistribucion.NOMBREFORMADISTRIBUCION, '(ninguna)')"},
        {"Hoja de ruta",
         "Hoja de ruta de distribución",
         {{"ORDEN", "Orden", 13, D},
          {"CODIGOCONTRATO", "Contrato", 20},
          {.campo = "NOMBREDIRECCION", .titulo = "Destinatario", .ancho = 44, .ajustar = true},
          {"DIRECCION", "Dirección", 50},
          {"CODPOSTAL", "C.P.", 14},
          {"LOCALIDAD", "Localidad", 30},
          {"ENVIARSN", "Enviar", 19, HAlign::Center, "", "SI(RxDireccionesRutaOrden.ENVIARSN = 1, 'Sí', 'No')"}},
         "",
         ""},
        {},  // labels
        {"Contratos no renovados",
         "Contratos no renovados",
         {{"CODIGO", "Contrato", 25},
          {"NOMBRE", "Nombre", 62},
          {"CODIGOCLIENTE", "Cliente", 20},
          {"NOMBRECLIENTE", "Nombre cliente", 58},
          {"FECHAFIRMA", "Firma", 25, HAlign::Left, "dd/mm/yyyy"}},
         "qConsultasRenovacion.CODIGOTIPOCONTRATO",
         "'Tipo ' + qConsultasRenovacion.CODIGOTIPOCONTRATO + ' - ' + qConsultasRenovacion.NOMBRETIPOCONTRATO"},
        {"Vencimientos a facturar",
         "Lista de vencimientos a facturar",
         {{"FECHAVENCIMIENTO", "Vencimiento", 24, HAlign::Left, "dd/mm/yyyy"},
          {"CODIGOCONTRATO", "Contrato", 22},
          {"NOMBRECONTRATO", "Nombre", 46},
          {"CODIGOCLIENTE", "Cliente", 20},
          {"NOMBRECLIENTE", "Nombre cliente", 44},
          {"IMPORTE", "Importe", 34, D, "#,##0.00"}},
         "",
         "",
         "IMPORTE"},
    };
}

// Runs parallel to Listados: the type at index i is built from the description at index i. 6030,
// at index 3, gets "Contratos por cliente". Add or remove an entry at the same place in both, or
// the types after it get the columns of another listing over their own dataset. 6120, at index 13,
// meets the empty entry, which keeps the later ones aligned.
const int kTiposDemo[] = {6000, 6010, 6020, 6030, 6040, 6050, 6060, 6070,
                          6080, 6090, 6100, 6110, 6111, 6120, 6130, 6200};

// Stores a template in the row of its type and name, unless one is there.
bool Guardar(TqvIBDataSet &t, const QString &campoTipo, const QString &campoBlob, int tipo, const rpt::Report &r) {
    // A dataset opened here is left open, so the next calls search it along with the rows just
    // added.
    if (!t.active()) t.open();
    // Type and name must both match, the name with regard to case. A match ends the search without
    // touching the row, even if its content differs, so a template edited under its old name
    // survives another run.
    for (t.first(); !t.eof(); t.next())
        if (t.fieldByName(campoTipo).asInteger() == tipo &&
            t.fieldByName(QStringLiteral("NOMBRE")).asString() == r.name)
            return false;
    t.append();
    t.fieldByName(QStringLiteral("NOMBRE")).setValue(r.name);
    t.fieldByName(campoTipo).setValue(tipo);
    t.fieldByName(QStringLiteral("OBSERVACIONES")).setValue(r.description);
    // The blob takes the whole serialized report, and GENERADOR records the generator id beside
    // it.
    t.fieldByName(campoBlob).setValue(rpt::saveReport(r));
    t.fieldByName(QStringLiteral("GENERADOR")).setValue(rpt::kGeneratorId);
    t.post();
    return true;
}

}  // namespace

// Type 0, a type the registry does not know and a registered type absent from kTiposDemo all end
// in Libre, so the caller gets a printable report in each case.
rpt::Report PlantillaDemoListado(int TipoListado) {
    const TTipoListado *tipo = BuscarTipoListado(TipoListado);
    if (!tipo || TipoListado == 0) return Libre();
    // Decided before the table is searched: the entry of this type in Listados is empty and would
    // give a listing without columns.
    if (TipoListado == 6120) return Etiquetas(*tipo);
    const QList<TListado> l = Listados();
    for (int i = 0; i < int(std::size(kTiposDemo)); ++i)
        if (kTiposDemo[i] == TipoListado) return Listado(*tipo, l.at(i));
    return Libre();
}

// Fixed layout over tContratosFicha, the period, with the contract's data from tContratosCabecera
// and the company's from qEmpresas. Header, detail and footer take 30 + 200 + 8 = 238 mm, which
// the page must have room for.
rpt::Report PlantillaDemoFormulario() {
    rpt::Report r;
    r.name = QStringLiteral("Contrato de servicio");
    r.description = QStringLiteral("Plantilla de demostración: el contrato con su periodo.");
    r.kind = rpt::ReportKind::Form;
    r.mainDataSet = QStringLiteral("tContratosFicha");
    const double ancho = r.page.printableWidth();
    const QString c = QStringLiteral("tContratosCabecera"), f = QStringLiteral("tContratosFicha"),
                  e = QStringLiteral("qEmpresas");

    rpt::Band &cab = r.ensureBand(BandKind::PageHeader);
    cab.height = 30;
    cab.elements.push_back(Campo(e, QStringLiteral("RAZONSOCIAL"), 0, 0, 120, 7, 13, true));
    cab.elements.push_back(Expresion(QStringLiteral("qEmpresas.DIRECCION + ' - ' + qEmpresas.CODIGOPOSTAL + ' ' + "
                                                    "qEmpresas.LOCALIDAD"),
                                     0, 8, 120, 5, 8));
    cab.elements.push_back(
        Expresion(QStringLiteral("'NIF ' + qEmpresas.NIF + '   Tel. ' + qEmpresas.TELEFONO1"), 0, 13, 120, 5, 8));
    // The company's data occupies 0 to 120, so the title and number take the rest of the width,
    // aligned right.
    rpt::Element titulo =
        Etiqueta(QStringLiteral("CONTRATO DE SERVICIO"), 120, 0, ancho - 120, 8, 14, true, HAlign::Right);
    titulo.color = kAzul;
    cab.elements.push_back(titulo);
    cab.elements.push_back(Expresion(QStringLiteral("'Nº ' + tContratosCabecera.CODIGO"), 120, 9, ancho - 120, 6, 11,
                                     true, HAlign::Right));
    cab.elements.push_back(Linea(0, 24, ancho, kAzul, 0.6));

    rpt::Band &d = r.ensureBand(BandKind::Detail);
    d.height = 200;
    // Adds a rounded frame of full width and its heading. The contents are placed separately, by
    // offsets from the top of the band, so moving a box means moving its contents too. The three
    // frames run from 0 to 34, 38 to 82 and 86 to 146, with 4 mm between them.
    auto caja = [&](double y, double alto, const QString &rotulo) {
        rpt::Element marco;
        marco.kind = ElementKind::Rectangle;
        marco.rect = QRectF(0, y, ancho, alto);
        marco.penColor = kAzul;
        marco.penWidth = 0.3;
        marco.radius = 1.5;
        d.elements.push_back(marco);
        rpt::Element t = Etiqueta(rotulo, 3, y + 1.5, ancho - 6, 5, 9, true);
        t.color = kAzul;
        d.elements.push_back(t);
    };
    caja(0, 34, QStringLiteral("Cliente"));
    // NVL falls back to NOMBRECLIENTE when RAZONSOCIALCLIENTE is null. In the tax number and
    // telephone line below it puts an empty text in place of a null.
    d.elements.push_back(
        Expresion(QStringLiteral("tContratosCabecera.CODIGOCLIENTE + ' - ' + "
                                 "NVL(tContratosCabecera.RAZONSOCIALCLIENTE, tContratosCabecera.NOMBRECLIENTE)"),
                  4, 8, ancho - 8, 5, 10, true));
    d.elements.push_back(Campo(c, QStringLiteral("DIRECCIONCLIENTE"), 4, 14, ancho - 8, 5));
    d.elements.push_back(Expresion(QStringLiteral("tContratosCabecera.CODIGOPOSTALCLIENTE + ' ' + "
                                                  "tContratosCabecera.LOCALIDADCLIENTE + ' (' + "
                                                  "tContratosCabecera.PROVINCIACLIENTE + ')'"),
                                   4, 19, ancho - 8, 5));
    d.elements.push_back(Expresion(QStringLiteral("'NIF: ' + NVL(tContratosCabecera.NIFCLIENTES, '') + "
                                                  "'    Teléfono: ' + NVL(tContratosCabecera.TELEFONOCLIENTE, '')"),
                                   4, 25, ancho - 8, 5));

    caja(38, 44, QStringLiteral("Contrato y periodo"));
    // Rows of the middle box, 6 mm apart from 46 to 76; the last ends at 81, just inside the
    // frame's 82. The formulas turn dates and numbers into text themselves, because Expresion sets
    // no format.
    const struct {
        const char *rotulo;
        QString expresion;
        double x, y;
    } datos[] = {
        {"Contrato:", QStringLiteral("tContratosCabecera.NOMBRE"), 4, 46},
        {"Tipo:",
         QStringLiteral("tContratosCabecera.CODIGOTIPOCONTRATO + ' - ' + tContratosCabecera.NOMBRETIPOCONTRATO"), 4,
         52},
        {"Fecha de firma:", QStringLiteral("FORMATOFECHA('dd/mm/yyyy', tContratosCabecera.FECHAFIRMA)"), 4, 58},
        {"Periodo:", QStringLiteral("TEXTO(tContratosFicha.ANIO)"), 4, 64},
        {"Desde:", QStringLiteral("FORMATOFECHA('dd/mm/yyyy', tContratosFicha.FECHAINICIO)"), 4, 70},
        {"Hasta:", QStringLiteral("FORMATOFECHA('dd/mm/yyyy', tContratosFicha.FECHAFIN)"), 4, 76},
    };
    // With x at 4 the caption ends at 36 and the value runs from 38 to ancho - 4, the same right
    // edge as the total below.
    for (const auto &x : datos) {
        d.elements.push_back(Etiqueta(T(x.rotulo), x.x, x.y, 32, 5, 9, true));
        d.elements.push_back(Expresion(x.expresion, x.x + 34, x.y, ancho - 42, 5));
    }
    rpt::Element total = Expresion(QStringLiteral("'Importe del periodo: ' + FORMATONUMERO('#,##0.00', "
                                                  "tContratosFicha.TOTALALBARAN) + ' €'"),
                                   ancho / 2, 70, ancho / 2 - 4, 10, 12, true, HAlign::Right);
    total.color = kAzul;
    d.elements.push_back(total);

    caja(86, 60, QStringLiteral("Condiciones"));
    // A memo mixes running text with formulas in braces, unlike an expression, where the whole
    // text is a formula. Its box goes from 94 to 142, within the frame that ends at 146.
    rpt::Element memo =
        Texto(ElementKind::Memo,
              QStringLiteral("El cliente contrata con {EMPRESA} el servicio «{tContratosCabecera.NOMBRE}» "
                             "para el periodo {tContratosFicha.ANIO}, del "
                             "{FORMATOFECHA('dd/mm/yyyy', tContratosFicha.FECHAINICIO)} al "
                             "{FORMATOFECHA('dd/mm/yyyy', tContratosFicha.FECHAFIN)}. "
                             "El importe se facturará según los vencimientos pactados. "
                             "Observaciones: {NVL(tContratosFicha.OBSERVACIONES, 'ninguna')}."),
              4, 94, ancho - 8, 48, 9);
    memo.wordWrap = true;
    d.elements.push_back(memo);

    // The signature lines mirror each other, 10 mm from either edge, and each caption repeats the
    // x and width of its line so that it is centred under it.
    d.elements.push_back(Linea(10, 180, 70, Qt::black, 0.3));
    d.elements.push_back(Linea(ancho - 80, 180, 70, Qt::black, 0.3));
    d.elements.push_back(Etiqueta(QStringLiteral("Por la empresa"), 10, 182, 70, 5, 8, false, HAlign::Center));
    d.elements.push_back(Etiqueta(QStringLiteral("El cliente"), ancho - 80, 182, 70, 5, 8, false, HAlign::Center));

    // Requested only after the last use of d, which caja also holds by reference, because adding a
    // band may move the detail.
    rpt::Band &pie = r.ensureBand(BandKind::PageFooter);
    pie.height = 8;
    pie.elements.push_back(Linea(0, 1, ancho, kGris, 0.2));
    pie.elements.push_back(Expresion(T(kPie), 0, 2.5, ancho, 4.5, 7, false, HAlign::Right));
    return r;
}

// Makes at most 18 rows: the free listing, the 16 types of kTiposDemo and the contract form. Only
// rows really added are counted, so a second run over an unchanged set returns 0. It starts no
// transaction of its own, and an exception goes to the caller after the earlier rows have been
// posted.
int CrearPlantillasDemo(TDatosComunes &Datos) {
    int hechas = 0;
    if (Guardar(Datos.tListados, QStringLiteral("TIPOLISTADO"), QStringLiteral("LISTADO"), 0, PlantillaDemoListado(0)))
        ++hechas;
    // A type missing from the registry is stored with the free sheet under its own number; the
    // sheet already kept under type 0 does not prevent it, as Guardar compares the type too.
    for (int tipo : kTiposDemo)
        if (Guardar(Datos.tListados, QStringLiteral("TIPOLISTADO"), QStringLiteral("LISTADO"), tipo,
                    PlantillaDemoListado(tipo)))
            ++hechas;
    // 6000 is also a listing type, but the form goes into another dataset with its own type
    // column, so the two do not clash.
    if (Guardar(Datos.tFormularios, QStringLiteral("TIPOFORMULARIO"), QStringLiteral("FORMULARIO"), 6000,
                PlantillaDemoFormulario()))
        ++hechas;
    return hechas;
}
