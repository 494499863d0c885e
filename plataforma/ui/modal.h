// A modal dialog made and freed by the routine that shows it.
//
// The dialog lives on the heap under its parent. When the parent window is
// destroyed while the dialog is open (the main window closing frees every
// embedded window), the dialog goes with it and nothing frees it a second time;
// exec() then ends the routine with the silent abort, since the window it would
// go on with is gone. Without that, a dialog on the stack is freed twice.
//
//   ui::Modal<TFormMostrarDatos> dialogo(this);
//   dialogo->Campo = ...;
//   if (dialogo.exec() != QDialog::Accepted) return;
#pragma once

#include "plataforma/ui/silentabort.h"

#include <QDialog>
#include <QPointer>

#include <utility>

namespace ui {

template <class D>
class Modal {
public:
    template <class... A>
    explicit Modal(A &&...args) : d_(new D(std::forward<A>(args)...)) {}
    ~Modal() { delete d_.data(); }
    Modal(const Modal &) = delete;
    Modal &operator=(const Modal &) = delete;

    // The dialog; the silent abort once it has been destroyed with its parent.
    D *get() const {
        if (!d_) abortSilently();
        return d_.data();
    }
    D *operator->() const { return get(); }
    D &operator*() const { return *get(); }
    bool alive() const { return !d_.isNull(); }

    // Shows it modally; the silent abort when it was destroyed meanwhile.
    int exec() {
        return run([](D &d) { return d.exec(); });
    }

    // Runs `show` over the dialog (an executor that tests replace, a dialog's own
    // Ejecutar()); the silent abort when the dialog was destroyed meanwhile.
    template <class F>
    auto run(F &&show) {
        QPointer<D> guard = d_;
        auto result = std::forward<F>(show)(*get());
        if (!guard) abortSilently();
        return result;
    }

private:
    QPointer<D> d_;
};

// For a dialog shown through a routine that takes it by reference: the silent
// abort once `show` returns when the dialog was destroyed meanwhile.
template <class F>
int execGuarded(QDialog &dialog, F &&show) {
    QPointer<QDialog> guard(&dialog);
    const int result = std::forward<F>(show)(dialog);
    if (!guard) abortSilently();
    return result;
}

inline int execGuarded(QDialog &dialog) {
    return execGuarded(dialog, [](QDialog &d) { return d.exec(); });
}

}  // namespace ui
