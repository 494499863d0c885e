/*
 * Builds the query of contract due dates from the options of two filter tabs and lets the user
 * confirm or unconfirm the whole resulting list. Cabeza writes the columns, the joins and the
 * opening WHERE; ConstruirSQL adds one piece per filter and the ORDER BY, while SpeedButton2Click
 * uses the same head with a fixed condition. The window and the confirmation dialog share one
 * query, the VencimientosClientes entry of DatosComunes, so the dialog needs no list handed to it.
 * It collects the ids from that query, passes them to ConfirmarVencimientos and opens the query
 * again to show the new state.
 */
#include "modulo/conexion/Varios.h"
#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/consultas/ConsultasVentanas.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/datos/query.h"
#include "plataforma/fb/fb.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvPanelEspera.h"
#include "qvlib/qvServicios.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace {

// The head of the due-date query. The period's IDCONTRATOSFICHA is the one
// selected: a period without due dates has no due date's one.
void Cabeza(TConstructorSQL &B, bool ConFicha) {
    // The head ends inside a WHERE that already has conditions, so whatever a caller appends has
    // to begin with AND or be the ORDER BY. It names the parameter :EMPRESA without giving it a
    // value here.
    B.Lineas({"SELECT", "  extract (year from CONTRATOSVENCIMIENTOS.fechavencimiento)", "    as aniovencimiento,",
              "  CONTRATOSCABECERA.CODIGO AS CODIGOCONTRATO,", "  CONTRATOSCABECERA.NOMBRE AS NOMBRECONTRATO,",
              "  CONTRATOSCABECERA.CANCELADO,", "  CONTRATOSFICHA.FECHAINICIO,", "  CONTRATOSFICHA.FECHAFIN,"});
    // Both columns hold the same id whenever a due date exists, because the join matches them.
    // They differ only on a period without due dates, where the one from CONTRATOSVENCIMIENTOS is
    // null. Passing false therefore suits a query that also asks for an existing due date, as
    // SpeedButton2Click does.
    B.Linea(ConFicha ? QStringLiteral("  CONTRATOSFICHA.IDCONTRATOSFICHA,")
                     : QStringLiteral("  CONTRATOSVENCIMIENTOS.IDCONTRATOSFICHA,"));
    // The left joins keep a period that has no due dates as one row with nulls in the
    // CONTRATOSVENCIMIENTOS columns; inner joins would lose the rows that "Sin Vencimientos
    // Generados" looks for. CONTRATOSFICHA must be joined before CONTRATOSVENCIMIENTOS, whose ON
    // uses it. A contract without a type still drops out, since the condition on
    // CONTRATOSTIPOS.EMPRESA cannot be true on a null.
    B.Lineas({"  CLIENTES.CODIGO AS CODIGOCLIENTE,",
              "  CLIENTES.NOMBRE AS NOMBRECLIENTE,",
              "  CONTRATOSVENCIMIENTOS.IDCONTRATOSVENCIMIENTOS,",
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
              "  CONTRATOSTIPOS.CODIGO AS TIPOCONTRATO,",
              "  FORMASPAGO.CODIGO AS CODIGOFORMAPAGO,",
              "  FORMASPAGO.NOMBRE AS NOMBREFORMAPAGO,",
              "  SERIESDOCUMENTOS.CODIGO AS CODIGOSERIEALBARAN",
              "FROM CONTRATOSCABECERA",
              "LEFT OUTER JOIN CONTRATOSFICHA",
              "  ON (CONTRATOSFICHA.IDCONTRATOSCABECERA = CONTRATOSCABECERA.IDCONTRATOSCABECERA)",
              "LEFT OUTER JOIN CONTRATOSVENCIMIENTOS",
              "  ON (CONTRATOSVENCIMIENTOS.IDCONTRATOSFICHA = CONTRATOSFICHA.IDCONTRATOSFICHA)",
              "LEFT OUTER JOIN CLIENTES",
              "  ON (CLIENTES.IDCLIENTES = CONTRATOSCABECERA.IDCLIENTE)",
              "LEFT OUTER JOIN CONTRATOSTIPOS",
              "  ON (CONTRATOSTIPOS.IDCONTRATOSTIPOS = CONTRATOSCABECERA.IDCONTRATOSTIPOS)",
              "LEFT OUTER JOIN FORMASPAGO",
              "  ON (CONTRATOSFICHA.IDFORMAPAGO = FORMASPAGO.IDFORMASPAGO)",
              "LEFT OUTER JOIN SERIESDOCUMENTOS",
              "  ON (CONTRATOSFICHA.IDSERIE = SERIESDOCUMENTOS.IDSERIESDOCUMENTOS)",
              "WHERE (CONTRATOSCABECERA.BORRADO = 0) AND (CONTRATOSTIPOS.EMPRESA = :EMPRESA)"});
}

}  // namespace

// The base class receives the same DatosComunes query that TFormConfirmarVencimientos::Confirmar
// fetches later; both must name TVentanaConsulta::VencimientosClientes, or the dialog would change
// a list other than the one shown.
TFormConsultasVencimientosClientes::TFormConsultasVencimientosClientes(QWidget *parent)
    : TFormConsultaContratos(parent, QStringLiteral("TFormConsultasVencimientosClientes"),
                             QStringLiteral("Consultas Vencimientos"), QStringLiteral("Consulta Vencimientos"),
                             DatosComunes->ConsultaVentana(TVentanaConsulta::VencimientosClientes),
                             QStringLiteral("consultadevencimientos.htm"), false) {
    // ConectarManejadores has to stay last: it connects BotonConfirmar, made by this step, and
    // SpeedButton2, made by CrearFiltrosAdicionales.
    CrearBotonConfirmar();
    ColumnasVencimientos();
    CrearPestanaVencimiento();
    CrearPestanaContrato();
    CrearFiltrosAdicionales();
    ConectarManejadores();
}

void TFormConsultasVencimientosClientes::CrearBotonConfirmar() {
    BotonConfirmar = new QToolButton(PanelSuperiorConsulta);
    // The dialog has a button with this same object name, so a search by name has to start from
    // the window that is meant.
    BotonConfirmar->setObjectName(QStringLiteral("BotonConfirmar"));
    BotonConfirmar->setText(QStringLiteral("Confirmar"));
    BotonConfirmar->setToolTip(QStringLiteral("Confirmar Todos los Vencimientos"));
    BotonConfirmar->setMinimumSize(70, 26);
    AgregarABarra(BotonConfirmar);
}

void TFormConsultasVencimientosClientes::ColumnasVencimientos() {
    // The names must match the aliases in Cabeza. An unquoted alias is stored in upper case by
    // Firebird, so "aniovencimiento" there is ANIOVENCIMIENTO here. MesVencimiento is not selected
    // by Cabeza, so that column depends on a field that this SQL does not supply.
    Columnas(
        {ColumnaConsulta("TIPOCONTRATO", 5, "Tipo"), ColumnaConsulta("CODIGOCONTRATO", 9, "Cod Contra"),
         ColumnaConsulta("NOMBRECONTRATO", 35, "Nombre Contrato"), ColumnaConsulta("PERIODOCONTRATO", 7, "Periodo"),
         ColumnaConsulta("CONFIRMADO", 10, "Confirmado"), ColumnaConsulta("FECHAVENCIMIENTO", 10, "Fecha Vencimiento"),
         ColumnaConsulta("MesVencimiento", 17, "Mes Venci"), ColumnaConsulta("IMPORTE", 10, "Importe"),
         ColumnaConsulta("FACTURADO", 10, "Facturado"), ColumnaConsulta("CODIGOCLIENTE", 7, "Cod Cliente"),
         ColumnaConsulta("NOMBRECLIENTE", 35, "Nombre Cliente"), ColumnaConsulta("ANIOVENCIMIENTO", 10, "Anio Venci"),
         ColumnaConsulta("CODIGOFORMAPAGO", 4, "Cod F.Pago"), ColumnaConsulta("NOMBREFORMAPAGO", 35, "Nombre F.Pago"),
         ColumnaConsulta("CODIGOSERIEALBARAN", 4, "Cod. Serie Alb"), ColumnaConsulta("FECHAFIN", 18, "Fecha Fin"),
         ColumnaConsulta("FECHAINICIO", 18, "Fecha Inicio"), ColumnaConsulta("CANCELADO", 6, "Cancelado"),
         ColumnaConsulta("OBSERVACIONES", 50, "Observaciones")});
}

void TFormConsultasVencimientosClientes::CrearPestanaVencimiento() {
    QWidget *venci = AgregarPestana(QStringLiteral("TabSheetVencimiento"), QStringLiteral("Seleccionar Vencimiento"));
    // The position of each option is its meaning: ConstruirSQL tests 1 for period and date and 2
    // for contract code, and takes the date order otherwise; TipoListado tests 1 as well. Moving
    // or inserting an option means changing those tests too.
    Orden = GrupoOpciones(venci, QStringLiteral(" Ordenar "),
                          {{QStringLiteral("RadioButtonOrdenarFecha"), QStringLiteral(" Por Fecha")},
                           {QStringLiteral("RadioButtonOrdenarPeriodo"), QStringLiteral(" Por Periodo y Fecha")},
                           {QStringLiteral("RadioButtonOrdenarCodigo"), QStringLiteral(" Codigo Contrato")}},
                          0);
    Vencimiento = GrupoFechas(venci, QStringLiteral(" Fecha Venci "), QStringLiteral("suiCheckBoxFechasVenciTodas"),
                              QStringLiteral("DateTimePickerVenciDesde"), QStringLiteral("DateTimePickerVenciHasta"));
    Facturados = GrupoSiNo(venci, QStringLiteral(" Facturados "), QStringLiteral("CheckBoxFacturadosTodos"),
                           QStringLiteral("suiRadioButtonFacturadosSi"), QStringLiteral(" Facturados"),
                           QStringLiteral("suiRadioButtonFacturadosNo"), QStringLiteral(" No Facturados"), true);
    Importes = GrupoImportes(venci, QStringLiteral(" Importes "));
    Tipos = GrupoCodigos(venci, QStringLiteral(" Tipo "), QStringLiteral("CheckBoxTiposTodos"),
                         QStringLiteral("qvDBEditLookupTipoDesde"), QStringLiteral("qvDBEditLookupTipoHasta"),
                         TBusquedaConsulta::TiposContrato);
    Fin = GrupoFechas(venci, QStringLiteral(" Fecha Fin "), QStringLiteral("suiCheckBoxFechasFinTodas"),
                      QStringLiteral("DateTimePickerFinDesde"), QStringLiteral("DateTimePickerFinHasta"));
    FormasPago = GrupoCodigos(venci, QStringLiteral(" Forma Pago "), QStringLiteral("CheckBoxFPagoTodos"),
                              QStringLiteral("qvDBEditLookupFPagoDesde"), QStringLiteral("qvDBEditLookupFPagoHasta"),
                              TBusquedaConsulta::FormasPago);
    CrearObservaciones(venci);
    Confirmados = GrupoSiNo(venci, QStringLiteral(" Confirmado  "), QStringLiteral("CheckBoxConfirmadosTodos"),
                            QStringLiteral("suiRadioButtonConfirmadosSi"), QStringLiteral(" Confirmado"),
                            QStringLiteral("suiRadioButtonConfirmadosNo"), QStringLiteral(" No Confirmado"), true);
}

// "Todos los que contengan": the text the remarks must hold, unless "Todos".
void TFormConsultasVencimientosClientes::CrearObservaciones(QWidget *venci) {
    QGroupBox *caja = NuevoGrupo(venci, QStringLiteral("  Observaciones  "));
    auto *capa = new QVBoxLayout(caja);
    CheckBoxObservacionesTodos = new QCheckBox(QStringLiteral("Todos"), caja);
    CheckBoxObservacionesTodos->setObjectName(QStringLiteral("CheckBoxObservacionesTodos"));
    EditObservaciones = new QLineEdit(caja);
    EditObservaciones->setObjectName(QStringLiteral("EditObservaciones"));
    capa->addWidget(CheckBoxObservacionesTodos);
    capa->addWidget(new QLabel(QStringLiteral("Todos los que contengan "), caja));
    capa->addWidget(EditObservaciones);
    // The connection is made before the box is ticked. A new QCheckBox starts unticked, so
    // setChecked(true) emits toggled and already runs MarcarTodos once; the direct call after it
    // repeats the work from the same state and does not depend on the signal.
    connect(CheckBoxObservacionesTodos, &QCheckBox::toggled, this,
            [this] { ui::guard([this] { MarcarTodos(CheckBoxObservacionesTodos, EditObservaciones); }); });
    CheckBoxObservacionesTodos->setChecked(true);
    MarcarTodos(CheckBoxObservacionesTodos, EditObservaciones);
}

void TFormConsultasVencimientosClientes::CrearPestanaContrato() {
    QWidget *contrato = AgregarPestana(QStringLiteral("TabSheetSeleccionar"), QStringLiteral("Seleccionar Contrato"));
    Clientes = GrupoClientes(contrato, TBusquedaConsulta::Clientes);
    Firma = GrupoFechas(contrato, QStringLiteral(" Fecha Firma "), QStringLiteral("CheckBoxFirmaTodas"),
                        QStringLiteral("DateTimePickerFirmaDesde"), QStringLiteral("DateTimePickerFirmaHasta"));
    Cancelacion =
        GrupoFechas(contrato, QStringLiteral(" Fecha Cancelación "), QStringLiteral("CheckBoxCancelacionTodas"),
                    QStringLiteral("DateTimePickerCancelDesde"), QStringLiteral("DateTimePickerCancelHasta"));
    Cancelados = GrupoSiNo(contrato, QStringLiteral(" Cancelados  "), QStringLiteral("CheckBoxCanceladosTodos"),
                           QStringLiteral("suiRadioButtonSoloCancelados"), QStringLiteral(" Solo Cancelados"),
                           QStringLiteral("suiRadioButtonNoCancelados"), QStringLiteral(" No Cancelados"), true);
    Contratos = GrupoContratos(contrato);
    Periodos = GrupoPeriodos(contrato, QStringLiteral(" Periodos "));
    Inicio = GrupoFechas(contrato, QStringLiteral(" Fecha Inicio  "), QStringLiteral("suiCheckBoxFechasInicioTodas"),
                         QStringLiteral("DateTimePickerInicioDesde"), QStringLiteral("DateTimePickerInicioHasta"));
    // ConstruirSQL reads this group by position: option 1 asks for rows without a due date,
    // anything else for rows with one. The two conditions exclude each other, so one list never
    // mixes both kinds.
    Generados = GrupoOpciones(
        contrato, QStringLiteral(" Contratos"),
        {{QStringLiteral("suiRadioButtonConVencimientos"), QStringLiteral("Con Vencimientos Generados")},
         {QStringLiteral("suiRadioButtonSinVencimientos"), QStringLiteral(" Sin Vencimientos Generados")}},
        0);
}

void TFormConsultasVencimientosClientes::CrearFiltrosAdicionales() {
    QWidget *adicionales = AgregarPestana(QStringLiteral("suiTabSheet1"), QStringLiteral("Filtros Adicionales"));
    SpeedButton2 = new QToolButton(adicionales);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("Periodo > F.Inicio - Anual"));
    // The cast is not checked at run time, so AgregarPestana must give its pages a QGridLayout.
    // The alignment keeps the button at its own size in the top left corner instead of stretching
    // it over the cell.
    static_cast<QGridLayout *>(adicionales->layout())->addWidget(SpeedButton2, 0, 0, Qt::AlignLeft | Qt::AlignTop);
}

void TFormConsultasVencimientosClientes::ConectarManejadores() {
    connect(BotonConfirmar, &QToolButton::clicked, this, [this] { ui::guard([this] { BotonConfirmarClick(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { ui::guard([this] { SpeedButton2Click(); }); });
}

// Gathers the state of the controls into one statement at the moment of the call. The order of the
// steps is that of SQL: head, AND conditions, and the ORDER BY after the last condition; a new
// filter has to go before the ordering.
void TFormConsultasVencimientosClientes::ConstruirSQL(TConstructorSQL &B) {
    Cabeza(B, true);
    // A due date's own id is null only when the left join found no due date, which makes it the
    // test for "none generated". On such rows a comparison with another CONTRATOSVENCIMIENTOS
    // column is never true either, so a filter on one of those columns empties that list.
    B.Linea(Generados[1]->isChecked()
                ? QStringLiteral(" AND (CONTRATOSVENCIMIENTOS.IDCONTRATOSVENCIMIENTOS IS NULL)")
                : QStringLiteral(" AND (CONTRATOSVENCIMIENTOS.IDCONTRATOSVENCIMIENTOS IS NOT NULL)"));
    CondicionesContrato(B, TCancelacionDe::Periodo, true);
    CondicionesVencimientos(B, *Periodos, *Vencimiento, *Importes, *Facturados, *Confirmados);
    // These two dates and the payment form belong to the period and not to the due date, so they
    // can also match periods for which no due dates were generated.
    CondicionFechas(B, *Fin, QStringLiteral("CONTRATOSFICHA.FECHAFIN"), QStringLiteral("PARFECHAFIN"));
    CondicionFechas(B, *Inicio, QStringLiteral("CONTRATOSFICHA.FECHAINICIO"), QStringLiteral("PARFECHAINICIO"));
    CondicionCodigos(B, *FormasPago, QStringLiteral("FORMASPAGO.CODIGO"), QStringLiteral("PARFPAGO"));
    // Typing "aval" searches for "%aval%", that is, the text anywhere in the remarks; a % or _
    // typed by the user acts as a wildcard as well. With the box unticked and the text empty no
    // condition is added: a bare "%%" would not be neutral, because LIKE is never true on null and
    // rows without remarks would disappear.
    if (!CheckBoxObservacionesTodos->isChecked() && !EditObservaciones->text().isEmpty())
        B.Condicion(QStringLiteral("AND(CONTRATOSVENCIMIENTOS.OBSERVACIONES LIKE :PAROBSERVACIONES)"),
                    QStringLiteral("PAROBSERVACIONES"),
                    QLatin1Char('%') + EditObservaciones->text() + QLatin1Char('%'));
    // The date order is the fallback of the last branch, so the query gets an ORDER BY whichever
    // option is ticked.
    if (Orden[1]->isChecked())
        B.Linea(QStringLiteral("ORDER BY CONTRATOSVENCIMIENTOS.ANIO,CONTRATOSVENCIMIENTOS.FECHAVENCIMIENTO"));
    else if (Orden[2]->isChecked())
        B.Linea(QStringLiteral("ORDER BY CONTRATOSCABECERA.CODIGO"));
    else
        B.Linea(QStringLiteral("ORDER BY CONTRATOSVENCIMIENTOS.FECHAVENCIMIENTO"));
}

// The listing follows the order option: 6090 goes with period and date, while the date and
// contract code orders share 6080. The option is read when this is called, not remembered from the
// time the query was built.
int TFormConsultasVencimientosClientes::TipoListado() const { return Orden[1]->isChecked() ? 6090 : 6080; }

// Starts from an empty builder, so nothing chosen on the tabs is added here. It asks for due dates
// of periods with TIPOVENCIMIENTOS 1 whose year is later than that of their start date: with
// FECHAINICIO in May 2023, a period of ANIO 2024 is listed (2024 > 2023) and one of 2023 is not.
// No ORDER BY is added, so the SQL promises no particular order.
void TFormConsultasVencimientosClientes::SpeedButton2Click() {
    TConstructorSQL b;
    Cabeza(b, false);
    b.Lineas({"AND (CONTRATOSVENCIMIENTOS.IDCONTRATOSVENCIMIENTOS IS NOT NULL)",
              " AND (CONTRATOSFICHA.ANIO>EXTRACT(YEAR FROM CONTRATOSFICHA.FECHAINICIO) AND "
              "CONTRATOSFICHA.TIPOVENCIMIENTOS=1)"});
    AbrirConsulta(b);
}

// The result of exec() is not needed: the dialog makes the change, tells the outcome and reopens
// the shared query by itself.
void TFormConsultasVencimientosClientes::BotonConfirmarClick() {
    ui::Modal<TFormConfirmarVencimientos> dialogoModal(this);
    dialogoModal.exec();
}

// ---------------------------------------------------------------- confirmation

TFormConfirmarVencimientos::TFormConfirmarVencimientos(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormConfirmarVencimientos"));
    setWindowTitle(QStringLiteral("   Confirmar Lista Vencimientos"));
    setModal(true);
    auto *raiz = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("CONFIRMAR LISTA VENCIMIENTOS"), this);
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    titulo->setFont(f);
    titulo->setAlignment(Qt::AlignCenter);
    raiz->addWidget(titulo);
    raiz->addWidget(
        new QLabel(QStringLiteral("Se van a Confirmar o DesConfirmar todos los Vencimientos de la Lista."), this));
    raiz->addWidget(
        new QLabel(QStringLiteral("Este proceso es irreversible.    ¿ Esta seguro de lo que hace ?"), this));
    auto *botones = new QHBoxLayout;
    ButtonCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    ButtonCerrar->setObjectName(QStringLiteral("ButtonCerrar"));
    BotonConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    BotonConfirmar->setObjectName(QStringLiteral("BotonConfirmar"));
    BotonDesConfirmar = new QPushButton(QStringLiteral("DesConfirmar"), this);
    BotonDesConfirmar->setObjectName(QStringLiteral("BotonDesConfirmar"));
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter would then
    // press one of them. Turning it off means that changing the whole list takes a deliberate
    // click or key press on the button itself.
    for (QPushButton *b : {ButtonCerrar, BotonConfirmar, BotonDesConfirmar}) {
        b->setAutoDefault(false);
        botones->addWidget(b);
    }
    raiz->addLayout(botones);
    PanelEspera = new TqvPanelEspera(this, QStringLiteral("Confirmando Vencimientos..."));
    connect(ButtonCerrar, &QPushButton::clicked, this, &QDialog::reject);
    // The two buttons differ only in the value handed on: 1 confirms and 0 takes the confirmation
    // away. Confirmar lets a SilentAbort out, and this ui::guard is the next frame it reaches.
    connect(BotonConfirmar, &QPushButton::clicked, this, [this] { ui::guard([this] { Confirmar(1); }); });
    connect(BotonDesConfirmar, &QPushButton::clicked, this, [this] { ui::guard([this] { Confirmar(0); }); });
}

namespace {

// Why the change of the list failed, in Spanish (the engine's words go to the
// log), and what it left: nothing, or what cannot be known when the connection
// went with the commit on its way.
QString TextoErrorConfirmar(std::exception_ptr Error, bool Confirmando) {
    // Rethrowing is the way to look at the type of a stored exception. The handlers swallow it
    // again, but Error still holds it, so the tests below can go on using it. Any fb::Error that
    // is not a lock conflict simply falls through to them.
    try {
        std::rethrow_exception(Error);
    } catch (const fb::Error &e) {
        // Saying that none was changed is right here because the change is all or nothing: a
        // single locked row undoes the others too.
        if (e.kind() == fb::ErrorKind::LockConflict)
            return QStringLiteral(
                "Otro usuario tiene en uso alguno de los vencimientos de la lista: no se ha cambiado "
                "ninguno. Inténtelo de nuevo cuando termine.");
    } catch (...) {
        // Told below by its own kind.
    }
    // From here on only a lost connection is left, and the moment of the loss decides the text.
    // Before the commit was sent, the server rolls the unfinished transaction back, so nothing
    // changed. After it was sent, the commit may have been carried out with only its answer lost,
    // so the user is told to check before repeating.
    if (!fb::isLostConnection(Error)) return qv::TextoError(Error);
    if (Confirmando)
        return QStringLiteral(
            "Se ha perdido la conexión con la base de datos mientras se guardaban los cambios: no "
            "se puede saber si los vencimientos han quedado cambiados. Compruébelo en la lista "
            "antes de repetirlo.");
    return QStringLiteral("Se ha perdido la conexión con la base de datos: no se ha cambiado ningún vencimiento.");
}

// After a failed change; a list that cannot be read again stays closed, the
// change's error the one told.
void ReabrirLista(TqvIBQuery &q) {
    try {
        q.close();
        q.open();
    } catch (const ui::SilentAbort &) {
        throw;
    } catch (...) {
        // Its own open has said why already.
    }
}

// What the end of the confirmation adds for the listed due dates it could not change.
QString TextoApartados(int Apartados) {
    // The empty text lets Confirmar append the result without a test. Otherwise it begins with a
    // line break, so 3 gives a second line "3 vencimiento(s) de la lista..." below "Proceso
    // Terminado".
    if (Apartados == 0) return {};
    return QStringLiteral(
               "\n%1 vencimiento(s) de la lista no se han cambiado: otro usuario los ha borrado, o ha borrado su "
               "contrato o lo ha pasado a otra empresa, desde que se hizo la selección.")
        .arg(Apartados);
}

}  // namespace

// Works on the rows of the shared query, whatever selection opened it, and not on a selected row.
// The steps are: refuse an empty list, collect the ids, change them, reopen the list, tell the
// result. The paths that show a message then close the dialog with accept(), failures included; a
// SilentAbort from the change leaves without reaching it.
void TFormConfirmarVencimientos::Confirmar(int Valor) {
    TqvIBQuery &q = DatosComunes->ConsultaVentana(TVentanaConsulta::VencimientosClientes).Consulta;
    // Nothing listed, nothing to change: saying the process ended would claim work that was not done.
    if (!q.active() || q.isEmpty()) {
        MostrarMensaje(QStringLiteral("Proceso Terminado"),
                       QStringLiteral("No hay vencimientos en la lista: no se ha cambiado ninguno. Haga antes la "
                                      "selección de los vencimientos."));
        accept();
        return;
    }
    // Declared outside the block because the closing message needs the count after espera has been
    // destroyed at the block's end.
    int apartados = 0;  // listed, and no longer there to change
    {
        // A long list takes a while: the busy bar moves and the windows repaint meanwhile.
        TqvEsperando espera(*PanelEspera);
        // Every listed due date changes, or none (TDatosComunes::ConfirmarVencimientos),
        // the bar moving meanwhile.
        bool confirmando = false;  // the commit was sent
        // The rows not read yet go to the change without staying in the list.
        const bool leidaAparte = !q.allRowsFetched();
        // leidaAparte and confirmando are set up before this try on purpose: the first must
        // describe the list before its ids are read, and the second must still be readable in the
        // handler, where it separates a failure before the commit from one during it.
        try {
            // The ids are copied out first, so the change runs on a fixed set and does not walk
            // the query while altering the rows it came from.
            const std::vector<int> ids = EnterosDeLaConsulta(q, QStringLiteral("IDCONTRATOSVENCIMIENTOS"));
            apartados = DatosComunes->ConfirmarVencimientos(ids, Valor, confirmando);
        } catch (const ui::SilentAbort &) {
            // Needs its own handler ahead of the general one, which would otherwise report it as a
            // failed change.
            throw;
        } catch (...) {
            // Kept in a variable because ReabrirLista may catch errors of its own in between, and
            // the message must still tell the one that stopped the change.
            const std::exception_ptr error = std::current_exception();
            // Nothing changed: the list is read again to show every row it gave
            // apart, unless the connection went with them.
            if (leidaAparte && !fb::isLostConnection(error)) ReabrirLista(q);
            MostrarMensaje(QStringLiteral("Error en Confirmar"), TextoErrorConfirmar(error, confirmando));
            accept();
            return;
        }
        // A separate try, because the change is already stored at this point: a failure to reopen
        // must not be told as a failed change, which would invite the user to repeat it. Closing
        // and opening runs the query again with its conditions, so rows just confirmed may leave a
        // list that was filtered by their confirmation state.
        try {
            q.close();
            q.open();
        } catch (...) {
            MostrarMensaje(QStringLiteral("Error en Confirmar"),
                           QStringLiteral("Los vencimientos quedaron guardados, pero la lista no se pudo volver a "
                                          "abrir: ") +
                               qv::TextoError(std::current_exception()));
            accept();
            return;
        }
    }
    // Reached only when the change and the reopening both went well. Due dates that could not be
    // changed do not count as a failure; they are just added to the message.
    MostrarMensaje(QStringLiteral("Proceso Terminado"),
                   QStringLiteral("Proceso Terminado") + TextoApartados(apartados));
    accept();
}
