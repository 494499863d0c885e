/*
 * Edits a rich text in a dialog and keeps a default letter style for each user. The text enters
 * through EstablecerRTF and leaves through RTF, both working on the document of Editor. The
 * constructor builds the controls and then connects them; the first show runs Preparar, which
 * reads the user and the stored style from ini files and sets the choosers. From then on one
 * button puts the default style on the selection and another stores the current style as the new
 * default. Accepting goes through OnSaveAndExit, which can keep the dialog open.
 */
#include "qvlib/wwRichEditForm.h"

#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/sistema/rtf.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvPerfil.h"
#include "qvlib/qvServicios.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

struct NombreColor {
    const char *nombre;
    unsigned valor;  // $00BBGGRR
};
// Searched from the top by both conversions below, by value in ColorATexto and by name in
// TextoAColor. The names are what the style file stores, so changing one makes files already
// written with it read as black.
constexpr NombreColor kColores[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},   {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
};

// Red goes in the low byte, the reverse of the usual RGB order: red 255, green 128, blue 0 gives
// 0x0080FF. The alpha is dropped.
unsigned Bgr(const QColor &c) { return unsigned(c.red()) | (unsigned(c.green()) << 8) | (unsigned(c.blue()) << 16); }

// A size that is not a number stops the action, as the conversion would.
int Tamano(const QString &texto) {
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    // Blanks around the number are accepted, so " 12 " gives 12, but an empty text or "10,5"
    // throws. Protegido shows this text to the user.
    if (!ok) throw std::runtime_error(("'" + texto + "' no es un valor entero válido").toStdString());
    return n;
}

const char *const kAyudaAnalitica =
    "\r\n  Guardar Letra por Defecto \r\n\r\n  Te Guarda el Estilo RTF que usted quiera para poder Aplicar de manera "
    "rápida seleccionando el Texto. \r\n\r\n  El Estilo RTF (Tipo Letra, Tamaño, Color) se guarda en "
    "EscritorioKLSQLUSUARIO.ini";
const char *const kAyudaModulo =
    "\r\n  DESCRIPCIÓN del ARTÍCULO \r\n\r\n  * El texto de descripción del artículo se guarda a la vez en 2 "
    "formatos:\r\n\r\n         - En NOMBRERTICULO se guarda en texto plano.\r\n         - NOMBREARTICULO_EXTENDIDO se "
    "guarda en formato RTF (texto enriquecido)\r\n\r\n  * Para IMPRIMIR en un formulario, elija uno u otro campo según "
    "quiera imprimirlo. Con 2 botones distintos\r\n    Botón:\r\n         - Añade nuevo campo de datos - (texto plano) "
    "(NOMBREARTICULO)\r\n         - Añade texto enriquecido desde el campo de datos - "
    "(NOMBREARTICULO_EXTENDIDO)\r\n\r\n "
    " * El Estilo RTF (Tipo Letra, Tamaño, Color) se guarda en EscritorioKLSQLUSUARIO.ini";

// Slots are the outermost frame: errors are shown, never let through.
template <class F>
void Protegido(F &&f) {
    // Exceptions must not travel through Qt's event loop, so they end here. The SilentAbort
    // handler has to stay ahead of the general one, or a silent abort would appear as a message.
    try {
        f();
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (...) {
        qv::MostrarMensajeSimple(qv::TextoError(std::current_exception()));
    }
}

}  // namespace

QString ColorATexto(const QColor &c) {
    const unsigned v = Bgr(c);
    for (const NombreColor &n : kColores)
        if (n.valor == v) return QLatin1String(n.nombre);
    // A colour without a name is written as "$" and eight hexadecimal digits: red 255, green 128,
    // blue 0 becomes "$000080FF". TextoAColor reads that form back.
    return QStringLiteral("$") + QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

QColor TextoAColor(const QString &texto) {
    const QString t = texto.trimmed();
    for (const NombreColor &n : kColores)
        if (t.compare(QLatin1String(n.nombre), Qt::CaseInsensitive) == 0)
            return QColor(int(n.valor & 0xFF), int((n.valor >> 8) & 0xFF), int((n.valor >> 16) & 0xFF));
    bool ok = false;
    // With "$" the number is hexadecimal, without it decimal: "$000080FF" is red 255, green 128,
    // blue 0, and "255" is pure red. What cannot be read gives black, and the top byte is ignored.
    unsigned v = t.startsWith(QLatin1Char('$')) ? t.mid(1).toUInt(&ok, 16) : t.toUInt(&ok, 10);
    if (!ok) return Qt::black;
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

TwwRichEditForm::TwwRichEditForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("wwRichEditForm"));
    setWindowTitle(QStringLiteral("Editar texto enriquecido"));
    ConstruirDisposicion();
    // Has to follow the layout step, because the connections need the controls to exist.
    ConectarEventos();
}

// ---------------------------------------------------------------- layout

// The controls are made in the order of the focus: the font choosers and the
// style buttons, the default style's buttons, the text, Aceptar and Cancelar.
void TwwRichEditForm::ConstruirDisposicion() {
    auto *raiz = new QVBoxLayout(this);
    ConstruirMenu(raiz);
    // Goes before the two rows that follow, since they only place the choosers and style buttons
    // made here.
    CrearControlesLetra();
    ConstruirBarraFormato(raiz);
    ConstruirLetraDefecto(raiz);
    Editor = new QTextEdit(this);
    Editor->setObjectName(QStringLiteral("RichEdit"));
    Editor->setAcceptRichText(true);
    // The stretch of 1 gives the editor the spare height when the dialog grows.
    raiz->addWidget(Editor, 1);
    ConstruirPie(raiz);
}

void TwwRichEditForm::ConstruirMenu(QVBoxLayout *raiz) {
    auto *menu = new QMenuBar(this);
    QMenu *archivo = menu->addMenu(QStringLiteral("&Archivo"));
    GuardarySalir1 = archivo->addAction(QStringLiteral("&Guardar y Salir"));
    raiz->setMenuBar(menu);
}

// The font and size choosers of the selection and of the default style, and the
// bold, italic and underline buttons.
void TwwRichEditForm::CrearControlesLetra() {
    const QStringList familias = QFontDatabase::families();
    const QStringList tamanos{QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("11"),
                              QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
                              QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"),
                              QStringLiteral("28"), QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72")};
    auto combo = [this](const QStringList &items, const char *nombre) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(nombre));
        // Editable so that setCurrentText can show a value that is not in the list, such as size
        // 13 or a font that is not installed; in a fixed list it would change nothing.
        c->setEditable(true);
        c->addItems(items);
        return c;
    };
    FontNameCombo = combo(familias, "FontName");
    FontSizeCombo = combo(tamanos, "FontSize");
    FontNameComboDefecto = combo(familias, "FontNameComboDefecto");
    FontSizeComboDefecto = combo(tamanos, "FontSizeComboDefecto");
    auto estilo = [this](const char *texto, const char *nombre) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(nombre));
        b->setText(QLatin1String(texto));
        b->setCheckable(true);
        return b;
    };
    BoldButton = estilo("N", "BoldButton");
    ItalicButton = estilo("K", "ItalicButton");
    UnderlineButton = estilo("S", "UnderlineButton");
}

void TwwRichEditForm::ConstruirBarraFormato(QVBoxLayout *raiz) {
    auto *barra = new QHBoxLayout;
    for (QWidget *w :
         std::initializer_list<QWidget *>{FontNameCombo, FontSizeCombo, BoldButton, ItalicButton, UnderlineButton})
        barra->addWidget(w);
    barra->addStretch();
    raiz->addLayout(barra);
}

// The default style's font and size with "Aplicar", "Guardar Letra por Defecto" and the help.
void TwwRichEditForm::ConstruirLetraDefecto(QVBoxLayout *raiz) {
    auto *defecto = new QHBoxLayout;
    defecto->addWidget(FontNameComboDefecto);
    defecto->addWidget(FontSizeComboDefecto);
    BotonAplicar = new QPushButton(QStringLiteral("Aplicar"), this);
    BotonAplicar->setToolTip(QStringLiteral("Cambia el Tipo de Letra por defecto al texto seleccionado."));
    BotonGuardarDefecto = new QPushButton(QStringLiteral("Guardar Letra por Defecto"), this);
    BotonGuardarDefecto->setToolTip(
        QStringLiteral("Guardar Tipo de Letra y Color del texto seleccionado, como valores por defecto."));
    BotonAyuda = new QPushButton(this);
    BotonAyuda->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    defecto->addWidget(BotonAplicar);
    defecto->addWidget(BotonGuardarDefecto);
    defecto->addWidget(BotonAyuda);
    defecto->addStretch();
    raiz->addLayout(defecto);
}

void TwwRichEditForm::ConstruirPie(QVBoxLayout *raiz) {
    auto *pie = new QHBoxLayout;
    pie->addStretch();
    BotonAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BotonCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    pie->addWidget(BotonAceptar);
    pie->addWidget(BotonCancelar);
    raiz->addLayout(pie);
}

// ---------------------------------------------------------------- handlers' connections

void TwwRichEditForm::ConectarEventos() {
    // The handlers that read or write files, convert sizes or call outside code run inside
    // Protegido; a new one that can throw needs the same wrapping.
    connect(BotonAplicar, &QPushButton::clicked, this, [this] { Protegido([this] { BotonAplicarClick(); }); });
    connect(BotonGuardarDefecto, &QPushButton::clicked, this,
            [this] { Protegido([this] { BotonGuardarDefectoClick(); }); });
    connect(BotonAyuda, &QPushButton::clicked, this, [this] { Protegido([this] { BotonAyudaClick(); }); });
    connect(BotonAceptar, &QPushButton::clicked, this, [this] { Protegido([this] { GuardarYSalir(); }); });
    connect(GuardarySalir1, &QAction::triggered, this, [this] { Protegido([this] { GuardarYSalir(); }); });
    // Closes without calling OnSaveAndExit, so the caller is not asked to store anything.
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Listens to clicked and not to toggled: MostrarFormato calls setChecked as the caret moves,
    // which emits toggled, and the text would then be restyled just by moving through it.
    for (QToolButton *b : {BoldButton, ItalicButton, UnderlineButton})
        connect(b, &QToolButton::clicked, this, [this, b] { EstiloPulsado(b); });
    connect(Editor, &QTextEdit::currentCharFormatChanged, this, &TwwRichEditForm::MostrarFormato);
}

// The choosers and the style buttons follow the format at the caret.
void TwwRichEditForm::MostrarFormato(const QTextCharFormat &f) {
    // A format without a family of its own gives an empty list, and value(0, ...) then falls back
    // to the editor's font.
    FontNameCombo->setCurrentText(f.fontFamilies().toStringList().value(0, Editor->font().family()));
    // The point size is 0 when the format sets none, so the editor's own is shown. It is rounded
    // to a whole number, as Tamano accepts no other: 10.5 shows as 11.
    FontSizeCombo->setCurrentText(
        QString::number(qRound(f.fontPointSize() > 0 ? f.fontPointSize() : Editor->font().pointSizeF())));
    // Weights above Bold also show as bold.
    BoldButton->setChecked(f.fontWeight() >= QFont::Bold);
    ItalicButton->setChecked(f.fontItalic());
    UnderlineButton->setChecked(f.fontUnderline());
}

void TwwRichEditForm::EstiloPulsado(QToolButton *boton) {
    // The button has already changed state when clicked arrives, so this is the new state.
    // BotonAplicarClick uses the value later, whichever of the three buttons it came from.
    ultimoPulsadoAbajo_ = boton->isChecked();
    // Starts empty and receives just the pressed button's property, so the merge leaves the font,
    // the colour and the other styles of a mixed selection alone.
    QTextCharFormat f;
    if (boton == BoldButton) f.setFontWeight(boton->isChecked() ? QFont::Bold : QFont::Normal);
    if (boton == ItalicButton) f.setFontItalic(boton->isChecked());
    if (boton == UnderlineButton) f.setFontUnderline(boton->isChecked());
    Editor->mergeCurrentCharFormat(f);
}

void TwwRichEditForm::EstablecerRTF(const QByteArray &rtf) { sys::rtfToDocument(rtf, *Editor->document()); }

QByteArray TwwRichEditForm::RTF() const { return sys::documentToRtf(*Editor->document()); }

QString TwwRichEditForm::FicheroEstilo() const {
    // Depends on usuario_, which Preparar reads; until then, or with no user recorded, the name is
    // plain "EscritorioKLSQL.ini".
    return sys::installFile(QStringLiteral("EscritorioKLSQL") + usuario_ + QStringLiteral(".ini"));
}

void TwwRichEditForm::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (preparado_) return;
    // Set before the work, so that a preparation that fails is not repeated at the next show, and
    // showing the dialog again does not put back the stored style over the user's choices.
    preparado_ = true;
    Protegido([this] { Preparar(); });
}

void TwwRichEditForm::ElegirFuente(const QString &nombre, const QString &tamano) {
    FontNameCombo->setCurrentText(nombre);
    FontSizeCombo->setCurrentText(tamano);
    FontNameComboDefecto->setCurrentText(nombre);
    FontSizeComboDefecto->setCurrentText(tamano);
}

void TwwRichEditForm::Preparar() {
    // Set here too, so that a direct call ahead of the first show is not repeated by showEvent.
    preparado_ = true;
    const sys::IniFile usuarioRtf(sys::installFile(QStringLiteral("UsuarioRTF.ini")));
    // Has to be read before FicheroEstilo is called below, because the user is part of that file's
    // name.
    usuario_ = usuarioRtf.readString(QStringLiteral("RTF"), QStringLiteral("Usuario"), QString());
    articuloNuevo_ =
        usuarioRtf.readString(QStringLiteral("RTF"), QStringLiteral("ArticuloNuevo"), QStringLiteral("SI"));

    const sys::IniFile estilo(FicheroEstilo());
    const QString seccion = QStringLiteral("ConfiguracionRTF");
    // Each value has its own fallback, so a missing file or key still gives a complete style: size
    // 9, black, with no bold, italic or underline.
    const QString fuente = estilo.readString(seccion, QStringLiteral("Font"),
                                             qv::EsAnalitica() ? QStringLiteral("Segoe UI") : QStringLiteral("Tahoma"));
    const QString tamano = estilo.readString(seccion, QStringLiteral("Size"), QStringLiteral("9"));
    const QString color = estilo.readString(seccion, QStringLiteral("Color"), QStringLiteral("clBlack"));
    const bool negrita =
        estilo.readString(seccion, QStringLiteral("fsBold"), QStringLiteral("0")) == QLatin1String("1");
    const bool cursiva =
        estilo.readString(seccion, QStringLiteral("fsItalic"), QStringLiteral("0")) == QLatin1String("1");
    const bool subrayado =
        estilo.readString(seccion, QStringLiteral("fsUnderline"), QStringLiteral("0")) == QLatin1String("1");

    // The stored style becomes the base of the text only for a new article, which is also what a
    // missing key means. The comparison is exact, so "si" does not count. Otherwise the style only
    // fills the choosers and the remembered values below.
    if (articuloNuevo_ == QLatin1String("SI")) {
        QFont f(fuente);
        // A stored size that is not a number throws here: the rest of the preparation is skipped
        // and showEvent's Protegido shows the message.
        f.setPointSize(Tamano(tamano));
        f.setBold(negrita);
        f.setItalic(cursiva);
        f.setUnderline(subrayado);
        Editor->setFont(f);
        Editor->document()->setDefaultFont(f);
        QPalette p = Editor->palette();
        // The palette colours the text that has no colour of its own, while setTextColor below
        // sets the colour of what is typed next.
        p.setColor(QPalette::Text, TextoAColor(color));
        Editor->setPalette(p);
        Editor->setTextColor(TextoAColor(color));
    }
    ElegirFuente(fuente, tamano);
    // Colour, bold, italic and underline have no chooser of their own for the default style, so
    // these members carry them to BotonAplicarClick.
    colorDefecto_ = TextoAColor(color);
    negrita_ = negrita;
    cursiva_ = cursiva;
    subrayado_ = subrayado;

    // textCursor returns a copy, so the moved cursor has to be set back for the caret to go to the
    // end of the text.
    QTextCursor c = Editor->textCursor();
    c.movePosition(QTextCursor::End);
    Editor->setTextCursor(c);
    // zoomIn adds points to the editor's font: with 9 points, half is 4.5, rounded to 5, which
    // gives 14.
    if (qv::EsAnalitica()) Editor->zoomIn(qRound(Editor->font().pointSizeF() * 0.5));
}

void TwwRichEditForm::BotonAplicarClick() {
    QTextCharFormat f;
    f.setFontFamilies({FontNameComboDefecto->currentText()});
    // Converted before the text is touched, so a size that is not a number leaves the selection as
    // it was.
    f.setFontPointSize(Tamano(FontSizeComboDefecto->currentText()));
    f.setForeground(colorDefecto_);
    struct Estilo {
        bool recordado;
        QToolButton *boton;
        void (*poner)(QTextCharFormat &, bool);
    };
    // Joins each remembered style with its button and the setter of its property, so one loop
    // handles the three. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    const Estilo estilos[] = {
        {negrita_, BoldButton, [](QTextCharFormat &x, bool on) { x.setFontWeight(on ? QFont::Bold : QFont::Normal); }},
        {cursiva_, ItalicButton, [](QTextCharFormat &x, bool on) { x.setFontItalic(on); }},
        {subrayado_, UnderlineButton, [](QTextCharFormat &x, bool on) { x.setFontUnderline(on); }},
    };
    for (const Estilo &e : estilos)
        if (e.recordado && !e.boton->isChecked()) e.poner(f, ultimoPulsadoAbajo_);
    Editor->textCursor().mergeCharFormat(f);
    // Goes through the editor itself, so that with nothing selected the style holds for what is
    // typed next.
    Editor->mergeCurrentCharFormat(f);
    // Clicking the button took the focus; giving it back lets the user go on typing.
    Editor->setFocus();
}

void TwwRichEditForm::BotonGuardarDefectoClick() {
    // The default choosers take the current values first, because the file is written from them
    // below.
    FontNameComboDefecto->setCurrentText(FontNameCombo->currentText());
    FontSizeComboDefecto->setCurrentText(FontSizeCombo->currentText());
    const QTextCharFormat actual = Editor->textCursor().charFormat();
    // Text without a colour of its own has an empty brush, whose colour would read as black; the
    // palette gives the colour actually seen.
    const QColor color = actual.foreground().style() == Qt::NoBrush ? Editor->palette().color(QPalette::Text)
                                                                    : actual.foreground().color();
    sys::IniFile estilo(FicheroEstilo(), sys::IniFile::Mode::Buffered);
    const QString seccion = QStringLiteral("ConfiguracionRTF");
    estilo.writeString(seccion, QStringLiteral("Font"), FontNameComboDefecto->currentText());
    estilo.writeString(seccion, QStringLiteral("Size"), FontSizeComboDefecto->currentText());
    estilo.writeString(seccion, QStringLiteral("Color"), ColorATexto(color));
    // Stored as "1" or "0", since Preparar counts just "1" as set.
    estilo.writeString(seccion, QStringLiteral("fsBold"),
                       BoldButton->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    estilo.writeString(seccion, QStringLiteral("fsItalic"),
                       ItalicButton->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    estilo.writeString(seccion, QStringLiteral("fsUnderline"),
                       UnderlineButton->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    qv::GuardarConfiguracion(estilo, QStringLiteral("la letra por defecto del editor de textos"));
    // Done whether or not the file could be written: after the notice of a failed write, Aplicar
    // still uses the new style while this dialog lives.
    colorDefecto_ = color;
    negrita_ = BoldButton->isChecked();
    cursiva_ = ItalicButton->isChecked();
    subrayado_ = UnderlineButton->isChecked();
}

void TwwRichEditForm::BotonAyudaClick() {
    // The help texts are byte strings with accented letters, so they are decoded as UTF-8; reading
    // them as Latin-1 would garble the accents.
    qv::MostrarMensajeSimple(QString::fromUtf8(qv::EsAnalitica() ? kAyudaAnalitica : kAyudaModulo));
}

void TwwRichEditForm::GuardarYSalir() {
    // Without a handler the dialog simply accepts. A handler that returns false keeps it open with
    // the text intact, and so does one that throws, since accept is not reached and Protegido
    // reports the error.
    if (OnSaveAndExit && !OnSaveAndExit(*this)) return;
    accept();
}
