/*
 * Runs a modal window in which the user edits a report template, and hands the result back to the
 * caller. An edit builds a changed copy of the current report and passes it to changeReport, whose
 * undo command stores it as current and rebuilds the scene, so undo and redo simply swap whole
 * reports. Scene items are tied to the report by band and element index, which is why the scene
 * has to be rebuilt before a selection is made or read. Saving checks the template and ends the
 * dialog as accepted, and only then does editReport copy the report out.
 */
#include "plataforma/informes/designer.h"

#include "plataforma/datos/dataset.h"
#include "plataforma/informes/designerdialogs.h"
#include "plataforma/informes/designerscene.h"
#include "plataforma/informes/dialogs.h"
#include "plataforma/informes/expression.h"
#include "plataforma/informes/progress.h"
#include "plataforma/informes/storage.h"
#include "plataforma/ui/dialogservice.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace rpt {

namespace {

// The hook lives in a function static and is returned by reference, so editReport reads and
// setDesignerHook replaces the same object. It is created on first use, which avoids depending on
// the order in which static objects are initialised.
DesignerHook &designerHook() {
    static DesignerHook hook;
    return hook;
}

// The scene is measured in millimetres and the view's transform turns them into pixels at 96 per
// inch: 1 mm is about 3.78 pixels, so a 210 mm width takes about 794 pixels at 100 % zoom.
constexpr double kPixelsPerMm = 96.0 / 25.4;

// One insertion tool. The name becomes the action's object name, and setTool matches on it to find
// the action to tick, so it must be unique in the table. The text is UTF-8 and has to be read with
// fromUtf8, while icon and name are plain Latin-1.
struct ToolInfo {
    ElementKind kind;
    const char *icon;
    const char *name;
    const char *text;
};

// The order here is the order of the tools in the Insertar menu and on the toolbar. A new row gets
// its action and its ticking from the loops in buildMenus and setTool, but placeTool decides its
// default text and size.
constexpr ToolInfo kTools[] = {
    {ElementKind::Label, "label", "HerramientaTexto", "Texto"},
    {ElementKind::Field, "field", "HerramientaCampo", "Campo de datos"},
    {ElementKind::Expression, "expression", "HerramientaExpresion", "Expresión"},
    {ElementKind::Memo, "memo", "HerramientaMemo", "Memo con datos"},
    {ElementKind::RichText, "rich", "HerramientaTextoEnriquecido", "Texto enriquecido"},
    {ElementKind::Image, "image", "HerramientaImagen", "Imagen"},
    {ElementKind::Line, "line", "HerramientaLinea", "Línea"},
    {ElementKind::Rectangle, "rect", "HerramientaRectangulo", "Rectángulo"},
};

// The template before and after one change of the user.
class ReportCommand : public QUndoCommand {
public:
    // QUndoStack::push calls redo() at once, so the setter also runs for the first application of
    // the change and not just when the user redoes it. Both reports are held as full copies, so a
    // step needs no knowledge of what was edited.
    ReportCommand(std::function<void(const Report &)> set, Report before, Report after, const QString &what)
        : QUndoCommand(what), set_(std::move(set)), before_(std::move(before)), after_(std::move(after)) {}
    void redo() override { set_(after_); }
    void undo() override { set_(before_); }

private:
    std::function<void(const Report &)> set_;
    Report before_, after_;
};

// The tree of datasets and fields; its items are dragged into the bands.
class DataTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    QStringList mimeTypes() const override { return {QLatin1String(kFieldMime)}; }
    // Packs the dragged field as dataset, line feed, field name in UTF-8. The parts come from the
    // item's data roles and not from its visible text. System values use "=" as the dataset and an
    // expression as the field, which dropField tells apart.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override {
        // Top-level items are datasets or the system heading and have nothing to drop; returning
        // null keeps a drag from starting on them. The caller takes ownership of the object
        // returned otherwise.
        if (items.isEmpty() || !items.front()->parent()) return nullptr;
        auto *m = new QMimeData;
        const QString ds = items.front()->data(0, Qt::UserRole).toString();
        const QString field = items.front()->data(0, Qt::UserRole + 1).toString();
        m->setData(QLatin1String(kFieldMime), (ds + QLatin1Char('\n') + field).toUtf8());
        return m;
    }
};

// The page view: the wheel scrolls, Ctrl and the wheel zoom.
class PageView : public QGraphicsView {
public:
    PageView(QGraphicsScene *s, QWidget *parent) : QGraphicsView(s, parent) {}
    std::function<void(int)> onZoomStep;

protected:
    // Ctrl with the wheel becomes a single step of +1 or -1 whatever the size of the movement, and
    // accepting the event without calling the base class keeps the page from scrolling at the same
    // time.
    void wheelEvent(QWheelEvent *e) override {
        if ((e->modifiers() & Qt::ControlModifier) && onZoomStep) {
            onZoomStep(e->angleDelta().y() > 0 ? 1 : -1);
            e->accept();
            return;
        }
        QGraphicsView::wheelEvent(e);
    }
};

// Collects the faults of the whole template as readable lines instead of stopping at the first, so
// save() can show them together. An empty list means that no fault was found.
QStringList checkExpressions(const Report &r) {
    QStringList faults;
    // Blank text passes, because a condition or group key may be left out. Where blank is not
    // allowed, the caller tests for it separately.
    auto check = [&](const QString &text, const QString &where) {
        if (text.trimmed().isEmpty()) return;
        if (const QString why = Expression::check(text); !why.isEmpty()) faults << where + QStringLiteral(": ") + why;
    };
    for (const Group &g : r.groups) check(g.key, QStringLiteral("clave del grupo «%1»").arg(g.name));
    for (const Band &b : r.bands) {
        check(b.visibleIf, QStringLiteral("banda «%1»").arg(bandKindName(b.kind)));
        for (const Element &e : b.elements) {
            // Elements without a name are reported by their kind, so the message still points
            // somewhere.
            const QString where = QStringLiteral("elemento «%1» de la banda «%2»")
                                      .arg(e.name.isEmpty() ? elementKindName(e.kind) : e.name, bandKindName(b.kind));
            check(e.visibleIf, where);
            if (e.kind == ElementKind::Expression) {
                // check() would let an empty text through, but an expression element with no
                // expression has nothing to print, so it counts as a fault here.
                if (e.text.trimmed().isEmpty())
                    faults << where + QStringLiteral(": la expresión está vacía");
                else
                    check(e.text, where);
            }
            if (e.kind == ElementKind::Field && e.field.trimmed().isEmpty())
                faults << where + QStringLiteral(": no tiene campo");
            if (e.kind == ElementKind::Memo) {
                try {
                    // Only the inserted parts of a memo are expressions; the literal text between
                    // them is not checked. If the memo cannot be split at all, the error is turned
                    // into one more line of the list and the remaining elements are still
                    // examined.
                    for (const MemoPart &p : splitMemo(e.text))
                        if (p.insert) check(p.text, where);
                } catch (const Error &err) {
                    faults << where + QStringLiteral(": ") + err.message();
                }
            }
        }
    }
    return faults;
}

}  // namespace

// ---------------------------------------------------------------- window

DesignerWindow::DesignerWindow(const Report &report, DesignerOptions options)
    : QDialog(options.parent), report_(report), saved_(report), options_(std::move(options)) {
    setObjectName(QStringLiteral("EditorInformes"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setModal(true);
    resize(1280, 860);
    undo_ = new QUndoStack(this);
    // The clean state changes both when an edit is made and when undo returns to the starting
    // point, so the asterisk in the title follows without further bookkeeping.
    connect(undo_, &QUndoStack::cleanChanged, this, [this] { updateTitle(); });

    scene_ = new DesignerScene(this);
    auto *pageView = new PageView(scene_, this);
    view_ = pageView;
    view_->setObjectName(QStringLiteral("Diseno"));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setRenderHint(QPainter::TextAntialiasing);
    view_->setDragMode(QGraphicsView::RubberBandDrag);
    view_->setAcceptDrops(true);
    view_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    view_->scale(kPixelsPerMm, kPixelsPerMm);
    pageView->onZoomStep = [this](int step) {
        const double f = step > 0 ? 1.15 : 1 / 1.15;
        // The current zoom is read back from the view's transform, so the wheel continues from
        // whatever the combo box or fitWidth last set. A step that would leave the range 0.3 to 5
        // is dropped whole: at 4.5 a step in would give 5.175, so nothing happens.
        const double now = view_->transform().m11() / kPixelsPerMm;
        if (now * f < 0.3 || now * f > 5) return;
        // Zooming by hand ends the page-width mode; otherwise the next resize of the window would
        // undo the user's zoom.
        fitting_ = false;
        view_->scale(f, f);
    };
    connect(scene_, &QGraphicsScene::selectionChanged, this, [this] { selectionChanged(); });

    buildTree();
    props_ = new PropertyEditor(this);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(tree_);
    splitter->addWidget(view_);
    splitter->addWidget(props_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 740, 340});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout must already be installed on the window, because buildMenus attaches the menu bar
    // to it and inserts the toolbar at its top. The view, the scene and the undo stack must exist
    // too, since the actions are connected to them.
    buildMenus();
    layout->addWidget(splitter, 1);
    auto *bar = new QStatusBar(this);
    bar->setSizeGripEnabled(true);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("Estado"));
    bar->addWidget(status_, 1);
    layout->addWidget(bar);

    // Comes last because it ends in selectionChanged, which gives the property editor and the
    // status line their first contents.
    rebuild();
    updateTitle();
}

DesignerWindow::~DesignerWindow() {
    // The scene clears its items when it goes and would report a new selection.
    scene_->blockSignals(true);
    // selectionChanged tests both pointers, so with them cleared a late call no longer reaches
    // widgets that are about to be destroyed.
    props_ = nullptr;
    status_ = nullptr;
}

void DesignerWindow::buildTree() {
    tree_ = new DataTree(this);
    tree_->setObjectName(QStringLiteral("ArbolDatos"));
    tree_->setHeaderLabel(QStringLiteral("Datos del listado"));
    tree_->setDragEnabled(true);
    tree_->setDragDropMode(QAbstractItemView::DragOnly);
    tree_->setMinimumWidth(200);
    for (const QString &name : options_.bindings.names()) {
        auto *top = new QTreeWidgetItem(tree_, {name});
        top->setIcon(0, toolIcon(QStringLiteral("grid")));
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setFont(0, bold);
        // The main dataset is recognised either from the bindings or from the template, ignoring
        // case. Only the visible text gets the suffix; the children keep the plain name in their
        // data, so a drop still finds the dataset.
        if (name.compare(options_.bindings.mainName(), Qt::CaseInsensitive) == 0 ||
            name.compare(report_.mainDataSet, Qt::CaseInsensitive) == 0)
            top->setText(0, name + QStringLiteral("  (principal)"));
        db::DataSet *ds = options_.bindings.find(name);
        // A name without a dataset keeps its top item but gets no fields.
        if (!ds) continue;
        auto addField = [&](const QString &fieldName, const QString &label) {
            auto *it = new QTreeWidgetItem(top, {fieldName});
            it->setIcon(0, toolIcon(QStringLiteral("field")));
            it->setData(0, Qt::UserRole, name);
            it->setData(0, Qt::UserRole + 1, fieldName);
            if (!label.isEmpty() && label != fieldName) it->setToolTip(0, label);
        };
        for (db::Field *f : ds->fields()) addField(f->fieldName(), f->displayLabel());
        // A dataset that has no field objects can still have field definitions, and these are
        // listed instead, without a tooltip since no label is passed.
        if (ds->fields().empty())
            for (const db::FieldDef &d : ds->fieldDefs()) addField(d.name, {});
    }
    auto *sys = new QTreeWidgetItem(tree_, {QStringLiteral("Valores del sistema")});
    sys->setIcon(0, toolIcon(QStringLiteral("expression")));
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("Página N de M"), QStringLiteral("'Página ' + PAGINA + ' de ' + PAGINAS")},
        {QStringLiteral("Página"), QStringLiteral("PAGINA")},
        {QStringLiteral("Fecha"), QStringLiteral("FECHA")},
        {QStringLiteral("Hora"), QStringLiteral("HORA")},
        {QStringLiteral("Empresa"), QStringLiteral("EMPRESA")},
        {QStringLiteral("Usuario"), QStringLiteral("USUARIO")},
        {QStringLiteral("Número de línea"), QStringLiteral("LINEA")},
    };
    for (const auto &[text, expr] : values) {
        auto *it = new QTreeWidgetItem(sys, {text});
        it->setIcon(0, toolIcon(QStringLiteral("expression")));
        // The "=" takes the place of a dataset name and the second role carries the expression
        // itself, so these items travel through the same drag format as real fields. The visible
        // text is only a caption.
        it->setData(0, Qt::UserRole, QStringLiteral("="));
        it->setData(0, Qt::UserRole + 1, expr);
        it->setToolTip(0, expr);
    }
    tree_->expandAll();
}

void DesignerWindow::buildMenus() {
    auto *menus = new QMenuBar(this);
    layout()->setMenuBar(menus);
    // Makes a menu action with an object name and connects it with the window as context. Icon and
    // shortcut are optional, and the action is returned so that some can also be put on the
    // toolbar.
    auto act = [this](QMenu *m, const char *name, const QString &text, const char *icon, auto slot,
                      QKeySequence key = {}) {
        QAction *a = m->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (icon) a->setIcon(toolIcon(QLatin1String(icon)));
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu *file = menus->addMenu(QStringLiteral("&Archivo"));
    act(file, "AccionNuevo", QStringLiteral("&Nuevo"), "new", [this] { newReport(); });
    act(file, "AccionAbrir", QStringLiteral("&Abrir plantilla de fichero..."), "open", [this] { importFile(); });
    act(file, "AccionGuardarComo", QStringLiteral("Guardar &como fichero..."), "save", [this] { exportFile(); });
    file->addSeparator();
    QAction *previewAction = act(
        file, "AccionVistaPrevia", QStringLiteral("&Vista previa"), "preview", [this] { preview(); },
        QKeySequence(Qt::Key_F9));
    file->addSeparator();
    QAction *saveAction = act(
        file, "AccionGuardar", QStringLiteral("&Guardar y cerrar"), "save", [this] { save(); }, QKeySequence::Save);
    act(file, "AccionCerrar", QStringLiteral("Ce&rrar"), "close", [this] { close(); });

    QMenu *edit = menus->addMenu(QStringLiteral("&Edición"));
    QAction *undoAction = act(
        edit, "AccionDeshacer", QStringLiteral("&Deshacer"), "undo", [this] { undo(); }, QKeySequence::Undo);
    QAction *redoAction = act(
        edit, "AccionRehacer", QStringLiteral("&Rehacer"), "redo", [this] { redo(); }, QKeySequence::Redo);
    connect(undo_, &QUndoStack::canUndoChanged, undoAction, &QAction::setEnabled);
    connect(undo_, &QUndoStack::canRedoChanged, redoAction, &QAction::setEnabled);
    // The stack only signals changes of these states, and it starts empty, so the initial disabled
    // state has to be set by hand.
    undoAction->setEnabled(false);
    redoAction->setEnabled(false);
    edit->addSeparator();
    act(edit, "AccionBorrar", QStringLiteral("&Borrar"), "delete", [this] { deleteSelection(); });
    act(
        edit, "AccionSeleccionarTodo", QStringLiteral("&Seleccionar todo"), nullptr, [this] { selectAll(); },
        QKeySequence::SelectAll);

    QMenu *insert = menus->addMenu(QStringLiteral("&Insertar"));
    auto *tools = new QActionGroup(this);
    QAction *selectTool = insert->addAction(toolIcon(QStringLiteral("select")), QStringLiteral("Seleccionar"));
    selectTool->setObjectName(QStringLiteral("HerramientaSeleccion"));
    selectTool->setCheckable(true);
    selectTool->setChecked(true);
    tools->addAction(selectTool);
    // Connected to triggered, not toggled: setTool ticks actions itself with setChecked, which
    // does not emit triggered, so it cannot call itself again through here.
    connect(selectTool, &QAction::triggered, this, [this] { setTool(-1); });
    toolActions_.push_back(selectTool);
    for (const ToolInfo &t : kTools) {
        QAction *a = insert->addAction(toolIcon(QLatin1String(t.icon)), QString::fromUtf8(t.text));
        a->setObjectName(QLatin1String(t.name));
        a->setCheckable(true);
        tools->addAction(a);
        const int kind = int(t.kind);
        connect(a, &QAction::triggered, this, [this, kind] { setTool(kind); });
        toolActions_.push_back(a);
    }
    insert->addSeparator();
    QMenu *bands = insert->addMenu(QStringLiteral("&Banda"));
    // The bands of groups and subdetails are left out, since they are managed in their own
    // dialogs; removeBand refuses them for the same reason.
    for (BandKind k : {BandKind::Title, BandKind::PageHeader, BandKind::ColumnHeader, BandKind::Detail,
                       BandKind::Summary, BandKind::PageFooter, BandKind::Background}) {
        QAction *a = bands->addAction(bandKindName(k));
        a->setObjectName(QStringLiteral("AccionBanda%1").arg(int(k)));
        connect(a, &QAction::triggered, this, [this, k] { addBand(k); });
    }
    // selectedBand_ is read when the action is triggered. With no band selected it is -1, which
    // removeBand ignores.
    act(insert, "AccionQuitarBanda", QStringLiteral("&Quitar la banda seleccionada"), nullptr,
        [this] { removeBand(selectedBand_); });

    QMenu *format = menus->addMenu(QStringLiteral("&Formato"));
    const struct {
        const char *name, *icon;
        const char *text;
        Align a;
    } aligns[] = {
        {"AccionAlinearIzquierda", "align-left", "Alinear a la izquierda", Align::Left},
        {"AccionAlinearDerecha", "align-right", "Alinear a la derecha", Align::Right},
        {"AccionAlinearArriba", "align-top", "Alinear arriba", Align::Top},
        {"AccionAlinearAbajo", "align-bottom", "Alinear abajo", Align::Bottom},
        {"AccionMismoAncho", "align-same", "Mismo ancho", Align::SameWidth},
        {"AccionMismoAlto", nullptr, "Mismo alto", Align::SameHeight},
    };
    std::vector<QAction *> alignActions;
    for (const auto &a : aligns) {
        const Align which = a.a;
        alignActions.push_back(act(format, a.name, QString::fromUtf8(a.text), a.icon, [this, which] { align(which); }));
    }
    format->addSeparator();
    QMenu *grid = format->addMenu(toolIcon(QStringLiteral("grid")), QStringLiteral("&Rejilla"));
    auto *gridGroup = new QActionGroup(this);
    for (double g : {0.0, 0.5, 1.0, 2.0, 5.0}) {
        QAction *a = grid->addAction(g == 0 ? QStringLiteral("Sin ajuste")
                                            : QLocale(QLocale::Spanish).toString(g) + QStringLiteral(" mm"));
        // The name carries the step in tenths of a millimetre, so 0.5 mm becomes AccionRejilla5
        // and 5 mm becomes AccionRejilla50, with no decimal point in it.
        a->setObjectName(QStringLiteral("AccionRejilla%1").arg(int(g * 10)));
        a->setCheckable(true);
        a->setChecked(g == snap_);
        gridGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, g] { setSnap(g); });
    }
    grid->addSeparator();
    QAction *showGrid = grid->addAction(QStringLiteral("Mostrar la rejilla"));
    showGrid->setObjectName(QStringLiteral("AccionMostrarRejilla"));
    showGrid->setCheckable(true);
    showGrid->setChecked(true);
    connect(showGrid, &QAction::toggled, this, [this](bool on) {
        scene_->showGrid = on;
        scene_->update();
    });

    QMenu *rep = menus->addMenu(QStringLiteral("In&forme"));
    QAction *pageAction = act(rep, "AccionPagina", QStringLiteral("&Página..."), "page-setup", [this] { pageSetup(); });
    QAction *groupAction = act(rep, "AccionGrupos", QStringLiteral("&Grupos..."), "group", [this] { groupSetup(); });
    act(rep, "AccionSubdetalles", QStringLiteral("&Subdetalles..."), nullptr, [this] { subDetailSetup(); });

    auto *tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("BarraDisenador"));
    tb->setIconSize(QSize(22, 22));
    tb->addAction(saveAction);
    tb->addAction(previewAction);
    tb->addSeparator();
    tb->addAction(undoAction);
    tb->addAction(redoAction);
    tb->addSeparator();
    for (QAction *a : toolActions_) tb->addAction(a);
    tb->addSeparator();
    // Alignments without an icon stay in the menu only; at present that is "Mismo alto".
    for (QAction *a : alignActions)
        if (!a->icon().isNull()) tb->addAction(a);
    tb->addSeparator();
    tb->addAction(pageAction);
    tb->addAction(groupAction);
    tb->addSeparator();
    auto *zoom = new QComboBox(tb);
    zoom->setObjectName(QStringLiteral("ComboZoom"));
    zoom->addItem(QStringLiteral("Ancho de página"), 0);
    for (int z : {50, 75, 100, 125, 150, 200}) zoom->addItem(QStringLiteral("%1 %").arg(z), z);
    // An item's data is its percentage, with 0 standing for page width. Choosing 150 gives a scale
    // of 3.78 × 1.5, about 5.67 pixels per millimetre, set as an absolute transform so that
    // earlier zooms do not add up.
    connect(zoom, &QComboBox::activated, this, [this, zoom](int i) {
        const int z = zoom->itemData(i).toInt();
        fitting_ = z == 0;
        if (z == 0)
            fitWidth();
        else
            view_->setTransform(QTransform::fromScale(kPixelsPerMm * z / 100.0, kPixelsPerMm * z / 100.0));
    });
    tb->addWidget(zoom);
    // The toolbar's buttons answer to their actions' names (the window script presses them).
    for (QAction *a : tb->actions())
        if (QWidget *w = tb->widgetForAction(a); w && !a->objectName().isEmpty()) w->setObjectName(a->objectName());
    // The cast relies on the constructor having installed a QVBoxLayout. Index 0 puts the toolbar
    // above the splitter.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, tb);
}

void DesignerWindow::updateTitle() {
    QString t = options_.caption;
    if (!report_.name.isEmpty()) t += QStringLiteral(" - ") + report_.name;
    if (!undo_->isClean()) t += QStringLiteral(" *");
    setWindowTitle(t);
}

bool DesignerWindow::modified() const { return !undo_->isClean(); }

// Brings the scene and the selection display into line with report_ after it has been replaced.
// Signals are blocked because a selection change reported halfway through would look up indices
// while scene and report disagree; selectionChanged is called once at the end instead.
void DesignerWindow::rebuild() {
    const QSignalBlocker block(scene_);
    scene_->build(report_);
    // An undo or an import can leave fewer bands than before, and an index past the end would then
    // point at nothing.
    if (selectedBand_ >= static_cast<int>(report_.bands.size())) selectedBand_ = -1;
    if (BandItem *b = scene_->bandItem(selectedBand_)) b->setSelectedBand(true);
    selectionChanged();
    updateTitle();
}

// Makes one undoable step out of the difference between the current report and the given one. The
// push runs the command immediately, so on return report_ is already the new report and the scene
// is rebuilt; callers such as addElement rely on this to select what they have just added.
void DesignerWindow::changeReport(const Report &after, const QString &what) {
    undo_->push(new ReportCommand(
        [this](const Report &r) {
            report_ = r;
            rebuild();
        },
        report_, after, what));
}

void DesignerWindow::applyFromScene(const Report &after, const QString &what) { changeReport(after, what); }

// Returns pairs of band and element index in ascending order, whatever order the user clicked in.
// The cast is unchecked, so only ElementItem objects may be selectable in the scene; a band is
// marked through setSelectedBand instead.
std::vector<std::pair<int, int>> DesignerWindow::selection() const {
    std::vector<std::pair<int, int>> out;
    for (QGraphicsItem *it : scene_->selectedItems()) {
        auto *e = static_cast<ElementItem *>(it);
        out.emplace_back(e->band()->index(), e->index());
    }
    std::sort(out.begin(), out.end());
    return out;
}

void DesignerWindow::select(const std::vector<std::pair<int, int>> &items) {
    {
        // Without the blocker each item would trigger a refresh of the property editor and the
        // status line. The guard ends with the inner block, and one explicit call at the end
        // covers the whole change. Pairs that match no item are skipped.
        const QSignalBlocker block(scene_);
        scene_->clearSelection();
        for (const auto &[b, e] : items)
            if (ElementItem *it = scene_->elementItem(b, e)) it->setSelected(true);
    }
    if (!items.empty()) selectBand(items.front().first);
    selectionChanged();
}

// Moves the band mark, and -1 clears it. The display is refreshed here only when no element is
// selected; with elements selected, the refresh is left to the caller, as select() does.
void DesignerWindow::selectBand(int band) {
    if (BandItem *old = scene_->bandItem(selectedBand_)) old->setSelectedBand(false);
    selectedBand_ = band;
    if (BandItem *b = scene_->bandItem(band)) b->setSelectedBand(true);
    if (scene_->selectedItems().isEmpty()) selectionChanged();
}

void DesignerWindow::selectionChanged() {
    const auto sel = selection();
    // Elements take precedence over the band: the marked band follows the first selected element
    // in report order. With elements in bands 1 and 3, band 1 is marked.
    if (!sel.empty() && sel.front().first != selectedBand_) {
        if (BandItem *old = scene_->bandItem(selectedBand_)) old->setSelectedBand(false);
        selectedBand_ = sel.front().first;
        if (BandItem *b = scene_->bandItem(selectedBand_)) b->setSelectedBand(true);
    }
    if (props_) props_->refresh();
    if (!status_) return;
    QString s;
    if (selectedBand_ >= 0 && selectedBand_ < static_cast<int>(report_.bands.size()))
        s = QStringLiteral("Banda: ") + bandKindName(report_.bands[static_cast<size_t>(selectedBand_)].kind);
    if (sel.size() == 1) {
        // The indices come from scene items and are used on report_ without a range check, so this
        // must not run while the scene still shows an older report.
        const Element &e =
            report_.bands[static_cast<size_t>(sel[0].first)].elements[static_cast<size_t>(sel[0].second)];
        const QLocale es(QLocale::Spanish);
        s += QStringLiteral("   ·   %1 %2   ·   x %3  y %4  ancho %5  alto %6 mm")
                 .arg(elementKindName(e.kind), e.name, es.toString(e.rect.x(), 'f', 1), es.toString(e.rect.y(), 'f', 1),
                      es.toString(e.rect.width(), 'f', 1), es.toString(e.rect.height(), 'f', 1));
    } else if (sel.size() > 1) {
        s += QStringLiteral("   ·   %1 elementos").arg(sel.size());
    }
    status_->setText(s);
}

// Takes an ElementKind as an integer, or a negative value for plain selection. It can be called
// from code as well as from an action, so it sets the ticks itself by matching object names
// against kTools.
void DesignerWindow::setTool(int kind) {
    tool_ = kind;
    for (QAction *a : toolActions_) {
        const bool isSelect = a->objectName() == QLatin1String("HerramientaSeleccion");
        bool on = isSelect ? kind < 0 : false;
        for (const ToolInfo &t : kTools)
            if (a->objectName() == QLatin1String(t.name)) on = int(t.kind) == kind;
        a->setChecked(on);
    }
    // While an insertion tool is active, dragging must not draw the selection rubber band.
    view_->setDragMode(kind < 0 ? QGraphicsView::RubberBandDrag : QGraphicsView::NoDrag);
}

void DesignerWindow::fitWidth() {
    const double room = view_->viewport()->width() - 24;
    // Leaves 24 pixels and 12 mm of margin around the printable width and keeps the zoom between
    // 50 % and 200 %. For a printable width of 190 mm in a viewport 740 pixels wide: 716 / (202 ×
    // 3.78) gives about 0.94.
    const double z = std::clamp(room / ((report_.page.printableWidth() + 12) * kPixelsPerMm), 0.5, 2.0);
    view_->setTransform(QTransform::fromScale(kPixelsPerMm * z, kPixelsPerMm * z));
}

void DesignerWindow::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // The page fills the view's width when the window opens.
    QTimer::singleShot(0, this, [this] { fitWidth(); });
}

void DesignerWindow::resizeEvent(QResizeEvent *e) {
    QDialog::resizeEvent(e);
    // While the zoom is "Ancho de página" the page follows the view: a window
    // manager maximises the window after it is shown, often to a smaller screen.
    if (fitting_)
        QTimer::singleShot(0, this, [this] {
            // Tested again because the user may have chosen another zoom between the resize and
            // this delayed call.
            if (fitting_) fitWidth();
        });
}

// Stores the new step and repaints; elements already placed stay where they are. Zero corresponds
// to "Sin ajuste" in the menu.
void DesignerWindow::setSnap(double mm) {
    snap_ = mm;
    scene_->update();
}

// ---------------------------------------------------------------- elements

int DesignerWindow::addElement(int band, const Element &e) {
    if (band < 0 || band >= static_cast<int>(report_.bands.size())) return -1;
    Report after = report_;
    auto &elements = after.bands[static_cast<size_t>(band)].elements;
    elements.push_back(e);
    const int index = static_cast<int>(elements.size()) - 1;
    changeReport(after, QStringLiteral("Añadir ") + elementKindName(e.kind));
    select({{band, index}});
    return index;
}

// Creates an element of the active tool's kind from the rectangle drawn in the band, in
// millimetres. Returns its index, or -1 if the selection tool is active or addElement rejects the
// band.
int DesignerWindow::placeTool(int band, QRectF rect) {
    if (tool_ < 0) return -1;
    Element e;
    e.kind = ElementKind(tool_);
    QSizeF size(40, 5);
    int n = 1;
    const QString base = elementKindName(e.kind).remove(QLatin1Char(' '));
    // Names are compared over all bands and without regard to case. The search starts at 1 and
    // takes the first free number, so gaps are filled: with 1 and 3 in use the new element gets 2.
    auto taken = [this](const QString &name) {
        for (const Band &b : report_.bands)
            for (const Element &x : b.elements)
                if (x.name.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    while (taken(base + QString::number(n))) ++n;
    e.name = base + QString::number(n);
    switch (e.kind) {
        case ElementKind::Label:
            e.text = QStringLiteral("Texto");
            break;
        case ElementKind::Expression:
            e.text = QStringLiteral("FECHA");
            break;
        case ElementKind::Memo:
            e.text = QStringLiteral("Texto con datos entre llaves");
            e.stretch = true;
            size = QSizeF(80, 10);
            break;
        case ElementKind::RichText:
            size = QSizeF(80, 15);
            break;
        case ElementKind::Image:
            size = QSizeF(30, 20);
            break;
        case ElementKind::Line:
            size = QSizeF(60, 0);
            break;
        case ElementKind::Rectangle:
            size = QSizeF(40, 10);
            break;
        default:
            break;
    }
    // A click or a very small drag keeps the default size of the kind; both limits must be met for
    // the drawn size to count. A rectangle of 30 × 6 mm is used as drawn, one of 0.8 × 10 mm is
    // not. Only the corner is snapped, not the size.
    if (rect.width() >= 1 && rect.height() >= 0.5) size = rect.size();
    e.rect = QRectF(QPointF(scene_->snapValue(rect.left()), scene_->snapValue(rect.top())), size);
    const int index = addElement(band, e);
    // Holding Shift keeps the tool active for placing several elements in a row.
    if (!(QApplication::keyboardModifiers() & Qt::ShiftModifier)) setTool(-1);
    return index;
}

// Turns an item dragged from the data tree into an element: an expression when the dataset is "=",
// otherwise a data field. The position is kept from going left of or above the band before it is
// snapped.
int DesignerWindow::dropField(int band, const QString &dataSet, const QString &field, QPointF at) {
    Element e;
    const QPointF p(scene_->snapValue(std::max(0.0, at.x())), scene_->snapValue(std::max(0.0, at.y())));
    if (dataSet == QLatin1String("=")) {
        e.kind = ElementKind::Expression;
        e.text = field;
        // The total page count appears in the longer "Página N de M" text, so expressions that
        // mention it get 45 mm and the others 30.
        e.rect = QRectF(p, QSizeF(field.contains(QLatin1String("PAGINAS")) ? 45 : 30, 5));
    } else {
        e.kind = ElementKind::Field;
        e.dataSet = dataSet;
        e.field = field;
        e.name = field;
        double width = 35;
        if (db::DataSet *ds = options_.bindings.find(dataSet)) {
            if (db::Field *f = ds->findField(field)) {
                // About 1.9 mm per character, held between 12 and 90 mm: a display width of 10
                // gives 19 mm, 3 would give 5.7 and becomes 12, and 60 would give 114 and becomes
                // 90. If the dataset or field is not found, the element keeps 35 mm and its
                // default alignment.
                width = std::clamp(f->displayWidth() * 1.9, 12.0, 90.0);
                if (db::isNumericType(f->dataType())) e.hAlign = HAlign::Right;
            }
        }
        e.rect = QRectF(p, QSizeF(scene_->snapValue(width), 5));
    }
    return addElement(band, e);
}

void DesignerWindow::deleteSelection() {
    auto sel = selection();
    if (sel.empty()) return;
    Report after = report_;
    // Within a band the highest index goes first, because erasing shifts the elements behind it.
    // With 1 and 3 selected, erasing 1 first would move the other one to index 2 and the second
    // erase would hit the wrong element.
    std::sort(sel.begin(), sel.end(),
              [](auto a, auto b) { return a.first != b.first ? a.first < b.first : a.second > b.second; });
    for (const auto &[b, e] : sel) {
        auto &elements = after.bands[static_cast<size_t>(b)].elements;
        elements.erase(elements.begin() + e);
    }
    changeReport(after, QStringLiteral("Borrar"));
}

void DesignerWindow::selectAll() {
    std::vector<std::pair<int, int>> all;
    for (size_t b = 0; b < report_.bands.size(); ++b)
        for (size_t e = 0; e < report_.bands[b].elements.size(); ++e) all.emplace_back(int(b), int(e));
    select(all);
}

// The reference is the first selected element in band and element order, not the one clicked
// first, and it stays unchanged. Rectangles are compared as stored, with no conversion between
// bands. Fewer than two elements leave nothing to align.
void DesignerWindow::align(Align a) {
    const auto sel = selection();
    if (sel.size() < 2) return;
    Report after = report_;
    const QRectF ref =
        report_.bands[static_cast<size_t>(sel[0].first)].elements[static_cast<size_t>(sel[0].second)].rect;
    for (size_t i = 1; i < sel.size(); ++i) {
        QRectF &r = after.bands[static_cast<size_t>(sel[i].first)].elements[static_cast<size_t>(sel[i].second)].rect;
        switch (a) {
            case Align::Left:
                r.moveLeft(ref.left());
                break;
            case Align::Right:
                // The move functions keep the size: with the reference's right edge at 50, an
                // element 30 mm wide ends up at x 20. setWidth and setHeight below keep the top
                // left corner instead.
                r.moveRight(ref.right());
                break;
            case Align::Top:
                r.moveTop(ref.top());
                break;
            case Align::Bottom:
                r.moveBottom(ref.bottom());
                break;
            case Align::SameWidth:
                r.setWidth(ref.width());
                break;
            case Align::SameHeight:
                r.setHeight(ref.height());
                break;
        }
    }
    changeReport(after, QStringLiteral("Alinear"));
    // The change rebuilt the scene, so the same elements are selected again by index; aligning
    // does not alter the indices.
    select(sel);
}

// ---------------------------------------------------------------- bands and set-up

void DesignerWindow::addBand(BandKind kind) {
    // A kind offered in this menu is not added twice. If the report already has it, the existing
    // band is selected and no undo step is created.
    if (report_.band(kind)) {
        for (size_t i = 0; i < report_.bands.size(); ++i)
            if (report_.bands[i].kind == kind) selectBand(static_cast<int>(i));
        return;
    }
    Report after = report_;
    after.ensureBand(kind);
    changeReport(after, QStringLiteral("Añadir banda"));
    selectBand(static_cast<int>(report_.bands.size()) - 1);
}

void DesignerWindow::removeBand(int band) {
    if (band < 0 || band >= static_cast<int>(report_.bands.size())) return;
    const Band &b = report_.bands[static_cast<size_t>(band)];
    if (b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter || b.kind == BandKind::SubDetail) {
        showWarning(options_.caption,
                    QStringLiteral("Las bandas de los grupos y subdetalles se quitan en sus diálogos (menú Informe)."));
        return;
    }
    Report after = report_;
    after.bands.erase(after.bands.begin() + band);
    // Cleared before the change, since rebuild would otherwise mark the band that moves into the
    // freed index.
    selectedBand_ = -1;
    changeReport(after, QStringLiteral("Quitar banda"));
}

void DesignerWindow::pageSetup() {
    PageSetupDialog d(this, report_.page);
    if (d.exec() != QDialog::Accepted) return;
    Report after = report_;
    after.page = d.page();
    changeReport(after, QStringLiteral("Página"));
}

void DesignerWindow::groupSetup() {
    GroupsDialog d(this, report_);
    if (d.exec() != QDialog::Accepted) return;
    try {
        // result() is evaluated before anything is pushed, so if it throws, the report and the
        // undo history stay as they were and the user just sees the message.
        changeReport(d.result(), QStringLiteral("Grupos"));
    } catch (const Error &e) {
        showWarning(options_.caption, e.message());
    }
}

void DesignerWindow::subDetailSetup() {
    SubDetailsDialog d(this, report_, options_.bindings.names());
    if (d.exec() != QDialog::Accepted) return;
    try {
        changeReport(d.result(), QStringLiteral("Subdetalles"));
    } catch (const Error &e) {
        showWarning(options_.caption, e.message());
    }
}

void DesignerWindow::newReport() {
    // Name, kind, main dataset and description are carried over, so the fresh listing still
    // belongs to the same report and data. It goes through the undo stack, which lets the user get
    // the old design back.
    Report fresh = newListing(report_.name);
    fresh.kind = report_.kind;
    fresh.mainDataSet = report_.mainDataSet;
    fresh.description = report_.description;
    changeReport(fresh, QStringLiteral("Nuevo"));
}

void DesignerWindow::importFile() {
    const FileChoice c =
        askFile(this, QStringLiteral("Abrir plantilla"), {QStringLiteral("Plantillas (*.QR2 *.qr2)")}, 0, {}, false);
    if (c.path.isEmpty()) return;
    try {
        // The file is read completely before the change is pushed, so a failed read leaves the
        // current template in place. A successful import is an ordinary undoable step.
        changeReport(readReportFile(c.path), QStringLiteral("Abrir plantilla"));
    } catch (const Error &e) {
        showFailure(QStringLiteral("Abrir plantilla"), e.message());
    }
}

void DesignerWindow::exportFile() {
    const FileChoice c = askFile(this, QStringLiteral("Guardar plantilla"), {QStringLiteral("Plantillas (*.QR2)")}, 0,
                                 report_.name.isEmpty() ? QString() : report_.name + QStringLiteral(".QR2"), true);
    if (c.path.isEmpty()) return;
    try {
        // Writes a copy only. The undo stack is not marked clean, so the window still counts its
        // changes as unsaved and asks on closing.
        writeReportFile(c.path, report_);
    } catch (const Error &e) {
        showFailure(QStringLiteral("Guardar plantilla"), e.message());
    }
}

// Shows the report as it stands in the editor, including changes not yet saved, with the data of
// the bindings.
void DesignerWindow::preview() {
    try {
        // Qt keeps override cursors on a stack, so this one needs its own restore on the error
        // path as well, or the wait cursor would remain.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto doc =
            prepareWithProgress(report_, options_.bindings, options_.context, {options_.preview.showProgress, this});
        QApplication::restoreOverrideCursor();
        if (!doc) return;  // cancelled
        // A copy is changed so that the stored options keep the parent they were given.
        PreviewOptions po = options_.preview;
        po.parent = this;
        lastPreview_ = showPreview(doc, po);
        connect(lastPreview_, &QObject::destroyed, this, [this] { lastPreview_ = nullptr; });
    } catch (const Error &e) {
        QApplication::restoreOverrideCursor();
        showFailure(QStringLiteral("Vista previa"), e.message());
    }
}

void DesignerWindow::undo() { undo_->undo(); }

void DesignerWindow::redo() { undo_->redo(); }

// Accepts the template only if its structure and its expressions pass; otherwise it shows the
// reasons, returns false and leaves the window open. Nothing is written to storage here: the
// report reaches the caller when editReport sees the accepted result.
bool DesignerWindow::save() {
    try {
        report_.validate();
        const QStringList faults = checkExpressions(report_);
        if (!faults.isEmpty())
            throw Error(QStringLiteral("Hay expresiones que no son válidas:\n") + faults.join(QLatin1Char('\n')));
    } catch (const Error &e) {
        showWarning(options_.caption, e.message());
        return false;
    }
    saved_ = report_;
    undo_->setClean();
    // Set before accept(), so that a close event or a reject() that follows does not ask about the
    // changes again.
    closing_ = true;
    accept();
    return true;
}

// Tells whether the window may close. Yes depends on save(), so an invalid template keeps the
// window open; No discards the changes and sets closing_, because closeEvent and reject() both
// come through here and the question must appear once; Cancel keeps the window open.
bool DesignerWindow::confirmClose() {
    if (closing_ || !modified()) return true;
    ui::DialogRequest r;
    r.kind = ui::DialogKind::Confirmation;
    r.title = options_.caption;
    r.text = QStringLiteral("¿Desea guardar los cambios de la plantilla?");
    r.buttons = {ui::Answer::Yes, ui::Answer::No, ui::Answer::Cancel};
    r.defaultButton = ui::Answer::Yes;
    r.icon = ui::DialogIcon::Question;
    const ui::Answer a = ui::DialogService::instance().show(r).answer;
    if (a == ui::Answer::Yes) return save();
    if (a == ui::Answer::No) {
        closing_ = true;
        return true;
    }
    return false;
}

void DesignerWindow::closeEvent(QCloseEvent *e) {
    if (!confirmClose()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void DesignerWindow::reject() {
    if (!confirmClose()) return;
    // If the user answered Yes, save() has already ended the dialog as accepted. Calling the base
    // reject() then would overwrite that result, and editReport would drop the changes.
    if (result() != QDialog::Accepted) QDialog::reject();
}

// Blocks until the window closes. The caller's report is overwritten only on acceptance and
// otherwise stays untouched, with false returned.
bool editReport(Report &report, const DesignerOptions &options) {
    DesignerWindow w(report, options);
    // The zero timer fires once exec() runs its event loop, so the hook gets a window that is
    // already open and can operate it. Using the window as context cancels the call if the window
    // is gone.
    QTimer::singleShot(0, &w, [&w] {
        if (const DesignerHook &h = designerHook()) h(w);
    });
    w.showMaximized();
    if (w.exec() != QDialog::Accepted) return false;
    report = w.report();
    return true;
}

// Installs a hook for the editors opened afterwards and returns the previous one, so that the
// caller can put it back. An empty hook turns the mechanism off.
DesignerHook setDesignerHook(DesignerHook hook) {
    DesignerHook old = std::move(designerHook());
    designerHook() = std::move(hook);
    return old;
}

}  // namespace rpt
