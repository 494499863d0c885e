// "  Añadir Direcciones de Envío": the shipping addresses of the route list that
// are not yet on the chosen distribution form and route, narrowed by the six
// ranges of the selection and ticked by the user. "&Aceptar" hands the ticked
// addresses that are still offered back to the route window (Elegidos), which
// puts them on the form and route; nothing goes to the database here and
// "&Cancelar" changes nothing.
#pragma once

#include "modulo/consultas/SeleccionDireccionRutaOrden.h"
#include "qvlib/qvRxMemoryData.h"

#include "plataforma/datos/datasource.h"

#include <QDialog>
#include <QList>

class QVBoxLayout;
class QLabel;
class QPushButton;
class TOrdenRejillaDistribucion;
class TqvDBGrid;

class TFormSeleccionarDireccionEnvio : public QDialog {
    Q_OBJECT
public:
    explicit TFormSeleccionarDireccionEnvio(QWidget *parent = nullptr);
    ~TFormSeleccionarDireccionEnvio() override;

    void CargarDirecciones();
    void SpeedButtonSeleccionConsultaClick();
    void Marcar(bool Marca);
    void BitBtnAceptarClick();
    // Whether the current row of the own table is offered.
    bool Ofrecida();
    // The distribution form and the route the addresses go to, as the caller shows them.
    void MostrarDestino(const QString &FormaDistribucion, const QString &Ruta);

    // After "&Aceptar": the ticked addresses that are offered, in the shown order.
    QList<int> Elegidos;

    TqvRxMemoryData RxDireccionesRutaOrden;
    db::DataSource dsRxDireccionesRutaOrden;
    TSeleccionDistribucion Rangos;  // its own ranges, all "Todos" at first

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QLabel *LabelFormaDistribucion = nullptr;
    QLabel *LabelNombreRuta = nullptr;
    QPushButton *SpeedButtonSeleccionConsulta = nullptr;
    TqvDBGrid *qvDBGrid1 = nullptr;
    QPushButton *BitBtnMarcarTodos = nullptr, *BitBtnDesmarcarTodos = nullptr;
    QPushButton *BitBtnAceptar = nullptr, *BitBtnCancelar = nullptr;

public:
    TOrdenRejillaDistribucion *Orden = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void DefinirTabla();
    void ConstruirCabecera(QVBoxLayout *raiz);
    void ConstruirRejilla(QVBoxLayout *raiz);
    void ConstruirBotones(QVBoxLayout *raiz);
    void Conectar();

    bool FCargada = false;
};
