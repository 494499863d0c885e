/*
 * Shows help text that the caller composes piece by piece, then opens the links clicked in it
 * through a replaceable function. EstiloTexto stores a colour and style that stay in force for the
 * following AnadirLinea calls; each of those appends one paragraph at the document's end and turns
 * addresses into anchors. AnadirEncabezado is a blue line built from the same two calls.
 */
#include "modulo/contratos/AyudaRapida.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolTip>
#include <QVBoxLayout>

TFormAyudaRapida::TFormAyudaRapida(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormAyudaRapida"));
    setWindowTitle(QStringLiteral("Pantalla de Ayuda"));
    setModal(true);
    resize(512, 570);
    abrirEnlace = [](const QUrl &u) { QDesktopServices::openUrl(u); };

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    PanelTitulo = new QLabel(QStringLiteral("Ayuda Rapida"), this);
    PanelTitulo->setObjectName(QStringLiteral("PanelTitulo"));
    PanelTitulo->setAlignment(Qt::AlignCenter);
    PanelTitulo->setMinimumHeight(34);
    PanelTitulo->setAutoFillBackground(true);
    PanelTitulo->setStyleSheet(
        QStringLiteral("QLabel { background-color: rgb(128, 128, 128); color: white; "
                       "font-weight: bold; font-size: 12pt; }"));
    col->addWidget(PanelTitulo);

    TextoAyuda = new QTextBrowser(this);
    TextoAyuda->setObjectName(QStringLiteral("TextoAyuda"));
    TextoAyuda->setReadOnly(true);
    // The browser would otherwise load a clicked address into itself and replace the help text;
    // with this off it just emits anchorClicked.
    TextoAyuda->setOpenLinks(false);
    TextoAyuda->setOpenExternalLinks(false);
    QFont letra(QStringLiteral("Verdana"));
    letra.setPointSize(9);
    TextoAyuda->setFont(letra);
    QPalette pal = TextoAyuda->palette();
    pal.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
    pal.setColor(QPalette::Text, Qt::black);
    TextoAyuda->setPalette(pal);
    // The function is public and may be left empty; calling an empty std::function would throw,
    // hence the test.
    connect(TextoAyuda, &QTextBrowser::anchorClicked, this, [this](const QUrl &u) {
        if (abrirEnlace) abrirEnlace(u);
    });
    col->addWidget(TextoAyuda, 1);
}

void TFormAyudaRapida::EstablecerTitulo(const QString &titulo) {
    setWindowTitle(titulo);
    PanelTitulo->setText(titulo);
}

void TFormAyudaRapida::EstiloTexto(const QColor &color, bool negrita, bool subrayado) {
    color_ = color;
    negrita_ = negrita;
    subrayado_ = subrayado;
}

void TFormAyudaRapida::AnadirLinea(const QString &linea) {
    QTextCursor c(TextoAyuda->document());
    c.movePosition(QTextCursor::End);
    // The first line goes into the document's empty first block.
    if (conLineas_) c.insertBlock();
    conLineas_ = true;
    QTextCharFormat f;
    f.setForeground(color_);
    f.setFontWeight(negrita_ ? QFont::Bold : QFont::Normal);
    f.setFontUnderline(subrayado_);
    // Addresses become links, as the rich-text box detects them.
    static const QRegularExpression url(QStringLiteral(R"((?:https?://|www\.)[^\s<>"]+)"));
    // Marks where the text not yet inserted begins. For a 16-character line with an address at
    // positions 4 to 11, the loop inserts 0 to 3 plain and 4 to 11 as a link, sets this to 12, and
    // the tail from 12 follows after the loop.
    qsizetype desde = 0;
    for (auto it = url.globalMatch(linea); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        c.insertText(linea.mid(desde, m.capturedStart() - desde), f);
        QString destino = m.captured();
        // Without a scheme the target would be taken as a relative URL. The visible text stays as
        // written.
        if (destino.startsWith(QLatin1String("www."))) destino.prepend(QStringLiteral("http://"));
        // Starts from the line's format, so a link in a bold line is bold too.
        QTextCharFormat enlace = f;
        enlace.setAnchor(true);
        enlace.setAnchorHref(destino);
        enlace.setForeground(QColor(0, 0, 255));
        enlace.setFontUnderline(true);
        c.insertText(m.captured(), enlace);
        desde = m.capturedEnd();
    }
    // Inserts the whole line when it has no address; an empty line leaves a blank paragraph.
    c.insertText(linea.mid(desde), f);
}

// Any style the caller had set before is lost: later lines are black, neither bold nor underlined.
void TFormAyudaRapida::AnadirEncabezado(const QString &linea) {
    EstiloTexto(QColor(0, 0, 255), true, true);
    AnadirLinea(linea);
    EstiloTexto(Qt::black);
}

void TFormAyudaRapida::showEvent(QShowEvent *e) {
    // Centred on the screen, whoever the owner is.
    if (QScreen *pantalla = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // Uses the frame rather than the client area, so that title bar and borders count in the
        // centring.
        QRect r = frameGeometry();
        r.moveCenter(pantalla->availableGeometry().center());
        move(r.topLeft());
    }
    QDialog::showEvent(e);
}
