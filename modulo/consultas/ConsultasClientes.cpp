/*
 * Lists contracts with their client, one row for each contract period, and filters them by client,
 * type, contract, dates, year and IPC. The constructor declares the grid columns and builds every
 * filter on a single tab. ConstruirSQL then reads those same controls and joins its own columns to
 * the shared ones of the contract base class. The column names in the constructor have to match
 * the field names and aliases that the SELECT returns.
 */
#include "modulo/consultas/ConsultasVentanas.h"
#include "modulo/datos/ModuloDatosComunes.h"

#include <QRadioButton>

TFormConsultasClientesGeneral::TFormConsultasClientesGeneral(QWidget *parent)
    : TFormConsultaContratos(parent, QStringLiteral("TFormConsultasClientesGeneral"),
                             QStringLiteral("Consultas Clientes con Contrato"),
                             QStringLiteral("Consulta Clientes con Contrato"),
                             DatosComunes->ConsultaVentana(TVentanaConsulta::ClientesGeneral),
                             QStringLiteral("consultasdeclientes.htm"), true) {
    // The first argument names a result field: NOMBRETIPOCONTRATO and PERIODO come from aliases in
    // ConstruirSQL, CODIGOCLIENTE and NIFCLIENTES from ColumnasContratoCliente. Renaming an alias
    // there means changing it here too.
    Columnas({ColumnaConsulta("CODIGOCLIENTE", 7, "Cod Cliente"),
              ColumnaConsulta("NOMBRECLIENTE", 30, "Nombre Cliente"),
              ColumnaConsulta("NIFCLIENTES", 12, "DNI Cliente"),
              ColumnaConsulta("CODIGOTIPOCONTRATO", 10, "Cod Tipo"),
              ColumnaConsulta("NOMBRETIPOCONTRATO", 35, "Tipo Contrato"),
              ColumnaConsulta("CODIGO", 10, "Cod Cont"),
              ColumnaConsulta("NOMBRE", 30, "Contrato"),
              ColumnaConsulta("PERIODO", 6, "Periodo"),
              ColumnaConsulta("IMPORTE", 9, " Importe "),
              ColumnaConsulta("CANCELADO", 7, "Cancelado"),
              ColumnaConsulta("FECHAFIRMA", 10, "Fecha Firma"),
              ColumnaConsulta("FECHACANCELACION", 10, "Fecha Cancelación"),
              ColumnaConsulta("OBSERVACIONES", 30, "Observaciones"),
              ColumnaConsulta("FECHAALTA", 10, "Fecha Alta"),
              ColumnaConsulta("FECHAMODIFICACION", 10, "Fecha Modificación"),
              ColumnaConsulta("USUARIOALTA", 10, "Usuario Alta"),
              ColumnaConsulta("USUARIOMODIFICACION", 10, "Usuario Modificación"),
              ColumnaConsulta("RAZONSOCIALCLIENTE", 35, "Razon Social Cliente"),
              ColumnaConsulta("DIRECCIONCLIENTE", 30, "Direccion Cliente"),
              ColumnaConsulta("LOCALIDADCLIENTE", 35, "Localidad Cliente"),
              ColumnaConsulta("CODIGOPOSTALCLIENTE", 10, "C.P Cliente"),
              ColumnaConsulta("PROVINCIACLIENTE", 25, "Provincia Cliente"),
              ColumnaConsulta("TELEFONOCLIENTE", 15, "Telefono Cliente")});

    QWidget *sel = AgregarPestana(QStringLiteral("TabSheetSeleccionar"), QStringLiteral("Seleccionar"));
    GrupoOrdenNombreCodigo(sel, RadioButtonOrdenarNombre, RadioButtonOrdenarCodigo);
    // Creates the type, client, signature, cancellation and contract groups in one call;
    // CondicionesContrato relies on all of them.
    GruposContrato(sel, TBusquedaConsulta::ClientesPorCodigo);
    Periodos = GrupoPeriodos(sel, QStringLiteral("Periodos"));
    IPC = GrupoSiNo(sel, QStringLiteral("Aplicar IPC"), QStringLiteral("CheckBoxIPCTodos"),
                    QStringLiteral("suiRadioButtonSiIPC"), QStringLiteral(" SI Aplicar IPC"),
                    QStringLiteral("suiRadioButtonNoIPC"), QStringLiteral(" NO Aplicar IPC"), false);
}

void TFormConsultasClientesGeneral::ConstruirSQL(TConstructorSQL &B) {
    // The pieces must follow this order: shared columns, own columns with the joins and WHERE,
    // then conditions that start with AND, and the order last.
    B.Linea(QStringLiteral("SELECT"));
    ColumnasContratoCliente(B);
    // Continues the column list left open by the comma of ColumnasContratoCliente. The outer join
    // keeps a contract that has no CONTRATOSFICHA row, with Periodo and Importe null; a condition
    // on CONTRATOSFICHA.ANIO drops it again, since a comparison with null is not true.
    B.Lineas({"  CONTRATOSTIPOS.NOMBRE as NombreTipoContrato,CONTRATOSFICHA.ANIO as Periodo,",
              "  CONTRATOSFICHA.TOTALALBARAN AS Importe", "FROM CONTRATOSCABECERA",
              "INNER JOIN CLIENTES ON (CLIENTES.IDCLIENTES = CONTRATOSCABECERA.IDCLIENTE)",
              "INNER JOIN CONTRATOSTIPOS ON", " (CONTRATOSTIPOS.IDCONTRATOSTIPOS = CONTRATOSCABECERA.IDCONTRATOSTIPOS)",
              "LEFT OUTER JOIN CONTRATOSFICHA ON",
              " (CONTRATOSCABECERA.IDCONTRATOSCABECERA = CONTRATOSFICHA.IDCONTRATOSCABECERA)",
              "WHERE (CONTRATOSTIPOS.EMPRESA = :EMPRESA)AND (CONTRATOSCABECERA.BORRADO = 0)"});
    CondicionesContrato(B, TCancelacionDe::Periodo, true);
    // The column stores the refusal, so the values are reversed: "SI Aplicar IPC" looks for 0 and
    // "NO Aplicar IPC" for 1.
    CondicionSiNo(B, *IPC, QStringLiteral("AND(CONTRATOSFICHA.IPC_NOAPLICARLOSN = 0)"),
                  QStringLiteral("AND(CONTRATOSFICHA.IPC_NOAPLICARLOSN = 1)"));
    CondicionNumeros(B, *Periodos, QStringLiteral("CONTRATOSFICHA.ANIO"), QStringLiteral("PARPERIODO"));
    // With the name button checked the result is ORDER BY
    // CLIENTES.NOMBRE,CONTRATOSTIPOS.CODIGO,CONTRATOSCABECERA.CODIGO; otherwise CLIENTES.CODIGO
    // comes first.
    B.Linea(OrdenCliente(RadioButtonOrdenarNombre, QStringLiteral("CONTRATOSTIPOS.CODIGO,CONTRATOSCABECERA.CODIGO")));
}
