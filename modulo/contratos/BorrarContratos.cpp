/*
 * Lists the contracts marked as deleted in the active company and restores or permanently deletes
 * the selected one. Each show caches the user names and reads the list; a button then takes the
 * current row's id, runs its statement through EjecutarSobreBorrado and reads the list again,
 * whether the statement worked or not. The statements repeat the conditions of the list, so a row
 * that changed after the reading is left alone and the user is told. Click handlers and the show
 * run inside EjecutarConErrorGeneral.
 */
#include "modulo/contratos/BorrarContratos.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/conexion/VariosRutinas.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBGrid.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// Rethrows the stored exception to find out its kind: one derived from std::exception gives the
// text ui::exceptionText makes of it, anything else an empty string. The handlers call it from
// inside their catch blocks, where std::current_exception still refers to the error.
QString TextoError(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &) {
        return ui::exceptionText(e);
    } catch (...) {
        // Not a standard exception: no text to add to the message.
        return {};
    }
}

}  // namespace

TFormBorrarContratos::TFormBorrarContratos(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormBorrarContratos"));
    setWindowTitle(QStringLiteral("Borrar Contratos"));
    // The order of these steps matters: the queries and the data source are set up first, the
    // layout then creates the grid and the buttons, and only after that can EnlazarDatos and
    // ConectarBotones use those pointers, which are null until then.
    PrepararConsultas();
    auto *raiz = new QVBoxLayout(this);
    ConstruirCabecera(raiz);
    auto *cuerpo = new QHBoxLayout;
    ConstruirRejilla(cuerpo);
    ConstruirBotones(cuerpo);
    raiz->addLayout(cuerpo, 1);
    ConstruirPie(raiz);
    EnlazarDatos();
    ConectarBotones();
}

// The list of the marked contracts and the two statements on one of them.
void TFormBorrarContratos::PrepararConsultas() {
    qListaBorrados.setName(QStringLiteral("qListaBorrados"));
    // The company is a column of the contract type, not of the contract, so the inner join is what
    // limits the list to EMPRESA. The client comes through a left join: a contract without a
    // matching client still appears, with its client columns empty. IDCONTRATOSCABECERA has no
    // column in the grid but must stay in the list, as IdActual reads it.
    qListaBorrados.sql().setText(QStringLiteral(
        "SELECT C.CODIGO, C.NOMBRE, C.CANCELADO, CL.CODIGO AS CODIGOCLIENTE, CL.NOMBRE AS NOMBRECLIENTE,\n"
        "  CL.NIF AS NIFCLIENTE, C.FECHAFIRMA, C.FECHACANCELACION, C.FECHAALTA, C.FECHAMODIFICACION,\n"
        "  C.USUARIOALTA, C.USUARIOMODIFICACION, C.OBSERVACIONES, T.CODIGO AS TIPOCODIGO,\n"
        "  T.NOMBRE AS TIPONOMBRE, C.IDCONTRATOSCABECERA\n"
        "FROM CONTRATOSCABECERA C\n"
        "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
        "  LEFT JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE\n"
        "WHERE C.BORRADO = 1 AND T.EMPRESA = :EMPRESA\n"
        "ORDER BY T.CODIGO, C.CODIGO"));
    Restaurar.setName(QStringLiteral("Restaurar"));
    // Both act on a contract of this company still marked deleted: one another
    // user restored (in use again) or moved since the list was read stays as it is.
    Restaurar.sql().setText(QStringLiteral(
        "UPDATE CONTRATOSCABECERA SET BORRADO = 0 WHERE IDCONTRATOSCABECERA = :ID AND BORRADO = 1\n"
        "  AND IDCONTRATOSTIPOS IN (SELECT IDCONTRATOSTIPOS FROM CONTRATOSTIPOS WHERE EMPRESA = :EMPRESA)"));
    // Periods go with the header, and with each period its lines, due dates and
    // addresses, through the cascading keys: one statement, so either the whole
    // contract goes or, on any error, nothing of it.
    Borrar.setName(QStringLiteral("Borrar"));
    Borrar.sql().setText(QStringLiteral(
        "DELETE FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = :ID AND BORRADO = 1\n"
        "  AND IDCONTRATOSTIPOS IN (SELECT IDCONTRATOSTIPOS FROM CONTRATOSTIPOS WHERE EMPRESA = :EMPRESA)"));
    // List and statements share the session's connection and transaction, so the reread after an
    // action runs in the same transaction as the change it has to show.
    for (TqvIBQuery *q : {&qListaBorrados, &Restaurar, &Borrar}) {
        q->setDatabase(&DatosSesion->BaseDatosKelvo);
        q->setTransaction(&DatosSesion->IBTransaccion);
    }
    // Runs at every open, so Recargar does not have to set the company itself.
    qListaBorrados.beforeOpen = [](db::DataSet &d) { AsignarParametrosEmpresa(&d); };
    // Attaches the display texts after each open. They change what is shown, not the stored
    // values: CANCELADO reads "Si" for 1 and "No" for 0, null or any other number, and the two
    // user columns show a name in place of the id. findField is tested for null, so a column taken
    // out of the query is skipped here.
    qListaBorrados.afterOpen = [this](db::DataSet &d) {
        if (db::Field *f = d.findField(QStringLiteral("CANCELADO")))
            f->onGetText = [](db::Field &c, QString &texto, bool) {
                texto = (!c.isNull() && c.asInteger() == 1) ? QStringLiteral("Si") : QStringLiteral("No");
            };
        for (const char *nombre : {"USUARIOALTA", "USUARIOMODIFICACION"})
            if (db::Field *f = d.findField(QLatin1String(nombre)))
                f->onGetText = [this](db::Field &c, QString &texto, bool) {
                    texto = c.isNull() ? QString() : usuarios_.value(c.asInteger());
                };
    };
    dsListaBorrados.setDataSet(&qListaBorrados);
}

// ---------------------------------------------------------------- layout

// The title with the help, and the list's caption.
void TFormBorrarContratos::ConstruirCabecera(QVBoxLayout *raiz) {
    auto *cabecera = new QHBoxLayout;
    cabecera->addWidget(TituloNegrita(QStringLiteral("Borrar Contratos Definitivamente"), 14, this));
    cabecera->addStretch();
    BotonAyuda = new QPushButton(QStringLiteral("?"), this);
    BotonAyuda->setObjectName(QStringLiteral("BotonAyuda"));
    cabecera->addWidget(BotonAyuda);
    raiz->addLayout(cabecera);
    raiz->addWidget(TituloNegrita(QStringLiteral("Lista de Contratos marcados como borrados"), 10, this));
}

void TFormBorrarContratos::ConstruirRejilla(QHBoxLayout *cuerpo) {
    qvDBGridBorrados = new TqvDBGrid(this);
    qvDBGridBorrados->setObjectName(QStringLiteral("qvDBGridBorrados"));
    qvDBGridBorrados->gridReadOnly = true;
    // Puts the arguments in reading order for the table below; ColumnaSoloLectura takes the width
    // before the title.
    const auto col = [](const char *campo, const char *titulo, int ancho) {
        return ColumnaSoloLectura(campo, ancho, titulo);
    };
    qvDBGridBorrados->setColumns(
        {col("TIPOCODIGO", "Cod Tipo", 3), col("TIPONOMBRE", "Tipo", 25), col("CODIGO", "Cod Contra", 5),
         col("NOMBRE", "Nombre Contrato", 35), col("CANCELADO", "Cancelado", 6), col("CODIGOCLIENTE", "Cod Cliente", 5),
         col("NOMBRECLIENTE", "Cliente", 35), col("NIFCLIENTE", "NIF", 10), col("FECHAFIRMA", "Fecha Firma", 10),
         col("FECHACANCELACION", "Fecha Cancelación", 10), col("OBSERVACIONES", "Observaciones", 50),
         col("FECHAALTA", "Fecha Alta", 10), col("FECHAMODIFICACION", "Fecha Modificación", 10),
         col("USUARIOALTA", "Usuario Alta", 10), col("USUARIOMODIFICACION", "Usuario Modificación", 10)});
    cuerpo->addWidget(qvDBGridBorrados, 1);
}

// Beside the list: the two actions and whether to ask first.
void TFormBorrarContratos::ConstruirBotones(QHBoxLayout *cuerpo) {
    auto *lado = new QVBoxLayout;
    BotonEliminar = new QPushButton(QStringLiteral("   Eliminar Contratos   "), this);
    BotonEliminar->setObjectName(QStringLiteral("BotonEliminar"));
    BotonRestaurar = new QPushButton(QStringLiteral("  Restaurar Contrato  "), this);
    BotonRestaurar->setObjectName(QStringLiteral("BotonRestaurar"));
    CheckBoxPreguntar = new QCheckBox(QStringLiteral("Preguntar antes de eliminar"), this);
    CheckBoxPreguntar->setObjectName(QStringLiteral("CheckBoxPreguntar"));
    // Asking is the default; once the box is cleared, BotonEliminarClick deletes at the first
    // click.
    CheckBoxPreguntar->setChecked(true);
    lado->addWidget(BotonEliminar);
    lado->addWidget(BotonRestaurar);
    lado->addWidget(CheckBoxPreguntar);
    lado->addStretch();
    cuerpo->addLayout(lado);
}

// The warning that there is no way back, and closing.
void TFormBorrarContratos::ConstruirPie(QVBoxLayout *raiz) {
    auto *pie = new QHBoxLayout;
    auto *aviso = TituloNegrita(QStringLiteral("Los contratos que se eliminen ya no se podrán recuperar"), 10, this);
    aviso->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    pie->addWidget(aviso);
    pie->addStretch();
    BotonCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    BotonCerrar->setObjectName(QStringLiteral("BotonCerrar"));
    pie->addWidget(BotonCerrar);
    raiz->addLayout(pie);
}

// ---------------------------------------------------------------- bindings

void TFormBorrarContratos::EnlazarDatos() { qvDBGridBorrados->setDataSource(&dsListaBorrados); }

// ---------------------------------------------------------------- handlers' connections

void TFormBorrarContratos::ConectarBotones() {
    // Slots are the outermost frame: nothing may leave them but through the reports.
    auto guardado = [](auto f) { return [f] { EjecutarConErrorGeneral(f); }; };
    // The wrapper copies the handler into the slot, and the handler captures this; with this also
    // as the connection's context, Qt drops the connection when the window is destroyed.
    connect(BotonEliminar, &QPushButton::clicked, this, guardado([this] { BotonEliminarClick(); }));
    connect(BotonRestaurar, &QPushButton::clicked, this, guardado([this] { BotonRestaurarClick(); }));
    connect(BotonCerrar, &QPushButton::clicked, this, guardado([this] { BotonCerrarClick(); }));
    connect(BotonAyuda, &QPushButton::clicked, this, guardado([this] { BotonAyudaClick(); }));
}

// The grid is a child widget, so it is destroyed by the QWidget base, after the queries and the
// data source, which are members of this class. Detaching it first keeps it from holding a pointer
// to a data source that no longer exists.
TFormBorrarContratos::~TFormBorrarContratos() {
    qvDBGridBorrados->setDataSource(nullptr);
    qListaBorrados.close();
}

// Runs for every show event, so coming back to the window refreshes both the names and the list.
void TFormBorrarContratos::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    EjecutarConErrorGeneral([this] { FormShow(); });
}

// The names are collected before Recargar, because the display handlers of the list look them up
// in usuarios_. An id that is not in the hash shows as empty text.
void TFormBorrarContratos::FormShow() {
    db::DataSet &u = DatosComunes->qUsuarios;
    if (!u.active()) u.open();
    // The names of the audit users, read once per show without moving the
    // shared users' list away from its row.
    usuarios_.clear();
    // Other windows use this dataset too, so its position is kept and set back after the loop:
    // from row 7 the loop runs to the end and setRecNo returns it to 7. A position of 0 is not
    // restored.
    const int fila = u.recNo();
    u.first();
    while (!u.eof()) {
        usuarios_.insert(u.fieldByName(QStringLiteral("IDUSUARIOS")).asInteger(),
                         u.fieldByName(QStringLiteral("USUARIO")).asString());
        u.next();
    }
    if (fila > 0) u.setRecNo(fila);
    Recargar();
}

// Closes before opening so that the query runs again and its open handlers are called; on the
// first show there is nothing to close.
void TFormBorrarContratos::Recargar() {
    if (qListaBorrados.active()) qListaBorrados.close();
    qListaBorrados.open();
}

// Gives 0 for "no contract": list closed, list empty or a null id. Both action handlers return on
// 0 without a message.
int TFormBorrarContratos::IdActual() const {
    if (!qListaBorrados.active() || qListaBorrados.isEmpty()) return 0;
    const db::Field &f = qListaBorrados.fieldByName(QStringLiteral("IDCONTRATOSCABECERA"));
    return f.isNull() ? 0 : f.asInteger();
}

// Sentencia must have the parameters ID and EMPRESA, as Restaurar and Borrar do. The company is
// the one active now, not the one the list was read for, so after a change of company the old rows
// no longer match. No affected row means that the conditions failed, not that the database raised
// an error; that case is reported here and returns normally, while real errors go to the caller as
// exceptions.
void TFormBorrarContratos::EjecutarSobreBorrado(TqvIBQuery &Sentencia, int Id) {
    Sentencia.paramByName(QStringLiteral("ID")).setValue(Id);
    Sentencia.paramByName(QStringLiteral("EMPRESA")).setValue(EmpresaActiva);
    Sentencia.execSQL();
    if (Sentencia.rowsAffected() > 0) return;
    MostrarDialogo(QStringLiteral("Aviso"),
                   QStringLiteral("Otro usuario ha restaurado, eliminado o pasado a otra empresa el contrato desde que "
                                  "se cargó la lista: no se ha cambiado nada. La lista se lee de nuevo."),
                   4, 1);
}

void TFormBorrarContratos::BotonRestaurarClick() {
    const int id = IdActual();
    if (id == 0) return;
    // The error is reported here and not passed on, so that the reload after the block still takes
    // place.
    try {
        EjecutarSobreBorrado(Restaurar, id);
    } catch (...) {
        MostrarDialogo(QStringLiteral("Error al restaurar"),
                       QStringLiteral("Ocurrió un error al restaurar el contrato, vuelva a entrar y compruebe el "
                                      "estado del contrato. Error: ") +
                           TextoError(std::current_exception()),
                       3, 1);
    }
    // Reached after success, after the notice of a row already changed and after an error, so the
    // list again matches the database.
    Recargar();
}

void TFormBorrarContratos::BotonEliminarClick() {
    const int id = IdActual();
    if (id == 0) return;
    // The question is evaluated only while the box is checked, and a negative answer leaves before
    // anything is deleted.
    if (CheckBoxPreguntar->isChecked() &&
        !MostrarDialogo(QStringLiteral("¿Eliminar?"), QStringLiteral("¿Desea eliminar el contrato para siempre?"), 2,
                        2))
        return;
    try {
        EjecutarSobreBorrado(Borrar, id);
    } catch (...) {
        MostrarDialogo(QStringLiteral("Error al Borrar"),
                       QStringLiteral("Ocurrió un error al borrar el contrato, vuelva a entrar y compruebe el "
                                      "estado del contrato. Error: ") +
                           TextoError(std::current_exception()),
                       3, 1);
    }
    // Takes the deleted contract out of the grid; the next click then works on whichever row is
    // current after the reading.
    Recargar();
}

void TFormBorrarContratos::BotonCerrarClick() { VolverFormularioAnterior(this); }

void TFormBorrarContratos::BotonAyudaClick() {
    AbrirManualPDF(QStringLiteral("BorrarContratos"),
                   QStringLiteral("Manuales\\M24_Tarvo_CONTRATOS_Y_SUSCRIPCIONES.pdf"));
}

// Call it before the window is first requested by its class name. The factory makes a new window
// each time it is called and gives it the parent it receives as owner.
void RegistrarBorrarContratos() {
    RegistroVentanas::instancia().Registrar(clases::BorrarContratos,
                                            [](QWidget *padre) { return new TFormBorrarContratos(padre); });
}
