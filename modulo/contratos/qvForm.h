// TFormMantenimiento: the component library's own list-and-record maintenance
// form, the counterpart of TFormMantenimientoFacturacion. It behaves as that
// base form but for a few points: the tab in use is entered again on every
// activation of the window, leaving the window goes back to the record tab,
// there is no record count, the pop-up menu deletes without a question, a
// double click on the list goes to the record tab through its accelerator,
// ordering by a column title asks first, and its captions carry no leading
// blanks. Its saved-filter box takes a typed name (a name it does not know is
// refused), drops its list on a double click and shows it in the hint colour,
// does nothing on entering or leaving, and applies a filter only when another
// one was chosen in its list. No window of the module derives from it; the
// return to the previous window shows it again with its own placement.
#pragma once

#include "modulo/contratos/Mantenimiento.h"

class TFormMantenimiento : public TFormMantenimientoFacturacion {
    Q_OBJECT
public:
    explicit TFormMantenimiento(QWidget *parent = nullptr);

    void EliminarRegistro() override;
    void RejillaDobleClick() override;
    // A click on a column title: orders ascending by it once confirmed.
    void TituloClick(const QString &Campo);
    void Activar();
    void Desactivar();
    // The saved-filter box: its list about to drop, a name typed and left, its
    // list closed (Cambiado: another filter was chosen in it).
    void ComboFiltroDesplegar();
    void ComboFiltroEscrito();
    void ComboFiltroCerrado(bool Cambiado);

protected:
    void FormShow() override;
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
};
