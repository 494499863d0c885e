/*
 * Steps and draws a row of lit and dark bars with a caption moving over them. The timer calls
 * Tick, which lets the current pattern object change the mask in barras_ and PasoTexto change the
 * caption's shift; paintEvent then draws from that stored state. Setters that change the look ask
 * for a repaint through Repintar, which BeginUpdate and EndUpdate can hold back. A long run on the
 * GUI thread calls BombearEventos so that the timer and the repaints still get their turn.
 */
#include "qvlib/DistBar.h"

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QPalette>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <stdexcept>

// ---------------------------------------------------------------- bars

bool TDBBarras::Get(int i) const {
    // Count may exceed 32, so the second limit is needed as well: shifting a 32-bit value by 32 or
    // more is undefined.
    if (i < 0 || i >= Count || i >= 32) return false;
    return (Mask >> i) & 1u;
}

void TDBBarras::Set(int i, bool lit) {
    if (i < 0 || i >= Count || i >= 32) return;
    if (lit)
        Mask |= (std::uint32_t{1} << i);
    else
        Mask &= ~(std::uint32_t{1} << i);
}

// ---------------------------------------------------------------- patterns

namespace {
// Where a pattern that walks the bars in the direction of Paso starts.
template <int Paso>
int PrimeraBarra(const TDBBarras &b) {
    return Paso > 0 ? 0 : b.Count - 1;
}
}  // namespace

template <int Paso>
void TDBAProcessRun<Paso>::InitProcess(TDBBarras &b) {
    i_ = PrimeraBarra<Paso>(b);
}

template <int Paso>
void TDBAProcessRun<Paso>::Process(TDBBarras &b) {
    // The index is left past the end by the last step and brought back here, so a count that
    // changed in between is handled by the same test.
    if (i_ < 0 || i_ > b.Count - 1) i_ = PrimeraBarra<Paso>(b);
    b.LightOnly(i_);
    i_ += Paso;
}

// The template bodies are in this source file, so each direction used elsewhere has to be
// instantiated here or it will not link.
template class TDBAProcessRun<1>;
template class TDBAProcessRun<-1>;

void TDBAProcessBounce::InitProcess(TDBBarras &) {
    i_ = 0;
    forwards_ = true;
}

void TDBAProcessBounce::Process(TDBBarras &b) {
    const int n = b.Count;
    if (n <= 1) {
        // Nowhere to bounce to: the one bar stays lit.
        i_ = 0;
    } else if (forwards_ && i_ > n - 1) {
        // The end bar was lit by the previous step, so the way back starts one before it. With 3
        // bars the order is 0, 1, 2, 1, 0, 1, 2: no end is shown twice running.
        i_ = n - 2;
        forwards_ = false;
    } else if (!forwards_ && i_ < 0) {
        i_ = 1;
        forwards_ = true;
    }
    b.LightOnly(i_);
    i_ += forwards_ ? 1 : -1;
}

void TDBAProcessDouble::InitProcess(TDBBarras &b) {
    l_ = 0;
    r_ = b.Count - 1;
}

void TDBAProcessDouble::Process(TDBBarras &b) {
    // The two lit bars start at opposite ends, cross and go on to the other end. With 5 bars the
    // pairs are 0-4, 1-3, 2-2, 3-1, 4-0, and then both start over.
    if (l_ > b.Count - 1) l_ = 0;
    if (r_ < 0 || r_ > b.Count - 1) r_ = b.Count - 1;
    b.DisableAll();
    b.Set(l_, true);
    b.Set(r_, true);
    ++l_;
    --r_;
}

std::uint32_t TDBAProcessRandom::MaximaMascara(int n) {
    if (n <= 0) return 0;
    if (n >= 32) return 0xFFFFFFFFu;
    // The shift is done in 64 bits and the result is n ones: 3 bars give 7, so masks 0 to 7 can be
    // drawn.
    return static_cast<std::uint32_t>((std::uint64_t{1} << n) - 1);
}

void TDBAProcessRandom::InitProcess(TDBBarras &) {
    // With a fixed seed each restart of the pattern repeats the same masks; without one it takes a
    // new seed every time.
    gen_.seed(fixedSeed_ ? seed_ : QRandomGenerator::global()->generate64());
}

void TDBAProcessRandom::Process(TDBBarras &b) {
    b.DisableAll();
    std::uniform_int_distribution<std::uint64_t> d(0, MaximaMascara(b.Count));
    b.Mask = static_cast<std::uint32_t>(d(gen_));
}

template <int Paso>
void TDBAProcessFill<Paso>::InitProcess(TDBBarras &b) {
    b.DisableAll();
    i_ = PrimeraBarra<Paso>(b);
    lighting_ = true;
}

template <int Paso>
void TDBAProcessFill<Paso>::Process(TDBBarras &b) {
    if (i_ > b.Count - 1) i_ = PrimeraBarra<Paso>(b);  // the count shrank under us
    b.Set(i_, lighting_);
    i_ += Paso;
    // Wrapping at the end of the step keeps i_ from ever being negative on entry. With 3 bars and
    // Paso 1, three steps light 0, 1, 2 and the next three darken 0, 1, 2.
    if (i_ < 0 || i_ > b.Count - 1) {
        // Past the last bar: the other half of the cycle, from the same end.
        i_ = PrimeraBarra<Paso>(b);
        lighting_ = !lighting_;
    }
}

template class TDBAProcessFill<1>;
template class TDBAProcessFill<-1>;

void TDBAProcessFillBounce::InitProcess(TDBBarras &b) {
    b.DisableAll();
    i_ = 0;
    forwards_ = true;
    lighting_ = true;
}

void TDBAProcessFillBounce::Process(TDBBarras &b) {
    const int n = b.Count;
    if (i_ > n - 1) i_ = n - 1;
    b.Set(i_, lighting_);
    i_ += forwards_ ? 1 : -1;
    // After a fill the direction turns round; after an emptying it stays, starting again from the
    // end it came from. With 3 bars: light 0, 1, 2, darken 2, 1, 0, light 2, 1, 0, darken 0, 1, 2,
    // a cycle of 12 steps.
    if (forwards_ && i_ > n - 1) {
        if (lighting_) {
            i_ = n - 1;
            forwards_ = false;
        } else {
            i_ = 0;
            forwards_ = true;
        }
        lighting_ = !lighting_;
    } else if (!forwards_ && i_ < 0) {
        if (lighting_) {
            i_ = 0;
            forwards_ = true;
        } else {
            i_ = n - 1;
            forwards_ = false;
        }
        lighting_ = !lighting_;
    }
}

// Null stands for no pattern. ReiniciarProceso uses the result unchecked for anything but apNone,
// so a new enumerator needs its case here.
std::unique_ptr<TDistractBarAnimateProcess> CrearProcesoAnimacion(TDBAnimProcessType p) {
    switch (p) {
        case apNone:
            return nullptr;
        case apToLeft:
            return std::make_unique<TDBAProcessToLeft>();
        case apToRight:
            return std::make_unique<TDBAProcessToRight>();
        case apBounce:
            return std::make_unique<TDBAProcessBounce>();
        case apDouble:
            return std::make_unique<TDBAProcessDouble>();
        case apRandom:
            return std::make_unique<TDBAProcessRandom>();
        case apFillLeft:
            return std::make_unique<TDBAProcessFillLeft>();
        case apFillRight:
            return std::make_unique<TDBAProcessFillRight>();
        case apFillBounce:
            return std::make_unique<TDBAProcessFillBounce>();
    }
    return nullptr;
}

// ---------------------------------------------------------------- caption and geometry

int PasoTexto(TDBTextAnimType anim, int s, int n, int longitud, bool &adelante) {
    switch (anim) {
        case taNone:
            return s;
        case taToLeft:
            ++s;
            return s > n - 1 ? 0 : s;
        case taToRight:
            --s;
            return s < 0 ? std::max(0, n - 1) : s;
        case taBounce:
            // The caption may move until its last character is on the last bar. With 10 bars and 4
            // characters the shift climbs to 6; the next step would be 7, so it goes to 5 and
            // counts down, and after 0 it goes to 1 and climbs again.
            if (adelante) {
                ++s;
                if (longitud + s > n) {
                    // A caption as long as the bar has no room to move: it stays put.
                    s = std::max(0, n - longitud - 1);
                    adelante = false;
                }
            } else {
                --s;
                if (s < 0) {
                    s = longitud + 1 > n ? 0 : 1;
                    adelante = true;
                }
            }
            return s;
    }
    return s;
}

QChar CaracterDeBarra(const QString &caption, int i, int s, int n) {
    // The position k in the caption counts from 1, and bar s shows the first character. Bars
    // before s wrap round: with n = 10, s = 8 and 4 characters, bars 8 and 9 show characters 1 and
    // 2, bar 0 gives -7 + 10 = 3, and bar 2 gives 5, past the caption, so it stays empty.
    int k = i - s + 1;
    if (k <= 0) k += n;
    if (k < 1 || k > caption.size()) return QChar();
    return caption.at(k - 1);
}

TDBTramo TramoDeBarra(int i, int n, int longitud, int espacio) {
    // All bars get the same whole size and the pixels left over are split between the two ends.
    // For 10 bars in 150 pixels with gap 3: 150 - 27 = 123, so size 12 with 3 left over, margin 1,
    // and bar i starts at 1 + 15 * i. n must not be zero.
    const int util = longitud - (n - 1) * espacio;
    const int c = util / n;
    const int m = (util % n) / 2;
    return {m + i * (c + espacio), c};
}

QColor MezclarColor(const QColor &desde, const QColor &hasta, double f) {
    auto canal = [f](int a, int b) {
        // The distance is truncated, not the result, so both directions stop short of the target:
        // at 0.5, 0 to 255 gives 127 and 255 to 0 gives 128.
        const int d = static_cast<int>(std::abs(a - b) * f);
        return a <= b ? a + d : a - d;
    };
    return QColor(canal(desde.red(), hasta.red()), canal(desde.green(), hasta.green()),
                  canal(desde.blue(), hasta.blue()));
}

// ---------------------------------------------------------------- the bar

namespace {
// A property's new value, refused with its error below the least it takes (the
// property keeps the value it had).
int AlMenos(int valor, int minimo, const char *error) {
    if (valor < minimo) throw std::invalid_argument(error);
    return valor;
}
}  // namespace

TDistractBar::TDistractBar(QWidget *parent) : QWidget(parent) {
    backGroundColor_ = palette().color(QPalette::Button);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    setFont(f);
    resize(150, 20);
    // Qt does not clear the background of such a widget, so paintEvent has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer_.setInterval(interval_);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

TDistractBar::~TDistractBar() {
    // Set first, so that Repintar and Tick do nothing from here on.
    destroying_ = true;
    timer_.stop();
    proceso_.reset();
}

void TDistractBar::SetAnimated(bool on) {
    if (on == animated_) return;
    // ReiniciarProceso reads animated_, so the flag changes before the call; the timer starts
    // last, when the new pattern is ready for its first tick.
    animated_ = on;
    if (!on) timer_.stop();
    ReiniciarProceso();
    if (on) timer_.start(interval_);
}

void TDistractBar::SetInterval(int ms) {
    interval_ = ms;
    timer_.setInterval(std::max(0, ms));
}

void TDistractBar::SetProcess(TDBAnimProcessType p) {
    if (p == process_) return;
    process_ = p;
    ReiniciarProceso();
}

void TDistractBar::ReiniciarProceso() {
    if (proceso_) {
        // The old pattern darkens the bars before the new one starts. With no pattern object the
        // mask is left as it was, so bars lit by hand survive.
        proceso_->EndProcess(barras_);
        proceso_.reset();
    }
    processSkipCount_ = 0;
    textSkipCount_ = 0;
    if (animated_ && process_ != apNone) {
        proceso_ = CrearProcesoAnimacion(process_);
        proceso_->InitProcess(barras_);
    }
    Repintar();
}

void TDistractBar::SetBarCount(int n) {
    // AlMenos throws before the assignment, so a refused count changes nothing. The running
    // pattern then starts over, as its position was worked out from the old count.
    barras_.Count = AlMenos(n, 1, "Invalid count");
    if (proceso_) proceso_->InitProcess(barras_);
    Repintar();
}

void TDistractBar::SetBarSpacing(int px) {
    barSpacing_ = AlMenos(px, 0, "Invalid width");
    Repintar();
}

void TDistractBar::SetBarBorderWidth(int px) {
    barBorderWidth_ = AlMenos(px, 1, "Invalid width");
    Repintar();
}

void TDistractBar::SetOrientation(TDBOrientation o) {
    orientation_ = o;
    Repintar();
}
void TDistractBar::SetOptions(TDBShowOptions o) {
    options_ = o;
    Repintar();
}
void TDistractBar::SetBackGroundColor(const QColor &c) {
    backGroundColor_ = c;
    Repintar();
}
void TDistractBar::SetBarColorOn(const QColor &c) {
    barColorOn_ = c;
    Repintar();
}
void TDistractBar::SetBarColorOnEnd(const QColor &c) {
    barColorOnEnd_ = c;
    Repintar();
}
void TDistractBar::SetBarColorOffEnd(const QColor &c) {
    barColorOffEnd_ = c;
    Repintar();
}
void TDistractBar::SetCaption(const QString &s) {
    caption_ = s;
    Repintar();
}

void TDistractBar::SetTextAnim(TDBTextAnimType t) {
    if (t == textAnim_) return;
    textAnim_ = t;
    textSkip_ = 0;
    textForwards_ = true;
    Repintar();
}

void TDistractBar::SetTextSkip(int s) {
    textSkip_ = AlMenos(s, 0, "Invalid value");
    Repintar();
}

void TDistractBar::SetEnableMask(std::uint32_t m) {
    // A running pattern works over this mask: the fill patterns change one bit of it per step, the
    // others replace it whole.
    barras_.Mask = m;
    Repintar();
}

void TDistractBar::SetAnimProcessSkip(int s) { animProcessSkip_ = AlMenos(s, 0, "Invalid value"); }

void TDistractBar::SetAnimTextSkip(int s) { animTextSkip_ = AlMenos(s, 0, "Invalid value"); }

void TDistractBar::BeginUpdate() { ++updateCount_; }

void TDistractBar::EndUpdate() {
    // Only the outermost EndUpdate repaints, and one without its BeginUpdate is ignored.
    if (updateCount_ > 0 && --updateCount_ == 0) Repintar();
}

void TDistractBar::DisableAll() { SetEnableMask(0); }

void TDistractBar::SetBarEnabled(int index, bool value) {
    barras_.Set(index, value);
    Repintar();
}

void TDistractBar::Repintar() {
    if (destroying_ || updateCount_ > 0) return;
    update();
}

void TDistractBar::Tick() {
    if (destroying_ || !animated_) return;
    BeginUpdate();
    // A skip of 0 acts on every tick, a skip of 2 on every third. Pattern and caption count
    // separately, so they can move at different speeds.
    if (++processSkipCount_ > animProcessSkip_) {
        if (proceso_) proceso_->Process(barras_);
        processSkipCount_ = 0;
    }
    if (++textSkipCount_ > animTextSkip_) {
        if (textAnim_ != taNone)
            textSkip_ =
                PasoTexto(textAnim_, textSkip_, barras_.Count, static_cast<int>(caption_.size()), textForwards_);
        textSkipCount_ = 0;
    }
    EndUpdate();
    // The handler must not destroy the bar: the signal is still emitted from it afterwards.
    if (OnAnimate) OnAnimate();
    emit animado();
}

namespace {
int bombeos = 0;  // pumps under way, one inside another
}  // namespace

TDistractBar::Bombeo::Bombeo() { ++bombeos; }
TDistractBar::Bombeo::~Bombeo() { --bombeos; }

bool TDistractBar::Bombeando() { return bombeos > 0; }

bool TDistractBar::BombearEventos() {
    static bool dentro = false;
    static QElapsedTimer ultimo;
    if (dentro) return false;
    // The first call pumps at once. Later ones are measured from the end of the previous pump, for
    // all bars together, so slow handlers do not make pumps follow each other without a pause.
    if (ultimo.isValid() && ultimo.elapsed() < 15) return false;
    dentro = true;
    {
        const Bombeo bombeo;
        // Timers and repaints only: a click or a key now would start a second action
        // in the middle of the run.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ultimo.restart();
    dentro = false;
    return true;
}

void TDistractBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), backGroundColor_);
    const int n = barras_.Count;
    const bool horizontal = orientation_ == boHorizontal;
    const int largo = horizontal ? width() : height();
    const int ancho = horizontal ? height() : width();
    const int bw = barBorderWidth_;
    for (int i = 0; i < n; ++i) {
        const TDBTramo t = TramoDeBarra(i, n, largo, barSpacing_);
        QRect r = horizontal ? QRect(t.inicio, 0, t.tamano, ancho) : QRect(0, t.inicio, ancho, t.tamano);
        // Gives up bw pixels at the right and bottom of the bar for the shadow strips drawn at the
        // end of the loop.
        if (options_ & doBar3d) r.adjust(0, 0, -bw, -bw);
        // The last bar has the full end colour, while the first is already 1/n of the way there:
        // 0.1 with 10 bars.
        const double f = double(i + 1) / n;
        const bool lit = barras_.Get(i);
        QColor fondo = lit ? barColorOn_ : barColorOff_;
        if (lit && (options_ & doColorOnUseEnd) && barColorOnEnd_ != barColorOn_)
            fondo = MezclarColor(barColorOn_, barColorOnEnd_, f);
        else if (!lit && (options_ & doColorOffUseEnd) && barColorOffEnd_ != barColorOff_)
            fondo = MezclarColor(barColorOff_, barColorOffEnd_, f);
        p.fillRect(r, fondo);
        if (options_ & doDrawLine) {
            const QColor linea = (options_ & doLineUseEnd) ? MezclarColor(lineColor_, lineColorEnd_, f) : lineColor_;
            p.setPen(linea);
            p.setBrush(Qt::NoBrush);
            // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so it
            // is shrunk to stay on the bar.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
        if (options_ & doDrawText) {
            const QChar c = CaracterDeBarra(caption_, i, textSkip_, n);
            if (!c.isNull()) {
                p.setFont(font());
                p.setPen((options_ & doFontUseEnd) ? MezclarColor(fontColor_, fontColorEnd_, f) : fontColor_);
                p.drawText(r, Qt::AlignCenter, QString(c));
            }
        }
        if (options_ & doBar3d) {
            // Both strips start bw further along than the face, which gives the look of a shadow
            // down and to the right; they meet in the corner.
            p.fillRect(QRect(r.left() + bw, r.bottom() + 1, r.width(), bw), Qt::black);
            p.fillRect(QRect(r.right() + 1, r.top() + bw, bw, r.height()), Qt::black);
        }
    }
}
