// The clerk's own process: TarvoModulo's data modules and main window on the
// database, the window under test opened as a clerk opens it, and each step
// chosen from what the screen shows (or read from the case being replayed),
// done through the window script seam and checked.
#include "tests/modulo/contratos/empleado/empleado.h"
#include "tests/modulo/contratos/empleado/empleado_modelo.h"
#include "tests/modulo/contratos/empleado/empleado_ventanas.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/contratos/DialogoFiltrar.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/programa/ModulosPrograma.h"
#include "modulo/programa/VentanasPrograma.h"
#include "modulo/programa/principal.h"
#include "plataforma/fb/fb.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/dbgrid.h"
#include "plataforma/ui/navigator.h"
#include "plataforma/ui/pages.h"
#include "plataforma/ui/uiscript.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvEtiquetas.h"
#include "qvlib/qvFormContainer.h"
#include "qvlib/qvScan.h"
#include "tests/fixture/fixture.h"
#include "tests/fixture/rejilla.h"

#include <vector>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QValidator>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace empleado {

namespace {

// Standard output carries the run's report, one line per event with tabs between its fields. It is
// flushed line by line because the process can end through _Exit, which does not flush stdio
// buffers.
void Escribir(const QString &Linea) {
    std::fputs((Linea + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Ends the process on the spot with kEstadoFallo. No destructor runs and no window closes, so
// nothing after the failure can store data or ask another question. The text is escaped to fit the
// one-line report.
[[noreturn]] void Fallar(const QString &Por) {
    Escribir(QStringLiteral("fallo\t") + ui::DialogService::escapeText(Por));
    std::fflush(stderr);
    std::_Exit(kEstadoFallo);
}

// ---------------------------------------------------------------- finding what is on screen

QList<QWidget *> Nombrados(QWidget *Raiz, const QString &Nombre) {
    // findChildren looks below Raiz and leaves Raiz itself out, so it is tested apart. The search
    // is recursive, which lets a path skip the levels between two names.
    QList<QWidget *> out;
    if (Raiz->objectName() == Nombre) out.append(Raiz);
    out.append(Raiz->findChildren<QWidget *>(Nombre));
    return out;
}

// The first visible widget that the script finds by that path under Raiz, as the seam looks it up.
QWidget *Hallar(QWidget *Raiz, const QStringList &Partes) {
    // Works level by level: the widgets found for one name are the roots for the next. With no
    // parts left the level is Raiz itself, so the result is Raiz if it is visible and null if not.
    QList<QWidget *> nivel{Raiz};
    for (const QString &p : Partes) {
        QList<QWidget *> hallados;
        // Nested widgets of one level can reach the same descendant twice; the check keeps it once
        // and in the order found, which decides the widget returned when several match.
        for (QWidget *w : nivel)
            for (QWidget *n : Nombrados(w, p))
                if (!hallados.contains(n)) hallados.append(n);
        nivel = hallados;
    }
    for (QWidget *w : nivel)
        if (w->isVisible()) return w;
    return nullptr;
}

// The shortest path of object names from Raiz that the script resolves to W;
// empty when W has no name or no path reaches it.
QString Ruta(QWidget *W, QWidget *Raiz) {
    // A path is accepted only if Hallar leads back to W itself. Hallar returns visible widgets, so
    // a hidden W below Raiz gets an empty path, and callers that build a click must check for
    // that.
    if (!W || !Raiz || W->objectName().isEmpty() || Raiz->objectName().isEmpty()) return {};
    if (W == Raiz) return Raiz->objectName();
    QStringList medio;
    for (QWidget *p = W->parentWidget(); p && p != Raiz; p = p->parentWidget())
        if (!p->objectName().isEmpty()) medio.prepend(p->objectName());
    // Tries the bare name first and then adds the nearest named ancestors. For W named E under A
    // and B in window V, the order is V/E, V/B/E, V/A/B/E; the longer forms are needed when
    // another visible E would be found first.
    for (int k = 0; k <= medio.size(); ++k) {
        QStringList partes{Raiz->objectName()};
        partes << medio.mid(medio.size() - k) << W->objectName();
        if (Hallar(Raiz, partes.mid(1)) == W || Hallar(Raiz, partes) == W) return partes.join(QLatin1Char('/'));
    }
    return {};
}

// Walks up from W, so a cell editor or another inner widget of a grid leads to the grid as well as
// the grid itself does.
ui::DBGrid *RejillaDe(QWidget *W) {
    for (QWidget *p = W; p; p = p->parentWidget())
        if (auto *g = qobject_cast<ui::DBGrid *>(p)) return g;
    return nullptr;
}

TCustomQvDBEditLookup *BusquedaDe(QWidget *W) { return dynamic_cast<TCustomQvDBEditLookup *>(W); }

// The field a control is bound to, and its dataset; null when it is not.
db::Field *CampoDe(QWidget *W, db::DataSet **Ds = nullptr) {
    // The lookup is tested before the general data control because it gives its field and source
    // through its own methods. Ds is written even when nothing is bound, so the caller never keeps
    // an old dataset.
    db::Field *f = nullptr;
    db::DataSet *d = nullptr;
    if (auto *l = BusquedaDe(W)) {
        f = l->Field();
        d = l->DataSource() ? l->DataSource()->dataSet() : nullptr;
    } else if (auto *c = dynamic_cast<ui::DataControl *>(W)) {
        f = c->field();
        d = c->fieldLink().dataSet();
    } else if (auto *e = qobject_cast<QLineEdit *>(W)) {
        // A spin box's or date edit's own line edit: its box is the control.
        if (auto *caja = qobject_cast<QAbstractSpinBox *>(e->parentWidget())) return CampoDe(caja, Ds);
    }
    if (Ds) *Ds = d;
    return f;
}

// Accepts null, so callers can pass the result of a search straight in.
bool Usable(QWidget *W) { return W && W->isVisible() && W->isEnabled(); }

// Makes text fit for a "teclea" step, where '<' opens a key name and '#' a comment: "a<b#" becomes
// "a<<b\#". AntesDelPaso undoes both replacements, so the two places must change together.
QString Escapar(const QString &Texto) {
    QString t = Texto;
    t.replace(QLatin1Char('<'), QLatin1String("<<"));
    t.replace(QLatin1Char('#'), QLatin1String("\\#"));
    return t;
}

// The caption a clerk reads for a control: its labels and its field's title.
QStringList Rotulos(QWidget *W, db::Field *F) {
    // Gathers captions from the field, from labels whose buddy is W and from the labels the
    // control itself carries. W may be null for a grid cell, which leaves the field's title alone.
    // ComprobarDialogos later looks for these words in messages.
    QStringList r;
    if (F) {
        r << F->displayLabel();
    }
    if (W) {
        for (QLabel *l : W->window()->findChildren<QLabel *>())
            if (l->buddy() == W) r << l->text();
        if (auto *e = dynamic_cast<qv::ConEtiquetas *>(W))
            for (QLabel *l : {e->Etiqueta1(), e->Etiqueta2()})
                if (l) r << l->text();
        if (auto *l = BusquedaDe(W))
            for (QLabel *e : {l->Etiqueta1(), l->Etiqueta2()})
                if (e) r << e->text();
    }
    QStringList limpios;
    // Cleans a caption to the form a message would use: "&Fecha~alta:" becomes "Fecha alta".
    // Captions under two characters are dropped, since a single letter would be found in nearly
    // any message and make the check pass.
    for (QString t : r) {
        t.remove(QLatin1Char('&'));
        t.replace(QLatin1Char('~'), QLatin1Char(' '));
        t = t.trimmed();
        while (t.endsWith(QLatin1Char(':'))) t.chop(1);
        t = t.trimmed();
        if (t.size() >= 2 && !limpios.contains(t)) limpios << t;
    }
    return limpios;
}

QString TituloColumna(const ui::DBGrid *G, int Columna) {
    QString t = G->columns().value(Columna).title;
    t.replace(QLatin1Char('~'), QLatin1Char(' '));
    return t.trimmed();
}

// Faults the clerk finds that are known and being mended apart, each with the
// kept case that shows it (casos_pendientes/): reported as pending, and the run
// goes on past them. Each entry goes as soon as its mend lands, and its case
// moves to casos/.
struct TPendiente {
    const char *Etiqueta;  // the start of the check's line
    const char *Paso;      // the start of the step it happens at; empty: any
    const char *Texto;     // words the line holds; empty: any
};
// Empty while no fault is pending (a plain array cannot be).
const std::vector<TPendiente> kPendientes = {};

// An entry applies when its three parts match together; an empty part matches everything. With
// kPendientes empty the result is false and Comprobar reports each fault as a failure.
bool Pendiente(const QString &Linea, const QString &Paso) {
    for (const TPendiente &p : kPendientes)
        if (Linea.startsWith(QString::fromUtf8(p.Etiqueta)) && Paso.startsWith(QString::fromUtf8(p.Paso)) &&
            Linea.contains(QString::fromUtf8(p.Texto)))
            return true;
    return false;
}

// Two numbers as a clerk reads them (a decimal comma or point), to the cent.
bool MismoNumero(const QString &A, const QString &B) {
    // Both texts must be numbers, otherwise the result is false, even for two equal words. Callers
    // that compare text do so separately.
    bool a = false, b = false;
    const double x = QString(A).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&a);
    const double y = QString(B).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&b);
    // The margin is 0.0051 while A is at most 1 in size and grows in proportion above that: with A
    // at 10 it is 0.051. It follows A and not B, so the order of the arguments counts.
    return a && b && std::abs(x - y) < 0.0051 * qMax(1.0, std::abs(x));
}

// ---------------------------------------------------------------- what the clerk types

struct TTecleo {
    QString Texto;        // what is typed before the closing key
    QString Cierre;       // "<Tab>", "<Enter>", "<Esc>" or empty
    bool Valido = false;  // the field must then hold it
};

}  // namespace

// ================================================================ the clerk

class TEmpleado {
public:
    // The options, description, main window and connection are kept as references and must outlive
    // this object. The generator is seeded from the case, so the same seed gives the same draws;
    // adding, removing or reordering a draw changes the later steps of a generated run, though not
    // a replay, which reads its steps from the list.
    TEmpleado(const TOpcionesEmpleado &O, const TDescripcionVentana &D, TFormPrincipalFacturacion &P,
              fb::Database &Consulta)
        : o_(O), d_(D), p_(P), consulta_(Consulta), modelo_(D, Consulta), azar_(O.Caso.Semilla) {
        // The record of the run takes the case's window, size and seed but starts without steps;
        // Siguiente and Responder fill them in as they happen.
        hecho_ = O.Caso;
        hecho_.Lista.clear();
        modelo_.Preparar();
    }

    QStringList Siguiente();
    ui::ScriptedAnswer Responder(const ui::DialogRequest &R);
    // The step that could not be done: the run goes on (a replay's step whose
    // ground an earlier step left out, a control that a message took away).
    bool Omitir(const ui::UiScriptStep &, const QString &Por) {
        // The mark makes ComprobarTecleo pass over the typed value, which may not have reached its
        // field. Returning true tells the script that the step was dealt with.
        Escribir(QStringLiteral("omitido\t%1\t%2").arg(n_).arg(ui::DialogService::escapeText(Por)));
        omitido_ = true;
        return true;
    }
    // The checks of the step that closed the program, while its data modules are there.
    void ComprobarCierre() {
        // Siguiente checks a step when it is asked for the following one. The step that closes the
        // program has no such later call, so its check is made from here.
        const QString f = Comprobar();
        if (!f.isEmpty()) Fallar(f);
    }
    // After the program's end: what the database holds then.
    void ComprobarFinal();
    bool Cerrado() const { return cerrado_; }
    void MarcarCerrado() { cerrado_ = true; }

private:
    // ---- choosing
    QString Generar();
    QString PasoEnModal(QWidget *Modal);
    QString PasoEnVentana(QWidget *V);
    QString PasoNavegador(QWidget *V);
    QString PasoCampo(QWidget *V);
    QString PasoTecleo(QWidget *Foco);
    QString PasoRejilla(QWidget *V);
    QString PasoTeclasRejilla(ui::DBGrid *G);
    QString PasoPestana(QWidget *V);
    QString PasoBoton(QWidget *V);
    TTecleo Valor(QWidget *Control, db::Field *Campo);
    QString Codigo(TCustomQvDBEditLookup *L, bool Existente);
    QStringList CodigosDe(TCustomQvDBEditLookup *L);
    // Both ends are included. bounded leaves out its upper limit, hence the 1 added: Entre(0, 99)
    // draws one of 100 values. Hasta must not be below Desde.
    int Entre(int Desde, int Hasta) { return Desde + int(azar_.bounded(quint32(Hasta - Desde + 1))); }
    // True for that many draws in a hundred: Azar(70) holds for 0 to 69.
    bool Azar(int Porciento) { return int(azar_.bounded(100u)) < Porciento; }
    template <class T>
    const T &Uno(const QList<T> &L) {
        // L must not be empty, which callers check first. The reference points into L and lasts no
        // longer than the list does.
        return L.at(int(azar_.bounded(quint32(L.size()))));
    }

    // ---- checking
    void AntesDelPaso(const QString &Orden);
    QString Comprobar();
    void Trazar(const TEfectosPaso &Efectos);
    QString ComprobarRejillas();
    QString ComprobarDialogos();
    QString ComprobarTecleo();
    QString ComprobarEstado();
    TEfectosPaso Efectos();

    QWidget *VentanaPrueba() const;
    bool FichaVisible() const {
        QWidget *v = VentanaPrueba();
        QWidget *f = v ? v->findChild<QWidget *>(QStringLiteral("TabSheetFicha")) : nullptr;
        return f && f->isVisible();
    }
    QWidget *Frente() const { return p_.FormContainer() ? p_.FormContainer()->ActiveForm() : nullptr; }
    // DataSet is a function asked again at each search, so no dataset pointer is stored in the
    // description. The pointer returned refers to an element of d_.Tablas; null means that the
    // model does not follow this dataset.
    const TTablaModelo *TablaDe(const db::DataSet *Ds) const {
        for (const TTablaModelo &t : d_.Tablas)
            if (t.DataSet && t.DataSet() == Ds) return &t;
        return nullptr;
    }
    // An empty string stands for no record: a dataset outside the model, a closed or empty one, or
    // one without the key field. The callers take an empty key as nothing to check.
    QString ClaveActual(db::DataSet *Ds) const {
        const TTablaModelo *t = TablaDe(Ds);
        if (!t || !Ds->active() || Ds->isEmpty()) return {};
        db::Field *k = Ds->findField(t->Clave);
        return k ? ValorNormal(k->value()) : QString();
    }

    const TOpcionesEmpleado &o_;
    const TDescripcionVentana &d_;
    TFormPrincipalFacturacion &p_;
    fb::Database &consulta_;
    const bool traza_ = qEnvironmentVariableIsSet("EMPLEADO_TRAZA");
    TModelo modelo_;
    QRandomGenerator azar_;
    // The steps and answers as they were really given, in the shape of a case. n_ indexes its
    // list, so a step is appended right after n_ grows.
    TCaso hecho_;
    int n_ = -1;                 // the step under way (index into hecho_.Lista)
    int respuestaRepetida_ = 0;  // answers of the replayed step given so far
    bool final_ = false;         // the closing step was given
    bool cerrado_ = false;       // the program closed
    bool omitido_ = false;
    // The model's picture before the step under way. Comprobar compares it with a new one and then
    // keeps the new one for the next step.
    TFoto antes_;
    // Counts the record codes made up in this run, so that two of them differ.
    int codigosNuevos_ = 0;
    // Codes read for each lookup, by control name, so the database is asked once per name. An
    // empty list is stored too, after a failed reading.
    QHash<QString, QStringList> codigos_;

    // What the step under way was meant to do, for its checks.
    struct TIntencion {
        QString Orden;
        // The step may destroy these widgets. QPointer then turns null, which the checks can test;
        // the name of the pressed one is copied for the same reason.
        QPointer<QWidget> Foco;        // the control with the focus before it
        QPointer<ui::DBGrid> Rejilla;  // the grid it acts on
        int FilaRejilla = -1;          // the grid's current row before it
        QString ClaveDestino;          // the record typed into
        db::DataSet *DsDestino = nullptr;
        QString CampoDestino;
        QStringList RotulosDestino;
        TTecleo Tecleo;
        QString Esperado;  // what the field then holds
        // True when text and a closing Tab or Enter go into a field that can take them. The value
        // check and the rule that a refusal names its field depend on it.
        bool HayTecleo = false;
        QString TablaBorrar, ClaveBorrar;  // the record a delete question is about
        QString VentanaFrente;             // the window in front before it
        QPointer<QWidget> Pulsado;         // the widget a "clic NAME" (or Space on a button) presses
        QString NombrePulsado;
        bool PulsadoEnModal = false;
        bool EnNavegador = false;   // ... a button of the window's navigator
        bool Entrada = false;       // the clerk changes a field's value in it
        bool FichaVisible = false;  // the window's record tab was shown
    } i_;
    // A pick in the search window, checked once it has closed.
    struct TEleccion {
        // A pick passes through three copies. candidato_ is where a search opened from the present
        // focus would write, buscando_ holds that target while a search window is open, and
        // eleccion_ adds the code accepted, with Pendiente set until ComprobarTecleo has compared
        // it with the record.
        db::DataSet *Ds = nullptr;
        QString Clave, Campo, Codigo;
        QString Orden;
        bool Pendiente = false;
    } eleccion_, buscando_, candidato_;
    QPointer<QWidget> buscandoEn_;     // the search window buscando_ is for
    QList<ui::ShownDialog> dialogos_;  // of the step under way
    QStringList respuestas_;           // their answers, in words

    // The widget a step's path names, as the script finds it.
    QWidget *Resolver(const QString &Camino) const;
    // The record and field that a search opened from that control writes to.
    TEleccion DestinoBusqueda(QWidget *Foco) const;
};

QWidget *TEmpleado::Resolver(const QString &Camino) const {
    // The roots are tried from the front backwards: the modal window, the window under test, the
    // main window. A name that exists in two of them therefore means the one in front.
    const QStringList partes = Camino.split(QLatin1Char('/'));
    for (QWidget *raiz : {QApplication::activeModalWidget(), VentanaPrueba(), static_cast<QWidget *>(&p_)}) {
        if (!raiz) continue;
        // The first part may be the root's own name or already a widget below it, so the path is
        // tried without it and then whole.
        if (raiz->objectName() == partes.first())
            if (QWidget *w = Hallar(raiz, partes.mid(1))) return w;
        if (QWidget *w = Hallar(raiz, partes)) return w;
    }
    return nullptr;
}

TEmpleado::TEleccion TEmpleado::DestinoBusqueda(QWidget *Foco) const {
    // Returns an empty target, with Ds null, whenever a pick could not be stored. AntesDelPaso
    // tests Ds and the key before it expects a pick to arrive.
    TEleccion e;
    if (!Foco) return e;
    ui::DBGrid *g = RejillaDe(Foco);
    TCustomQvDBEditLookup *l = BusquedaDe(Foco);
    // With the focus on the grid, an open cell editor may itself be a lookup, and its field is
    // then the target.
    if (!l && g && g->editorOpen()) l = BusquedaDe(g->currentEditor());
    db::DataSet *ds = nullptr;
    db::Field *f = nullptr;
    if (l) {
        ds = l->DataSource() ? l->DataSource()->dataSet() : nullptr;
        f = l->Field();
    } else if (g) {
        ds = g->dataSet();
        // The view's current cell is preferred; currentColumn serves when the view has no valid
        // index.
        f = g->columnField(g->currentIndex().isValid() ? g->currentIndex().column() : g->currentColumn());
    }
    if (!ds || !f || !TablaDe(ds) || !ds->active() || ds->isEmpty()) return e;
    // A record that is not being edited, under a source that does not start an
    // edit, takes no pick: the search only shows.
    db::DataSource *fuente = l ? l->DataSource() : g->dataSource();
    if (ds->state() != db::State::Edit && ds->state() != db::State::Insert && !(fuente && fuente->autoEdit())) return e;
    if (f->readOnly() || !ds->canModify()) return e;
    e.Ds = ds;
    e.Campo = f->fieldName();
    // In a grid the key is read from the row under the view's cursor, not from the dataset's
    // active record. The row must lie within the cached rows to be readable; otherwise the active
    // record's key is used.
    if (g && g->dataSet() == ds && g->currentIndex().isValid() && g->currentIndex().row() < ds->cachedCount())
        e.Clave = TModelo::LeerFila(*ds, TablaDe(ds)->Clave, {}, g->currentIndex().row()).Clave;
    else
        e.Clave = ClaveActual(ds);
    return e;
}

QWidget *TEmpleado::VentanaPrueba() const {
    // Looks among the forms of the container by class name, so the window is found while another
    // one is in front. Null means that it is not open.
    if (!p_.FormContainer()) return nullptr;
    for (QWidget *w : p_.FormContainer()->Forms())
        if (w && w->objectName() == d_.Clase) return w;
    return nullptr;
}

// ---------------------------------------------------------------- the step hook

QStringList TEmpleado::Siguiente() {
    // Called by the script for its next line. It first checks the step that has just ended, then
    // picks and reports a new one and notes its intent, before the script carries it out. An empty
    // list ends the script.
    if (n_ >= 0) {
        const QString fallo = Comprobar();
        if (!fallo.isEmpty()) Fallar(fallo);
    } else {
        // Before the first step there is nothing to check; the picture taken is the base of the
        // first comparison.
        antes_ = modelo_.Foto();
    }
    QString orden;
    if (o_.Repetir && n_ + 1 < o_.Caso.Lista.size()) {
        orden = o_.Caso.Lista.at(n_ + 1).Orden;
    } else if (o_.Repetir) {
        // The replay ends as a run does, the clerk leaving the program (a window
        // left open by its last step closed with it), unless its last step did.
        if (final_ || (!o_.Caso.Lista.isEmpty() && o_.Caso.Lista.last().Orden == QLatin1String("salir"))) return {};
        final_ = true;
        orden = QStringLiteral("salir");
    } else if (n_ + 1 < o_.Caso.Pasos) {
        // The first step opens the window and the rest are drawn. With Pasos at 3 the orders are
        // the opening, two generated steps and "salir", and the fourth is followed by the empty
        // list.
        orden = n_ + 1 == 0 ? d_.Abrir : Generar();
    } else if (!final_) {
        final_ = true;
        orden = QStringLiteral("salir");
    } else {
        return {};
    }
    // The counter grows before the report and the notes, since both, and the answers given during
    // the step, refer to the new step.
    ++n_;
    respuestaRepetida_ = 0;
    hecho_.Lista << TPaso{orden, {}, {}};
    Escribir(QStringLiteral("paso\t%1\t%2").arg(n_).arg(orden));
    // Has to come last: it reads the screen as it stands before the step and clears the dialogs of
    // the one before.
    AntesDelPaso(orden);
    return {orden};
}

// Called while a dialog is waiting, possibly several times in one step. The answer comes from the
// replayed case if it has one left, else from a mild default in a replay, else from the generator.
// It is then recorded and reported in the same words.
ui::ScriptedAnswer TEmpleado::Responder(const ui::DialogRequest &R) {
    ui::ScriptedAnswer a(ui::Answer::Close);
    bool elegida = false;
    if (o_.Repetir && n_ >= 0 && n_ < o_.Caso.Lista.size()) {
        const QStringList &dadas = o_.Caso.Lista.at(n_).Respuestas;
        // Answers are used in their order within the step. One that cannot be read counts as used
        // and leaves the choice to the default below.
        if (respuestaRepetida_ < dadas.size()) elegida = LeerRespuesta(dadas.at(respuestaRepetida_++), a);
    }
    if (!elegida && o_.Repetir) {
        // A dialog the replayed step did not bring up before: the mildest answer.
        for (ui::Answer x : {ui::Answer::Cancel, ui::Answer::No, ui::Answer::OK})
            if (R.offers(x)) {
                // The first of Cancel, No and OK that the dialog offers is taken; if it offers
                // none of them the answer stays Close. No random draw is made in a replay.
                a = ui::ScriptedAnswer(x);
                break;
            }
        elegida = true;
    }
    if (!elegida) {
        if (R.kind == ui::DialogKind::TextRequest) {
            // Seven times in ten the request is cancelled; otherwise its own initial text is given
            // back unchanged.
            a = Azar(70) ? ui::ScriptedAnswer(ui::Answer::Cancel) : ui::ScriptedAnswer::typed(R.initialText);
        } else if (R.buttons.isEmpty()) {
            a = ui::ScriptedAnswer(ui::Answer::OK);
        } else if (Azar(4)) {
            a = ui::ScriptedAnswer(ui::Answer::Close);  // the question closed with its box
        } else {
            a = ui::ScriptedAnswer(Uno(R.buttons));
        }
    }
    const QString texto = TextoRespuesta(a);
    const QString dicho = QStringLiteral("«%1»: %2").arg(R.title.trimmed(), R.text.simplified());
    if (n_ >= 0 && n_ < hecho_.Lista.size()) hecho_.Lista[n_].Respuestas << texto;
    Escribir(QStringLiteral("respuesta\t%1\t%2\t%3").arg(n_).arg(texto, ui::DialogService::escapeText(dicho)));
    respuestas_ << texto;
    return a;
}

// ---------------------------------------------------------------- choosing a step

QString TEmpleado::Generar() {
    // What takes the input comes first: an open popup gets Esc and a modal window its own kind of
    // step. If the window under test is closed or behind another, the step is to open it again.
    if (QApplication::activePopupWidget()) return QStringLiteral("teclea <Esc>");
    if (QWidget *m = QApplication::activeModalWidget()) return PasoEnModal(m);
    QWidget *v = VentanaPrueba();
    if (!v) return d_.Abrir;
    QWidget *frente = Frente();
    if (frente != v) return d_.Abrir;
    // A kind of step may find nothing to act on and return an empty text. After eight such draws
    // Tab is used, so the run still has a step.
    for (int intento = 0; intento < 8; ++intento) {
        const QString paso = PasoEnVentana(v);
        if (!paso.isEmpty()) return paso;
    }
    return QStringLiteral("teclea <Tab>");
}

QString TEmpleado::PasoEnModal(QWidget *Modal) {
    // The draw splits in hundredths, mainly among Down (30), Enter (22) and the accept button
    // (12). A button that is not usable lets the draw fall to the next test: with 65 and no accept
    // button, it is the cancel button, and failing that Esc.
    if (auto *scan = qobject_cast<TqvScan *>(Modal)) {
        const int r = Entre(0, 99);
        if (r < 30) return QStringLiteral("teclea <Down>");
        if (r < 38) return QStringLiteral("teclea <Up>");
        if (r < 60) return QStringLiteral("teclea <Enter>");
        if (r < 72 && Usable(scan->BitBtnAceptar)) return QStringLiteral("clic qvScan/BitBtnAceptar");
        if (r < 80 && Usable(scan->BitBtnCancelar)) return QStringLiteral("clic qvScan/BitBtnCancelar");
        if (r < 88) return QStringLiteral("teclea <Esc>");
        if (r < 92) return QStringLiteral("teclea <PgDown>");
        return QStringLiteral("teclea ") + QChar(QLatin1Char(char('a' + Entre(0, 25))));
    }
    // Any other modal window: closed or answered through its own buttons.
    static const QStringList textos = {QStringLiteral("Aceptar"), QStringLiteral("Cancelar"), QStringLiteral("Cerrar"),
                                       QStringLiteral("Salir"),   QStringLiteral("Sí"),       QStringLiteral("No"),
                                       QStringLiteral("OK")};
    QList<QAbstractButton *> botones;
    // Buttons are recognised by caption without the '&', and must be reachable by a path, or the
    // click could not be carried out.
    for (QAbstractButton *b : Modal->findChildren<QAbstractButton *>()) {
        QString t = b->text();
        t.remove(QLatin1Char('&'));
        if (Usable(b) && textos.contains(t.trimmed()) && !Ruta(b, Modal).isEmpty()) botones << b;
    }
    // Without a known button, or four times in ten with one, the window gets Esc.
    if (botones.isEmpty() || Azar(40)) return QStringLiteral("teclea <Esc>");
    return QStringLiteral("clic ") + Ruta(Uno(botones), Modal);
}

QString TEmpleado::PasoEnVentana(QWidget *V) {
    QWidget *foco = QApplication::focusWidget();
    // A focus outside the window under test counts as none, which rules out the steps that need a
    // focused control.
    if (foco && !V->isAncestorOf(foco)) foco = nullptr;
    // The limits are cumulative: 16 in 100 for the navigator, 16 for a field, 26 for typing, and
    // so on. A test whose condition fails passes the draw to the ones below: 40 without a focus
    // misses typing and search and becomes a grid step. An empty result makes Generar draw again.
    const int r = Entre(0, 99);
    if (r < 16) return PasoNavegador(V);
    if (r < 32) return PasoCampo(V);
    if (r < 58 && foco) return PasoTecleo(foco);
    if (r < 64 && foco && (BusquedaDe(foco) || RejillaDe(foco)))
        return Azar(70) ? QStringLiteral("teclea <F2>") : QStringLiteral("teclea <F4>");
    if (r < 77) return PasoRejilla(V);
    if (r < 85 && foco && RejillaDe(foco)) return PasoTeclasRejilla(RejillaDe(foco));
    if (r < 91) return PasoPestana(V);
    if (r < 95) return PasoBoton(V);
    if (r < 98 && !d_.Otras.isEmpty()) return Uno(d_.Otras);
    if (r < 99) {
        if (auto *n = V->findChild<ui::DBNavigator *>(QStringLiteral("wwDBNavegador")))
            if (QWidget *b = n->findChild<QWidget *>(QStringLiteral("BotonCerrar")); Usable(b))
                return QStringLiteral("clic ") + Ruta(b, V);
        return {};
    }
    return {};
}

QString TEmpleado::PasoNavegador(QWidget *V) {
    auto *n = V->findChild<ui::DBNavigator *>(QStringLiteral("wwDBNavegador"));
    if (!Usable(n)) return {};
    struct Peso {
        ui::DBNavigator::Button b;
        int peso;
    };
    // The weights add up to 35, so with the ten buttons usable Post has 7 chances in 35, one in
    // five. Editing, storing and cancelling weigh more than moving.
    const Peso pesos[] = {{ui::DBNavigator::First, 2},  {ui::DBNavigator::Prior, 3},  {ui::DBNavigator::Next, 3},
                          {ui::DBNavigator::Last, 2},   {ui::DBNavigator::Insert, 4}, {ui::DBNavigator::Delete, 2},
                          {ui::DBNavigator::Edit, 6},   {ui::DBNavigator::Post, 7},   {ui::DBNavigator::Cancel, 5},
                          {ui::DBNavigator::Refresh, 1}};
    QList<QWidget *> bolsa;
    for (const Peso &p : pesos) {
        QWidget *b = n->button(p.b);
        if (!Usable(b)) continue;
        // A button goes into the bag as many times as it weighs. Those that are not usable are
        // left out and their share passes to the rest.
        for (int i = 0; i < p.peso; ++i) bolsa << b;
    }
    if (bolsa.isEmpty()) return {};
    return QStringLiteral("clic ") + Ruta(Uno(bolsa), V);
}

QString TEmpleado::PasoCampo(QWidget *V) {
    QList<QWidget *> campos;
    // The line edits inside spin boxes and combo boxes are passed over, since the box itself is
    // the control to click. Widgets within a grid are left to PasoRejilla, and those named in
    // NoTocar are not clicked.
    for (QWidget *w : V->findChildren<QWidget *>()) {
        if (!Usable(w) || w->objectName().isEmpty() || d_.NoTocar.contains(w->objectName())) continue;
        if (RejillaDe(w)) continue;
        const bool texto = qobject_cast<QLineEdit *>(w) && !qobject_cast<QAbstractSpinBox *>(w->parentWidget()) &&
                           !qobject_cast<QComboBox *>(w->parentWidget());
        if (texto && static_cast<QLineEdit *>(w)->isReadOnly()) continue;
        if (texto || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w) ||
            qobject_cast<QCheckBox *>(w) || qobject_cast<QPlainTextEdit *>(w))
            campos << w;
    }
    if (campos.isEmpty()) return {};
    QWidget *w = Uno(campos);
    const QString ruta = Ruta(w, V);
    if (ruta.isEmpty()) return {};
    return QStringLiteral("clic ") + ruta;
}

// Picks keys suited to the focused control. The order of the tests matters: a grid comes first
// because its cell editor may be one of the kinds tested later, and a check box before the buttons
// because it is one too.
QString TEmpleado::PasoTecleo(QWidget *Foco) {
    if (ui::DBGrid *g = RejillaDe(Foco)) {
        const int col = g->currentIndex().isValid() ? g->currentIndex().column() : g->currentColumn();
        db::Field *f = g->columnField(col);
        // An open cell editor tells Valor whether the cell is a lookup or a date; without one the
        // grid stands in and the field's type decides.
        QWidget *editor = g->editorOpen() ? g->currentEditor() : nullptr;
        const TTecleo t = Valor(editor ? editor : g, f);
        if (t.Texto.isEmpty() && t.Cierre.isEmpty()) return QStringLiteral("teclea <Tab>");
        return QStringLiteral("teclea ") + Escapar(t.Texto) + t.Cierre;
    }
    if (qobject_cast<QCheckBox *>(Foco)) return QStringLiteral("teclea <Space>");
    // A button takes Space, not text; one the clerk leaves alone is passed by.
    if (qobject_cast<QAbstractButton *>(Foco))
        return Azar(50) && !d_.NoTocar.contains(Foco->objectName()) ? QStringLiteral("teclea <Space>")
                                                                    : QStringLiteral("teclea <Tab>");
    if (qobject_cast<QComboBox *>(Foco) || qobject_cast<QComboBox *>(Foco->parentWidget()))
        return Azar(50) ? QStringLiteral("teclea <Down><Tab>") : QStringLiteral("teclea <Up>");
    // Notes are typed without a closing key, so AntesDelPaso finds no Tab or Enter and the value
    // is not compared.
    if (qobject_cast<QPlainTextEdit *>(Foco))
        return QStringLiteral("teclea ") + Escapar(QStringLiteral("Nota %1").arg(Entre(1, 99)));
    QWidget *control = Foco;
    // The focus can be on the line edit inside a box; the box is what Valor recognises as a date
    // control and what carries the field.
    if (auto *caja = qobject_cast<QAbstractSpinBox *>(Foco->parentWidget())) control = caja;
    const TTecleo t = Valor(control, CampoDe(control));
    if (t.Texto.isEmpty() && t.Cierre.isEmpty()) return QStringLiteral("teclea <Tab>");
    return QStringLiteral("teclea ") + Escapar(t.Texto) + t.Cierre;
}

QString TEmpleado::PasoRejilla(QWidget *V) {
    QList<ui::DBGrid *> rejillas;
    for (ui::DBGrid *g : V->findChildren<ui::DBGrid *>())
        if (Usable(g) && !Ruta(g, V).isEmpty() && g->model() && g->model()->rowCount() > 0) rejillas << g;
    if (rejillas.isEmpty()) return {};
    ui::DBGrid *g = Uno(rejillas);
    QList<int> columnas;
    // A column needs to be shown and bound to a field, since the step names its field.
    for (int c = 0; c < g->model()->columnCount(); ++c)
        if (!g->isColumnHidden(c) && g->columnField(c)) columnas << c;
    if (columnas.isEmpty()) return {};
    // Rows are counted from 1 in a step and the draw stays within the first 40, so a long list
    // does not send the clerk far down.
    const int filas = qMin(g->model()->rowCount(), 40);
    const int fila = Entre(1, filas);
    const int col = Uno(columnas);
    // The step has four words, the path, row and field after "clic". AntesDelPaso and Efectos
    // recognise a cell click by that count, against two words for a click on a widget.
    return QStringLiteral("clic %1 %2 %3").arg(Ruta(g, V)).arg(fila).arg(g->columns().at(col).fieldName);
}

QString TEmpleado::PasoTeclasRejilla(ui::DBGrid *) {
    static const QStringList teclas = {
        QStringLiteral("<Down>"),  QStringLiteral("<Up>"),        QStringLiteral("<Tab>"),
        QStringLiteral("<Enter>"), QStringLiteral("<Insert>"),    QStringLiteral("<F8>"),
        QStringLiteral("<Esc>"),   QStringLiteral("<Shift+Tab>"), QStringLiteral("<F2>")};
    return QStringLiteral("teclea ") + Uno(teclas);
}

QString TEmpleado::PasoPestana(QWidget *V) {
    QStringList paginas;
    for (QTabWidget *t : V->findChildren<QTabWidget *>()) {
        if (!Usable(t)) continue;
        for (int i = 0; i < t->count(); ++i) {
            // The current page is left out because choosing it would change nothing, and a
            // disabled one because it cannot be chosen.
            if (i == t->currentIndex() || !t->isTabEnabled(i)) continue;
            QWidget *p = t->widget(i);
            if (p && !p->objectName().isEmpty()) paginas << p->objectName();
        }
    }
    if (paginas.isEmpty()) return {};
    return QStringLiteral("pulsa ") + V->objectName() + QLatin1Char('/') + Uno(paginas);
}

QString TEmpleado::PasoBoton(QWidget *V) {
    QList<QWidget *> botones;
    for (const QString &n : d_.Botones)
        for (QWidget *b : Nombrados(V, n))
            if (Usable(b) && !Ruta(b, V).isEmpty()) botones << b;
    if (botones.isEmpty()) return {};
    return QStringLiteral("clic ") + Ruta(Uno(botones), V);
}

// Reads up to 40 real codes from the table named in the lookup's own SQL. It uses the clerk's
// separate connection, so the program's transactions are not touched.
QStringList TEmpleado::CodigosDe(TCustomQvDBEditLookup *L) {
    const QString clave = L->objectName();
    if (codigos_.contains(clave)) return codigos_.value(clave);
    QStringList codigos;
    try {
        QString tabla, alias;
        qvsql::ExtraerTabla(L->SQL(), tabla, alias);
        const QString codigo = qvsql::ExtraerCampoCodigo(L->SQL().value(0));
        if (!tabla.isEmpty() && !codigo.isEmpty()) {
            fb::Transaction tr(&consulta_, fb::TransactionParams{fb::Isolation::ReadCommitted, true, false, 0, true});
            tr.start();
            {
                // The inner block ends the statement before its transaction is committed.
                fb::Statement q(&consulta_, &tr);
                q.prepare(QStringLiteral("SELECT FIRST 40 %1 FROM %2%3 ORDER BY 1").arg(codigo, tabla, alias));
                q.open();
                while (q.fetch()) {
                    const QString c = q.value(0).toString().trimmed();
                    // Codes with '#' or '<' are skipped, as both characters have a meaning in a
                    // step.
                    if (!c.isEmpty() && !c.contains(QLatin1Char('#')) && !c.contains(QLatin1Char('<'))) codigos << c;
                }
                q.close();
            }
            tr.commit();
        }
    } catch (...) {
        // A search whose table the clerk cannot read: it types made-up codes there.
    }
    // The list is stored even when it is empty or the reading failed, so a table that cannot be
    // read is not tried again.
    codigos_.insert(clave, codigos);
    return codigos;
}

// Without a lookup, or with no codes read, a request for an existing code also ends in a made-up
// one between ZQ100 and ZQ999.
QString TEmpleado::Codigo(TCustomQvDBEditLookup *L, bool Existente) {
    const QStringList c = L ? CodigosDe(L) : QStringList();
    if (Existente && !c.isEmpty()) return Uno(c);
    return QStringLiteral("ZQ%1").arg(Entre(100, 999));
}

TTecleo TEmpleado::Valor(QWidget *Control, db::Field *Campo) {
    TTecleo t;
    const int r = Entre(0, 99);
    // The closing key is Tab in 55 draws of 100, Enter in 25, none in 12 and Esc in 8. It is drawn
    // before the text, and the lookup branch may replace it with a search key.
    t.Cierre = r < 55   ? QStringLiteral("<Tab>")
               : r < 80 ? QStringLiteral("<Enter>")
               : r < 92 ? QString()
                        : QStringLiteral("<Esc>");
    // Controls listed in Admiten accept a set of characters of their own. Three times in four they
    // get one of these texts; otherwise they are treated by their type like the others.
    if (Control && d_.Admiten.contains(Control->objectName()) && Azar(75)) {
        static const QStringList valores = {QStringLiteral("10|20|30"), QStringLiteral("5"), QStringLiteral("1,5|2"),
                                            QStringLiteral("100")};
        t.Texto = Uno(valores);
        return t;
    }
    // A lookup gets an existing code in 45 draws of 100, part of one followed by a search key in
    // 15, a made-up one in 15, a lower-case one in 10 and nothing in the last 15.
    if (auto *l = BusquedaDe(Control)) {
        const int k = Entre(0, 99);
        if (k < 45) {
            t.Texto = Codigo(l, true);
        } else if (k < 60) {
            const QString c = Codigo(l, true);
            // Half the code is typed, rounded down but at least one character: five characters
            // give two, and one gives one.
            t.Texto = c.left(qMax(1, c.size() / 2));
            t.Cierre = Azar(70) ? QStringLiteral("<F2>") : QStringLiteral("<F4>");
        } else if (k < 75) {
            t.Texto = Codigo(l, false);
        } else if (k < 85) {
            t.Texto = Codigo(l, true).toLower();
        } else {
            t.Texto.clear();
        }
        return t;
    }
    if (qobject_cast<QDateTimeEdit *>(Control)) {
        // Mixes real days with 31 February, which does not exist, and 29 February 2028, which
        // does. Most are typed as bare digits, one with its separators.
        static const QStringList fechas = {QStringLiteral("01012027"), QStringLiteral("31022027"),
                                           QStringLiteral("15062026"), QStringLiteral("29022028"),
                                           QStringLiteral("31122027"), QStringLiteral("01/03/2026")};
        t.Texto = Uno(fechas);
        return t;
    }
    // A control without a field is treated as text, with the length of 30 set below.
    const db::FieldType tipo = Campo ? Campo->dataType() : db::FieldType::String;
    if (db::isNumericType(tipo)) {
        // Besides plain amounts there are a negative one, a number of twenty digits, letters and
        // an empty text, so refusals come up as well as stored values.
        static const QStringList numeros = {QStringLiteral("5"),
                                            QStringLiteral("1,5"),
                                            QStringLiteral("0"),
                                            QStringLiteral("-2"),
                                            QStringLiteral("12"),
                                            QStringLiteral("250,75"),
                                            QStringLiteral("99999999999999999999"),
                                            QStringLiteral("abc"),
                                            QString()};
        t.Texto = Uno(numeros);
        bool ok = false;
        const double v = QString(t.Texto).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        t.Valido = ok && std::abs(v) < 1e6 &&
                   (tipo != db::FieldType::Integer && tipo != db::FieldType::SmallInt && tipo != db::FieldType::LargeInt
                        ? true
                        : !t.Texto.contains(QLatin1Char(',')));
        return t;
    }
    if (tipo == db::FieldType::Date || tipo == db::FieldType::DateTime || tipo == db::FieldType::Time) {
        static const QStringList fechas = {QStringLiteral("01/01/2027"), QStringLiteral("31/02/2027"), QString()};
        t.Texto = Uno(fechas);
        return t;
    }
    const int tam = Campo && Campo->size() > 0 ? Campo->size() : 30;
    const bool codigo = Campo && Campo->fieldName().toUpper().contains(QLatin1String("CODIGO"));
    const int k = Entre(0, 99);
    if (codigo) {
        if (k < 70) {
            // The code joins the seed's last two digits and a counter: seed 1234 gives E341, then
            // E342. Cutting from the left keeps the counter, so in a field of three characters
            // they are 341 and 342 and still differ.
            QString c = QStringLiteral("E%1%2").arg(o_.Caso.Semilla % 100).arg(++codigosNuevos_);
            t.Texto = c.right(qMax(1, tam));
        } else if (k < 85) {
            t.Texto = QStringLiteral("DEMO-001").left(tam);
        } else {
            t.Texto.clear();
        }
    } else if (k < 40) {
        t.Texto = QStringLiteral("Prueba %1").arg(Entre(1, 999));
    } else if (k < 55) {
        t.Texto = QStringLiteral("Núñez y Compañía");
    } else if (k < 65) {
        t.Texto = QStringLiteral("O'Brien");
    } else if (k < 80) {
        // Five characters more than the field holds, to see what the control or the program does
        // with the excess.
        t.Texto = QString(tam + 5, QLatin1Char('x'));
    } else {
        t.Texto.clear();
    }
    t.Valido = t.Texto.size() <= tam && !t.Texto.isEmpty();
    return t;
}

// ---------------------------------------------------------------- the step's intent

void TEmpleado::AntesDelPaso(const QString &Orden) {
    // Notes what the step is about to do, from the screen as it is before it. It has to run before
    // the script acts, because afterwards the focus, the rows and the open windows may have
    // changed. Efectos and the checks read these notes.
    i_ = TIntencion{};
    i_.Orden = Orden;
    dialogos_.clear();
    respuestas_.clear();
    omitido_ = false;
    // The dialog record is emptied here so that Comprobar finds in it only what this step brought
    // up.
    ui::DialogService::instance().clearRecord();
    QWidget *frente = Frente();
    i_.VentanaFrente = frente ? frente->objectName() : QString();
    i_.FichaVisible = FichaVisible();
    QWidget *foco = QApplication::focusWidget();
    i_.Foco = foco;
    const bool enModal = QApplication::activeModalWidget() != nullptr;
    ui::DBGrid *g = foco ? RejillaDe(foco) : nullptr;
    i_.Rejilla = g;
    if (g && g->currentIndex().isValid()) i_.FilaRejilla = g->currentIndex().row();
    const QStringList palabras = Orden.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A click on a named widget: which one, and whether a navigator's.
    if (palabras.size() == 2 && palabras[0] == QLatin1String("clic")) {
        // The clicked widget is resolved from its path now, while it still exists. A navigator
        // anywhere above it marks the click as one of its buttons.
        i_.Pulsado = Resolver(palabras[1]);
        for (QWidget *w = i_.Pulsado; w; w = w->parentWidget())
            if (qobject_cast<ui::DBNavigator *>(w)) i_.EnNavegador = true;
        // Clicking a check box changes its value, so it counts as input by the clerk; a click on
        // another widget does not.
        if (qobject_cast<QCheckBox *>(i_.Pulsado.data())) i_.Entrada = true;
    }
    // Space on a focused button presses it.
    if (palabras.size() >= 2 && palabras[0] == QLatin1String("teclea") && Orden.contains(QLatin1String("<Space>")) &&
        qobject_cast<QAbstractButton *>(foco) && !qobject_cast<QCheckBox *>(foco)) {
        // Space on a focused button has the same effect as a click on it, so it is noted the same
        // way and Efectos treats both alike.
        i_.Pulsado = foco;
        for (QWidget *w = foco; w; w = w->parentWidget())
            if (qobject_cast<ui::DBNavigator *>(w)) i_.EnNavegador = true;
    }
    if (i_.Pulsado) {
        i_.NombrePulsado = i_.Pulsado->objectName();
        // A widget whose top window is not the main one belongs to a modal window. Efectos then
        // does not read its name as one of the tested window's buttons.
        i_.PulsadoEnModal = i_.Pulsado->window() != p_.window();
    }
    // The field a search window opened now would write its pick to.
    if (!enModal) candidato_ = DestinoBusqueda(foco);
    // The first step that finds a new search window in front takes over the target worked out one
    // step earlier, when the window was opened. candidato_ is not renewed while a modal window is
    // up, since the focus is then inside the search and no longer on the field.
    if (auto *scan = qobject_cast<TqvScan *>(QApplication::activeModalWidget()); scan && scan != buscandoEn_) {
        buscando_ = candidato_;
        buscando_.Orden = Orden;
        buscandoEn_ = scan;
    }
    // A click on a grid's cell: the grid it acts on.
    if (palabras.size() == 4 && palabras[0] == QLatin1String("clic")) {
        if (QWidget *v = VentanaPrueba()) {
            // The first part of the path is the window's own name and is dropped, since the search
            // starts from the window.
            QWidget *w = Hallar(v, palabras[1].split(QLatin1Char('/')).mid(1));
            if (auto *gg = qobject_cast<ui::DBGrid *>(w)) {
                i_.Rejilla = gg;
                // Replaces the row noted from the focused grid: the one that counts is the current
                // row of the clicked grid, where -1 means that it has none.
                i_.FilaRejilla = gg->currentIndex().isValid() ? gg->currentIndex().row() : -1;
            }
        }
    }
    // The record a delete question would be about: a grid's row for the keys
    // that delete a row there, else the window's record.
    const bool borraFila = Orden.startsWith(QLatin1String("teclea ")) &&
                           (Orden.contains(QLatin1String("<F8>")) || Orden.contains(QLatin1String("<Ctrl+Del")));
    if (!enModal) {
        if (borraFila && g && TablaDe(g->dataSet())) {
            i_.TablaBorrar = TablaDe(g->dataSet())->Tabla;
            const QModelIndex v = g->currentIndex();
            if (v.isValid() && v.row() < g->dataSet()->cachedCount()) {
                // The key comes from the row under the grid's cursor, which is the row these keys
                // delete.
                const TFila f = TModelo::LeerFila(*g->dataSet(), TablaDe(g->dataSet())->Clave, {}, v.row());
                i_.ClaveBorrar = f.Clave;
            }
        } else if (!d_.Tablas.isEmpty()) {
            // The first table of the description stands for the window's main record, here and in
            // Efectos.
            const TTablaModelo &t = d_.Tablas.first();
            db::DataSet *ds = t.DataSet();
            i_.TablaBorrar = t.Tabla;
            QWidget *v = VentanaPrueba();
            auto *lista = v ? v->findChild<ui::DBGrid *>(QStringLiteral("qvDBGridLista")) : nullptr;
            // On the list tab the row shown is the one a delete removes.
            if (lista && lista->isVisible() && lista->dataSet() && lista->dataSet()->active() &&
                !lista->dataSet()->isEmpty()) {
                // The list has a dataset of its own, whose current row can be another record than
                // the one the main dataset is on.
                if (db::Field *k = lista->dataSet()->findField(t.Clave)) i_.ClaveBorrar = ValorNormal(k->value());
            } else if (ds) {
                i_.ClaveBorrar = ClaveActual(ds);
            }
            // This table does not delete a record while it is being edited. With the key cleared,
            // Efectos expects no deletion even if the question is answered yes.
            if (t.NoSeBorraEditando && ds && ds->active() && ds->isEditing()) i_.ClaveBorrar.clear();
        }
    }
    // What is typed, and into which record and field.
    if (Orden.startsWith(QLatin1String("teclea ")) && foco && !enModal) {
        // The seven characters cut off are "teclea " with its blank.
        QString texto = Orden.mid(7);
        // Finds where typed text ends and key names begin. A doubled '<' is a literal one and is
        // stepped over: in "a<<b<Tab>" the result is 4, which leaves "a<<b" as text, "a<b" once
        // unescaped.
        const int especial = [&] {
            for (int k = 0; k < texto.size(); ++k) {
                if (texto[k] == QLatin1Char('<') && k + 1 < texto.size() && texto[k + 1] == QLatin1Char('<')) {
                    ++k;
                    continue;
                }
                if (texto[k] == QLatin1Char('<')) return k;
            }
            return int(texto.size());
        }();
        QString escrito = texto.left(especial);
        escrito.replace(QLatin1String("<<"), QLatin1String("<"));
        escrito.replace(QLatin1String("\\#"), QLatin1String("#"));
        const QString resto = texto.mid(especial);
        i_.Tecleo.Texto = escrito;
        // Tab and Enter right after the text are the closing keys whose result is checked. After
        // Esc, a search key or no key, Cierre stays empty and HayTecleo false.
        i_.Tecleo.Cierre = resto.startsWith(QLatin1String("<Tab>"))     ? QStringLiteral("<Tab>")
                           : resto.startsWith(QLatin1String("<Enter>")) ? QStringLiteral("<Enter>")
                                                                        : QString();
        db::Field *campo = nullptr;
        db::DataSet *ds = nullptr;
        QWidget *control = foco;
        if (auto *caja = qobject_cast<QAbstractSpinBox *>(foco->parentWidget())) control = caja;
        static const QStringList cambian = {QStringLiteral("<Space>"), QStringLiteral("<Delete>"),
                                            QStringLiteral("<Backspace>")};
        const bool lista = qobject_cast<QComboBox *>(control) || qobject_cast<QComboBox *>(control->parentWidget());
        // The step counts as input if it types text, moves through a combo box or holds one of the
        // keys in cambian. The model uses this to tell the clerk's own changes from the program's.
        i_.Entrada = !escrito.isEmpty() ||
                     (lista && (resto.contains(QLatin1String("<Down>")) || resto.contains(QLatin1String("<Up>"))));
        for (const QString &c : cambian)
            if (resto.contains(c)) i_.Entrada = true;
        if (g) {
            const QModelIndex v = g->currentIndex();
            const int col = v.isValid() ? v.column() : g->currentColumn();
            campo = g->columnField(col);
            ds = g->dataSet();
            i_.RotulosDestino = Rotulos(nullptr, campo) << TituloColumna(g, col);
            // The key is that of the row under the view's cursor, so text that lands in another
            // record is noticed by ComprobarTecleo.
            if (ds && TablaDe(ds) && v.isValid() && v.row() < ds->cachedCount())
                i_.ClaveDestino = TModelo::LeerFila(*ds, TablaDe(ds)->Clave, {}, v.row()).Clave;
        } else {
            campo = CampoDe(control, &ds);
            i_.RotulosDestino = Rotulos(control, campo);
            // Outside a grid the record typed into is the dataset's current one.
            if (ds) i_.ClaveDestino = ClaveActual(ds);
        }
        if (campo && ds && !i_.ClaveDestino.isEmpty() && !BusquedaDe(foco) &&
            !(g && g->editorOpen() && BusquedaDe(g->currentEditor()))) {
            i_.DsDestino = ds;
            i_.CampoDestino = campo->fieldName();
            const int columna =
                g ? (g->currentIndex().isValid() ? g->currentIndex().column() : g->currentColumn()) : -1;
            // In a grid the column decides, and check box columns take no text. Elsewhere the
            // control must be enabled and, if it is a line edit, not read-only.
            const bool editable = g ? g->cellEditable(columna) && !g->columns().value(columna).checkBox
                                    : foco->isEnabled() && !(qobject_cast<QLineEdit *>(foco) &&
                                                             static_cast<QLineEdit *>(foco)->isReadOnly());
            db::DataSource *fuente = g ? g->dataSource() : nullptr;
            if (auto *c = dynamic_cast<ui::DataControl *>(control)) fuente = c->dataSource();
            // Typing can change the record if it is already in edit or insert, or if its source
            // starts an edit by itself.
            const bool enEdicion =
                ds->state() == db::State::Edit || ds->state() == db::State::Insert || (fuente && fuente->autoEdit());
            i_.HayTecleo = !escrito.isEmpty() && !i_.Tecleo.Cierre.isEmpty() && ds->canModify() && !campo->readOnly() &&
                           editable && enEdicion;
            // Typed into an edit that already shows text: it goes in at the cursor, over the selection.
            QLineEdit *le = qobject_cast<QLineEdit *>(foco);
            if (g) {
                // An open cell editor can be a line edit or hold one inside; its text, cursor and
                // selection are needed for the expected value.
                QWidget *ed = g->editorOpen() ? g->currentEditor() : nullptr;
                le = qobject_cast<QLineEdit *>(ed);
                if (!le && ed) le = ed->findChild<QLineEdit *>();
            }
            QString admitido = escrito;
            // Characters that the control does not admit are taken out of the expected text, as
            // they will not be in the field.
            if (const auto a = d_.Admiten.constFind(control->objectName()); a != d_.Admiten.cend())
                admitido.removeIf([&](QChar ch) { return !a->contains(ch); });
            i_.Esperado = admitido;
            if (le) {
                // New text replaces the selection, or goes in at the cursor: "5" typed at the end
                // of "100" gives "1005", while with the whole text selected it gives "5". Without
                // a line edit the typed text alone is expected.
                const int desde = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
                const int hasta = le->hasSelectedText() ? le->selectionEnd() : le->cursorPosition();
                i_.Esperado = le->text().left(desde) + admitido + le->text().mid(hasta);
            }
            const db::FieldType tipo = campo->dataType();
            // An edit that checks its text as it is typed keeps only what it accepts.
            bool aceptable = true;
            if (le && le->validator()) {
                QString t = i_.Esperado;
                int pos = int(t.size());
                aceptable = le->validator()->validate(t, pos) == QValidator::Acceptable;
            }
            // Valido tells whether the field should end up holding Esperado. It stays false for
            // types that are neither numeric nor text, so typed dates are not compared.
            if (!aceptable) {
                i_.Tecleo.Valido = false;
            } else if (db::isNumericType(tipo)) {
                bool ok = false;
                const double v = QString(i_.Esperado).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
                // Numbers of a million or more are not compared, nor is a decimal comma in an
                // integer field: "1,5" is valid for an amount but not for an integer.
                i_.Tecleo.Valido = ok && std::abs(v) < 1e6 &&
                                   ((tipo != db::FieldType::Integer && tipo != db::FieldType::SmallInt &&
                                     tipo != db::FieldType::LargeInt) ||
                                    !i_.Esperado.contains(QLatin1Char(',')));
            } else if (db::isTextType(tipo)) {
                // A field size of 0 or less sets no limit. The edit's own maxLength is looked at
                // as well, since it would cut the text short.
                i_.Tecleo.Valido = (campo->size() <= 0 || i_.Esperado.size() <= campo->size()) &&
                                   !(le && le->maxLength() < i_.Esperado.size());
            }
        }
    }
    // Enter or "Aceptar" in the search window: the row it picks.
    if (auto *scan = qobject_cast<TqvScan *>(QApplication::activeModalWidget())) {
        const bool acepta = Orden == QLatin1String("teclea <Enter>") || Orden.endsWith(QLatin1String("/BitBtnAceptar"));
        // A pick is expected only if the search has rows and the target was a known record. An
        // empty key means that there is no record to look at afterwards.
        if (acepta && buscando_.Ds && scan->qvQueryScan.active() && !scan->qvQueryScan.isEmpty() &&
            scan->qvQueryScan.fieldCount() > 0 && !buscando_.Clave.isEmpty()) {
            eleccion_ = buscando_;
            // The first column of the search is taken as the code that the field should receive.
            eleccion_.Codigo = scan->qvQueryScan.fields().at(0)->asString().trimmed();
            eleccion_.Pendiente = true;
            i_.Entrada = true;
        }
    }
}

// ---------------------------------------------------------------- checks

TEfectosPaso TEmpleado::Efectos() {
    // Turns the step and the dialogs it brought up into what the model should expect: which tables
    // store or drop their edits, which records go, and which fields were typed into. Later
    // assignments replace earlier ones, so a dialog's answer prevails over what the button or key
    // would do by itself.
    TEfectosPaso e;
    e.Paso = i_.Orden;
    auto todas = [&](TEfecto x) {
        for (const TTablaModelo &t : d_.Tablas) e.PorTabla[t.Tabla] = x;
    };
    const QString &o = i_.Orden;
    e.Entrada = i_.Entrada;
    if (i_.Entrada && i_.DsDestino && !i_.ClaveDestino.isEmpty())
        if (const TTablaModelo *t = TablaDe(i_.DsDestino))
            e.Tecleados.insert(t->Tabla + QLatin1Char('|') + i_.ClaveDestino + QLatin1Char('|') +
                               i_.CampoDestino.toUpper());
    // The name of the pressed widget, or failing that the last part of the step's path.
    const QString ultimo = i_.NombrePulsado.isEmpty() ? o.section(QLatin1Char('/'), -1) : i_.NombrePulsado;
    const bool enModal = i_.PulsadoEnModal;
    if (i_.EnNavegador) {
        if (ultimo == QLatin1String("Post"))
            todas(TEfecto::Guardar);
        else if (ultimo == QLatin1String("Cancel"))
            todas(TEfecto::Descartar);
        // Moving, a new record and a refresh store the record first.
        else if (QStringList{"First", "Prior", "Next", "Last", "Insert", "Refresh"}.contains(ultimo))
            todas(TEfecto::Guardar);
    }
    // Leaving the record's tab, whichever tab the clerk goes to, stores the record.
    if (o.startsWith(QLatin1String("pulsa ")) && i_.FichaVisible && !FichaVisible()) todas(TEfecto::Guardar);
    // "Cerrar Formulario" stores the record, unless the window asks first.
    if (!i_.NombrePulsado.isEmpty() && !enModal && ultimo == QLatin1String("BotonCerrar") && !d_.PreguntaAlCerrar)
        todas(TEfecto::Guardar);
    // Some windows have buttons of their own that store or drop the record; the description lists
    // them by name.
    if (!i_.NombrePulsado.isEmpty() && !enModal && d_.Graban.contains(ultimo)) todas(TEfecto::Guardar);
    if (!i_.NombrePulsado.isEmpty() && !enModal && d_.Descartan.contains(ultimo)) todas(TEfecto::Descartar);
    // A grid of a list within the record stores its row when it leaves it, and
    // Esc drops the row's edit.
    if (i_.Rejilla) {
        // Only grids of detail tables behave this way, and just their own table gets the effect,
        // not the rest of the window's.
        if (const TTablaModelo *t = TablaDe(i_.Rejilla->dataSet()); t && t->Detalle) {
            const QStringList w = o.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // The step counts rows from 1 and FilaRejilla from 0: "clic V/G 3 CAMPO" with the
            // cursor on row index 2 is the same row and stores nothing.
            const bool otraFila = w.size() == 4 && w[0] == QLatin1String("clic") && w[2].toInt() - 1 != i_.FilaRejilla;
            static const QStringList mueven = {QStringLiteral("<Down>"),   QStringLiteral("<Up>"),
                                               QStringLiteral("<Tab>"),    QStringLiteral("<Enter>"),
                                               QStringLiteral("<Insert>"), QStringLiteral("<Shift+Tab>"),
                                               QStringLiteral("<PgDown>")};
            bool mueve = otraFila;
            if (o.startsWith(QLatin1String("teclea ")))
                for (const QString &m : mueven)
                    if (o.contains(m)) mueve = true;
            if (mueve) e.PorTabla[t->Tabla] = TEfecto::Guardar;
            if (o.startsWith(QLatin1String("teclea ")) && o.contains(QLatin1String("<Esc>")))
                e.PorTabla[t->Tabla] = TEfecto::Descartar;
        }
    }
    // Dialogs are gone through in the order shown, and the last one that decides has the final
    // word. They are recognised by fragments of their text, so a change of wording in the program
    // has to be followed here.
    for (int k = 0; k < dialogos_.size(); ++k) {
        const ui::ShownDialog &dl = dialogos_[k];
        const ui::Answer a = dl.result.answer;
        const bool si = a == ui::Answer::Yes || a == ui::Answer::OK;
        e.HuboDialogo = true;
        const QString t = dl.text;
        if (t.contains(QStringLiteral("¿Desea grabarlos")) || t.contains(QLatin1String("grabarlos, descartarlos"))) {
            if (a == ui::Answer::Yes)
                todas(TEfecto::Guardar);
            else if (a == ui::Answer::No)
                todas(TEfecto::Descartar);
            else
                todas(TEfecto::Ninguno);  // "Cancelar" keeps the edit where it was
        } else if (t.trimmed().startsWith(QStringLiteral("¿Confirma los cambios")) ||
                   t.trimmed().startsWith(QStringLiteral("¿Desea confirmar los cambios"))) {
            // For this question anything other than Yes or OK, including a closed box, drops the
            // changes; it has no answer that leaves them pending.
            todas(si ? TEfecto::Guardar : TEfecto::Descartar);
        } else if (t.contains(QStringLiteral("¿Confirma la cancelación")) ||
                   t.contains(QStringLiteral("¿Desea cancelar los cambios"))) {
            // Declining to cancel adds nothing, so the effect already worked out from the step
            // stays.
            if (si) todas(TEfecto::Descartar);
        } else if ((t.contains(QStringLiteral("¿Desea Eliminar"), Qt::CaseInsensitive) ||
                    t.contains(QStringLiteral("¿Desea Borrar"), Qt::CaseInsensitive) ||
                    t.contains(QStringLiteral("¿Eliminar el registro"), Qt::CaseInsensitive)) &&
                   si && !i_.ClaveBorrar.isEmpty()) {
            // The entry is table and key joined by '|'. ClaveBorrar was noted before the step,
            // because by now the record may be gone and another one current.
            e.Borrados.insert(i_.TablaBorrar + QLatin1Char('|') + i_.ClaveBorrar);
            // The window's record goes with whatever of it was being typed.
            if (!d_.Tablas.isEmpty() && i_.TablaBorrar == d_.Tablas.first().Tabla) todas(TEfecto::Descartar);
        } else if (dl.kind != ui::DialogKind::Confirmation && dl.kind != ui::DialogKind::TextRequest) {
            // A message that is not a question marks the step as refused, and the model is told so
            // along with the effects.
            e.Fallo = true;
        }
    }
    return e;
}

QString TEmpleado::ComprobarRejillas() {
    QStringList fallos;
    // Only the window in front is looked at: the modal one if there is one, else the active form.
    QWidget *raiz = QApplication::activeModalWidget();
    if (!raiz) raiz = Frente();
    if (!raiz) return {};
    for (ui::DBGrid *g : raiz->findChildren<ui::DBGrid *>()) {
        if (!g->isVisible()) continue;
        db::DataSet *ds = g->dataSet();
        // While a dataset has its controls disabled, or has no rows, its grid is not expected to
        // follow it.
        if (!ds || !ds->active() || ds->isEmpty() || ds->controlsDisabled()) continue;
        const QModelIndex v = g->currentIndex();
        if (!v.isValid()) continue;
        const int actual = ds->activeIndex();
        // The cursor and the active record must be on the same row. Cell contents are compared
        // only when they are, as a wrong row would make them differ anyway.
        if (v.row() != actual)
            fallos << QStringLiteral("[rejilla] %1: la rejilla está en la fila %2 y su dataset %3 en la %4")
                          .arg(Ruta(g, raiz))
                          .arg(v.row() + 1)
                          .arg(ds->name())
                          .arg(actual + 1);
        else if (const QString d = tarvo::test::DesacuerdoRejilla(*g); !d.isEmpty())
            fallos << QStringLiteral("[rejilla] %1: %2").arg(Ruta(g, raiz), d);
    }
    return fallos.join(QLatin1Char('\n'));
}

QString TEmpleado::ComprobarDialogos() {
    // Fragments that give away a message passed on from the engine or the runtime. They are in
    // lower case because the dialog's title and text are lowered before the search.
    static const QStringList ingles = {
        QStringLiteral("dynamic sql"),
        QStringLiteral("sql error"),
        QStringLiteral("violation"),
        QStringLiteral("conversion error"),
        QStringLiteral("arithmetic exception"),
        QStringLiteral("string right truncation"),
        QStringLiteral("out of range"),
        QStringLiteral("validation error"),
        QStringLiteral("lock conflict"),
        QStringLiteral("deadlock"),
        QStringLiteral("update conflicts"),
        QStringLiteral("token unknown"),
        QStringLiteral("column unknown"),
        QStringLiteral("table unknown"),
        QStringLiteral("engine code"),
        QStringLiteral("error code"),
        QStringLiteral("exception"),
        QStringLiteral("invalid"),
        QStringLiteral("attempt to store"),
        QStringLiteral("foreign key"),
        QStringLiteral("unique key"),
        QStringLiteral("not null"),
        QStringLiteral("cannot"),
        QStringLiteral("failed"),
        QStringLiteral("unknown"),
        QStringLiteral("segmentation"),
        QStringLiteral("std::"),
        QStringLiteral("isc_"),
        QStringLiteral("null pointer"),
        QStringLiteral("the "),
    };
    // The datasets' field names that have a caption of their own: a message names the caption.
    QSet<QString> crudos;
    // Collects column names that the user should see under another caption. Names under four
    // characters are left out, in step with the pattern below, which matches words of four or
    // more.
    for (const TTablaModelo &t : d_.Tablas)
        if (db::DataSet *ds = t.DataSet())
            for (db::Field *f : ds->fields())
                if (f->displayLabel().compare(f->fieldName(), Qt::CaseInsensitive) != 0 && f->fieldName().size() >= 4)
                    crudos.insert(f->fieldName().toUpper());
    QStringList fallos;
    QStringList vistos;
    auto fallo = [&fallos](const QString &f) {
        if (!fallos.contains(f)) fallos << f;
    };
    static const QRegularExpression palabra(QStringLiteral("\\b[A-Z][A-Z0-9_]{3,}\\b"));
    for (const ui::ShownDialog &dl : dialogos_) {
        const QString texto = dl.text.simplified();
        const QString todo = dl.title + QLatin1Char('\n') + texto;
        const QString bajo = todo.toLower();
        // The first fragment found is reported and the rest skipped, so one message gives one
        // fault of this kind.
        for (const QString &e : ingles)
            if (bajo.contains(e)) {
                fallo(QStringLiteral("[dialogo] «%1» habla en el idioma del motor («%2»): %3").arg(dl.title, e, texto));
                break;
            }
        for (auto m = palabra.globalMatch(dl.text); m.hasNext();) {
            const QString w = m.next().captured();
            // A column name that the clerk typed itself may be quoted back by the message and is
            // not held against it.
            if (crudos.contains(w) && !i_.Tecleo.Texto.contains(w)) {
                fallo(QStringLiteral("[dialogo] «%1» nombra la columna %2 en vez de su título: %3")
                          .arg(dl.title, w, texto));
                break;
            }
        }
        // Questions are exempt from the two checks that follow: they may be repeated and need not
        // name a field.
        const bool pregunta = dl.kind == ui::DialogKind::Confirmation || dl.kind == ui::DialogKind::TextRequest;
        if (!pregunta) {
            const QString &t = texto;
            // Two messages count as the same if either contains the other, so one that was merely
            // wrapped in more words is found too.
            for (const QString &otro : std::as_const(vistos))
                if (!t.isEmpty() && (otro == t || otro.contains(t) || t.contains(otro))) {
                    fallo(QStringLiteral("[dialogo] el mismo mensaje dos veces en un paso: %1").arg(texto));
                    break;
                }
            vistos << t;
            // A refusal of what was just typed names the field or the value.
            if (i_.HayTecleo && !i_.RotulosDestino.isEmpty()) {
                // Either the typed text or one of the field's captions is enough, without regard
                // to case.
                bool nombra = !i_.Tecleo.Texto.trimmed().isEmpty() &&
                              todo.contains(i_.Tecleo.Texto.trimmed(), Qt::CaseInsensitive);
                for (const QString &r : std::as_const(i_.RotulosDestino))
                    if (todo.contains(r, Qt::CaseInsensitive)) nombra = true;
                if (!nombra)
                    fallo(QStringLiteral("[dialogo] «%1» rechaza lo tecleado en «%2» sin nombrar el campo: %3")
                              .arg(dl.title, i_.RotulosDestino.join(QStringLiteral("» / «")), texto));
            }
        }
    }
    return fallos.join(QLatin1Char('\n'));
}

QString TEmpleado::ComprobarTecleo() {
    QStringList fallos;
    // Looks for the record by key among the cached rows and gives its field as text, empty for a
    // null value. No result means that the record is not there and nothing can be said. Another
    // row holding the wanted value is noted, so the report can tell where the text went.
    auto valorDe = [](db::DataSet *ds, const QString &clave, const QString &claveValor, const QString &campo,
                      QString *otraFila, const QString &buscado) -> std::optional<QString> {
        std::optional<QString> v;
        if (!ds->active()) return v;
        for (int i = 0; i < ds->cachedCount(); ++i) {
            ds->readRow(i, [&] {
                db::Field *k = ds->findField(clave);
                db::Field *f = ds->findField(campo);
                if (!k || !f) return;
                const QString kv = ValorNormal(k->value());
                if (kv == claveValor)
                    v = f->value().isNull()                ? QString()
                        : db::isNumericType(f->dataType()) ? ValorNormal(f->value())
                                                           : f->asString();
                else if (otraFila && !buscado.isEmpty() &&
                         f->asString().trimmed().compare(buscado, Qt::CaseInsensitive) == 0)
                    *otraFila = kv;
            });
        }
        return v;
    };
    // The value is compared only after a quiet step: with a dialog shown or the step left out, the
    // field may rightly hold something else.
    if (i_.HayTecleo && i_.Tecleo.Valido && i_.DsDestino && dialogos_.isEmpty() && !omitido_) {
        const TTablaModelo *t = TablaDe(i_.DsDestino);
        db::Field *f = i_.DsDestino->findField(i_.CampoDestino);
        if (t && f) {
            QString otra;
            const std::optional<QString> v =
                valorDe(i_.DsDestino, t->Clave, i_.ClaveDestino, i_.CampoDestino, &otra, i_.Esperado.trimmed());
            if (v) {
                bool igual = false;
                if (db::isNumericType(f->dataType())) {
                    // Numbers are compared by value, so "1,5" and "1.50" agree; text is compared
                    // without outer blanks and case.
                    igual = MismoNumero(i_.Esperado, *v);
                } else {
                    igual = v->trimmed().compare(i_.Esperado.trimmed(), Qt::CaseInsensitive) == 0;
                }
                if (!igual)
                    fallos << QStringLiteral("[tecleo] se tecleó «%1» en %2 de %3 %4 y ese registro tiene «%5»%6")
                                  .arg(i_.Esperado, i_.CampoDestino, t->Tabla, i_.ClaveDestino, *v,
                                       otra.isEmpty() ? QString()
                                                      : QStringLiteral(" (lo tiene %1 %2)").arg(t->Tabla, otra));
            }
        }
    }
    // Enter that the search window kept (its own search panel, an empty list): no pick yet.
    if (eleccion_.Pendiente && qobject_cast<TqvScan *>(QApplication::activeModalWidget())) eleccion_.Pendiente = false;
    // The pick is checked once no modal window remains, because until then the value may not have
    // been written.
    if (eleccion_.Pendiente && !QApplication::activeModalWidget()) {
        eleccion_.Pendiente = false;
        const TTablaModelo *t = TablaDe(eleccion_.Ds);
        if (t && eleccion_.Ds->active()) {
            bool fallo = false;
            // A message other than a confirmation means that the pick may have been refused, and a
            // difference is then accepted.
            for (const ui::ShownDialog &dl : dialogos_)
                if (dl.kind != ui::DialogKind::Confirmation) fallo = true;
            QString otra;
            const std::optional<QString> v =
                valorDe(eleccion_.Ds, t->Clave, eleccion_.Clave, eleccion_.Campo, &otra, eleccion_.Codigo);
            // The code may be kept in a numeric field, so a textual difference is not enough:
            // "007" and 7 count as the same.
            if (v && !fallo && v->trimmed().compare(eleccion_.Codigo, Qt::CaseInsensitive) != 0 &&
                !MismoNumero(*v, eleccion_.Codigo))
                fallos << QStringLiteral(
                              "[eleccion] se eligió «%1» en la búsqueda para %2 de %3 %4 y ese registro tiene "
                              "«%5»%6")
                              .arg(
                                  eleccion_.Codigo, eleccion_.Campo, t->Tabla, eleccion_.Clave, *v,
                                  otra.isEmpty() ? QString() : QStringLiteral(" (lo tiene %1 %2)").arg(t->Tabla, otra));
        }
    }
    return fallos.join(QLatin1Char('\n'));
}

QString TEmpleado::ComprobarEstado() {
    // "Cancelar" to the question about a pending change keeps the clerk where it was.
    for (int k = 0; k < dialogos_.size(); ++k) {
        const ui::ShownDialog &dl = dialogos_[k];
        // Closing the question with its box is taken as cancelling it.
        const bool cancela = dl.result.answer == ui::Answer::Cancel || dl.result.answer == ui::Answer::Close;
        if (!cancela || !dl.text.contains(QStringLiteral("¿Desea grabarlos"))) continue;
        QWidget *frente = Frente();
        const QString ahora = frente ? frente->objectName() : QString();
        // Reported only if the tested window was in front before the step; if it was not, there
        // was no place to keep.
        if (i_.VentanaFrente == d_.Clase && ahora != d_.Clase)
            return QStringLiteral("[cancelar] «Cancelar» a «%1» y la ventana de delante es ahora %2")
                .arg(dl.text.simplified(), ahora.isEmpty() ? QStringLiteral("ninguna") : ahora);
        if (i_.Orden == QLatin1String("salir") && !p_.isVisible())
            return QStringLiteral("[cancelar] «Cancelar» a «%1» y el programa se cerró").arg(dl.text.simplified());
    }
    return {};
}

// With EMPLEADO_TRAZA set, each step's datasets (state, current key, rows being
// edited) and the focus, on the standard error: what a failing case is read with.
void TEmpleado::Trazar(const TEfectosPaso &Efectos) {
    // Reads and prints without changing the notes or the kept picture. It writes to the standard
    // error, so the report on the standard output stays free of it.
    const TFoto despues = modelo_.Foto();
    for (const TTablaModelo &t : d_.Tablas) {
        db::DataSet *ds = t.DataSet();
        QString l = QStringLiteral("traza paso %1 %2: ").arg(n_).arg(t.Tabla);
        if (ds)
            l += QStringLiteral("activo=%1 estado=%2 actual=%3 filas=%4 efecto=%5")
                     .arg(ds->active())
                     .arg(int(ds->state()))
                     .arg(ClaveActual(ds))
                     .arg(ds->active() ? ds->cachedCount() : -1)
                     .arg(int(Efectos.PorTabla.value(t.Tabla)));
        for (auto it = despues.value(t.Tabla).cbegin(); it != despues.value(t.Tabla).cend(); ++it)
            if (it.value().editando()) l += QStringLiteral(" [edita %1]").arg(it.key());
        std::fprintf(stderr, "%s\n", qPrintable(l));
    }
    QWidget *fw = QApplication::focusWidget();
    ui::DBGrid *gg = fw ? RejillaDe(fw) : nullptr;
    std::fprintf(
        stderr, "traza foco %s rejilla %s col %s editor %d\n",
        fw ? qPrintable(fw->objectName() + QLatin1Char(':') + QLatin1String(fw->metaObject()->className())) : "-",
        gg ? qPrintable(gg->objectName()) : "-",
        gg && gg->currentIndex().isValid() ? qPrintable(gg->columns().value(gg->currentIndex().column()).fieldName)
                                           : "-",
        gg ? int(gg->editorOpen()) : -1);
}

QString TEmpleado::Comprobar() {
    // Comes first because Efectos and the checks read dialogos_.
    dialogos_ = ui::DialogService::instance().record();
    // The answers are the record's own.
    QStringList fallos;
    const TFoto despues = modelo_.Foto();
    const TEfectosPaso efectos = Efectos();
    if (traza_) Trazar(efectos);
    // The list is evaluated from left to right, and a fault in one check does not stop the others,
    // so a step reports what they found together. The model moves forward with Avanzar before
    // ComprobarBase compares it with the database.
    for (const QString &f : {ComprobarRejillas(), ComprobarDialogos(), ComprobarTecleo(), ComprobarEstado(),
                             modelo_.Avanzar(antes_, despues, efectos), modelo_.ComprobarBase()})
        for (const QString &l : f.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // A known fault is reported as pending and the run goes on; the rest are gathered and
            // end it.
            if (Pendiente(l, i_.Orden))
                Escribir(QStringLiteral("pendiente\t") +
                         ui::DialogService::escapeText(QStringLiteral("paso %1 «%2»: %3").arg(n_).arg(i_.Orden, l)));
            else
                fallos << l;
        }
    // Done even when faults were found to be pending, so the next step is measured from where this
    // one ended.
    antes_ = despues;
    if (fallos.isEmpty()) return {};
    QString dialogos;
    for (int k = 0; k < dialogos_.size(); ++k) {
        const ui::ShownDialog &dl = dialogos_[k];
        // Twelve dialogs are written out and the rest counted: with 15, the last line says that
        // there are 3 more.
        if (k == 12) {
            dialogos += QStringLiteral("\n  … y %1 diálogos más").arg(dialogos_.size() - k);
            break;
        }
        dialogos += QStringLiteral("\n  diálogo «%1»: %2 → %3")
                        .arg(dl.title, dl.text.simplified(), ui::DialogService::answerName(dl.result.answer));
    }
    return QStringLiteral("paso %1 «%2»: ").arg(n_).arg(i_.Orden) + fallos.join(QLatin1Char('\n')) + dialogos;
}

void TEmpleado::ComprobarFinal() {
    // Runs after the program's windows and data modules are gone, so only the model may be used
    // here, not p_.
    const QString f = modelo_.ComprobarBase();
    if (!f.isEmpty()) Fallar(QStringLiteral("al cerrar el programa: ") + f);
}

// ================================================================ the run

int EjecutarEmpleado(const TOpcionesEmpleado &Opciones) {
    // Returns 2 if the window is unknown or the program does not start, and 0 after a run without
    // faults. A fault found on the way does not return: Fallar ends the process with its own
    // status.
    const TDescripcionVentana *d = DescripcionVentana(Opciones.Caso.Ventana);
    if (!d) {
        std::fprintf(stderr, "no hay ninguna ventana «%s»\n", qPrintable(Opciones.Caso.Ventana));
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("TarvoModulo"));
    InstalarDialogos();
    InstalarDialogosFiltro();
    RegistrarVentanasPrograma();

    ui::DialogService &dialogos = ui::DialogService::instance();
    dialogos.setScript({});
    int codigo = 0;
    {
        auto modulos = std::make_unique<TModulosPrograma>();
        // A request by the program to terminate itself is treated as a fault rather than obeyed.
        modulos->Sesion().TerminarPrograma = [] { Fallar(QStringLiteral("[programa] el programa pidió terminar")); };
        auto principal = std::make_unique<TFormPrincipalFacturacion>();
        const QStringList parametros = {QStringLiteral("1"),
                                        QStringLiteral("1"),
                                        Opciones.Base,
                                        QStringLiteral("1"),
                                        QLatin1String(tarvo::test::kUser),
                                        QLatin1String(tarvo::test::kPassword),
                                        QString(),
                                        QString(),
                                        QString()};
        if (!principal->FormCreate(parametros)) {
            std::fprintf(stderr, "el programa no arranca sobre %s\n", qPrintable(Opciones.Base));
            return 2;
        }
        // A second connection, apart from the program's. Through it the clerk sees what the
        // program has committed and not its open changes.
        fb::Database consulta;
        consulta.setPath(Opciones.Base);
        consulta.attach(QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword));

        principal->showNormal();
        principal->resize(Opciones.Caso.Tamano);
        // The choice of steps depends on focusWidget and the active modal window, so the window is
        // made active and pending events are handled before the first step.
        QApplication::setActiveWindow(principal.get());
        QApplication::processEvents();

        TEmpleado empleado(Opciones, *d, *principal, consulta);
        dialogos.setAnswerer([&](const ui::DialogRequest &r) { return empleado.Responder(r); });
        ui::UiScriptHooks ganchos;
        ganchos.sideBarButton = [p = principal.get()](const QString &texto) { return p->BotonLateral(texto); };
        // The hooks are built before the script that takes them. The failure hook therefore reads
        // this pointer, which is filled in once the script exists.
        ui::UiScript *elGuion = nullptr;
        ganchos.fail = [&elGuion](int) {
            const QString por = elGuion ? elGuion->failure() : QString();
            Fallar(QStringLiteral("[excepcion] un paso acabó con un error sin tratar") +
                   (por.isEmpty() ? QString() : QStringLiteral(": ") + por));
        };
        // The script's own output is discarded, since the standard output is kept for the report.
        ganchos.output = [](const QString &) {};
        ganchos.quit = [&] {
            // The mark is set before leaving the event loop, because the code after exec uses it
            // to tell a closed program from an ended script.
            empleado.MarcarCerrado();
            QCoreApplication::exit(0);
        };
        ganchos.more = [&] { return empleado.Siguiente(); };
        ganchos.skip = [&](const ui::UiScriptStep &s, const QString &por) { return empleado.Omitir(s, por); };
        ui::UiScript guion(principal.get(), ganchos);
        elGuion = &guion;
        QObject::connect(&guion, &ui::UiScript::finished, [&](bool) {
            // The exit goes through a zero timer so that it takes effect inside the event loop; a
            // call made before exec has started would be lost.
            if (!empleado.Cerrado()) QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        });
        // The script starts without lines of its own and gets each one from Siguiente through the
        // "more" hook.
        guion.setLines({});
        guion.start();
        QApplication::exec();
        const bool cerrado = empleado.Cerrado();
        if (!cerrado) {
            // The run ended with the program open: nothing of a shut-down that a clerk did not ask for.
            Escribir(QStringLiteral("fin"));
            std::fflush(stdout);
            std::_Exit(0);
        }
        // Closed as "Salir" closes it: the program goes as its own end does, then the database is read.
        empleado.ComprobarCierre();
        principal.reset();
        modulos.reset();
        empleado.ComprobarFinal();
        // The answerer refers to empleado, which is destroyed at the end of this block, so it is
        // removed first.
        dialogos.setAnswerer({});
    }
    // Closes the report of a run without faults; after a fault the last line is the "fallo" one
    // instead.
    Escribir(QStringLiteral("fin"));
    return codigo;
}

}  // namespace empleado
