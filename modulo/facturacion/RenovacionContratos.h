// The yearly renewal in bulk: the contracts not renewed for a year (those in
// force the year before, or two to five years before for the contracts of
// longer periodicities, with no period for the year yet) and the run that
// renews them one by one, each on its own unit, collecting the incidents.
#pragma once

#include "modulo/conexion/Mensajes.h"
#include "modulo/facturacion/MantenimientoGenerarAlbaranes.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

// The settings of "Contratos NO Renovados".
struct TSeleccionRenovacion {
    int Anio = 0;
    TSeleccionVencimientos::TRango Tipos, Contratos;
    bool TodasFirmas = true;
    QDate FirmaDesde{1899, 12, 30}, FirmaHasta{2099, 12, 30};
    bool TodasCancelaciones = true;
    QDate CancelDesde{1899, 12, 30}, CancelHasta{2099, 12, 30};
    bool TodosCancelados = false;
    bool SoloCancelados = false;  // else only the contracts not cancelled
    bool OrdenarPorNombre = false;
};

// The list's text and bound values (EMPRESA is left to the query's own event).
TConsultaVencimientos ConsultaRenovacion(const TSeleccionRenovacion &Seleccion);

struct TOpcionesRenovacion {
    int Anio = 0;
    bool CambiarSerie = false;
    int IdSerieNueva = 0;
    bool CambiarReferencia = false;
    QString ReferenciaNueva;
};

struct TResultadoRenovacion {
    int Contratos = 0;    // in the list
    int Renovados = 0;    // renewed and stored by this run
    QString Incidencias;  // this run's only
    // The database took no more work (its connection lost, or its disk full):
    // the run stopped at the contract it was renewing, which EnVuelo tells as
    // the database holds it (read on a connection of its own after a loss).
    TParadaProceso Parada = TParadaProceso::Ninguna;
    QString EnVuelo;
    int NoIntentados = 0;  // the contracts given that the run did not reach
};

// Renews the contracts given, in order, through RenovarContrato of DatosComunes;
// RxContratosCabecera keeps their ids afterwards. A contract that has a period
// for the year when its turn comes (renewed meanwhile from a stale list, or by
// another user at the same moment) is not renewed again: it gets an incident.
// While another user renews a contract, the run waits for it, calling Progreso
// with the same count so that the window keeps painting.
TResultadoRenovacion RenovarContratos(const std::vector<int> &Contratos, const TOpcionesRenovacion &Opciones,
                                      const std::function<void(int Hechos, const QString &Nombre)> &Progreso = {});

// How a run without incidents ended, and the message that tells it.
struct TFinRenovacion {
    bool Iniciada = false;  // false: its window was closed before it began
    int Contratos = 0, Renovados = 0;
    int Anio = 0;
};
struct TMensajeFinRenovacion {
    QString Titulo, Texto;
    int Icono = 4;
};
TMensajeFinRenovacion MensajeFinRenovacion(const TFinRenovacion &Fin);
// The message of a run that stopped (Resultado.Parada): why, how the contract in
// flight stands, how many it renewed and did not reach, and the incidents met
// before the stop.
TMensajeFinRenovacion MensajeRenovacionDetenida(const TResultadoRenovacion &Resultado, int Anio);

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class TqvBoton;
class TqvDBEditLookup;

// "  Datos para la Renovación de Contratos": the series and the delivery-note
// reference of the new periods (kept or replaced), the confirmation, the run
// over the contracts the not-renewed list shows, and its incidents.
class TFormRenovacionContratos : public QDialog {
    Q_OBJECT
public:
    explicit TFormRenovacionContratos(QWidget *parent = nullptr);

    void FormShow();
    void btnRenovarClick();
    void btnCerrarClick();
    void BotonAyudaClick();
    void rbSerieClick();
    void rbReferenciaClick();
    void qvDBEditLookupSerieAlbaranConfirmarCambios();

    int AnioRenovacion = 0;
    int IdSerieNueva = 0;
    QString Incidencias;
    // Why the run stopped before its end (the database took no more work).
    TParadaProceso Parada = TParadaProceso::Ninguna;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QRadioButton *rbSerieNoCambiar = nullptr, *rbSerieCambiar = nullptr;
    TqvDBEditLookup *qvDBEditLookupSerieAlbaran = nullptr;
    QLabel *LabelNombreSerieAlbaran = nullptr;
    QRadioButton *rbReferenciaNoCambiar = nullptr, *rbReferenciaCambiar = nullptr;
    QLineEdit *EditReferenciaAlbaran = nullptr;
    QPushButton *btnRenovar = nullptr, *btnCerrar = nullptr;
    TqvBoton *BotonAyuda = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The layout, part by part; then the controls' first state and the handlers.
    void CrearAvisos(QVBoxLayout *v, QWidget *marco);
    void CrearSerie(QVBoxLayout *v, QWidget *marco);
    void CrearReferencia(QVBoxLayout *v, QWidget *marco);
    void CrearBotones(QVBoxLayout *raiz);
    void PrepararEstadoInicial();
    void ConectarManejadores();
};
