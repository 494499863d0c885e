/*
 * Builds the filter groups that the contract query windows share and turns their state into SQL
 * text. A window first calls the Grupos methods from its constructor, which fill pointers such as
 * Firma, Tipos and Clientes. Later its ConstruirSQL writes the SELECT and the joins, and the
 * Condiciones methods read those pointers to append one filter after another to the same
 * TConstructorSQL. The text grows in call order, so columns go before FROM, conditions after WHERE
 * and the text from OrdenCliente last.
 */
#include "modulo/consultas/ConsultasVentanas.h"

#include <QRadioButton>

// Kept apart from GruposContrato so that a window can put these four groups on a second tab, away
// from the type and client groups.
void TFormConsultaContratos::GruposFirmaCancelacionContratos(QWidget *Pestana) {
    Firma = GrupoFirma(Pestana);
    Cancelacion = GrupoCancelacion(Pestana);
    Cancelados = GrupoCancelados(Pestana);
    Contratos = GrupoContratos(Pestana);
}

void TFormConsultaContratos::GruposContrato(QWidget *Pestana, TBusquedaConsulta Busqueda) {
    Tipos = GrupoTiposContrato(Pestana);
    Clientes = GrupoClientes(Pestana, Busqueda);
    GruposFirmaCancelacionContratos(Pestana);
}

// Dereferences Clientes, Tipos, Contratos, Firma, Cancelacion and Cancelados without a check, so
// the window must have created all six groups before. The query must also join CLIENTES and
// CONTRATOSTIPOS, plus CONTRATOSFICHA when De is Periodo.
void TFormConsultaContratos::CondicionesContrato(TConstructorSQL &B, TCancelacionDe De, bool ConNulos) const {
    const bool periodo = De == TCancelacionDe::Periodo;
    const QString fecha = periodo ? QStringLiteral("CONTRATOSFICHA.FECHA_CANCELACION")
                                  : QStringLiteral("CONTRATOSCABECERA.FECHACANCELACION");
    const QString cancelado = periodo ? QStringLiteral("CONTRATOSFICHA.CANCELACION_EN_PERIODO")
                                      : QStringLiteral("CONTRATOSCABECERA.CANCELADO");
    CondicionCodigos(B, *Clientes, QStringLiteral("CLIENTES.CODIGO"), QStringLiteral("PARCLIENTE"));
    CondicionCodigos(B, *Tipos, QStringLiteral("CONTRATOSTIPOS.CODIGO"), QStringLiteral("PARTIPO"));
    CondicionCodigos(B, *Contratos, QStringLiteral("CONTRATOSCABECERA.CODIGO"), QStringLiteral("PARCONTRATO"));
    CondicionFechas(B, *Firma, QStringLiteral("CONTRATOSCABECERA.FECHAFIRMA"), QStringLiteral("PARFIRMA"));
    CondicionFechas(B, *Cancelacion, fecha, QStringLiteral("PARCANCEL"), ConNulos);
    // The column chosen above goes into both texts: for Periodo the yes case reads
    // AND(CONTRATOSFICHA.CANCELACION_EN_PERIODO = 1).
    CondicionSiNo(B, *Cancelados, QStringLiteral("AND(%1 = 1)").arg(cancelado),
                  QStringLiteral("AND(%1 = 0)").arg(cancelado));
}

// Needs CONTRATOSFICHA and CONTRATOSVENCIMIENTOS in the caller's joins. The groups come as
// arguments because they belong to the calling window.
void TFormConsultaContratos::CondicionesVencimientos(TConstructorSQL &B, const TGrupoNumeros &Periodos,
                                                     const TGrupoFechas &Vencimiento, const TGrupoNumeros &Importes,
                                                     const TGrupoSiNo &Facturados, const TGrupoSiNo &Confirmados) {
    CondicionNumeros(B, Periodos, QStringLiteral("CONTRATOSFICHA.ANIO"), QStringLiteral("PARPERIODO"));
    CondicionFechas(B, Vencimiento, QStringLiteral("CONTRATOSVENCIMIENTOS.FECHAVENCIMIENTO"),
                    QStringLiteral("PARVENCI"));
    CondicionNumeros(B, Importes, QStringLiteral("CONTRATOSVENCIMIENTOS.IMPORTE"), QStringLiteral("PARIMPORTE"));
    CondicionSiNo(B, Facturados, QStringLiteral("AND(CONTRATOSVENCIMIENTOS.FACTURADO = 1)"),
                  QStringLiteral("AND(CONTRATOSVENCIMIENTOS.FACTURADO = 0)"));
    CondicionSiNo(B, Confirmados, QStringLiteral("AND(CONTRATOSVENCIMIENTOS.CONFIRMADO = 1)"),
                  QStringLiteral("AND(CONTRATOSVENCIMIENTOS.CONFIRMADO = 0)"));
}

// The last line ends in a comma, so the caller must add at least one more column before FROM.
void TFormConsultaContratos::ColumnasContratoCliente(TConstructorSQL &B) {
    B.Lineas({"  CONTRATOSCABECERA.IDCLIENTE,CONTRATOSCABECERA.IDCONTRATOSCABECERA,",
              "  CONTRATOSCABECERA.IDCONTRATOSTIPOS,CONTRATOSCABECERA.CODIGO,",
              "  CONTRATOSCABECERA.NOMBRE,CONTRATOSCABECERA.FECHACANCELACION,",
              "  CONTRATOSCABECERA.FECHAFIRMA,CONTRATOSCABECERA.OBSERVACIONES,",
              "  CONTRATOSCABECERA.FECHAALTA,CONTRATOSCABECERA.FECHAMODIFICACION,",
              "  CONTRATOSCABECERA.CANCELADO,CONTRATOSCABECERA.BORRADO,",
              "  CONTRATOSCABECERA.USUARIOALTA,CONTRATOSCABECERA.USUARIOMODIFICACION,",
              "  CLIENTES.NOMBRE AS NOMBRECLIENTE,CLIENTES.CODIGO AS CODIGOCLIENTE,",
              "  CLIENTES.RAZONSOCIAL AS RAZONSOCIALCLIENTE,CLIENTES.DIRECCION AS DIRECCIONCLIENTE,",
              "  CLIENTES.LOCALIDAD AS LOCALIDADCLIENTE,CLIENTES.CODIGOPOSTAL AS CODIGOPOSTALCLIENTE,",
              "  CLIENTES.PROVINCIA AS PROVINCIACLIENTE,CLIENTES.TELEFONO1 AS TELEFONOCLIENTE,",
              "  CLIENTES.NIF AS NIFCLIENTES,CONTRATOSTIPOS.CODIGO as CodigoTipoContrato,"});
}

// Both prefixes end in a comma, so Resto must hold at least one column and must not repeat ORDER
// BY.
QString TFormConsultaContratos::OrdenCliente(const QRadioButton *PorNombre, const QString &Resto) {
    return (PorNombre->isChecked() ? QStringLiteral("ORDER BY CLIENTES.NOMBRE,")
                                   : QStringLiteral("ORDER BY CLIENTES.CODIGO,")) +
           Resto;
}
