// The outer tab " Envios" of the contract window: every shipping address of
// the company's contracts whose period overlaps a date window, marking the
// cancelled contracts and the addresses on vacation in it; a double click
// opens the address in its contract.
#pragma once

#include <QDate>
#include <QVariant>
#include <QWidget>

class QDateEdit;
class QHBoxLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TqvDBEditLookup;
class TqvDBGrid;
class TFormMantenimientoContratos;

namespace ui {
class DBGrid;
struct CellStyle;
}  // namespace ui
namespace db {
class Field;
}

// How a row of the list is marked for the window Desde..Hasta: cancelled when
// the contract's cancellation date is earlier than Hasta; otherwise on
// vacation when the switch is 1 and the vacation Inicio..Fin meets the window
// (its start from Desde to the day before Hasta, its end from the day before
// Desde to the day before Hasta, or it spans the window up to the day before
// Hasta). A missing date meets nothing.
enum class TMarcaEnvio { Ninguna, Cancelado, Vacaciones };
TMarcaEnvio MarcaDireccionEnvio(const QVariant &FechaCancelacion, const QVariant &AplicarVacacionesSN,
                                const QVariant &InicioVacaciones, const QVariant &FinVacaciones, const QDate &Desde,
                                const QDate &Hasta);

class TPestanaEnvios : public QWidget {
    Q_OBJECT
public:
    // Padre is where the part goes in the window (made there, not moved in after).
    explicit TPestanaEnvios(TFormMantenimientoContratos &Ventana, QWidget *Padre = nullptr);
    ~TPestanaEnvios() override;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QDateEdit *DateTimePickerFechaConsultaDesde = nullptr, *DateTimePickerFechaConsultaHasta = nullptr;
    QPushButton *BotonBuscarConsulta = nullptr;
    TqvDBGrid *qvDBGridConsulta = nullptr;

public:
    void PageControlChange();
    void AbrirLista();
    void DateTimePickerFechaConsultaDesdeChange();
    void qvDBGridConsultaCalcCellColors(ui::DBGrid &Rejilla, db::Field *Campo, int Fila, bool Resaltado,
                                        ui::CellStyle &Estilo);
    void qvDBGridConsultaDblClick();
    void qvDBGridConsultaTitleButtonClick(const QString &Campo);
    void BotonBuscarConsultaClick();
    void qvDBEditLookupBuscarEnvioConfirmarCambios();

private:
    // The layout in tab order: the header line, the legend, the grid, the hidden search.
    void ConstruirCabecera(QVBoxLayout *Raiz);
    QHBoxLayout *ConstruirLeyendas();
    void ConstruirFechaConsulta(QHBoxLayout *Cabecera);
    void ConstruirRejilla(QVBoxLayout *Raiz);
    void ConstruirBuscarEnvio();
    // The dates' start and the grid's rows.
    void EnlazarDatos();
    // The handlers, after the bindings.
    void ConectarRejilla();
    void ConectarControles();

    QToolButton *qvBotonAyudaEnvios = nullptr;
    TqvDBEditLookup *qvDBEditLookupBuscarEnvio = nullptr;  // hidden: the search
    TFormMantenimientoContratos &v_;
    bool abriendo_ = false;
};
