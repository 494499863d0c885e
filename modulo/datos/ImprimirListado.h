// The print dialogs "Imprimir Listado" and "Imprimir Formulario" (their common
// base here, the form one in ImprimirFormulario.h): the user picks one of the
// templates of a type and sends it to the screen, a printer (with copies) or
// e-mail (the preview, told which PDF to attach when the user sends it).
//
// A window prints a listing with one call:
//     ImprimirListadoTipo(6030);          // the type's datasets, the dialog, the output
// which does nothing while the type's main dataset is closed, prepares the
// designer for the type (TiposListado.h) and shows the dialog.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class TqvBoton;
class TqvDBLookupCombo;
class TqvIBQuery;
class TqvRadioGroup;

namespace db {
class DataSource;
class Field;
}  // namespace db

// What the print dialogs reach above them: the template windows of the main
// window (installed by the program; empty, " Editar Listado" only closes).
struct TRutinasImpresion {
    std::function<void(int Tipo, int Id)> AbrirMantenimientoListados;
    std::function<void(int Tipo, int Id)> AbrirMantenimientoFormularios;
};
TRutinasImpresion &RutinasImpresion();

// The printers the dialogs offer: the installed ones by name; an index of -1
// is the system's default printer.
QString NombreImpresora(int Indice);
int IndiceDeImpresora(const QString &Nombre);  // -1 when not installed (case ignored)

// "Opciones": the printer and the number of copies, through the dialog service
// (a script answers "text:" and the printer's name, optionally followed by ";"
// and the copies). False when cancelled; nothing changes then.
bool ElegirImpresoraYCopias(QWidget *Padre, int &Indice, int &Copias);

class TFormImprimirPlantilla : public QDialog {
    Q_OBJECT
public:
    ~TFormImprimirPlantilla() override;

    int ImpresoraInicial = -1;
    int ImpresoraSeleccionada = -1;
    QString NombreArchivo;

    TqvDBLookupCombo *Combo() const { return combo_; }

protected:
    // The controls, by their design names: tests and the window script find them by object name.
    QPushButton *qvBotonOpcionesImpresora = nullptr;
    QLabel *LabelImpresoraSeleccionada = nullptr;
    QSpinBox *RxSpinEditCopias = nullptr;
    QPushButton *BotonIrMantenimiento = nullptr;
    TqvRadioGroup *RadioGroupSalida = nullptr;
    QPushButton *BitBtnAceptar = nullptr;
    QPushButton *BitBtnCancelar = nullptr;

public:
    // The template query of the dialog, open while it shows.
    TqvIBQuery &Plantillas() const;

    // The buttons' work.
    void OpcionesClick();
    void AceptarClick();
    void IrMantenimientoClick();
    // The printer of the current template: its own when installed, else the
    // one that was current when the dialog opened.
    void ElegirImpresoraPlantilla();

protected:
    TFormImprimirPlantilla(QWidget *parent, bool Listado);
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

    // Rebuilds and opens the template query; false when it holds no template
    // (the dialog has said so and closes).
    virtual bool AbrirPlantillas() = 0;
    virtual void Salida(int Indice) = 0;  // 0 screen, 1 printer, 2 e-mail
    virtual void AbrirMantenimiento(int Tipo, int Id) = 0;
    virtual void PlantillaElegida() {}
    db::Field &Blob() const;
    QString NombrePlantilla() const;
    QPlainTextEdit *memo_ = nullptr;

private:
    void ConstruirEleccion(QVBoxLayout *raiz, bool Listado);
    void ConstruirSalida(QVBoxLayout *raiz, bool Listado);
    void Conectar();
    void MostrarImpresora();
    TqvDBLookupCombo *combo_ = nullptr;
    std::unique_ptr<TqvIBQuery> consulta_;
    std::unique_ptr<db::DataSource> fuente_;
    bool listado_;
    bool abierta_ = false;
};

class TFormImprimirListado : public TFormImprimirPlantilla {
    Q_OBJECT
public:
    explicit TFormImprimirListado(QWidget *parent = nullptr);
    int TipoListado = 0;
    int TipoListadoHasta = 0;  // 0: TipoListado itself
    TqvDBLookupCombo *qvDBLookupComboListado() const { return Combo(); }
    QPlainTextEdit *MemoObservaciones() const { return memo_; }

protected:
    bool AbrirPlantillas() override;
    void Salida(int Indice) override;
    void AbrirMantenimiento(int Tipo, int Id) override;
    void PlantillaElegida() override;
};

// A window's "Listado": nothing while the type's main dataset is closed (a
// listing of labels, 6120, needs its rows built); else the designer prepared
// for the type and the dialog shown for the types TipoListado to
// TipoListadoHasta (0: the type alone). Errors are reported here.
void ImprimirListadoTipo(int TipoListado, int TipoListadoHasta = 0, QWidget *Padre = nullptr);
