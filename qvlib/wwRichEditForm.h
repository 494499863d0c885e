// The rich-text editor dialog of the data-aware rich-text edit, with the user's
// default text style: font, size, colour and bold, italic and underline kept in
// the style file of the user named in "UsuarioRTF.ini", applied to the editor
// when it opens (unless ArticuloNuevo says otherwise), to the selection with
// "Aplicar", and saved from the selection with "Guardar Letra por Defecto".
#pragma once

#include <QByteArray>
#include <QColor>
#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QPushButton;
class QTextEdit;
class QToolButton;
class QAction;
class QTextCharFormat;
class QVBoxLayout;

// Colours as the style files write them: a name such as "clBlack" or a number
// ($00BBGGRR, decimal or "$" hexadecimal).
QString ColorATexto(const QColor &c);
// Unknown text gives black.
QColor TextoAColor(const QString &texto);

class TwwRichEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TwwRichEditForm(QWidget *parent = nullptr);

    // The text, as RTF (plain text is taken as such).
    void EstablecerRTF(const QByteArray &rtf);
    QByteArray RTF() const;

    // The opening steps: reads the user's style and applies it; caret at the end.
    void Preparar();
    void BotonAplicarClick();
    void BotonGuardarDefectoClick();
    void BotonAyudaClick();
    // "&Aceptar" and "&Guardar y Salir": OK unless the save-and-exit event vetoes.
    void GuardarYSalir();

    // The rich-text edit's save-and-exit event: false keeps the dialog open.
    std::function<bool(TwwRichEditForm &)> OnSaveAndExit;

    // The style file in use (after Preparar).
    QString FicheroEstilo() const;

    QTextEdit *Editor = nullptr;
    QComboBox *FontNameCombo = nullptr;
    QComboBox *FontSizeCombo = nullptr;
    QComboBox *FontNameComboDefecto = nullptr;
    QComboBox *FontSizeComboDefecto = nullptr;
    QToolButton *BoldButton = nullptr;
    QToolButton *ItalicButton = nullptr;
    QToolButton *UnderlineButton = nullptr;
    QPushButton *BotonAplicar = nullptr;
    QPushButton *BotonGuardarDefecto = nullptr;
    QPushButton *BotonAyuda = nullptr;
    QPushButton *BotonAceptar = nullptr;
    QPushButton *BotonCancelar = nullptr;
    QAction *GuardarySalir1 = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The constructor's steps: the layout part by part, then the handlers.
    void ConstruirDisposicion();
    void ConstruirMenu(QVBoxLayout *raiz);
    void CrearControlesLetra();
    void ConstruirBarraFormato(QVBoxLayout *raiz);
    void ConstruirLetraDefecto(QVBoxLayout *raiz);
    void ConstruirPie(QVBoxLayout *raiz);
    void ConectarEventos();
    void MostrarFormato(const QTextCharFormat &f);

    void ElegirFuente(const QString &nombre, const QString &tamano);
    void EstiloPulsado(QToolButton *boton);

    QString usuario_;
    QString articuloNuevo_ = QStringLiteral("SI");
    QColor colorDefecto_ = Qt::black;
    bool negrita_ = false, cursiva_ = false, subrayado_ = false;
    // The down state of the style button pressed last, when it was pressed.
    bool ultimoPulsadoAbajo_ = true;
    bool preparado_ = false;
};
