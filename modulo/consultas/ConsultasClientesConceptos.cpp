/*
 * Lists the article lines of the contract periods for each client and adds up the period totals.
 * The constructor spreads the filters over two tabs, and ConstruirSQL reads both to build one
 * query that starts from the lines. Since the total of a period is repeated on each of its lines,
 * SumarImportes walks the result and counts it by period instead of by row.
 */
#include "modulo/consultas/ConsultasVentanas.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "qvlib/qvIBQuery.h"

#include <QRadioButton>
#include <QSet>

TFormConsultasClientesConceptos::TFormConsultasClientesConceptos(QWidget *parent)
    : TFormConsultaContratos(parent, QStringLiteral("TFormConsultasClientesConceptos"),
                             QStringLiteral("Consultas Clientes y Conceptos"),
                             QStringLiteral("Consulta Clientes y Conceptos"),
                             DatosComunes->ConsultaVentana(TVentanaConsulta::ClientesConceptos),
                             QStringLiteral("consultasdeclientes.htm"), true) {
    Columnas({ColumnaConsulta("CODIGOCLIENTE", 7, "Cod Cliente"),
              ColumnaConsulta("NOMBRECLIENTE", 50, "Nombre Cliente"), ColumnaConsulta("ANIO", 10, "Periodo"),
              ColumnaConsulta("NOMBREARTICULO", 50, "Articulo"), ColumnaConsulta("CANTIDAD", 10, "Cant"),
              ColumnaConsulta("PRECIO", 10, "Precio"), ColumnaConsulta("IMPORTE", 15, " Importe Total ")});

    QWidget *sel = AgregarPestana(QStringLiteral("TabSheetSeleccionar"), QStringLiteral("Seleccionar"));
    GrupoOrdenNombreCodigo(sel, RadioButtonOrdenarNombre, RadioButtonOrdenarCodigo);
    Tipos = GrupoTiposContrato(sel);
    Clientes = GrupoClientes(sel, TBusquedaConsulta::ClientesPorCodigo);
    Periodos = GrupoPeriodos(sel, QStringLiteral("Periodos"));
    Conceptos = GrupoCodigos(sel, QStringLiteral(" Conceptos "), QStringLiteral("CheckBoxConceptosTodos"),
                             QStringLiteral("qvDBEditLookupConceptoDesde"),
                             QStringLiteral("qvDBEditLookupConceptoHasta"), TBusquedaConsulta::Articulos);

    QWidget *mas = AgregarPestana(QStringLiteral("TabSheetMas"), QStringLiteral("Mas Selección"));
    // Completes the groups that CondicionesContrato dereferences; Tipos and Clientes were set on
    // the first tab, so neither tab can be dropped alone.
    GruposFirmaCancelacionContratos(mas);
}

void TFormConsultasClientesConceptos::ConstruirSQL(TConstructorSQL &B) {
    // This list ends in a comma, and so does the one from ColumnasContratoCliente: the three
    // column blocks form a single SELECT list and depend on this order.
    B.Lineas({"SELECT", "  CONTRATOSLINEASALBARAN.IDARTICULO,CONTRATOSLINEASALBARAN.IDCONTRATOSFICHA,",
              "  CONTRATOSLINEASALBARAN.NOMBREARTICULO,CONTRATOSLINEASALBARAN.CANTIDAD,",
              "  CONTRATOSLINEASALBARAN.PRECIO,CONTRATOSLINEASALBARAN.IDCONTRATOSLINEASALBARAN,",
              "  CONTRATOSFICHA.ANIO,CONTRATOSLINEASALBARAN.IDALMACENLINEA,", "  ARTICULOS.CODIGO AS CODIGOARTICULO,"});
    ColumnasContratoCliente(B);
    // Inner joins from the lines outward mean that a period without lines gives no row, and a line
    // without its article is left out. Importe is the total of the whole period, not of the line.
    B.Lineas(
        {"  CONTRATOSTIPOS.NOMBRE as NombreTipoContrato,", "  CONTRATOSFICHA.TOTALALBARAN as Importe",
         "FROM CONTRATOSLINEASALBARAN",
         "INNER JOIN CONTRATOSFICHA ON (CONTRATOSFICHA.IDCONTRATOSFICHA = CONTRATOSLINEASALBARAN.IDCONTRATOSFICHA)",
         "INNER JOIN CONTRATOSCABECERA ON (CONTRATOSCABECERA.IDCONTRATOSCABECERA = "
         "CONTRATOSFICHA.IDCONTRATOSCABECERA)",
         "INNER JOIN CLIENTES ON (CLIENTES.IDCLIENTES = CONTRATOSCABECERA.IDCLIENTE)",
         "INNER JOIN ARTICULOS ON (ARTICULOS.IDARTICULOS = CONTRATOSLINEASALBARAN.IDARTICULO)",
         "INNER JOIN CONTRATOSTIPOS ON", " (CONTRATOSTIPOS.IDCONTRATOSTIPOS = CONTRATOSCABECERA.IDCONTRATOSTIPOS)",
         "WHERE (CONTRATOSTIPOS.EMPRESA = :EMPRESA)AND (CONTRATOSCABECERA.BORRADO = 0)"});
    CondicionesContrato(B, TCancelacionDe::Periodo, false);
    CondicionCodigos(B, *Conceptos, QStringLiteral("ARTICULOS.CODIGO"), QStringLiteral("PARARTICULO"));
    CondicionNumeros(B, *Periodos, QStringLiteral("CONTRATOSFICHA.ANIO"), QStringLiteral("PARPERIODO"));
    // Lines are sorted by year and line number inside a client, so two contracts of the same
    // client and year come out interleaved.
    B.Linea(OrdenCliente(RadioButtonOrdenarNombre,
                         QStringLiteral("CONTRATOSFICHA.ANIO,CONTRATOSLINEASALBARAN.NUMEROLINEA")));
}

// With rows of periods 7, 8 and 7 again and totals 100, 50 and 100, the result is 150 and not 250.
double TFormConsultasClientesConceptos::SumarImportes() {
    // IMPORTE is the period's total on every line of the period: it counts once per period.
    double suma = 0;
    // A set of the periods already counted is needed, since comparing with the previous row would
    // fail when the order interleaves two periods. An empty result gives 0.
    QSet<int> periodos;
    RecorrerConsulta([&](db::DataSet &q) {
        if (!periodos.contains(q.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).asInteger())) {
            periodos.insert(q.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).asInteger());
            suma += q.fieldByName(QStringLiteral("IMPORTE")).asFloat();
        }
    });
    return suma;
}
