// The animated busy bar that windows show while a long operation runs on the GUI
// thread: a row of bars, each lit or dark, with an optional caption spread one
// character per bar.
//
// Everything runs on the GUI thread. A timer steps the pattern; a long run keeps
// the bar moving by calling TDistractBar::BombearEventos() now and then, which
// lets the timer and the repaints through. No widget is ever painted from
// another thread.
//
// The patterns and the caption movement are plain step functions over
// TDBBarras (a count and a mask), so that they can be followed without a window.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>

enum TDBAnimProcessType {
    apNone,
    apToLeft,
    apToRight,
    apBounce,
    apDouble,
    apRandom,
    apFillLeft,
    apFillRight,
    apFillBounce
};

enum TDBTextAnimType { taNone, taToLeft, taToRight, taBounce };

enum TDBOrientation { boHorizontal, boVertical };

enum TDBShowOption {
    doDrawLine = 0x01,
    doDrawText = 0x02,
    doColorOnUseEnd = 0x04,
    doColorOffUseEnd = 0x08,
    doLineUseEnd = 0x10,
    doFontUseEnd = 0x20,
    doBar3d = 0x40,
};
using TDBShowOptions = unsigned;

// The lit state of the bars: bit i of Mask set means bar i is lit. The mask is 32
// bits wide: a bar beyond the 32nd is never lit.
struct TDBBarras {
    int Count = 10;
    std::uint32_t Mask = 0;

    bool Get(int i) const;
    void Set(int i, bool lit);  // outside 0..Count-1: ignored
    void DisableAll() { Mask = 0; }
    void LightOnly(int i) {
        Mask = 0;
        Set(i, true);
    }
    bool operator==(const TDBBarras &) const = default;
};

// One animation pattern. InitProcess starts it over, Process is one step,
// EndProcess leaves the bars as the pattern's end (all dark).
class TDistractBarAnimateProcess {
public:
    virtual ~TDistractBarAnimateProcess() = default;
    virtual void InitProcess(TDBBarras &) {}
    virtual void Process(TDBBarras &) {}
    virtual void EndProcess(TDBBarras &b) { b.DisableAll(); }
};

// One lit bar running along the row, bar 0 first (Paso 1) or the last bar first
// (Paso -1), and over again from that end.
template <int Paso>
class TDBAProcessRun : public TDistractBarAnimateProcess {
public:
    void InitProcess(TDBBarras &b) override;
    void Process(TDBBarras &b) override;

private:
    int i_ = 0;
};
using TDBAProcessToLeft = TDBAProcessRun<1>;
using TDBAProcessToRight = TDBAProcessRun<-1>;

class TDBAProcessBounce : public TDistractBarAnimateProcess {
public:
    void InitProcess(TDBBarras &b) override;
    void Process(TDBBarras &b) override;

private:
    int i_ = 0;
    bool forwards_ = true;
};

class TDBAProcessDouble : public TDistractBarAnimateProcess {
public:
    void InitProcess(TDBBarras &b) override;
    void Process(TDBBarras &b) override;

private:
    int l_ = 0, r_ = 0;
};

// Any mask of the bars at random. The range is computed in 64 bits: from 32 bars
// on every 32-bit mask can come up, and no shift ever overflows.
class TDBAProcessRandom : public TDistractBarAnimateProcess {
public:
    TDBAProcessRandom() = default;
    explicit TDBAProcessRandom(std::uint64_t seed) : seed_(seed), fixedSeed_(true) {}
    void InitProcess(TDBBarras &b) override;
    void Process(TDBBarras &b) override;
    // The largest mask the pattern can give for n bars.
    static std::uint32_t MaximaMascara(int n);

private:
    std::mt19937_64 gen_;
    std::uint64_t seed_ = 0;
    bool fixedSeed_ = false;
};

// The bars lit one by one in the order of TDBAProcessRun<Paso> until all are,
// then darkened in the same order, and over again.
template <int Paso>
class TDBAProcessFill : public TDistractBarAnimateProcess {
public:
    void InitProcess(TDBBarras &b) override;
    void Process(TDBBarras &b) override;

private:
    int i_ = 0;
    bool lighting_ = true;
};
using TDBAProcessFillLeft = TDBAProcessFill<1>;
using TDBAProcessFillRight = TDBAProcessFill<-1>;

class TDBAProcessFillBounce : public TDistractBarAnimateProcess {
public:
    void InitProcess(TDBBarras &b) override;
    void Process(TDBBarras &b) override;

private:
    int i_ = 0;
    bool forwards_ = true;
    bool lighting_ = true;
};

// The object of a pattern; null for apNone.
std::unique_ptr<TDistractBarAnimateProcess> CrearProcesoAnimacion(TDBAnimProcessType p);

// One caption step: the new shift of a caption of `longitud` characters over
// `n` bars. `adelante` is the bounce direction, updated by the step.
int PasoTexto(TDBTextAnimType anim, int skip, int n, int longitud, bool &adelante);

// The caption character that bar i shows with shift s, or a null QChar.
QChar CaracterDeBarra(const QString &caption, int i, int s, int n);

// Bar i of n along a length L with the given gap (the other dimension is the
// whole control): start and size along L.
struct TDBTramo {
    int inicio;
    int tamano;
};
TDBTramo TramoDeBarra(int i, int n, int longitud, int espacio);

// Colour between `desde` and `hasta` at f (0..1), each channel truncated.
QColor MezclarColor(const QColor &desde, const QColor &hasta, double f);

class TDistractBar : public QWidget {
    Q_OBJECT
public:
    explicit TDistractBar(QWidget *parent = nullptr);
    ~TDistractBar() override;

    bool Animated() const { return animated_; }
    void SetAnimated(bool on);
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    TDBAnimProcessType Process() const { return process_; }
    void SetProcess(TDBAnimProcessType p);
    int BarCount() const { return barras_.Count; }
    void SetBarCount(int n);  // "Invalid count" below 1
    int BarSpacing() const { return barSpacing_; }
    void SetBarSpacing(int px);  // "Invalid width" below 0
    int BarBorderWidth() const { return barBorderWidth_; }
    void SetBarBorderWidth(int px);  // "Invalid width" below 1
    TDBOrientation Orientation() const { return orientation_; }
    void SetOrientation(TDBOrientation o);
    TDBShowOptions Options() const { return options_; }
    void SetOptions(TDBShowOptions o);

    QColor BackGroundColor() const { return backGroundColor_; }
    void SetBackGroundColor(const QColor &c);
    QColor BarColorOn() const { return barColorOn_; }
    void SetBarColorOn(const QColor &c);
    QColor BarColorOnEnd() const { return barColorOnEnd_; }
    void SetBarColorOnEnd(const QColor &c);
    QColor BarColorOff() const { return barColorOff_; }
    QColor BarColorOffEnd() const { return barColorOffEnd_; }
    void SetBarColorOffEnd(const QColor &c);
    QColor LineColor() const { return lineColor_; }
    QColor LineColorEnd() const { return lineColorEnd_; }
    QColor FontColor() const { return fontColor_; }
    QColor FontColorEnd() const { return fontColorEnd_; }

    QString Caption() const { return caption_; }
    void SetCaption(const QString &s);
    TDBTextAnimType TextAnim() const { return textAnim_; }
    void SetTextAnim(TDBTextAnimType t);
    int TextSkip() const { return textSkip_; }
    void SetTextSkip(int s);  // "Invalid value" below 0
    std::uint32_t EnableMask() const { return barras_.Mask; }
    void SetEnableMask(std::uint32_t m);
    int AnimProcessSkip() const { return animProcessSkip_; }
    void SetAnimProcessSkip(int s);  // "Invalid value" below 0
    int AnimTextSkip() const { return animTextSkip_; }
    void SetAnimTextSkip(int s);  // "Invalid value" below 0

    void BeginUpdate();
    void EndUpdate();
    void DisableAll();
    bool GetBarEnabled(int index) const { return barras_.Get(index); }
    void SetBarEnabled(int index, bool value);

    // One animation tick, as the timer runs it: the pattern and the caption step
    // (each after its skip count), a repaint, then OnAnimate.
    void Tick();

    // Called now and then by a long run on the GUI thread: lets timers and
    // repaints through (user input stays queued until the run ends), at most
    // every few milliseconds and never re-entered. True when it pumped.
    static bool BombearEventos();
    // Whether a run is letting events through now (BombearEventos, or a long
    // call waited for): a timer that fires meanwhile runs in the middle of that
    // run, whose window must still be there when it goes on.
    static bool Bombeando();
    // Marks a pump of one's own (a wait for a long call) as Bombeando does.
    class Bombeo {
    public:
        Bombeo();
        ~Bombeo();
        Bombeo(const Bombeo &) = delete;
        Bombeo &operator=(const Bombeo &) = delete;
    };

    // Fired after every tick, on the GUI thread.
    std::function<void()> OnAnimate;

signals:
    void animado();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void Repintar();
    void ReiniciarProceso();

    bool animated_ = false;
    int interval_ = 100;
    TDBAnimProcessType process_ = apNone;
    TDBBarras barras_;
    int barSpacing_ = 3;
    int barBorderWidth_ = 1;
    TDBOrientation orientation_ = boHorizontal;
    TDBShowOptions options_ = doDrawLine | doDrawText;
    QColor backGroundColor_;
    QColor barColorOn_{Qt::green};  // lime
    QColor barColorOnEnd_{Qt::green};
    QColor barColorOff_{0, 128, 0};  // green
    QColor barColorOffEnd_{0, 128, 0};
    QColor lineColor_{Qt::black};
    QColor lineColorEnd_{Qt::black};
    QColor fontColor_{Qt::black};
    QColor fontColorEnd_{Qt::black};
    QString caption_;
    TDBTextAnimType textAnim_ = taNone;
    int textSkip_ = 0;
    bool textForwards_ = true;
    int animProcessSkip_ = 0;
    int animTextSkip_ = 0;
    int processSkipCount_ = 0;
    int textSkipCount_ = 0;
    int updateCount_ = 0;
    bool destroying_ = false;
    std::unique_ptr<TDistractBarAnimateProcess> proceso_;
    QTimer timer_;
};
