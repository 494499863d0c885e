/*
 * A date picker that completes two-digit years by Epoch, both through the typing helper and when
 * the focus leaves. It also replaces the year control of its calendar: once the calendar exists
 * its year button gets an event filter, and a press on it opens a pop-up grid of years. Choosing a
 * year there turns the calendar page and leaves the selected date alone.
 */
#include "qvlib/qvDBDateTimePicker.h"

#include "plataforma/ui/datetyping.h"
#include "plataforma/ui/keys.h"
#include "plataforma/ui/silentabort.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QGridLayout>
#include <QToolButton>
#include <QKeyEvent>
#include <QRegularExpression>

#include <algorithm>

TqvDBDateTimePicker::TqvDBDateTimePicker(QWidget *parent)
    : ui::DBDateTimePicker(parent),
      qv::ConEtiquetas(qv::EtiquetasResaltadas::Modo::ColorQuitaNegrita),
      AnioInicialPopup(QDate::currentDate().year() - 10) {
    NombrarPorEtiqueta(link_);
    // A date typed whole ("1/1/27") takes its century by Epoch too.
    if (ui::DateTyping *t = ui::DateTyping::of(this))
        t->fullYear = [this](int dosCifras) { return AnioCompleto(dosCifras); };
}

// Gives a year from Epoch to Epoch + 99. With Epoch 2015 the century is 2000, so 27 gives 2027,
// while 10 gives 2010, which is below 2015 and becomes 2110.
int TqvDBDateTimePicker::AnioCompleto(int dosCifras) const {
    const int siglo = Epoch / 100 * 100;
    const int y = siglo + dosCifras;
    return y < Epoch ? y + 100 : y;
}

namespace {
const QRegularExpression &fechaDosCifras() {
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{1,2})\\s*$"));
    return re;
}
}  // namespace

void TqvDBDateTimePicker::completarAnio() {
    const QRegularExpressionMatch m = fechaDosCifras().match(text());
    if (!m.hasMatch()) return;
    const QDate d(AnioCompleto(m.captured(3).toInt()), m.captured(2).toInt(), m.captured(1).toInt());
    // An impossible date such as 31/2/26, or one outside the limits, leaves the picker's date as
    // it was.
    if (d.isValid() && d >= minimumDate() && d <= maximumDate()) setDate(d);
}

void TqvDBDateTimePicker::calendarCreated(QCalendarWidget *c) {
    // The calendar's own year button opens the list of years instead of its spin box.
    botonAnio_ = c->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
    if (botonAnio_) botonAnio_->installEventFilter(this);
}

bool TqvDBDateTimePicker::eventFilter(QObject *o, QEvent *e) {
    // Returning true consumes the press, so the button's own reaction never starts.
    if (o == botonAnio_ && botonAnio_ && e->type() == QEvent::MouseButtonPress) {
        ui::guard([&] { MostrarPopupAnios(); });
        return true;
    }
    return ui::DBDateTimePicker::eventFilter(o, e);
}

void TqvDBDateTimePicker::MostrarPopupAnios() {
    QCalendarWidget *c = calendar();
    if (!c) return;
    // Rebuilt at each opening, because the first year, the years per column and the year shown may
    // have changed.
    delete popupAnios_;
    popupAnios_ = new QFrame(c, Qt::Popup);
    popupAnios_->setFrameShape(QFrame::Box);
    auto *rejilla = new QGridLayout(popupAnios_);
    rejilla->setContentsMargins(2, 2, 2, 2);
    rejilla->setSpacing(0);
    const int porColumna = std::max(1, AniosPorColumna);
    for (int i = 0; i < 3 * porColumna; ++i) {
        const int anio = AnioInicialPopup + i;
        auto *b = new QToolButton(popupAnios_);
        b->setObjectName(QStringLiteral("anio%1").arg(anio));
        b->setText(QString::number(anio));
        b->setAutoRaise(true);
        b->setCheckable(true);
        b->setChecked(anio == c->yearShown());
        connect(b, &QToolButton::clicked, this, [this, c, anio] {
            c->setCurrentPage(anio, c->monthShown());
            popupAnios_->hide();
        });
        // Filled column by column: with 10 per column, i = 13 lands in row 3 of column 1.
        rejilla->addWidget(b, i % porColumna, i / porColumna);
    }
    popupAnios_->adjustSize();
    const QWidget *ancla = botonAnio_ ? static_cast<QWidget *>(botonAnio_) : c;
    popupAnios_->move(ancla->mapToGlobal(QPoint(0, ancla->height())));
    popupAnios_->show();
}

void TqvDBDateTimePicker::keyPressEvent(QKeyEvent *e) {
    ui::guard([&] {
        int key = e->key();
        const Qt::KeyboardModifiers mods = e->modifiers();
        if (key == Qt::Key_F3) {
            // The key is not read again after the handler, so changing it does not stop the
            // calendar from opening.
            if (OnKeyDown) OnKeyDown(*this, key, mods);
            showCalendar();
            return;
        }
        if (qv::TeclaEnterYFlechas(*this, e, EnterToTab, OnKeyDown)) return;
        ui::DBDateTimePicker::keyPressEvent(e);
    });
}

void TqvDBDateTimePicker::focusInEvent(QFocusEvent *e) {
    etiquetas_.Entrar();
    ui::DBDateTimePicker::focusInEvent(e);
}

void TqvDBDateTimePicker::focusOutEvent(QFocusEvent *e) {
    // The year is completed before the base class handles the loss of focus.
    ui::guard([&] { completarAnio(); });
    etiquetas_.Salir();
    ui::DBDateTimePicker::focusOutEvent(e);
}
