/*
 * Adapts the inherited list-and-record form: the constructor rewires the base widgets, and the
 * overrides change what its events do. A change of window activation reaches changeEvent, which
 * calls Activar or Desactivar; PaginaActual, not the tab on screen, decides where Activar returns.
 * The saved-filter box works in two separate steps: a typed name goes to ComboFiltroEscrito, which
 * only accepts or refuses the text, while closing the list goes to ComboFiltroCerrado, which
 * applies the filter to the list's query. Both read qFiltros or the box, so they depend on the
 * filters being loaded.
 */
#include "modulo/contratos/qvForm.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "plataforma/ui/navigator.h"
#include "plataforma/ui/pages.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBLookupCombo.h"
#include "qvlib/qvIBDataSet.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvServicios.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>

TFormMantenimiento::TFormMantenimiento(QWidget *parent) : TFormMantenimientoFacturacion(parent) {
    setObjectName(QStringLiteral("FormMantenimiento"));
    setWindowTitle(QStringLiteral("Mantenimiento"));
    PageControl->setTabText(PageControl->indexOf(TabSheetLista), QStringLiteral("&Lista"));
    PageControl->setTabText(PageControl->indexOf(TabSheetFicha), QStringLiteral("&Ficha"));
    const std::pair<QPushButton *, const char *> botones[] = {{BotonAsc, "&Asc."},        {BotonDesc, "&Desc."},
                                                              {BotonBuscar, "&Buscar"},   {BotonFicha, "&Ficha"},
                                                              {BotonInicial, "&Inicial"}, {BotonColumnas, "&Colum."}};
    for (const auto &[b, t] : botones) b->setText(QString::fromUtf8(t));
    AccionAnadir->setText(QStringLiteral("Añadir registro"));
    AccionModificar->setText(QStringLiteral("Modificar registro"));
    AccionEliminar->setText(QStringLiteral("Eliminar registro"));
    AccionImprimir->setText(QStringLiteral("Imprimir"));
    StaticTextLista->hide();
    // The navigator's own delete runs as the navigator has it.
    wwDBNavegador->beforeAction = nullptr;
    wwDBNavegador->confirmDelete = true;
    // Ordering by a title asks first.
    disconnect(qvDBGridLista, &ui::DBGrid::titleButtonClick, this, nullptr);
    // The disconnect has to stay ahead of this connect. With no slot named it removes every link
    // from this signal to the form, so if it ran afterwards it would drop this one too and a title
    // click would do nothing.
    connect(qvDBGridLista, &ui::DBGrid::titleButtonClick, this,
            [this](const QString &campo) { ui::guard([&] { TituloClick(campo); }); });
    // The saved-filter box takes a typed name; its entering and leaving do nothing.
    qvDBLookupComboFiltro->setEditable(true);
    // Without this, Enter would add the typed text to the items, and ComboFiltroEscrito would then
    // find an unknown name among them and let it pass.
    qvDBLookupComboFiltro->setInsertPolicy(QComboBox::NoInsert);
    // The inner editor exists only once the box is editable, so this follows setEditable. The
    // editor, not the box, receives the double click that eventFilter looks for.
    qvDBLookupComboFiltro->lineEdit()->installEventFilter(this);
    // Emitted on Enter and when the editor loses the focus, so the name is checked both ways.
    connect(qvDBLookupComboFiltro->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { ui::guard([&] { ComboFiltroEscrito(); }); });
    qvDBLookupComboFiltro->OnDropDown = [this](TqvDBLookupCombo &) { ComboFiltroDesplegar(); };
    // FiltroAlCerrarCombo is read at each closing, not here, so it can be switched while the form
    // is alive.
    qvDBLookupComboFiltro->OnCloseUp = [this](TqvDBLookupCombo &, bool cambiado) {
        if (FiltroAlCerrarCombo) ui::guard([&] { ComboFiltroCerrado(cambiado); });
    };
    // The current row stands out only while the grid has the focus; selections are not bold.
    qvDBGridLista->onCalcCellColors = [](ui::DBGrid &g, db::Field *, int fila, bool, ui::CellStyle &estilo) {
        if (fila == g.currentRow() && g.hasFocus()) {
            estilo.background = QColor(0, 0, 128);
            estilo.foreground = Qt::white;
            estilo.font.setBold(true);
        }
    };
}

void TFormMantenimiento::FormShow() {
    try {
        // 1 gives the list and 2 the record; another value, such as 0, gives no page and the tab
        // already showing is kept.
        QWidget *pagina = PaginaActual == 1 ? TabSheetLista : (PaginaActual == 2 ? TabSheetFicha : nullptr);
        if (pagina) PageControl->setCurrentWidget(pagina);
        qvDBGridLista->CargarListaInicial();
        qvDBGridLista->setDataSource(FuenteLista);
        // Reached only when the steps above did not throw; closeEvent clears it again.
        FormularioMostrado = true;
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (...) {
        MostrarMensaje(QStringLiteral("Error en Show"), qv::TextoError(std::current_exception()));
    }
}

void TFormMantenimiento::changeEvent(QEvent *e) {
    TFormMantenimientoFacturacion::changeEvent(e);
    // Qt sends this same event when the window gains and when it loses activation, hence the
    // isActiveWindow test below. The base has already handled the event, whatever its type.
    if (e->type() != QEvent::ActivationChange) return;
    ui::guard([&] {
        if (isActiveWindow())
            Activar();
        else
            Desactivar();
    });
}

void TFormMantenimiento::Activar() {
    // With 0 no page is in use yet and nothing is entered. Any value other than 0 and 1 is treated
    // below as the record page.
    if (PaginaActual == 0) return;
    if (PaginaActual == 1) {
        IrALista();
        if (RejillaLista && RejillaLista->isEnabled()) RejillaLista->setFocus();
    } else {
        IrAFicha();
        if (PrimerControl && PrimerControl->isEnabled()) PrimerControl->setFocus();
    }
    StaticTextLista->hide();
    LiberarMemoria();
}

void TFormMantenimiento::Desactivar() {
    LiberarMemoria();
    // Done whichever page was in use: first the visible tab, then the entry step of the record
    // page.
    PageControl->setCurrentWidget(TabSheetFicha);
    IrAFicha();
}

void TFormMantenimiento::closeEvent(QCloseEvent *e) {
    FormularioMostrado = false;
    qFiltros.close();
    if (db::DataSet *l = DataSetLista(); l && l->active()) l->close();
    // Goes straight to QWidget, so the closing done here is the form's own: the flag, the filters
    // and the list, each dataset before the event is passed on.
    QWidget::closeEvent(e);
}

bool TFormMantenimiento::eventFilter(QObject *o, QEvent *e) {
    if (o == qvDBLookupComboFiltro->lineEdit() && e->type() == QEvent::MouseButtonDblClick) {
        qvDBLookupComboFiltro->showPopup();
        // Consumes the double click; otherwise the editor would also select the word under the
        // pointer while the list is open.
        return true;
    }
    // No handling on entering or leaving: an empty box keeps the list as it is.
    if (o == qvDBLookupComboFiltro && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut))
        return QWidget::eventFilter(o, e);
    return TFormMantenimientoFacturacion::eventFilter(o, e);
}

void TFormMantenimiento::ComboFiltroDesplegar() {
    QAbstractItemView *lista = qvDBLookupComboFiltro->view();
    QPalette colores = lista->palette();
    // Changes only the background in a copy of the view's palette, so its other colours stay; the
    // copy takes effect when it is set back.
    colores.setColor(QPalette::Base, QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase));
    lista->setPalette(colores);
    // The hint is the name in the current row of qFiltros. With the filters closed or empty the
    // null string removes the hint left by an earlier drop.
    lista->setToolTip(qFiltros.active() && !qFiltros.isEmpty()
                          ? qFiltros.fieldByName(QStringLiteral("NOMBREFILTRO")).asString()
                          : QString());
}

void TFormMantenimiento::ComboFiltroEscrito() {
    const QString nombre = qvDBLookupComboFiltro->currentText();
    // An empty box and a listed name both end here without touching the list; findText gives -1
    // for a name it does not have.
    if (nombre.isEmpty() || qvDBLookupComboFiltro->findText(nombre, Qt::MatchExactly) >= 0) return;
    qv::MostrarMensajeSimple(QStringLiteral("Filtro: ") + nombre + QStringLiteral("\n     ¡No Existe!"));
    // Refused: the box shows the filter it had.
    const int actual = qvDBLookupComboFiltro->currentIndex();
    // Typing does not move the current index, so it still points at the previous filter; -1 means
    // there was none and the box is emptied. Only the text changes, not the selection.
    qvDBLookupComboFiltro->setEditText(actual >= 0 ? qvDBLookupComboFiltro->itemText(actual) : QString());
}

void TFormMantenimiento::ComboFiltroCerrado(bool Cambiado) {
    // Null both when there is no list dataset and when it is of another class, so one test covers
    // the two.
    auto *q = dynamic_cast<TqvIBQuery *>(DataSetLista());
    if (!q || !Cambiado || !qFiltros.active() || qFiltros.isEmpty()) return;
    // A saved filter belongs to the query named in NOMBREQUERY. One stored for another query is
    // refused before anything in the list is changed.
    if (qFiltros.fieldByName(QStringLiteral("NOMBREQUERY")).asString() != q->name()) {
        qv::MostrarMensajeSimple(QStringLiteral("El formato no era el esperado"));
        return;
    }
    AplicarFiltroActual(*q, false);
    OrdenarYMostrarFiltro(q);
}

void TFormMantenimiento::EliminarRegistro() {
    // The library form deletes at once: no question and no message of its own.
    if (db::DataSet *f = DataSetFicha(); f && f->active() && !f->isEmpty()) {
        f->remove();
        // For this dataset class the deletion is committed straight away, after the row is
        // removed; for another class no commit is made here.
        if (auto *t = dynamic_cast<TqvIBDataSet *>(f)) t->Commit(false);
    }
}

void TFormMantenimiento::RejillaDobleClick() {
    qvDBGridLista->setFocus();
    // As the "&Ficha" accelerator does.
    QKeyEvent pulsa(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier, QStringLiteral("f"));
    // The event can live on the stack because sendEvent delivers it before returning; a posted
    // event would outlive it.
    QApplication::sendEvent(qvDBGridLista, &pulsa);
    PageControl->requestChange(PageControl->indexOf(TabSheetFicha), true);
}

void TFormMantenimiento::TituloClick(const QString &Campo) {
    // A negative index means the field has no column, and the question then shows the field's
    // name. The ordering below uses the field in either case, never the title.
    const int columna = qvDBGridLista->columnOf(Campo);
    const QString titulo = columna >= 0 ? qvDBGridLista->columns().at(columna).title : Campo;
    if (!ConfirmarProceso(QStringLiteral("Confirmar Ordenación"), QStringLiteral("\n¿ Desea Ordenar por el campo: ") +
                                                                      titulo + QStringLiteral(" Ascendentemente ?")))
        return;
    TituloRejillaClick(Campo);
}
