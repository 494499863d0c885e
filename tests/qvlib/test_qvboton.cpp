/*
 * Tests TqvBoton, a Qt button that can stay down within a group, type keys into a linked control
 * before it reports its click, and follow a QAction. The placement of glyph and text is checked as
 * plain arithmetic, while the other tests work on widgets and look at signals, focus, state or
 * grabbed pixels. One fixture holds grouped buttons on a panel; the other has edits that log their
 * keys into the same list as the click, so that the order of both can be compared. The fixtures
 * wait until their window is exposed or active, since mouse and focus checks depend on it.
 */
#include "qvlib/qvBoton.h"

#include "botones_comun.h"

#include "plataforma/ui/dialogservice.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------- placement

struct CasoPosicion {
    TqvBotonLayout layout;
    TqvBotonAlignment alignment;
    int o;
    QPoint glyph, texto;
};

// Centred side by side, glyph and text take 16 + 30 = 46, so the glyph starts at (100 - 46) / 2 =
// 27 and the text at 43. Aligned left or right, a margin of 4 is kept: 100 - 4 - 46 = 50. Stacked,
// they need 16 + 13 = 29 of the 23 available, so the block starts at -3 and overflows equally
// above and below instead of being clamped.
TEST(QvBotonPosiciones, SegunDisposicionYAlineacion) {
    // A button of 100 x 23, a text of 30 x 13 and a glyph of 16 x 16.
    const QList<CasoPosicion> casos{
        {blGlyphLeft, taLeftJustify, 0, {4, 3}, {20, 5}},    {blGlyphLeft, taRightJustify, 0, {50, 3}, {66, 5}},
        {blGlyphLeft, taCenter, 0, {27, 3}, {43, 5}},        {blGlyphLeft, taLeftJustify, 1, {5, 4}, {21, 6}},
        {blGlyphRight, taLeftJustify, 0, {34, 3}, {4, 5}},   {blGlyphRight, taRightJustify, 0, {80, 3}, {50, 5}},
        {blGlyphRight, taCenter, 1, {58, 4}, {28, 6}},       {blGlyphTop, taLeftJustify, 0, {4, -3}, {4, 13}},
        {blGlyphTop, taRightJustify, 0, {80, -3}, {66, 13}}, {blGlyphTop, taCenter, 0, {42, -3}, {35, 13}},
        {blGlyphBottom, taCenter, 1, {43, 11}, {36, -2}},
    };
    for (const CasoPosicion &c : casos) {
        const TqvBotonPosiciones p = PosicionesBoton(c.layout, c.alignment, c.o, 30, 13, 16, 16, 100, 23);
        EXPECT_EQ(p.glyph, c.glyph) << c.layout << "/" << c.alignment << "/" << c.o;
        EXPECT_EQ(p.texto, c.texto) << c.layout << "/" << c.alignment << "/" << c.o;
    }
}

// ---------------------------------------------------------------- down state and groups

class QvBotonGrupos : public ::testing::Test {
protected:
    // Declared before the buttons because their initialisers take its address. As their parent, it
    // also deletes them.
    QWidget panel;
    TqvBoton *a = new TqvBoton(&panel);
    TqvBoton *b = new TqvBoton(&panel);
    TqvBoton *otroGrupo = new TqvBoton(&panel);
    TqvBoton *suelto = new TqvBoton(&panel);

    void SetUp() override {
        panel.resize(420, 40);
        a->move(0, 0);
        b->move(100, 0);
        otroGrupo->move(200, 0);
        suelto->move(300, 0);
        // Two buttons share group 1, one is alone in group 2, and suelto gets no group at all.
        a->SetGroupIndex(1);
        b->SetGroupIndex(1);
        otroGrupo->SetGroupIndex(2);
        panel.show();
        // The clicks below go to shown widgets, so the window has to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }
    // The point is relative to the button, not to the panel.
    static void Pulsar(TqvBoton *x) { QTest::mouseClick(x, Qt::LeftButton, {}, QPoint(10, 10)); }
};

TEST_F(QvBotonGrupos, UnoSoloAbajoPorGrupo) {
    // Put down beforehand, so the test can tell that pressing in group 1 does not release group 2.
    otroGrupo->SetDown(true);
    Pulsar(a);
    EXPECT_TRUE(a->Down());
    Pulsar(b);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    EXPECT_TRUE(otroGrupo->Down()) << "another group is left alone";
    // Pressing the down button again keeps it down.
    Pulsar(b);
    EXPECT_TRUE(b->Down());
    // Setting Down by code releases the others as well.
    a->SetDown(true);
    EXPECT_FALSE(b->Down());
}

// With AllowAllUp a second press releases the button and may leave the whole group up, whereas in
// the test above the second press kept it down.
TEST_F(QvBotonGrupos, ConAllowAllUpSeSuelta) {
    a->SetAllowAllUp(true);
    Pulsar(a);
    EXPECT_TRUE(a->Down());
    Pulsar(a);
    EXPECT_FALSE(a->Down());
    EXPECT_FALSE(b->Down());
}

// Without a group the down state lasts as long as the mouse button is held, and the click is
// reported on release, not on press.
TEST_F(QvBotonGrupos, SinGrupoSoloAbajoMientrasSePulsa) {
    int clics = 0;
    QObject::connect(suelto, &TqvBoton::clicked, [&] { ++clics; });
    QTest::mousePress(suelto, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(suelto->Down());
    EXPECT_EQ(clics, 0);
    QTest::mouseRelease(suelto, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(suelto->Down());
    EXPECT_EQ(clics, 1);
    // Released outside: no click.
    QTest::mousePress(suelto, Qt::LeftButton, {}, QPoint(10, 10));
    // x = 150 lies beyond the button's width of 100, so the press is abandoned and the count stays
    // at 1.
    QTest::mouseRelease(suelto, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(clics, 1);
}

// ---------------------------------------------------------------- keys to the linked control

// An edit that writes each key it gets into a shared log.
class EditRegistro : public QLineEdit {
public:
    // The log is borrowed, so it has to outlive the edit.
    EditRegistro(QStringList *log, QWidget *parent) : QLineEdit(parent), log_(log) {}

protected:
    // Logs first and then passes the key on, so that typed letters still end up in the text.
    void keyPressEvent(QKeyEvent *e) override {
        log_->append(objectName() + ':' + Nombre(e));
        QLineEdit::keyPressEvent(e);
    }
    bool event(QEvent *e) override {
        // Tab and Backtab never reach keyPressEvent: the widget moves the focus.
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            // Limited to these two keys: the others arrive at keyPressEvent as well and would be
            // logged twice.
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) log_->append(objectName() + ':' + Nombre(k));
        }
        // The base class still has to see the event, because it is what moves the focus.
        return QLineEdit::event(e);
    }

private:
    // Gives names such as "Shift+Backtab". Letters come out as capitals because the name is made
    // from the key code, so typing "ab" is logged as A and B.
    static QString Nombre(const QKeyEvent *e) {
        return QKeySequence(QKeyCombination(e->modifiers(), Qt::Key(e->key()))).toString();
    }
    QStringList *log_;
};

// A window with three edits and a button, where keys and clicks go into one log. The log is
// declared before the window and so is destroyed after it, which keeps the edits' pointer to it
// valid for as long as they exist.
class QvBotonTeclas : public ::testing::Test {
protected:
    QStringList log;
    QWidget ventana;
    EditRegistro *primero = new EditRegistro(&log, &ventana);
    EditRegistro *enlazado = new EditRegistro(&log, &ventana);
    EditRegistro *siguiente = new EditRegistro(&log, &ventana);
    TqvBoton *boton = new TqvBoton(&ventana);
    QList<QWidget *> focos;  // every widget that had the focus
    QMetaObject::Connection conexion;

    void SetUp() override {
        primero->setObjectName("primero");
        enlazado->setObjectName("enlazado");
        siguiente->setObjectName("siguiente");
        auto *l = new QVBoxLayout(&ventana);
        l->addWidget(primero);
        l->addWidget(enlazado);
        l->addWidget(siguiente);
        l->addWidget(boton);
        // Makes sure the point (10, 10) used by Pulsar falls inside the button.
        boton->setMinimumSize(100, 23);
        QObject::connect(boton, &TqvBoton::clicked, [this] { log.append("click"); });
        conexion =
            QObject::connect(qApp, &QApplication::focusChanged, [this](QWidget *, QWidget *now) { focos << now; });
        ventana.show();
        QApplication::setActiveWindow(&ventana);
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // focus checks would fail without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
        primero->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), primero);
        // Forgets the focus changes caused by setting up, so focos holds just those of the test.
        focos.clear();
    }
    // The handler writes to focos, which is destroyed before the window. Left connected, a focus
    // change during the window's destruction would write to a dead list.
    void TearDown() override { QObject::disconnect(conexion); }
    void Pulsar() { QTest::mouseClick(boton, Qt::LeftButton, {}, QPoint(10, 10)); }
};

TEST_F(QvBotonTeclas, LaSecuenciaLlegaAlControlAntesQueElClic) {
    boton->SetParametros("F2 Búsqueda por Código", true, "{F2}", enlazado);
    Pulsar();
    // The key comes before the click, so a click handler finds the control with the sequence
    // already processed.
    EXPECT_EQ(log, (QStringList{"enlazado:F2", "click"}));
    EXPECT_EQ(QApplication::focusWidget(), enlazado);
    // Looks at the whole history and not just the end state: the button must not take the focus
    // even for a moment.
    EXPECT_FALSE(focos.contains(boton));
}

// Each case gives the sequence, the keys the edit should log, the widget left with the focus and
// the text left in the edit. "+" stands for Shift, so "+{TAB}" arrives as Backtab and goes back to
// primero, while "{TAB}" moves on to siguiente.
TEST_F(QvBotonTeclas, TablaDeSecuencias) {
    struct Caso {
        QString teclas;
        QStringList recibidas;
        QWidget *foco;
        QString texto;
    };
    const QList<Caso> casos{
        {"{F4}", {"enlazado:F4"}, enlazado, ""},
        {"{F8}", {"enlazado:F8"}, enlazado, ""},
        {"{TAB}", {"enlazado:Tab"}, siguiente, ""},
        {"+{TAB}", {"enlazado:Shift+Backtab"}, primero, ""},
        {"ab", {"enlazado:A", "enlazado:B"}, enlazado, "ab"},
    };
    for (const Caso &c : casos) {
        // The cases share one window, so the log, the text and the focus are reset each time; the
        // Tab cases in particular leave the focus elsewhere.
        log.clear();
        enlazado->clear();
        primero->setFocus();
        boton->SetParametros("Boton", true, c.teclas, enlazado);
        Pulsar();
        // Whatever the sequence, a single click closes the log.
        QStringList esperado = c.recibidas;
        esperado << "click";
        EXPECT_EQ(log, esperado) << c.teclas.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), c.foco) << c.teclas.toStdString();
        EXPECT_EQ(enlazado->text(), c.texto) << c.teclas.toStdString();
    }
    EXPECT_FALSE(focos.contains(boton));
}

// The keys are set but there is no control to receive them, so they are dropped and the click is
// still reported.
TEST_F(QvBotonTeclas, SinControlNoTecleaNadaPeroAvisaDelClic) {
    boton->SetCaption("Sin control");
    boton->setEnabled(true);
    boton->SetTeclas("{F2}");
    Pulsar();
    EXPECT_EQ(log, QStringList{"click"});
    // The focus stays where it was.
    EXPECT_EQ(QApplication::focusWidget(), primero);
    // No focus change at all was seen, not even one that was undone afterwards.
    EXPECT_TRUE(focos.isEmpty());
}

// A hidden widget cannot hold the focus, so the keys have to reach it without that, and the focus
// stays with primero.
TEST_F(QvBotonTeclas, UnControlOcultoRecibeLasTeclasSinFoco) {
    // A hidden lookup edit that serves only for its search.
    enlazado->hide();
    boton->SetParametros("Buscar", true, "{F2}", enlazado);
    Pulsar();
    EXPECT_EQ(log, (QStringList{"enlazado:F2", "click"}));
    EXPECT_EQ(QApplication::focusWidget(), primero);
}

TEST_F(QvBotonTeclas, UnaSecuenciaMalEscritaSeAvisaYNoHaceClic) {
    ui::DialogService::instance().setScript({});
    // Messages from earlier tests are dropped, so the count of one below belongs to this press.
    ui::DialogService::instance().clearRecord();
    boton->SetParametros("Mal", true, "{NOEXISTE}", enlazado);
    Pulsar();
    // A sequence that cannot be read stops the press before the click is reported, so handlers do
    // not run as if the keys had been typed.
    EXPECT_FALSE(log.contains("click"));
    ASSERT_EQ(ui::DialogService::instance().record().size(), 1);
    EXPECT_EQ(ui::DialogService::instance().record().first().kind, ui::DialogKind::Error);
}

TEST(QvBoton, SetParametrosYClear) {
    QWidget panel;
    QLineEdit edit(&panel);
    TqvBoton b(&panel);
    // The panel is shown first because isVisible() is false for a child of a hidden parent.
    panel.show();
    b.SetParametros("F8 Borrar Linea", true, "{F8}", &edit);
    EXPECT_EQ(b.Caption(), "F8 Borrar Linea");
    EXPECT_TRUE(b.isEnabled());
    EXPECT_TRUE(b.isVisible());
    EXPECT_EQ(b.Control(), &edit);

    // The second argument governs both states: false disables the button and hides it too.
    b.SetParametros("Oculto", false, "{F2}", &edit);
    EXPECT_FALSE(b.isEnabled());
    EXPECT_FALSE(b.isVisible());

    b.SetParametros("Otra vez", true, "{F2}", &edit);
    // The cleared button is disabled but visible again, without caption, keys or control, and back
    // at 100 x 23.
    b.SetControl(nullptr);  // no control means Clear
    EXPECT_EQ(b.Caption(), "");
    EXPECT_FALSE(b.isEnabled());
    EXPECT_TRUE(b.isVisible());
    EXPECT_EQ(b.Teclas(), "");
    EXPECT_EQ(b.Control(), nullptr);
    EXPECT_EQ(b.width(), 100);
    EXPECT_EQ(b.height(), 23);
    // This policy is what lets a mouse click leave the focus where it was.
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
}

TEST(QvBoton, ElControlDestruidoNoQuedaEnlazado) {
    TqvBoton b;
    auto *edit = new QLineEdit;
    b.SetParametros("x", true, "{F2}", edit);
    // The button must notice that its control is gone and return null, not a pointer to freed
    // memory. Clicking afterwards still reports the click.
    delete edit;
    EXPECT_EQ(b.Control(), nullptr);
    int clics = 0;
    QObject::connect(&b, &TqvBoton::clicked, [&] { ++clics; });
    b.Click();
    EXPECT_EQ(clics, 1);
}

// ---------------------------------------------------------------- looks

QImage Tira(QColor habilitado, QColor deshabilitado) {
    // Two pictures of 16 x 16 side by side, the enabled one on the left and the disabled one on
    // the right. The button works out the count from the shape: 32 / 16 = 2.
    QImage img(32, 16, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 255));  // the transparent colour (bottom-left pixel)
    QPainter p(&img);
    // Each square is inset by 2, so a rim of background stays around it, the bottom-left pixel
    // included. The second starts at 16 + 2 = 18.
    p.fillRect(QRect(2, 2, 12, 12), habilitado);
    p.fillRect(QRect(18, 2, 12, 12), deshabilitado);
    return img;
}

// Compares exact colours, so it finds a glyph only if its pixels are painted without scaling or
// blending.
bool Contiene(const QImage &img, const QColor &c) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c) return true;
    return false;
}

TEST(QvBotonAspecto, LaTiraMuestraSuMitadSegunElEstado) {
    TqvBoton b;
    b.SetCaption("Glifo");
    b.SetGlyph(Tira(Qt::red, Qt::blue));
    EXPECT_EQ(b.NumGlyphs(), 2);
    QImage img = botones::Guardar(&b, "qvboton_glifo");
    EXPECT_TRUE(Contiene(img, Qt::red));
    EXPECT_FALSE(Contiene(img, Qt::blue));
    EXPECT_FALSE(Contiene(img, QColor(255, 0, 255))) << "the strip's background is transparent";
    b.setEnabled(false);
    img = botones::Guardar(&b, "qvboton_glifo_deshabilitado");
    EXPECT_TRUE(Contiene(img, Qt::blue));
    EXPECT_FALSE(Contiene(img, Qt::red));

    // A null image takes the glyph away and brings the count back to 0.
    b.SetGlyph(QImage());
    EXPECT_EQ(b.NumGlyphs(), 0);
}

TEST(QvBotonAspecto, ElPlanoSoloTieneMarcoConElRatonEncima) {
    TqvBoton b;
    b.SetFlat(true);
    b.SetColor(QColor(200, 200, 200));
    int entradas = 0, salidas = 0;
    QObject::connect(&b, &TqvBoton::mouseEntered, [&] { ++entradas; });
    QObject::connect(&b, &TqvBoton::mouseExited, [&] { ++salidas; });
    // With the mouse elsewhere the corner shows the face colour, which means that no frame is
    // drawn.
    EXPECT_EQ(b.grab().toImage().pixelColor(0, 0), QColor(200, 200, 200));
    // Enter and leave are sent as events, so the result does not depend on where the real pointer
    // is.
    QEnterEvent entra(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&b, &entra);
    EXPECT_TRUE(b.MouseOver());
    QImage img = b.grab().toImage();
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::white));
    // (99, 22) is the last pixel of a 100 x 23 button. White at the top left and black here give
    // the raised look.
    EXPECT_EQ(img.pixelColor(99, 22), QColor(Qt::black));
    QEvent sale(QEvent::Leave);
    QCoreApplication::sendEvent(&b, &sale);
    EXPECT_EQ(b.grab().toImage().pixelColor(0, 0), QColor(200, 200, 200));
    EXPECT_EQ(entradas, 1);
    EXPECT_EQ(salidas, 1);
}

TEST(QvBotonAspecto, AbajoSeInvierteElRelieveYUsaSuColor) {
    TqvBoton b;
    b.SetColorWhenDown(QColor(255, 255, 0));
    b.SetDown(true);
    const QImage img = b.grab().toImage();
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(99, 22), QColor(Qt::white));
    // This point is inside the border and the caption is empty, so the pixel shows the bare face.
    EXPECT_EQ(img.pixelColor(50, 2), QColor(255, 255, 0));
}

// Reports a screen of 8 bits per pixel, so the low-colour behaviour can be tested on any display.
class BotonPantalla8Bits : public TqvBoton {
protected:
    int ProfundidadPantalla() const override { return 8; }
};

TEST(QvBotonAspecto, EstiloModerno) {
    TqvBoton b;
    b.SetStyle(bsModern);
    EXPECT_EQ(b.Style(), bsModern);
    // Choosing the modern style also moves the alignment to the centre.
    EXPECT_EQ(b.Alignment(), taCenter);
    b.SetColor(QColor(0, 0, 200));
    const QImage img = b.grab().toImage();
    // The gradient: light at the top, the face colour at a quarter, light again at the bottom.
    EXPECT_GT(img.pixelColor(50, 2).red(), 150);
    // 23 / 4 gives row 5. The face colour has blue 200 above red and white has 0, so a difference
    // over 150 means the row is close to the pure face colour.
    const QColor cuarto = img.pixelColor(50, 23 / 4);
    EXPECT_LT(cuarto.blue() - cuarto.red(), 255);
    EXPECT_GT(cuarto.blue() - cuarto.red(), 150);
    EXPECT_GT(img.pixelColor(50, 20).red(), 200);
    EXPECT_EQ(img.pixelColor(50, 0), QColor(Qt::black));  // the rounded border

    BotonPantalla8Bits pobre;
    pobre.SetStyle(bsModern);
    // With few colours the request for the modern style is turned into the normal one, and the
    // alignment stays at the left.
    EXPECT_EQ(pobre.Style(), bsNormal);
    EXPECT_EQ(pobre.Alignment(), taLeftJustify);
}

TEST(QvBotonAspecto, AutoSizeConservaElBordeDerechoAlineadoALaDerecha) {
    QWidget panel;
    TqvBoton b(&panel);
    b.move(200, 10);
    b.SetAlignment(taRightJustify);
    b.SetAutoSize(true);
    b.SetCaption("Un texto bastante largo para el botón");
    EXPECT_GT(b.width(), 100);
    // The right edge starts at 200 + 100 = 300 and must stay there, so the button grows towards
    // the left.
    EXPECT_EQ(b.x() + b.width(), 300);
}

TEST(QvBotonAspecto, ConAutoSizeElLayoutLeDaElAnchoDeSuTexto) {
    // In a layout the size taken for the caption is the one the layout gives, also after the caption grows.
    QWidget panel;
    auto *capa = new QHBoxLayout(&panel);
    auto *b = new TqvBoton(&panel);
    auto *fijo = new TqvBoton(&panel);
    capa->addWidget(b);
    capa->addWidget(fijo);
    // The stretch takes the spare width of the panel, so the buttons are not widened beyond their
    // hints.
    capa->addStretch(1);
    b->SetAutoSize(true);
    b->SetCaption("Corto");
    fijo->SetCaption("Un texto muy largo que no cabe en cien puntos");
    panel.resize(900, 60);
    panel.show();
    QApplication::processEvents();
    const QFontMetrics fm(b->font());
    // The width is that of the text plus 8, which matches the margin of 4 on each side.
    EXPECT_EQ(b->width(), fm.horizontalAdvance("Corto") + 8);
    EXPECT_EQ(b->sizeHint().width(), b->width());
    // Without AutoSize the button keeps its 100 x 23.
    EXPECT_EQ(fijo->sizeHint(), QSize(100, 23));
    EXPECT_EQ(fijo->width(), 100);

    b->SetCaption("Un texto bastante más largo para el botón");
    // The layout reacts to the new size hint through posted events, so they have to be processed
    // before the width is read.
    QApplication::processEvents();
    EXPECT_GE(b->width(), fm.horizontalAdvance("Un texto bastante más largo para el botón") + 8);
    EXPECT_EQ(b->sizeHint().width(), b->width());
}

TEST(QvBotonAccion, SigueALaAccion) {
    QWidget panel;
    TqvBoton b(&panel);
    QAction accion("Ver &Todo");
    accion.setCheckable(true);
    // QAction has no group index of its own, so the button reads it from a dynamic property.
    accion.setProperty("GroupIndex", 3);
    QPixmap icono(16, 16);
    icono.fill(Qt::transparent);
    // The painter is a temporary that ends with the statement, so the pixmap is finished and free
    // before the icon is made from it.
    QPainter(&icono).fillRect(QRect(4, 4, 8, 8), Qt::red);
    accion.setIcon(QIcon(icono));
    int disparos = 0;
    QObject::connect(&accion, &QAction::triggered, [&] { ++disparos; });

    // Without a group or this option the action's checked state would not move the button, as the
    // next test shows.
    b.SetAllowAllUp(true);
    b.SetAction(&accion);
    EXPECT_EQ(b.Caption(), "Ver &Todo");
    EXPECT_EQ(b.GroupIndex(), 3);
    EXPECT_EQ(b.NumGlyphs(), 1);
    EXPECT_EQ(b.Glyph().size(), QSize(16, 16));
    EXPECT_TRUE(Contiene(b.grab().toImage(), Qt::red));

    accion.setChecked(true);
    EXPECT_TRUE(b.Down());
    accion.setChecked(false);
    EXPECT_FALSE(b.Down());
    accion.setEnabled(false);
    EXPECT_FALSE(b.isEnabled());
    accion.setEnabled(true);
    accion.setText("Otro");
    EXPECT_EQ(b.Caption(), "Otro");
    // Changing a dynamic property does not make the action emit changed(), so the button picks up
    // the 5 when the next text change makes it read the action again.
    accion.setProperty("GroupIndex", 5);
    accion.setText("Otro más");  // properties report no change of their own
    EXPECT_EQ(b.GroupIndex(), 5);

    b.Click();
    // The setChecked calls above do not emit triggered(), so the one count comes from Click().
    EXPECT_EQ(disparos, 1);
}

// A checked action does not put the button down here, because a button with neither group nor
// AllowAllUp cannot stay down.
TEST(QvBotonAccion, SinGrupoNiAllowAllUpLaMarcaNoLoBaja) {
    TqvBoton b;
    QAction accion("x");
    accion.setCheckable(true);
    b.SetAction(&accion);
    accion.setChecked(true);
    EXPECT_FALSE(b.Down());
}

// Paints each style up and down on one sheet and saves the picture. The check is just that an
// image came out; how the styles look is left to whoever opens it.
TEST(QvBotonAspecto, UnoDeCadaEstilo) {
    QWidget hoja;
    hoja.resize(360, 130);
    // Without this the sheet would not paint its own palette colour behind the buttons.
    hoja.setAutoFillBackground(true);
    QPalette pal = hoja.palette();
    pal.setColor(QPalette::Window, QColor(230, 230, 230));
    hoja.setPalette(pal);
    const QImage glifo = Tira(QColor(0, 120, 0), QColor(150, 150, 150));
    struct Caso {
        TqvBotonStyle estilo;
        const char *texto;
        bool abajo;
        TqvBotonLayout layout;
    };
    const QList<Caso> casos{
        {bsNormal, "Normal", false, blGlyphLeft},   {bsNormal, "Normal abajo", true, blGlyphRight},
        {bsEncarta, "Encarta", false, blGlyphLeft}, {bsEncarta, "Encarta abajo", true, blGlyphLeft},
        {bsModern, "Moderno", false, blGlyphLeft},  {bsModern, "Moderno abajo", true, blGlyphLeft},
    };
    int k = 0;
    for (const Caso &c : casos) {
        auto *b = new TqvBoton(&hoja);
        // Two columns, filled row by row: the fourth button (k = 3) goes to x = 10 + 175 = 185 and
        // y = 10 + 38 = 48.
        b->setGeometry(10 + (k % 2) * 175, 10 + (k / 2) * 38, 165, 28);
        b->SetStyle(c.estilo);
        b->SetLayout(c.layout);
        b->SetCaption(c.texto);
        b->SetGlyph(glifo);
        b->SetColor(c.estilo == bsModern ? QColor(90, 150, 220) : QColor(215, 215, 215));
        b->SetDown(c.abajo);
        ++k;
    }
    const QImage img = botones::Guardar(&hoja, "qvboton_estilos");
    EXPECT_FALSE(img.isNull());
}

}  // namespace
