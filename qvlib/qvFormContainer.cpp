#include "qvlib/qvFormContainer.h"

#include <QApplication>
#include <QChildEvent>
#include <QPainter>

#include <algorithm>

TqvAlineacionForm AlineacionDeCodigo(int codigo) {
    switch (codigo) {
        case afCentro:
            return afCentro;
        case afCliente:
            return afCliente;
        default:
            return afDefecto;
    }
}

QRect GeometriaEmbebida(TqvAlineacionForm a, const QSize &area, const QRect &propia) {
    switch (a) {
        case afCliente:
            return QRect(QPoint(0, 0), area);
        case afCentro: {
            // A window larger than the container takes the container's size, so that
            // nothing of it (its closing button least of all) lies out of reach.
            const QSize tam = propia.size().boundedTo(area);
            const int x = (area.width() - tam.width()) / 2;
            const int y = (area.height() - tam.height()) / 2;
            return QRect(QPoint(x, y), tam);
        }
        case afDefecto:
            break;
    }
    return QRect(QPoint(0, 0), propia.size());
}

TqvFormContainer::TqvFormContainer(QWidget *parent) : QWidget(parent) {
    color_ = palette().color(QPalette::Window);
    // Hiding a window loses its focus, so the control to come back to is kept here.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *ahora) {
        // Walks up from the new focus and only compares: a held window may be
        // in the middle of its destruction when the focus leaves it.
        for (QWidget *w = ahora ? ahora->parentWidget() : nullptr; w; w = w->parentWidget()) {
            if (w == this) break;
            for (Held &h : held_)
                if (h.form == w) h.ultimoFoco = ahora;
        }
    });
}

TqvFormContainer::~TqvFormContainer() {
    // The windows go with the container as its children; nothing is to be
    // reported about them any more.
    blockSignals(true);
}

QList<QWidget *> TqvFormContainer::FormsOrder() const { return order_; }

QList<QWidget *> TqvFormContainer::Forms() const {
    QList<QWidget *> out;
    for (const Held &h : held_) out.append(h.form);
    return out;
}

TqvFormContainer::Held *TqvFormContainer::Buscar(QWidget *form) {
    for (Held &h : held_)
        if (h.form == form) return &h;
    return nullptr;
}

const TqvFormContainer::Held *TqvFormContainer::Buscar(QWidget *form) const {
    for (const Held &h : held_)
        if (h.form == form) return &h;
    return nullptr;
}

bool TqvFormContainer::Holds(QWidget *form) const { return form && Buscar(form); }

int TqvFormContainer::IndexOf(QWidget *form) const {
    for (qsizetype i = 0; i < held_.size(); ++i)
        if (held_[i].form == form) return static_cast<int>(i);
    throw std::out_of_range("El formulario no está en el contenedor");
}

QWidget *TqvFormContainer::LastForm() const { return order_.isEmpty() ? nullptr : order_.last(); }

void TqvFormContainer::AdoptForm(QWidget *form) {
    if (!form || Buscar(form)) return;
    Held h;
    h.form = form;
    h.propia = QRect(QPoint(0, 0), form->size());
    held_.append(h);
    // A child without frame; it stays hidden until it is shown.
    form->hide();
    // A form made inside the container is already its child: reparenting it
    // again would work out the style of every one of its widgets once more.
    if (form->parentWidget() != this || form->isWindow()) form->setParent(this, Qt::Widget | Qt::FramelessWindowHint);
    // As a child it would let the container's picture show through it.
    form->setAutoFillBackground(true);
    form->hide();
}

bool TqvFormContainer::Quitar(QObject *form) {
    bool estaba = false;
    for (qsizetype i = held_.size() - 1; i >= 0; --i) {
        if (held_[i].form == form) {
            held_.removeAt(i);
            estaba = true;
        }
    }
    // Upcasts only: the pointers are never followed.
    if (order_.removeIf([form](QWidget *w) { return static_cast<QObject *>(w) == form; }) > 0) estaba = true;
    if (activo_ && static_cast<QObject *>(activo_) == form) activo_ = nullptr;
    return estaba;
}

void TqvFormContainer::childEvent(QChildEvent *event) {
    // A window destroyed or taken away by any other means than DestroyForm leaves
    // no entry behind. The child may be half destroyed: it is only compared.
    if (event->type() == QEvent::ChildRemoved) {
        QObject *hijo = event->child();
        if (Quitar(hijo)) emit formRemoved(hijo);
    }
    QWidget::childEvent(event);
}

void TqvFormContainer::Colocar(Held &h) { h.form->setGeometry(GeometriaEmbebida(h.alineacion, size(), h.propia)); }

void TqvFormContainer::Mostrar(QWidget *AForm, bool DestroyCurrent, int Align, bool enfocar) {
    if (!AForm) return;
    AdoptForm(AForm);
    order_.removeAll(AForm);
    order_.append(AForm);

    QWidget *anterior = activo_;
    if (anterior && anterior != AForm) {
        if (DestroyCurrent) {
            DestroyForm(anterior);
        } else {
            if (Held *a = Buscar(anterior)) {
                a->alOcultar = anterior->geometry();
                a->areaAlOcultar = size();
            }
            anterior->hide();
        }
    }
    Held *h = Buscar(AForm);
    if (!h) return;  // destroyed on the way (by the window that was current)
    h->alineacion = AlineacionDeCodigo(Align);
    // Back as it was left, rather than placed anew, when nothing around it changed.
    if (h->alOcultar.isValid() && h->areaAlOcultar == size())
        AForm->setGeometry(h->alOcultar);
    else
        Colocar(*h);
    h->alOcultar = QRect();
    activo_ = AForm;
    AForm->show();
    AForm->raise();

    if (!enfocar) return;
    QWidget *foco = window()->focusWidget();
    if (foco && (foco == AForm || AForm->isAncestorOf(foco))) return;
    // The control that had the focus in the window last time, else its first
    // control in tab order, else the window itself.
    const Held *actual = Buscar(AForm);  // showing may have run code that changed the list
    QWidget *destino = actual ? actual->ultimoFoco.data() : nullptr;
    if (!destino || !AForm->isAncestorOf(destino) || !destino->isVisible() || !destino->isEnabled()) {
        destino = nullptr;
        for (QWidget *w = AForm->nextInFocusChain(); w && w != AForm; w = w->nextInFocusChain()) {
            if (AForm->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                destino = w;
                break;
            }
        }
    }
    (destino ? destino : AForm)->setFocus(Qt::OtherFocusReason);
}

void TqvFormContainer::ShowFormEx(QWidget *AForm, bool DestroyCurrent, const TqvTransicion *, const TqvOpcionesFondo *,
                                  int Align) {
    Mostrar(AForm, DestroyCurrent, Align, true);
}

void TqvFormContainer::ShowForm(QWidget *AForm, bool DestroyCurrent) {
    Mostrar(AForm, DestroyCurrent, afDefecto, false);
}

void TqvFormContainer::DestroyForm(QWidget *F) {
    if (!F) return;
    Quitar(F);
    emit formRemoved(F);
    delete F;
}

void TqvFormContainer::DestroyAll() {
    while (!order_.isEmpty()) DestroyForm(order_.last());
    while (!held_.isEmpty()) DestroyForm(held_.last().form);
}

void TqvFormContainer::SetBackground(const QPixmap &picture) {
    fondo_ = picture;
    update();
}

void TqvFormContainer::SetColor(const QColor &c) {
    color_ = c;
    update();
}

void TqvFormContainer::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), color_);
    if (!fondo_.isNull()) p.drawPixmap(rect(), fondo_);
}

void TqvFormContainer::resizeEvent(QResizeEvent *e) {
    for (Held &h : held_)
        if (h.form->isVisibleTo(this)) Colocar(h);
    QWidget::resizeEvent(e);
}
