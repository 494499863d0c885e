// The dialog that imports the contracts of the older MS-DOS product: the folder
// of its export files, the contract type that receives them and what to do with
// numbers that already exist; it runs the import of DatosTraspasos, tells how
// it ended and offers to open the error logs.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TDatosTraspasos;
class TDistractBar;
class TqvBoton;
class TqvDBEditLookup;
class TqvGroupBox;

class TFormTraspasos : public QDialog {
    Q_OBJECT
public:
    explicit TFormTraspasos(QWidget *parent = nullptr);
    ~TFormTraspasos() override;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvBoton *qvBotonAyuda = nullptr;
    TqvDBEditLookup *qvDBEditLookupTipoContado = nullptr;
    QLabel *LabelNombreTipoContado = nullptr;
    QLineEdit *DirectoryEditEnlace = nullptr;
    QToolButton *BotonDirectorio = nullptr;
    TqvGroupBox *GroupBoxExiste = nullptr;
    QRadioButton *RadioButtonInsertarFinal = nullptr;
    QRadioButton *RadioButtonSobreescribir = nullptr;
    QPlainTextEdit *MemoImportante = nullptr;
    QPushButton *BitBtnCancelar = nullptr;
    TqvBoton *BitBtnAceptar = nullptr;
    QWidget *PanelTraspasando = nullptr;
    QLabel *LabelTablaTraspaso = nullptr;
    QWidget *PanelBarra = nullptr;
    TDistractBar *BarraDeProgreso = nullptr;

public:
    // Id of the contract type last confirmed in the lookup; 0 until one is.
    int IdTipoContado = 0;

    void BitBtnAceptarClick();
    void qvDBEditLookupTipoContadoConfirmarCambios();
    void qvBotonAyudaClick();
    void BotonDirectorioClick();

    // Opens a log with the desktop's program for it; false when nothing could.
    // Tests replace it.
    static std::function<bool(const QString &)> AbrirDocumento;

    // No closing while the import runs: it pumps events, and a dialog freed
    // under it would be used again when it returns.
    void reject() override;

protected:
    // Enter starts the transfer, as the dialog's default button; on the focused
    // "Cancelar" it presses that button.
    void keyPressEvent(QKeyEvent *e) override;

private:
    // The constructor's steps: the layout, part by part, and the handlers.
    void ConstruirDisposicion();
    void CrearTitulo(QVBoxLayout *raiz);
    void CrearTipoContrato(QVBoxLayout *raiz);
    void CrearRuta(QVBoxLayout *raiz);
    void CrearExiste(QVBoxLayout *raiz);
    void CrearNota(QVBoxLayout *raiz);
    void CrearProgreso(QVBoxLayout *raiz);
    void CrearBotones(QVBoxLayout *raiz);
    void ConectarEventos();

    // "Iniciar Traspaso" with its errors shown.
    void IniciarTraspaso();
    bool FTraspasando = false;
    // Commits the run; false (with the error shown and the run rolled back) when it cannot.
    bool ConfirmarTraspaso(TDatosTraspasos &Datos);
    // Rolls the run back and removes the logs it wrote in Carpeta (none when empty).
    void DeshacerTraspaso(TDatosTraspasos &Datos, const QString &Carpeta);
    // Tells how a committed run went: clean, or with logs to open.
    void InformarResultado(const QString &Carpeta, bool Completo);
    void AbrirLogs(const QString &Carpeta);
};

// Makes "Traspaso de Contratos" of the main window open this dialog.
void RegistrarTraspasos();
