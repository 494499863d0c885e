// "  Ficha Dirección Envío": one shipping address (tEnvio of DatosComunes,
// opened on it and put in edit by the caller), with its vacation address in the
// sub-dialog "Datos  Vacaciones". "&Aceptar" posts the address to the database
// and keeps what the route list shows of it; "&Cancelar" drops every change,
// those of the sub-dialog included.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TqvDBDateTimePicker;
class TqvDBEdit;
class TqvDBEditLookup;

namespace ui {
class DBCheckBox;
class DBMemo;
}  // namespace ui

class TFormMostrarEnviosVacaciones2 : public QDialog {
    Q_OBJECT
public:
    explicit TFormMostrarEnviosVacaciones2(QWidget *parent = nullptr);

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QPushButton *BitBtnCerrar = nullptr;
};

class TFormFichaDireccionEnvio : public QDialog {
    Q_OBJECT
public:
    explicit TFormFichaDireccionEnvio(QWidget *parent = nullptr);
    ~TFormFichaDireccionEnvio() override;

    void BitBtnAceptarClick();
    void BotonCambiarVacaClick();

    // Read from the record just before it is posted.
    struct TResultados {
        QString NombreDireccion, Direccion, Localidad, CodigoPostal, Provincia, NombreZona;
        int IdFormaDistribucion = 0, IdRuta = 0, IdZona = 0;
    };
    const TResultados &Resultados() const { return FResultados; }

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvDBEditLookup *qvDBEditLookupEnvioDistribucion = nullptr;
    TqvDBEditLookup *qvDBEditLookupEnvioRuta = nullptr;
    TqvDBEditLookup *qvDBEditLookupEnvioZona = nullptr;
    QLabel *LabelNombreDistribucion = nullptr, *LabelNombreRuta = nullptr, *LabelNombreZona = nullptr;
    ui::DBCheckBox *CheckBoxVacaciones = nullptr;
    TqvDBDateTimePicker *DateTimePickerInicioVacaciones = nullptr, *DateTimePickerFinVacaciones = nullptr;
    QLabel *LabelDireccionVacaciones = nullptr;
    QPushButton *BotonCambiarVaca = nullptr;
    ui::DBMemo *MemoTextoDirObsNormales = nullptr, *MemoTextoDirObsEtiqueta = nullptr;
    QPushButton *BitBtnAceptar = nullptr, *BitBtnCancelar = nullptr;

public slots:
    void reject() override;

    // F3 in a memo: the same column in a larger memo of its own.
    void AbrirMemo(const QString &Titulo, const QString &Campo);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The constructor's steps: the layout, part by part, and the bindings.
    void ConstruirDisposicion();
    void CrearDireccionNormal(QVBoxLayout *raiz);
    void CrearDistribucion(QVBoxLayout *raiz);
    void CrearVacaciones(QVBoxLayout *raiz);
    void CrearObservaciones(QVBoxLayout *raiz);
    void EnlazarDatos();

    // A lookup edit and the three columns (id, name, code) it writes.
    struct TEnlace {
        TqvDBEditLookup *Edit;
        QLabel *Nombre;
        const char *Id, *NombreCampo, *Codigo;  // of tEnvio
        const char *IdBusqueda;                 // of the search
    };
    void Enlazar(const TEnlace &E);
    void MostrarVacaciones();
    TResultados FResultados;
};
