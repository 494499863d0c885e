// The quick-help window "Pantalla de Ayuda": a title panel over a read-only
// rich-text box that its caller fills line by line (choosing the colour and
// style before each line), sizes, shows modally and frees.
#pragma once

#include <QColor>
#include <QDialog>
#include <QUrl>

#include <functional>

class QLabel;
class QTextBrowser;

class TFormAyudaRapida : public QDialog {
    Q_OBJECT
public:
    explicit TFormAyudaRapida(QWidget *parent = nullptr);

private:
    // The controls, by their design names: tests and the window script find them by object name.
    // The title panel (caption "Ayuda Rapida" until the caller sets its own).
    QLabel *PanelTitulo = nullptr;
    // The text; read-only.
    QTextBrowser *TextoAyuda = nullptr;

public:
    // Caption of the window and of the title panel at once, as the callers do.
    void EstablecerTitulo(const QString &titulo);
    // The colour and style of the lines added from now on.
    void EstiloTexto(const QColor &color, bool negrita = false, bool subrayado = false);
    // Adds one line in the current colour and style; addresses in it become links.
    void AnadirLinea(const QString &linea = {});
    // The callers' convention: a heading in blue, bold and underlined, after
    // which the style goes back to plain black.
    void AnadirEncabezado(const QString &linea);

    // How a clicked link is opened (the desktop's default application); tests replace it.
    std::function<void(const QUrl &)> abrirEnlace;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool conLineas_ = false;
    QColor color_ = Qt::black;
    bool negrita_ = false;
    bool subrayado_ = false;
};
