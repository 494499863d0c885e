// The inner tab "Direcciones de envío" of the contract window: the shipping
// addresses of the period shown, each with its normal address, an optional
// vacation address, its distribution form, route, zone, order and remarks.
#pragma once

#include <QWidget>

class QAction;
class QGridLayout;
class QMenu;
class QPushButton;
class QSplitter;
class QVBoxLayout;
class TDBText;
class TqvDBDateTimePicker;
class TqvDBEdit;
class TqvDBEditLookup;
class TqvDBGrid;
class TFormMantenimientoContratos;

namespace ui {
class DBCheckBox;
class DBMemo;
class DBNavigator;
}  // namespace ui

class TPestanaDireccionesEnvio : public QWidget {
    Q_OBJECT
public:
    // Padre is where the part goes in the window (made there, not moved in after).
    explicit TPestanaDireccionesEnvio(TFormMantenimientoContratos &Ventana, QWidget *Padre = nullptr);
    ~TPestanaDireccionesEnvio() override;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvDBGrid *qvDBGridEnvioFicha = nullptr;
    ui::DBNavigator *wwDBNavigatorEnvio = nullptr;
    QPushButton *BotonCambiarDire = nullptr;
    QPushButton *BotonCambiarVaca = nullptr;
    QPushButton *BotonDatosEnvio = nullptr;
    ui::DBCheckBox *qvDBCheckBoxVacaciones = nullptr;
    TqvDBDateTimePicker *DateTimePickerInicioVacaciones = nullptr, *DateTimePickerFinVacaciones = nullptr;
    TDBText *DBTextDireccionVacaciones = nullptr;
    TqvDBEditLookup *qvDBEditLookupEnvioDistribucion = nullptr;
    TqvDBEditLookup *qvDBEditLookupEnvioRuta = nullptr;
    TqvDBEditLookup *qvDBEditLookupEnvioZona = nullptr;
    TqvDBEditLookup *qvDBEditLookupEnvioDireccionNormal = nullptr;  // hidden: the copy's search
    ui::DBMemo *MemoTextoDirObsNormales = nullptr, *MemoTextoDirObsEtiqueta = nullptr;
    QMenu *MenuDireccionesEnvios = nullptr;
    QAction *SubirDireccin1 = nullptr, *BajarDireccin1 = nullptr, *AnadirRegistro2 = nullptr,
            *ModificarRegistro2 = nullptr, *EliminarRegistro2 = nullptr, *ImprimirDireccion = nullptr;

public:
    void AnadirRegistro2Click();
    void ModificarRegistro2Click();
    void EliminarRegistro2Click();
    void SubirDireccion();
    void BajarDireccion();
    void BotonCambiarDireClick();
    void qvDBEditLookupEnvioDireccionNormalConfirmarCambios();
    void BotonCambiarVacaClick();
    void BotonDatosEnvioClick();
    // The coded fields of the card: distribution form, route, zone.
    void CodigoConfirmado(TqvDBEditLookup *Busqueda, const char *IdFila, const char *Id, const char *Nombre,
                          const char *Codigo);
    void CodigoSalir(TqvDBEditLookup *Busqueda, const char *Id, const char *Nombre, const char *Codigo);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The layout: the list, then the card row by row in tab order, the hidden
    // search and the menu.
    void ConstruirLista(QSplitter *divisor);
    void ConstruirTarjeta(QSplitter *divisor);
    void ConstruirDireccion(QWidget *tarjeta, QGridLayout *g);
    void ConstruirVacaciones(QWidget *tarjeta, QGridLayout *g);
    void ConstruirCodigos(QWidget *tarjeta, QGridLayout *g);
    void ConstruirObservaciones(QWidget *tarjeta, QGridLayout *g);
    QVBoxLayout *CapaLista = nullptr;  // the left side: the list, and under it the remarks
    void ConstruirBuscarDireccion();
    void ConstruirMenu();
    // The controls' fields, once the data module exists.
    void EnlazarDatos();
    // The handlers, after the bindings.
    void ConectarMenu();
    void ConectarEventos();

    void MoverDireccion(bool Subir);
    TFormMantenimientoContratos &v_;
};
