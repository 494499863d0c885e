/*
 * Lists the due dates of contracts, one row for each CONTRATOSVENCIMIENTOS record. The constructor
 * puts the filters about the due date itself on the first tab and those about the contract on the
 * second. ConstruirSQL applies the contract conditions and then those of the due dates, all on one
 * query. The same pair of order buttons decides both the ORDER BY and the number returned by
 * TipoListado, so the two have to be changed together.
 */
#include "modulo/consultas/ConsultasVentanas.h"
#include "modulo/datos/ModuloDatosComunes.h"

#include <QRadioButton>

TFormConsultasClientesVencimientos::TFormConsultasClientesVencimientos(QWidget *parent)
    : TFormConsultaContratos(parent, QStringLiteral("TFormConsultasClientesVencimientos"),
                             QStringLiteral("Consultas Clientes Vencimientos"),
                             QStringLiteral("Consulta Clientes Vencimientos"),
                             DatosComunes->ConsultaVentana(TVentanaConsulta::ClientesVencimientos),
                             QStringLiteral("consultasdeclientes.htm"), true) {
    // Names are those of the SELECT aliases, such as CODIGOCONTRATO and PERIODOCONTRATO. This
    // query does not use ColumnasContratoCliente, so its aliases are set in ConstruirSQL alone.
    Columnas(
        {ColumnaConsulta("CODIGOCONTRATO", 9, "Cod Contra"), ColumnaConsulta("NOMBRECONTRATO", 35, "Nombre Contrato"),
         ColumnaConsulta("PERIODOCONTRATO", 7, "Periodo"), ColumnaConsulta("CONFIRMADO", 10, "Confirmado"),
         ColumnaConsulta("FECHAVENCIMIENTO", 10, "Fecha Vencimiento"),
         ColumnaConsulta("ANIOVENCIMIENTO", 10, "Anio Venci"), ColumnaConsulta("MesVencimiento", 17, "Mes Venci"),
         ColumnaConsulta("IMPORTE", 10, "Importe"), ColumnaConsulta("FACTURADO", 10, "Facturado"),
         ColumnaConsulta("CODIGOCLIENTE", 7, "Cod Cliente"), ColumnaConsulta("NOMBRECLIENTE", 35, "Nombre Cliente")});

    QWidget *venci = AgregarPestana(QStringLiteral("TabSheetVencimiento"), QStringLiteral("Seleccionar Vencimiento"));
    const auto orden = GrupoOpciones(venci, QStringLiteral(" Ordenar "),
                                     {{QStringLiteral("RadioButtonOrdenarAnio"), QStringLiteral(" Por Año")},
                                      {QStringLiteral("RadioButtonOrdenarPeriodo"), QStringLiteral(" Por Periodo")}},
                                     1);
    // The indexes follow the order of the option list above: moving an option there without
    // changing these lines would swap the two orders and the listing numbers.
    RadioButtonOrdenarAnio = orden[0];
    RadioButtonOrdenarPeriodo = orden[1];
    // Periodos, Vencimiento, Facturados, Importes and Confirmados are dereferenced by
    // ConstruirSQL, so each has to be created here even if its filter stays unused.
    Periodos = GrupoPeriodos(venci, QStringLiteral("Periodos"));
    Vencimiento = GrupoFechas(venci, QStringLiteral(" Fecha Venci"), QStringLiteral("suiCheckBoxFechasVenciTodas"),
                              QStringLiteral("DateTimePickerVenciDesde"), QStringLiteral("DateTimePickerVenciHasta"));
    Facturados = GrupoSiNo(venci, QStringLiteral(" Facturados "), QStringLiteral("CheckBoxFacturadosTodos"),
                           QStringLiteral("suiRadioButtonFacturadosSi"), QStringLiteral(" Facturados"),
                           QStringLiteral("suiRadioButtonFacturadosNo"), QStringLiteral(" No Facturados"), true);
    Importes = GrupoImportes(venci, QStringLiteral(" Importes "));
    Clientes = GrupoClientes(venci, TBusquedaConsulta::Clientes);
    Confirmados = GrupoSiNo(venci, QStringLiteral(" Confirmados "), QStringLiteral("CheckBoxConfirmadosTodos"),
                            QStringLiteral("suiRadioButtonConfirmadosSi"), QStringLiteral(" Confirmados"),
                            QStringLiteral("suiRadioButtonConfirmadosNo"), QStringLiteral(" No Confirmados"), true);

    QWidget *contrato = AgregarPestana(QStringLiteral("TabSheetSeleccionar"), QStringLiteral("Seleccionar Contrato"));
    Tipos = GrupoTiposContrato(contrato);
    // Together with Tipos and the Clientes group of the first tab, this gives CondicionesContrato
    // the six groups it reads.
    GruposFirmaCancelacionContratos(contrato);
}

void TFormConsultasClientesVencimientos::ConstruirSQL(TConstructorSQL &B) {
    // The joins are outer, but the WHERE narrows them: a contract without due dates fails the IS
    // NOT NULL test, and one without a type fails the EMPRESA test. Only a missing client is
    // tolerated, and then its code and name are null. ANIOVENCIMIENTO is the calendar year of the
    // due date, so 15 March 2024 gives 2024.
    B.Lineas({"SELECT",
              "  extract (year from CONTRATOSVENCIMIENTOS.fechavencimiento)",
              "    as aniovencimiento,",
              "  CONTRATOSCABECERA.CODIGO AS CODIGOCONTRATO,",
              "  CONTRATOSCABECERA.NOMBRE AS NOMBRECONTRATO,",
              "  CLIENTES.CODIGO AS CODIGOCLIENTE,",
              "  CLIENTES.NOMBRE AS NOMBRECLIENTE,",
              "  CONTRATOSVENCIMIENTOS.IDCONTRATOSVENCIMIENTOS,",
              "  CONTRATOSVENCIMIENTOS.IDCONTRATOSFICHA,",
              "  CONTRATOSVENCIMIENTOS.IDALBARAN,",
              "  CONTRATOSVENCIMIENTOS.IMPORTE,",
              "  CONTRATOSVENCIMIENTOS.FECHAVENCIMIENTO,",
              "  CONTRATOSVENCIMIENTOS.FACTURADO,",
              "  CONTRATOSVENCIMIENTOS.CONFIRMADO,",
              "  CONTRATOSVENCIMIENTOS.ANIO AS PERIODOCONTRATO,",
              "  CONTRATOSVENCIMIENTOS.OBSERVACIONES,",
              "  CONTRATOSCABECERA.IDCONTRATOSCABECERA,",
              "  CONTRATOSCABECERA.IDCLIENTE,",
              "  CONTRATOSTIPOS.IDCONTRATOSTIPOS,",
              "  CONTRATOSTIPOS.CODIGO AS TIPOCONTRATO",
              "FROM CONTRATOSCABECERA",
              "LEFT OUTER JOIN CONTRATOSFICHA",
              "  ON (CONTRATOSFICHA.IDCONTRATOSCABECERA = CONTRATOSCABECERA.IDCONTRATOSCABECERA)",
              "LEFT OUTER JOIN CONTRATOSVENCIMIENTOS",
              "  ON (CONTRATOSVENCIMIENTOS.IDCONTRATOSFICHA = CONTRATOSFICHA.IDCONTRATOSFICHA)",
              "LEFT OUTER JOIN CLIENTES",
              "  ON (CLIENTES.IDCLIENTES = CONTRATOSCABECERA.IDCLIENTE)",
              "LEFT OUTER JOIN CONTRATOSTIPOS",
              "  ON (CONTRATOSTIPOS.IDCONTRATOSTIPOS = CONTRATOSCABECERA.IDCONTRATOSTIPOS)",
              "WHERE (CONTRATOSCABECERA.BORRADO = 0) AND (CONTRATOSTIPOS.EMPRESA = :EMPRESA)",
              "AND (CONTRATOSVENCIMIENTOS.IDCONTRATOSVENCIMIENTOS IS NOT NULL)"});
    // Both calls only append text that starts with AND, so they must stay between the WHERE above
    // and the ORDER BY below.
    CondicionesContrato(B, TCancelacionDe::Periodo, true);
    CondicionesVencimientos(B, *Periodos, *Vencimiento, *Importes, *Facturados, *Confirmados);
    // Both orders group by contract type and then by contract code; the button only changes the
    // year used as the last key.
    B.Linea(RadioButtonOrdenarAnio->isChecked()
                ? QStringLiteral("ORDER BY CONTRATOSTIPOS.CODIGO,CONTRATOSCABECERA.CODIGO,CONTRATOSFICHA.ANIO")
                : QStringLiteral("ORDER BY CONTRATOSTIPOS.CODIGO,CONTRATOSCABECERA.CODIGO,extract (year from "
                                 "CONTRATOSVENCIMIENTOS.fechavencimiento)"));
}

int TFormConsultasClientesVencimientos::TipoListado() const {
    // Reads the button at the moment of the call, with 6060 for RadioButtonOrdenarAnio and 6050
    // for anything else.
    return RadioButtonOrdenarAnio->isChecked() ? 6060 : 6050;
}
