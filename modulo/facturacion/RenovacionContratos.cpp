/*
 * Finds the contracts due for renewal to a given year, renews a list of them one by one, and shows
 * the dialog that asks for the options and reports the result. ConsultaRenovacion builds the text
 * and parameters of the search. RenovarContratos works through the ids it is given and gathers
 * counters, incidents and the reason for any stop in a TResultadoRenovacion.
 * TFormRenovacionContratos checks the options, hands them to a modal TFormRenovacionesContratos,
 * and copies its outcome back before that window goes away. The two Mensaje functions then turn
 * the outcome into the closing text. The list in RxContratosCabecera, the incidents in
 * ErroresRenovacion and the wait callback are shared state of DatosComunes, so the run resets or
 * restores them itself.
 */
#include "modulo/facturacion/RenovacionContratos.h"

#include "modulo/datos/CondicionesContrato.h"

#include "modulo/conexion/ModuloSesion.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/MotorFacturacion.h"
#include "modulo/conexion/Mensajes.h"
#include "modulo/facturacion/RenovacionesContratos.h"
#include "plataforma/sistema/format.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvIBQuery.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A contract in force before the year, by the periodicity of that period.
const char *const kExistiaAntes[] = {
    "(CF.ANIO = :PARANIOANTERIOR) AND (CF.TIPOVENCIMIENTOS <> 102) AND (CF.TIPOVENCIMIENTOS <> 103) AND "
    "(CF.TIPOVENCIMIENTOS <> 106) AND (CF.TIPOVENCIMIENTOS <> 107)",
    "(CF.ANIO = :PARANIOANTERIOR - 1) AND (CF.TIPOVENCIMIENTOS = 102)",
    "(CF.ANIO = :PARANIOANTERIOR - 2) AND (CF.TIPOVENCIMIENTOS = 103)",
    "(CF.ANIO = :PARANIOANTERIOR - 3) AND (CF.TIPOVENCIMIENTOS = 106)",
    "(CF.ANIO = :PARANIOANTERIOR - 4) AND (CF.TIPOVENCIMIENTOS = 107)",
};

}  // namespace

// A contract is selected when it has a period in the year its periodicity looks back to and none
// in the year asked for. The user's ranges and the cancelled filter then narrow that set. The
// function runs nothing: it returns the lines and the parameters for the caller to open.
TConsultaVencimientos ConsultaRenovacion(const TSeleccionRenovacion &s) {
    TConsultaVencimientos c;
    // A reference to the lines inside c, not a copy: text added through l and text added by the
    // helpers that receive c land in the same list, so the order of the statements below is the
    // order of the SQL.
    QStringList &l = c.Lineas;
    l << QStringLiteral("SELECT CONTRATOSCABECERA.IDCLIENTE, CONTRATOSCABECERA.IDCONTRATOSCABECERA,")
      << QStringLiteral("  CONTRATOSCABECERA.IDCONTRATOSTIPOS, CONTRATOSCABECERA.CODIGO, CONTRATOSCABECERA.NOMBRE,")
      << QStringLiteral(
             "  CONTRATOSCABECERA.FECHACANCELACION, CONTRATOSCABECERA.FECHAFIRMA, CONTRATOSCABECERA.OBSERVACIONES,")
      << QStringLiteral(
             "  CONTRATOSCABECERA.FECHAALTA, CONTRATOSCABECERA.FECHAMODIFICACION, CONTRATOSCABECERA.CANCELADO,")
      << QStringLiteral(
             "  CONTRATOSCABECERA.BORRADO, CONTRATOSCABECERA.USUARIOALTA, CONTRATOSCABECERA.USUARIOMODIFICACION,")
      << QStringLiteral("  CLIENTES.NOMBRE AS NOMBRECLIENTE, CLIENTES.CODIGO AS CODIGOCLIENTE,")
      << QStringLiteral("  CLIENTES.RAZONSOCIAL AS RAZONSOCIALCLIENTE, CLIENTES.DIRECCION AS DIRECCIONCLIENTE,")
      << QStringLiteral("  CLIENTES.LOCALIDAD AS LOCALIDADCLIENTE, CLIENTES.CODIGOPOSTAL AS CODIGOPOSTALCLIENTE,")
      << QStringLiteral("  CLIENTES.PROVINCIA AS PROVINCIACLIENTE, CLIENTES.TELEFONO1 AS TELEFONOCLIENTE,")
      << QStringLiteral("  CLIENTES.NIF AS NIFCLIENTES, CONTRATOSTIPOS.CODIGO AS CODIGOTIPOCONTRATO,")
      << QStringLiteral("  CONTRATOSTIPOS.NOMBRE AS NOMBRETIPOCONTRATO")
      << QStringLiteral("FROM CONTRATOSCABECERA CONTRATOSCABECERA")
      << QStringLiteral("INNER JOIN CLIENTES ON (CLIENTES.IDCLIENTES = CONTRATOSCABECERA.IDCLIENTE)")
      << QStringLiteral(
             "INNER JOIN CONTRATOSTIPOS ON (CONTRATOSTIPOS.IDCONTRATOSTIPOS = CONTRATOSCABECERA.IDCONTRATOSTIPOS)")
      << QStringLiteral("WHERE (CONTRATOSTIPOS.EMPRESA = :EMPRESA)");
    // One subquery per periodicity, because the last period of a longer contract lies further
    // back. For Anio 2025 PARANIOANTERIOR is 2024: a period of type 102 is looked for in 2023, 103
    // in 2022, 106 in 2021, 107 in 2020, and the other types in 2024.
    QStringList alternativas;
    for (const char *w : kExistiaAntes)
        alternativas << QStringLiteral(
                            "(CONTRATOSCABECERA.IDCONTRATOSCABECERA IN(SELECT CCC.IDCONTRATOSCABECERA FROM "
                            "CONTRATOSCABECERA CCC LEFT OUTER JOIN CONTRATOSFICHA CF ON "
                            "(CF.IDCONTRATOSCABECERA = CCC.IDCONTRATOSCABECERA) WHERE ") +
                            QLatin1String(w) + QStringLiteral("))");
    // The outer parentheses matter: AND binds tighter than OR, so without them the conditions that
    // follow would apply to the last alternative alone.
    l << QStringLiteral("  AND (") + alternativas.join(QStringLiteral(" OR ")) + QStringLiteral(")");
    // A contract that already has a period in the year asked for is left out, so repeating the
    // search after a run no longer offers the contracts that were renewed.
    l << QStringLiteral(
             "  AND (CONTRATOSCABECERA.IDCONTRATOSCABECERA NOT IN(SELECT CCC.IDCONTRATOSCABECERA FROM "
             "CONTRATOSCABECERA CCC LEFT OUTER JOIN CONTRATOSFICHA CF ON (CF.IDCONTRATOSCABECERA = "
             "CCC.IDCONTRATOSCABECERA) WHERE (CF.ANIO = :PARANIOACTUAL)))")
      << QStringLiteral("  AND (CONTRATOSCABECERA.BORRADO = 0)");
    // The years are bound by name, so one value serves all the places where the text repeats it.
    // EMPRESA, which the WHERE line also names, is not given its value among these two.
    c.Parametros.emplace_back(QStringLiteral("PARANIOACTUAL"), s.Anio);
    c.Parametros.emplace_back(QStringLiteral("PARANIOANTERIOR"), s.Anio - 1);

    CondicionRango(c, s.Tipos, QStringLiteral("CONTRATOSTIPOS.CODIGO"), QStringLiteral("PARTIPO"));
    CondicionRango(c, s.Contratos, QStringLiteral("CONTRATOSCABECERA.CODIGO"), QStringLiteral("PARCONTRATO"));
    CondicionDias(c, s.TodasFirmas, s.FirmaDesde, s.FirmaHasta, QStringLiteral("CONTRATOSCABECERA.FECHAFIRMA"),
                  QStringLiteral("PARFIRMA"));
    CondicionDias(c, s.TodasCancelaciones, s.CancelDesde, s.CancelHasta,
                  QStringLiteral("CONTRATOSCABECERA.FECHACANCELACION"), QStringLiteral("PARCANCEL"), true);
    if (!s.TodosCancelados)
        l << (s.SoloCancelados ? QStringLiteral("AND(CONTRATOSCABECERA.CANCELADO = 1)")
                               : QStringLiteral("AND(CONTRATOSCABECERA.CANCELADO = 0)"));
    // This has to stay the last line added, since SQL accepts no further conditions after ORDER
    // BY. Both orders group by contract type first.
    l << (s.OrdenarPorNombre ? QStringLiteral("ORDER BY CONTRATOSTIPOS.CODIGO,CONTRATOSCABECERA.NOMBRE")
                             : QStringLiteral("ORDER BY CONTRATOSTIPOS.CODIGO,CONTRATOSCABECERA.CODIGO"));
    return c;
}

namespace {

// How the contract a stopped run was renewing stands: after a lost connection
// its commit may have reached the database, so its period of the year is looked
// for on a connection of its own (and counted as this run's when found).
QString RenovacionEnVuelo(int IdContrato, const QString &Codigo, const QString &Nombre, int Anio,
                          TResultadoRenovacion &R) {
    // The start of the sentence that each return below completes. A contract whose code could not
    // be read is named by its id instead.
    const QString contrato =
        QStringLiteral("El contrato que se estaba renovando (") +
        (Codigo.isEmpty() ? QString::number(IdContrato) : Codigo + QStringLiteral(" - ") + Nombre) +
        QStringLiteral(") ");
    // After a full disk the answer is given at once, without opening a second connection, and the
    // counter is left alone.
    if (R.Parada == TParadaProceso::DiscoLleno) return contrato + QStringLiteral("no se ha renovado.");
    try {
        // A separate connection is used because the one the run was working on may be the one that
        // was lost.
        const std::unique_ptr<fb::Database> aparte = DatosSesion->ConectarAparte();
        const int periodos =
            LeerFila(*aparte,
                     QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = :ID AND "
                                    "ANIO = :ANIO"),
                     {{QStringLiteral("ID"), IdContrato}, {QStringLiteral("ANIO"), Anio}})
                .value(0)
                .toInt();
        // Detaching comes before the counter is touched: if it throws, the contract is reported as
        // unconfirmed and has not been counted as renewed.
        aparte->detach();
        if (periodos > 0) {
            // This changes the caller's result, so the total shown in the stop message already
            // includes this contract.
            ++R.Renovados;
            return contrato + QStringLiteral("quedó renovado al año %1.").arg(Anio);
        }
        return contrato + QStringLiteral("no quedó renovado.");
    } catch (const ui::SilentAbort &) {
        // Passed on, so that the catch-all below does not turn it into an unconfirmed contract.
        throw;
    } catch (...) {
        // Not known: the user is told to look once the database can be reached.
    }
    // Reached when the lookup itself failed. Renovados stays as it was, so the total leaves out a
    // contract that may in fact be renewed, and the text says so.
    return contrato + QStringLiteral(
                          "queda sin confirmar: no se sabe si quedó renovado. Compruébelo cuando la base "
                          "de datos vuelva a estar disponible.");
}

// Onto the first row from Desde on whose key is Id, else the first of the whole
// (memory) list; false when there is none.
bool PonerEnContrato(db::DataSet &Lista, const QString &Clave, int Id, int Desde) {
    // The search from Desde is the quick path; the second one, from the top, covers a row that
    // lies before it. A key found in neither leaves the current record where it was.
    int i = Lista.findCached(Clave, Id, {}, Desde);
    if (i < 0) i = Lista.findCached(Clave, Id, {}, 0);
    if (i < 0) return false;
    // findCached counts rows from 0 and setRecNo from 1, so index 4 becomes record 5.
    Lista.setRecNo(i + 1);
    return true;
}

}  // namespace

// Renews the contracts in the order given, each by its own call to RenovarContrato. An ordinary
// error becomes a line in the incidents and the loop goes on; an error that ParadaDe recognises as
// a stop ends the loop and is returned in the result. SilentAbort leaves as an exception, and so
// does an error while loading the list, so the caller gets no result in those cases.
TResultadoRenovacion RenovarContratos(const std::vector<int> &Contratos, const TOpcionesRenovacion &o,
                                      const std::function<void(int, const QString &)> &Progreso) {
    TDatosComunes &d = *DatosComunes;
    {
        // The flag is up just while the list is being filled, and the destructor lowers it even if
        // loading throws. It is set to false, not to its earlier value, so this block must not be
        // nested inside another load that relies on it.
        struct TCargando {
            bool &b;
            explicit TCargando(bool &x) : b(x) { b = true; }
            ~TCargando() { b = false; }
        } cargando(d.CargandoContratosSN);
        // Loaded whole, as the navigation list is: a post per row held the
        // window for long at a hundred thousand contracts.
        std::vector<QVector<QVariant>> filas;
        filas.reserve(Contratos.size());
        // Each row carries just the contract's id, which PonerEnContrato later looks for under
        // IDCONTRATOSCABECERA.
        for (int id : Contratos) filas.push_back({QVariant(id)});
        TqvRxMemoryData &rx = d.RxContratosCabecera;
        rx.close();
        rx.open();
        rx.disableControls();
        try {
            rx.appendRows(filas);
        } catch (...) {
            // disableControls and enableControls must stay paired on the error path too, or the
            // controls bound to the list would stay frozen after a failed load.
            rx.enableControls();
            throw;
        }
        rx.enableControls();
    }
    // This run's incidents only.
    d.ErroresRenovacion.clear();
    TResultadoRenovacion r;
    r.Contratos = static_cast<int>(Contratos.size());

    // Contracts finished so far, whatever their outcome. At the top of each pass it equals i,
    // which is why it also serves as the row where the search for the next contract begins.
    int hechos = 0;
    QString nombre;
    // A contract that another user is renewing is waited for with the window painted.
    struct TEspera {
        TEsperaRegistro &e;
        std::function<void()> antes;
        // The earlier callback is moved out before the new one is put in; the other way round it
        // would be lost.
        TEspera(TEsperaRegistro &E, std::function<void()> Durante) : e(E), antes(std::move(E.AlEsperar)) {
            e.AlEsperar = std::move(Durante);
        }
        // Puts the earlier callback back on every way out, exceptions included. The temporary one
        // refers to local variables of this function and must not outlive them; being declared
        // after hochos and nombre, this object is destroyed before them.
        ~TEspera() { e.AlEsperar = std::move(antes); }
    } espera(d.EsperaContratoRenovacion, [&] {
        // Repeats the current position while waiting: hechos does not yet include the contract
        // being waited for, and nombre is already its name.
        if (Progreso) Progreso(hechos, nombre);
    });
    // The contracts' codes and names, for the counter line and the incidents:
    // read once, in the background, so that the run starts no transaction on
    // the GUI thread but each renewal's own (which it starts in the background too).
    std::unordered_map<int, TDatosComunes::TCodigoNombre> nombres;
    try {
        nombres = d.CodigosNombresContratos(Contratos);
    } catch (const ui::SilentAbort &) {
        throw;
    } catch (...) {
        // Here an error is either a stop, reported as a result, or something else, which is thrown
        // on to the caller since there is no contract to attach it to.
        r.Parada = ParadaDe(std::current_exception());
        if (r.Parada == TParadaProceso::Ninguna) throw;
        // Not one contract could be read: none was tried, and the stop is said once.
        r.NoIntentados = r.Contratos;
        r.Incidencias = d.ErroresRenovacion;
        return r;
    }
    const QString clave = QStringLiteral("IDCONTRATOSCABECERA");
    for (size_t i = 0; i < Contratos.size(); ++i) {
        const int id = Contratos[i];
        // An id with no entry is still processed; its code and name stay empty, and an incident
        // about it would show them blank.
        const auto it = nombres.find(id);
        const QString codigo = it != nombres.end() ? it->second.Codigo : QString();
        nombre = it != nombres.end() ? it->second.Nombre : QString();
        // A contract that is not found in the list, or for which RenovarContrato returns false, is
        // not added to Renovados and leaves no incident here. It still counts as done, so
        // Renovados can end below Contratos without any error.
        try {
            // The list holds the contracts in the run's order: each is looked for
            // from its own place, not from the first (a whole pass each at 100,000).
            if (PonerEnContrato(d.RxContratosCabecera, clave, id, hechos)) {
                // Whether it already has the year's period is asked once the
                // contract is held, inside the renewal itself.
                if (d.RenovarContrato(id, o.IdSerieNueva, o.ReferenciaNueva, o.CambiarSerie, o.CambiarReferencia, 0, 0,
                                      false, 0, QString(), o.Anio))
                    ++r.Renovados;
            }
        } catch (const ui::SilentAbort &) {
            // Must come before the catch-all, which would otherwise write it down as an incident
            // and go on with the next contract.
            throw;
        } catch (...) {
            r.Parada = ParadaDe(std::current_exception());
            // The contract in progress is not part of this figure, as EnVuelo describes it. With
            // 10 contracts and a stop at the fourth, i is 3 and 10 - 3 - 1 = 6 were not tried.
            if (r.Parada != TParadaProceso::Ninguna) {
                // No contract after it can be renewed: the run stops here, and says it once.
                r.NoIntentados = static_cast<int>(Contratos.size() - i - 1);
                // The call also receives r and may add one to Renovados, so the total is final
                // only after it.
                r.EnVuelo = RenovacionEnVuelo(id, codigo, nombre, o.Anio, r);
                break;
            }
            // One incident per contract that could not be renewed; the next goes on.
            d.ErroresRenovacion += QStringLiteral("Contrato %1 - %2: %3\r\n")
                                       .arg(codigo, nombre, ui::exceptionText(std::current_exception()));
        }
        // Reached after a success, a skip or an incident, but not after a stop, whose break leaves
        // the counter at the contracts really finished.
        ++hechos;
        if (Progreso) Progreso(hechos, nombre);
    }
    // Copied after the loop, so a stopped run also returns the incidents met before the stop.
    r.Incidencias = d.ErroresRenovacion;
    return r;
}

// ---------------------------------------------------------------- the options dialog

namespace {

void Habilitado(QWidget *w, bool activo) {
    // The state is set before the palette is read, because Qt resolves the Button colour for the
    // widget's current state. The edit area takes that colour when off, so that it looks disabled,
    // and white when on.
    w->setEnabled(activo);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, activo ? QColor(Qt::white) : w->palette().color(QPalette::Button));
    w->setPalette(p);
}

}  // namespace

// The order counts: the controls must exist before they are given a state, and the handlers are
// connected last so that the first settings do not fire them.
TFormRenovacionContratos::TFormRenovacionContratos(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormRenovacionContratos"));
    setWindowTitle(QStringLiteral("  Datos para la Renovación de Contratos"));
    setModal(true);
    auto *raiz = new QVBoxLayout(this);
    auto *marco = new QGroupBox(QStringLiteral("  Datos para la Facturacion de Contratos  "), this);
    auto *v = new QVBoxLayout(marco);
    CrearAvisos(v, marco);
    CrearSerie(v, marco);
    CrearReferencia(v, marco);
    raiz->addWidget(marco);
    CrearBotones(raiz);
    PrepararEstadoInicial();
    ConectarManejadores();
}

void TFormRenovacionContratos::CrearAvisos(QVBoxLayout *v, QWidget *marco) {
    auto *aviso =
        new QLabel(QStringLiteral("Se van a renovar los contratos seleccionados. Este proceso no tiene vuelta "
                                  "atras."),
                   marco);
    aviso->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    v->addWidget(aviso);
    v->addWidget(new QLabel(QStringLiteral(" Realice una copia de Seguridad antes de realizar la Renovación de "
                                           "Contratos."),
                            marco));
    auto *nota =
        new QLabel(QStringLiteral("Renovación de Precio e IPC\n"
                                  "1.   Primero realice aquí el paso de Generar los Contratos para el año\n"
                                  "siguiente por Renovación.\n"
                                  "2.   En la opción de Incrementó de IPC (cuando se publique) puede realizar\n"
                                  "el cambio de importe automáticamente."),
                   marco);
    nota->setStyleSheet(QStringLiteral("color: green; background: white;"));
    v->addWidget(nota);
}

void TFormRenovacionContratos::CrearSerie(QVBoxLayout *v, QWidget *marco) {
    // Qt makes radio buttons exclusive among those with the same parent. The separate group box
    // keeps this pair independent of the reference pair, so one choice does not undo the other.
    auto *serie = new QGroupBox(QStringLiteral("Serie Albarán"), marco);
    auto *g = new QGridLayout(serie);
    rbSerieNoCambiar =
        new QRadioButton(QStringLiteral("No Cambiar. Mantener la misma que en el periodo anterior."), serie);
    rbSerieNoCambiar->setObjectName(QStringLiteral("rbSerieNoCambiar"));
    rbSerieCambiar = new QRadioButton(QStringLiteral("Cambiar Por :"), serie);
    rbSerieCambiar->setObjectName(QStringLiteral("rbSerieCambiar"));
    qvDBEditLookupSerieAlbaran = new TqvDBEditLookup(serie);
    qvDBEditLookupSerieAlbaran->setObjectName(QStringLiteral("qvDBEditLookupSerieAlbaran"));
    // Nombre and IdSeriesDocumentos are read back by name when the user confirms a series, so they
    // must stay in the query even though the id is not among the formatted columns below.
    qvDBEditLookupSerieAlbaran->SetSQL({QStringLiteral("SELECT Codigo,"), QStringLiteral("Nombre,"),
                                        QStringLiteral("IdSeriesDocumentos,"), QStringLiteral("DocumentoInterno"),
                                        QStringLiteral("FROM SeriesDocumentos"),
                                        QStringLiteral("WHERE (ALBARANVENTASN = 1)")});
    qvDBEditLookupSerieAlbaran->SetFormatoCampos(
        {QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")});
    qvDBEditLookupSerieAlbaran->Caption_Ventana = QStringLiteral("Seleccionar Serie Albaran");
    qvDBEditLookupSerieAlbaran->Ventana_Scan_Grande = true;
    LabelNombreSerieAlbaran = new QLabel(serie);
    LabelNombreSerieAlbaran->setObjectName(QStringLiteral("LabelNombreSerieAlbaran"));
    g->addWidget(rbSerieNoCambiar, 0, 0, 1, 3);
    g->addWidget(rbSerieCambiar, 1, 0);
    g->addWidget(qvDBEditLookupSerieAlbaran, 1, 1);
    g->addWidget(LabelNombreSerieAlbaran, 1, 2);
    v->addWidget(serie);
}

void TFormRenovacionContratos::CrearReferencia(QVBoxLayout *v, QWidget *marco) {
    auto *referencia = new QGroupBox(QStringLiteral("Referencia Albarán"), marco);
    auto *g = new QGridLayout(referencia);
    rbReferenciaNoCambiar =
        new QRadioButton(QStringLiteral("No Cambiar. Mantener la misma que en el periodo anterior."), referencia);
    rbReferenciaNoCambiar->setObjectName(QStringLiteral("rbReferenciaNoCambiar"));
    rbReferenciaCambiar = new QRadioButton(QStringLiteral("Cambiar Por :"), referencia);
    rbReferenciaCambiar->setObjectName(QStringLiteral("rbReferenciaCambiar"));
    EditReferenciaAlbaran = new QLineEdit(referencia);
    EditReferenciaAlbaran->setObjectName(QStringLiteral("EditReferenciaAlbaran"));
    EditReferenciaAlbaran->setMaxLength(25);
    g->addWidget(rbReferenciaNoCambiar, 0, 0, 1, 2);
    g->addWidget(rbReferenciaCambiar, 1, 0);
    g->addWidget(EditReferenciaAlbaran, 1, 1);
    v->addWidget(referencia);
}

void TFormRenovacionContratos::CrearBotones(QVBoxLayout *raiz) {
    auto *botones = new QHBoxLayout;
    BotonAyuda = new TqvBoton(this);
    BotonAyuda->setObjectName(QStringLiteral("BotonAyuda"));
    BotonAyuda->SetCaption(QStringLiteral("?"));
    BotonAyuda->setFixedSize(24, 24);
    botones->addWidget(BotonAyuda);
    botones->addStretch(1);
    btnRenovar = new QPushButton(QStringLiteral("   Renovar"), this);
    btnRenovar->setObjectName(QStringLiteral("btnRenovar"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in the reference
    // field would then press one of them. Turning it off on both keeps a stray Enter from starting
    // the renewal.
    btnRenovar->setAutoDefault(false);
    btnCerrar = new QPushButton(QStringLiteral("  Cerrar"), this);
    btnCerrar->setObjectName(QStringLiteral("btnCerrar"));
    btnCerrar->setAutoDefault(false);
    botones->addWidget(btnRenovar);
    botones->addWidget(btnCerrar);
    raiz->addLayout(botones);
}

// The series lookup on the host's database, both changes off until chosen, and the
// FormCreate's start.
void TFormRenovacionContratos::PrepararEstadoInicial() {
    // Without a session the window can still be built; the lookup is then left without a database.
    if (DatosSesion) qvDBEditLookupSerieAlbaran->SetDataBase(&DatosSesion->BaseDatosKelvo);
    rbReferenciaNoCambiar->setChecked(true);
    Habilitado(qvDBEditLookupSerieAlbaran, false);
    Habilitado(EditReferenciaAlbaran, false);
    // Zero means that no series has been chosen, and btnRenovarClick relies on it to refuse a
    // change of series without one.
    IdSerieNueva = 0;
}

void TFormRenovacionContratos::ConectarManejadores() {
    // Both buttons are connected, so changing the choice calls the handler twice, once for the
    // button going off and once for the one going on. The handler just reads the present state, so
    // the repetition does no harm.
    for (QRadioButton *r : {rbSerieNoCambiar, rbSerieCambiar})
        connect(r, &QRadioButton::toggled, this, [this] { ui::guard([this] { rbSerieClick(); }); });
    for (QRadioButton *r : {rbReferenciaNoCambiar, rbReferenciaCambiar})
        connect(r, &QRadioButton::toggled, this, [this] { ui::guard([this] { rbReferenciaClick(); }); });
    qvDBEditLookupSerieAlbaran->OnConfirmarCambios = [this](QObject *) {
        ui::guard([this] { qvDBEditLookupSerieAlbaranConfirmarCambios(); });
    };
    connect(btnRenovar, &QPushButton::clicked, this, [this] { ui::guard([this] { btnRenovarClick(); }); });
    connect(btnCerrar, &QPushButton::clicked, this, [this] { ui::guard([this] { btnCerrarClick(); }); });
    connect(BotonAyuda, &TqvBoton::clicked, this, [this] { ui::guard([this] { BotonAyudaClick(); }); });
}

void TFormRenovacionContratos::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    ui::guard([this] { FormShow(); });
}

// The handlers are connected by now, so on the first showing this also runs rbSerieClick, which
// leaves the lookup off.
void TFormRenovacionContratos::FormShow() { rbSerieNoCambiar->setChecked(true); }

void TFormRenovacionContratos::rbSerieClick() { Habilitado(qvDBEditLookupSerieAlbaran, rbSerieCambiar->isChecked()); }

void TFormRenovacionContratos::rbReferenciaClick() {
    Habilitado(EditReferenciaAlbaran, rbReferenciaCambiar->isChecked());
}

// Takes the chosen series from the lookup's result. With a closed or empty result nothing changes,
// and the earlier name and id remain.
void TFormRenovacionContratos::qvDBEditLookupSerieAlbaranConfirmarCambios() {
    db::DataSet &r = qvDBEditLookupSerieAlbaran->DataSetResultado();
    if (!r.active() || r.isEmpty()) return;
    LabelNombreSerieAlbaran->setText(r.fieldByName(QStringLiteral("NOMBRE")).asString());
    IdSerieNueva = r.fieldByName(QStringLiteral("IDSERIESDOCUMENTOS")).asInteger();
}

void TFormRenovacionContratos::BotonAyudaClick() {
    MostrarDialogo(
        QStringLiteral("  Nota"),
        QStringLiteral("Se generará un nuevo periodo para todos los  contratos seleccionados en la consulta "
                       "previa de \"Renovación\". \n\r"
                       "El nuevo periodo empezará en la última fecha de fín mas un día y durará 365 días.\n\r"
                       "Se copiarán las direcciones de distribución del ultimo periodo.\n\r"
                       "Las condiciones economicas para el nuevo periodo se definen a continuación."),
        4, 1);
}

void TFormRenovacionContratos::btnCerrarClick() { reject(); }

// Two checks and a final confirmation come before anything runs, and a refusal at any of them
// returns with the dialog still open. After that the renewal window is run, its outcome is shown
// in one of three ways, and the dialog closes.
void TFormRenovacionContratos::btnRenovarClick() {
    bool valido = true;
    if (rbSerieCambiar->isChecked() && IdSerieNueva == 0) {
        MostrarDialogo(QStringLiteral("  No se puede, faltan datos"),
                       QStringLiteral("Debe de seleccionar una serie de albarán."), 3, 1);
        valido = false;
    }
    // An empty reference is allowed, but the user has to confirm it. The question is skipped when
    // the series check has already failed, so one message is shown at a time. Blanks count as text
    // here.
    if (valido && rbReferenciaCambiar->isChecked() && EditReferenciaAlbaran->text().isEmpty())
        valido = MostrarDialogo(QStringLiteral("  Aviso."),
                                QStringLiteral("La referencia del albaran esta vacía.\n\r¿ Desea Continuar ?"), 2, 2);
    if (!valido) return;
    if (!MostrarDialogo(QStringLiteral("  Atención Iniciar Renovación."),
                        QStringLiteral("Atención. Se van a renovar los contratos.\n\r¿ Iniciar la Renovación ?"), 2, 2))
        return;
    Incidencias.clear();
    TFinRenovacion fin;
    TResultadoRenovacion detenida;
    {
        // The block sets the lifetime of the renewal window: everything needed later is copied out
        // before the closing brace destroys it.
        ui::Modal<TFormRenovacionesContratos> runModal(this);
        TFormRenovacionesContratos &run = *runModal;
        run.AnioRenovacion = AnioRenovacion;
        // The id and the text are passed even when the user chose not to change them; the two
        // flags below say whether a change was asked for.
        run.IdSerieNueva = IdSerieNueva;
        run.ReferenciaNueva = EditReferenciaAlbaran->text();
        run.CambiarSerie = rbSerieCambiar->isChecked();
        run.CambiarReferencia = rbReferenciaCambiar->isChecked();
        runModal.exec();
        Incidencias = run.Incidencias;
        Parada = run.Parada;
        // Both this and the next line are filled by position, so they depend on the order of the
        // fields in the structures. Several neighbours are plain integers, and a reordering there
        // would swap figures without a compile error.
        fin = {run.Iniciada, run.Contratos, run.Renovados, AnioRenovacion};
        detenida = {run.Contratos, run.Renovados, run.Incidencias, run.Parada, run.EnVuelo, run.NoIntentados};
    }
    // A stop is tested first because its message already includes the incidents. The incidents
    // window comes next, and the plain closing message is left for a run with neither, including
    // one that was never started.
    if (Parada != TParadaProceso::Ninguna) {
        // Said once, with the incidents met before the stop.
        const TMensajeFinRenovacion m = MensajeRenovacionDetenida(detenida, AnioRenovacion);
        MostrarDialogo(m.Titulo, m.Texto, m.Icono, 1);
    } else if (!Incidencias.isEmpty()) {
        ui::Modal<TFormIncidenciasRenovacion> iModal(this);
        TFormIncidenciasRenovacion &i = *iModal;
        i.Incidencias = Incidencias;
        iModal.exec();
    } else {
        const TMensajeFinRenovacion m = MensajeFinRenovacion(fin);
        MostrarDialogo(m.Titulo, m.Texto, m.Icono, 1);
    }
    // Accepted in all three cases, even after a stop or when the renewal window was closed before
    // starting. Only leaving without running it gives a rejected dialog.
    accept();
}

// Puts the message together from the cause to the details: why it stopped, the contract in
// progress, the total renewed, those not tried and the earlier incidents. Parts with nothing to
// say are left out, but the total is given even when it is zero.
TMensajeFinRenovacion MensajeRenovacionDetenida(const TResultadoRenovacion &R, int Anio) {
    const QString salto = QStringLiteral("\n\r");
    QString t = TextoProcesoDetenido(R.Parada, QStringLiteral("renovación"));
    if (!R.EnVuelo.isEmpty()) t += salto + salto + R.EnVuelo;
    t += salto + salto +
         (R.Renovados == 1 ? QStringLiteral("Se ha renovado 1 contrato al año %1.").arg(Anio)
                           : QStringLiteral("Se han renovado %1 contratos al año %2.")
                                 .arg(sys::formatFloat(QStringLiteral("#,##0"), R.Renovados))
                                 .arg(Anio));
    if (R.NoIntentados > 0)
        t += salto + QStringLiteral("No se han intentado %1 contrato(s) de la lista.").arg(R.NoIntentados);
    // A copy is changed because replace works in place and R is constant. The incidents end each
    // line with a carriage return and line feed, which become the break used in the rest of the
    // message; trimming drops the last one.
    if (!R.Incidencias.isEmpty())
        t += salto + salto + QStringLiteral("Incidencias antes de detenerse:") + salto +
             QString(R.Incidencias).replace(QLatin1String("\r\n"), salto).trimmed();
    return {QStringLiteral("  Renovación detenida."), t, 3};
}

// Iniciada is tested first, since a run that never began may also show zero contracts and would
// otherwise be reported as finished with an empty list.
TMensajeFinRenovacion MensajeFinRenovacion(const TFinRenovacion &Fin) {
    if (!Fin.Iniciada)
        return {QStringLiteral("  Renovación no iniciada."),
                QStringLiteral("Se cerró la ventana de la renovación antes de empezar: no se ha renovado ningún "
                               "contrato."),
                3};
    if (Fin.Contratos == 0)
        return {QStringLiteral("  Proceso Terminado."),
                QStringLiteral("Proceso Terminado.\n\rLa lista no tenía ningún contrato que renovar: no se ha renovado "
                               "ninguno."),
                4};
    // Zero renewed takes the plural form, and the format still prints the 0. This happens when the
    // list had contracts but none was renewed and no incident was recorded.
    return {QStringLiteral("  Proceso Terminado."),
            QStringLiteral("Proceso Terminado.\n\r") +
                (Fin.Renovados == 1 ? QStringLiteral("Se ha renovado 1 contrato al año %1.").arg(Fin.Anio)
                                    : QStringLiteral("Se han renovado %1 contratos al año %2.")
                                          .arg(sys::formatFloat(QStringLiteral("#,##0"), Fin.Renovados))
                                          .arg(Fin.Anio)),
            4};
}
