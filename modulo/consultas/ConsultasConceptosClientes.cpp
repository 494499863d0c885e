/*
 * Lists which clients have each article in their contracts, one row for each contract line. The
 * constructor puts the article filter and the order on the first tab, and the client, contract and
 * year filters on the second. ConstruirSQL writes its own column list, with the names the grid
 * expects, and then adds the shared contract conditions followed by the year and article ones. The
 * article leads the order, so the clients of one article come out together.
 */
#include "modulo/consultas/ConsultasVentanas.h"
#include "modulo/datos/ModuloDatosComunes.h"

#include <QRadioButton>

TFormConsultasConceptosClientes::TFormConsultasConceptosClientes(QWidget *parent)
    : TFormConsultaContratos(parent, QStringLiteral("TFormConsultasConceptosClientes"),
                             QStringLiteral("Consultas Conceptos"), QStringLiteral("Consulta Conceptos Clientes"),
                             DatosComunes->ConsultaVentana(TVentanaConsulta::ConceptosClientes),
                             QStringLiteral("consultadeconceptos.htm"), false) {
    // NOMBREARTICULO is the name stored on the contract line, and the last column is the name in
    // ARTICULOS. Both are shown because they are separate fields and can differ.
    Columnas({ColumnaConsulta("CODIGOARTICULO", 10, "Cód. Artículo"),
              ColumnaConsulta("NOMBREARTICULO", 35, "Nombre Concepto"),
              ColumnaConsulta("CODIGOCLIENTE", 7, "Cód. Cliente"),
              ColumnaConsulta("NOMBRECLIENTE", 35, "Nombre Cliente"), ColumnaConsulta("NIFCLIENTE", 9, "Nif"),
              ColumnaConsulta("CONTRATOANIO", 6, "Año"), ColumnaConsulta("PRECIO", 9, "Importe "),
              ColumnaConsulta("OBSERVACIONES", 50, "Observaciones"),
              ColumnaConsulta("NOMBREARTICULOKELVO", 50, "Nombre Artículo en KelvoSQL")});

    QWidget *concepto = AgregarPestana(QStringLiteral("TabSheetConcepto"), QStringLiteral("Seleccionar Concepto"));
    // The labels and the pointers taken from orden below are tied by position: index 0 is the
    // order by name and index 1 the order by code.
    const auto orden = GrupoOpciones(concepto, QStringLiteral(" Ordenar Concepto "),
                                     {{QStringLiteral("RadioButtonOrdenarNombre"), QStringLiteral(" Por Nombre")},
                                      {QStringLiteral("RadioButtonOrdenarCodigo"), QStringLiteral(" Por Código")}},
                                     1);
    // The group's title whole, with the room the skin leaves around it.
    if (QWidget *g = orden[0]->parentWidget())
        g->setMinimumWidth(g->fontMetrics().horizontalAdvance(QStringLiteral(" Ordenar Concepto ")) + 24);
    RadioButtonOrdenarNombre = orden[0];
    RadioButtonOrdenarCodigo = orden[1];
    // Filters on ARTICULOS.CODIGO, the article's own code, and not on the name written on the
    // line.
    Articulos = GrupoCodigos(concepto, QStringLiteral(" Artículos "), QStringLiteral("suiCheckBoxArticulosTodos"),
                             QStringLiteral("qvDBEditLookupArticulosDesde"),
                             QStringLiteral("qvDBEditLookupArticulosHasta"), TBusquedaConsulta::Articulos);

    QWidget *sel = AgregarPestana(QStringLiteral("TabSheetSeleccionar"), QStringLiteral("Seleccionar Cliente"));
    // Fills the six groups that CondicionesContrato reads; without this call ConstruirSQL would
    // dereference unset pointers.
    GruposContrato(sel, TBusquedaConsulta::Clientes);
    Periodos = GrupoPeriodos(sel, QStringLiteral("Periodos"));
}

void TFormConsultasConceptosClientes::ConstruirSQL(TConstructorSQL &B) {
    // Starts from the contract and goes by outer joins through period and line to the article. The
    // IS NOT NULL test on ARTICULOS then removes contracts without periods, periods without lines
    // and lines whose article is missing. The EMPRESA test also removes contracts without a type.
    // A contract whose client is missing stays, with the client's code, name and NIF null.
    B.Lineas({"select",
              "  CONTRATOSCABECERA.IDCLIENTE,",
              "  CONTRATOSCABECERA.IDCONTRATOSCABECERA,",
              "  CONTRATOSLINEASALBARAN.IDARTICULO,",
              "  CONTRATOSLINEASALBARAN.IDALMACENLINEA,",
              "  CONTRATOSLINEASALBARAN.IDCONTRATOSLINEASALBARAN,",
              "  CONTRATOSLINEASALBARAN.IDCONTRATOSFICHA,",
              "  CONTRATOSLINEASALBARAN.NOMBREARTICULO,",
              "  CONTRATOSLINEASALBARAN.NUMEROLINEA,",
              "  CONTRATOSLINEASALBARAN.CANTIDAD,",
              "  CONTRATOSLINEASALBARAN.PRECIO,",
              "  CONTRATOSLINEASALBARAN.DESCUENTO,",
              "  CONTRATOSLINEASALBARAN.IMPORTELINEA,",
              "  CONTRATOSLINEASALBARAN.ANIO,",
              "  CONTRATOSLINEASALBARAN.OBSERVACIONES,",
              "  CONTRATOSFICHA.ANIO AS CONTRATOANIO,",
              "  CLIENTES.CODIGO AS CodigoCliente,",
              "  CLIENTES.NOMBRE AS NombreCliente,",
              "  CLIENTES.NIF AS NifCliente,",
              "  ARTICULOS.CODIGO AS CodigoArticulo,",
              "  ARTICULOS.NOMBRE AS NombreArticuloKelvo",
              "from CONTRATOSCABECERA",
              "left outer join CONTRATOSTIPOS",
              "  ON (CONTRATOSTIPOS.IDCONTRATOSTIPOS = CONTRATOSCABECERA.IDCONTRATOSTIPOS)",
              "left outer join CONTRATOSFICHA",
              "  ON (CONTRATOSFICHA.IDCONTRATOSCABECERA = CONTRATOSCABECERA.IDCONTRATOSCABECERA)",
              "left outer join CONTRATOSLINEASALBARAN",
              "  ON (CONTRATOSLINEASALBARAN.IDCONTRATOSFICHA = CONTRATOSFICHA.IDCONTRATOSFICHA)",
              "left outer join ARTICULOS",
              "  ON (ARTICULOS.IDARTICULOS = CONTRATOSLINEASALBARAN.IDARTICULO)",
              "left outer join CLIENTES",
              "  ON (CLIENTES.IDCLIENTES = CONTRATOSCABECERA.IDCLIENTE)",
              "WHERE (CONTRATOSTIPOS.EMPRESA = :EMPRESA) ",
              "AND (ARTICULOS.IDARTICULOS IS NOT NULL) ",
              "AND (CONTRATOSCABECERA.BORRADO = 0)"});
    CondicionesContrato(B, TCancelacionDe::Periodo, true);
    // Compares the year of the period, which the grid shows as CONTRATOANIO, and not the ANIO of
    // the line, which is selected as well.
    CondicionNumeros(B, *Periodos, QStringLiteral("CONTRATOSFICHA.ANIO"), QStringLiteral("PARPERIODO"));
    CondicionCodigos(B, *Articulos, QStringLiteral("ARTICULOS.CODIGO"), QStringLiteral("PARARTICULO"));
    // After the article come the year and the client code. For one article, client 5 in 2023 goes
    // before client 2 in 2024, since the year weighs more than the client.
    B.Linea(RadioButtonOrdenarNombre->isChecked()
                ? QStringLiteral("ORDER BY ARTICULOS.NOMBRE,CONTRATOSFICHA.ANIO,CLIENTES.CODIGO")
                : QStringLiteral("ORDER BY ARTICULOS.CODIGO,CONTRATOSFICHA.ANIO,CLIENTES.CODIGO"));
}
