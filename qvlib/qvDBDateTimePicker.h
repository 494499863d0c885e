// TqvDBDateTimePicker: the data-aware date picker of the forms. Enter and the
// Down arrow move the focus on, Up moves it back (with EnterToTab); F3 always
// opens the calendar. Its labels turn red and bold while it has the focus and
// lose the bold when it leaves.
#pragma once

#include "plataforma/ui/dbcontrols.h"
#include "qvlib/qvEtiquetas.h"

class QFrame;
class QLabel;
class QToolButton;

class TqvDBDateTimePicker : public ui::DBDateTimePicker, public qv::ConEtiquetas {
    Q_OBJECT
public:
    explicit TqvDBDateTimePicker(QWidget *parent = nullptr);

    bool EnterToTab = true;
    TqvEventoTecla OnKeyDown;

    // Two-digit years typed below (Epoch mod 100) belong to the century after Epoch's.
    int Epoch = 2015;
    // The year pop-up of the calendar: first year and years per column.
    int AnioInicialPopup;
    int AniosPorColumna = 10;
    // The full year of a two-digit one, by Epoch.
    int AnioCompleto(int dosCifras) const;
    // The calendar's year list (shown from its year button): three columns of
    // AniosPorColumna years from AnioInicialPopup. Null until the calendar is built.
    QFrame *PopupAnios() const { return popupAnios_; }
    void MostrarPopupAnios();

protected:
    void calendarCreated(QCalendarWidget *c) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    // A date typed with a two-digit year ("5/3/26") takes its century by Epoch
    // when the picker is left. (The editor takes only the two digits that can
    // begin a year it holds, 17 to 99.)
    void completarAnio();
    QFrame *popupAnios_ = nullptr;
    QToolButton *botonAnio_ = nullptr;
};
