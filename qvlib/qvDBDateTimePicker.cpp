#include "qvlib/qvDBDateTimePicker.h"

#include "plataforma/ui/keys.h"
#include "plataforma/ui/silentabort.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QRegularExpression>

TqvDBDateTimePicker::TqvDBDateTimePicker(QWidget *parent)
    : ui::DBDateTimePicker(parent), AnioInicialPopup(QDate::currentDate().year() - 10)
{
}

int TqvDBDateTimePicker::AnioCompleto(int dosCifras) const
{
    const int siglo = Epoch / 100 * 100;
    const int y = siglo + dosCifras;
    return y < Epoch ? y + 100 : y;
}

namespace {
const QRegularExpression &fechaDosCifras()
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{1,2})\\s*$"));
    return re;
}
}  // namespace

void TqvDBDateTimePicker::completarAnio()
{
    const QRegularExpressionMatch m = fechaDosCifras().match(text());
    if (!m.hasMatch()) return;
    const QDate d(AnioCompleto(m.captured(3).toInt()), m.captured(2).toInt(), m.captured(1).toInt());
    if (d.isValid() && d >= minimumDate() && d <= maximumDate()) setDate(d);
}

void TqvDBDateTimePicker::keyPressEvent(QKeyEvent *e)
{
    ui::guard([&] {
        int key = e->key();
        const Qt::KeyboardModifiers mods = e->modifiers();
        if (key == Qt::Key_F3) {
            if (OnKeyDown) OnKeyDown(*this, key, mods);
            showCalendar();
            return;
        }
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (EnterToTab && (enter || key == Qt::Key_Down || key == Qt::Key_Up)) {
            if (OnKeyDown) OnKeyDown(*this, key, mods);
            e->accept();
            ui::focusNext(this, e->key() != Qt::Key_Up);
            return;
        }
        if (OnKeyDown) OnKeyDown(*this, key, mods);
        if (key == 0) return;
        ui::DBDateTimePicker::keyPressEvent(e);
    });
}

void TqvDBDateTimePicker::focusInEvent(QFocusEvent *e)
{
    etiquetas_.Entrar();
    ui::DBDateTimePicker::focusInEvent(e);
}

void TqvDBDateTimePicker::focusOutEvent(QFocusEvent *e)
{
    ui::guard([&] { completarAnio(); });
    etiquetas_.Salir();
    ui::DBDateTimePicker::focusOutEvent(e);
}
