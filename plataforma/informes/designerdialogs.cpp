/*
 * Builds the designer's modal set-up dialogs and the helpers they share. Each dialog works on a
 * copy of what it was given: the constructor fills the editors, and page() or result() builds a
 * new value, so cancelling leaves the caller's report as it was. Groups and sub-details keep their
 * rows in a RowList, which moves values between the rows and one common set of editors as the
 * selection changes. Since result() reads the rows and not the editors, store() must run before
 * it. Accepting runs the dialog's check first, and a failed check shows a message and leaves the
 * dialog open.
 */
#include "plataforma/informes/designerdialogs.h"

#include "plataforma/informes/dialogs.h"
#include "plataforma/informes/expression.h"
#include "plataforma/sistema/rtf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace rpt {

namespace {

// Decimals and range are set before the value because setValue rounds to the decimals and clamps
// to the range: a stored 25.44 shows as 25,4 and is read back as 25.4. The Spanish locale gives
// the decimal comma.
QDoubleSpinBox *mmSpin(QWidget *parent, const char *name, double value, double lo = 0, double hi = 2000) {
    auto *s = new QDoubleSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setLocale(QLocale(QLocale::Spanish));
    s->setDecimals(1);
    s->setRange(lo, hi);
    s->setSingleStep(0.5);
    s->setSuffix(QStringLiteral(" mm"));
    s->setValue(value);
    return s;
}

// Wires only Cancel. The accepted signal is left to the caller, because the dialogs differ in what
// they check before closing.
QDialogButtonBox *okCancel(QDialog *d) {
    auto *b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    b->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
    b->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BotonAceptar"));
    b->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    b->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BotonCancelar"));
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return b;
}

QPushButton *smallButton(QWidget *parent, const char *name, const QString &text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// "Aceptar" closes the dialog only when `check` raises no Error; otherwise the
// error is shown and the dialog stays.
void acceptWhenValid(QDialog *d, QDialogButtonBox *buttons, const QString &title, const std::function<void()> &check) {
    // The check is copied into the handler, so it may be a temporary of the constructor that
    // passes it.
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, [d, title, check] {
        try {
            // A throwing check skips accept(). The Error has to be caught in this handler, since
            // Qt does not support exceptions passing through its signal delivery.
            check();
            d->accept();
        } catch (const Error &e) {
            showWarning(title, e.message());
        }
    });
}

}  // namespace

// ---------------------------------------------------------------- row lists

template <class Row>
void RowList<Row>::attach(QListWidget *list, std::vector<QWidget *> editors, QPushButton *add, QPushButton *remove,
                          QPushButton *up, QPushButton *down, std::function<Row()> make) {
    // Expects rows, name, show and take to be set already, because refresh() and load() at the end
    // use them. The handlers keep a pointer to this RowList, so it must stay where it is for as
    // long as the list lives.
    list_ = list;
    editors_ = std::move(editors);
    // The order matters: store() writes the editors to the row in current_, which is still the old
    // one, and only then does load() overwrite them with the new row.
    QObject::connect(list_, &QListWidget::currentRowChanged, list_, [this](int row) {
        store();
        load(row);
    });
    QObject::connect(add, &QPushButton::clicked, list_, [this, make] {
        // Saves the edits of the row being left before make() runs, so that make() sees the names
        // as just typed.
        store();
        rows.push_back(make());
        // With current_ at -1, the store() triggered by setCurrentRow below does nothing. The row
        // being left has been saved already.
        current_ = -1;
        refresh();
        list_->setCurrentRow(static_cast<int>(rows.size()) - 1);
    });
    QObject::connect(remove, &QPushButton::clicked, list_, [this] {
        const int row = list_->currentRow();
        if (row < 0) return;
        rows.erase(rows.begin() + row);
        // Without this, the store() triggered by the new selection would write the removed row's
        // values, still in the editors, over the row that has moved into its index.
        current_ = -1;
        refresh();
        // Selects the row that took the removed one's place, or the new last row: of three rows,
        // removing index 1 selects 1 again, and removing index 2 gives min(2, 1) = 1.
        list_->setCurrentRow(std::min(row, static_cast<int>(rows.size()) - 1));
    });
    if (up) QObject::connect(up, &QPushButton::clicked, list_, [this] { moveBy(-1); });
    if (down) QObject::connect(down, &QPushButton::clicked, list_, [this] { moveBy(1); });
    refresh();
    list_->setCurrentRow(rows.empty() ? -1 : 0);
    // An empty list emits no row change, so this call is what disables the editors then. With rows
    // present it only loads the first one a second time.
    load(list_->currentRow());
}

// Swaps the current row with its neighbour, d being -1 for up and 1 for down, and selects it at
// its new place. At either end nothing moves. The test for row < 0 is needed on its own: with no
// selection, moving down gives to = 0, which passes the other two tests.
template <class Row>
void RowList<Row>::moveBy(int d) {
    store();
    const int row = list_->currentRow();
    const int to = row + d;
    if (row < 0 || to < 0 || to >= static_cast<int>(rows.size())) return;
    std::swap(rows[static_cast<size_t>(row)], rows[static_cast<size_t>(to)]);
    // The editors still hold the moved row, while its old index now belongs to the neighbour; a
    // store() there would overwrite the neighbour.
    current_ = -1;
    refresh();
    list_->setCurrentRow(to);
}

// Rebuilds the list's texts from the rows. The signals are blocked so that clearing does not run
// store() and load() halfway. Clearing also leaves no current row, so a later setCurrentRow counts
// as a change and loads the editors even when the index is the same as before.
template <class Row>
void RowList<Row>::refresh() {
    const QSignalBlocker b(list_);
    list_->clear();
    for (const Row &r : rows) list_->addItem(name(r));
}

// Makes a row the current one and fills the editors from it. An index outside the rows, such as -1
// for no selection, disables the editors and leaves their contents alone.
template <class Row>
void RowList<Row>::load(int row) {
    current_ = row;
    const bool on = row >= 0 && row < static_cast<int>(rows.size());
    for (QWidget *w : editors_) w->setEnabled(on);
    if (on) show(rows[static_cast<size_t>(row)]);
}

// Does nothing when current_ names no row, which the handlers rely on after changing the rows. The
// list's text is renewed as well, since the name may have been edited.
template <class Row>
void RowList<Row>::store() {
    if (current_ < 0 || current_ >= static_cast<int>(rows.size())) return;
    Row &r = rows[static_cast<size_t>(current_)];
    take(r);
    if (QListWidgetItem *it = list_->item(current_)) it->setText(name(r));
}

// ---------------------------------------------------------------- page set-up

PageSetupDialog::PageSetupDialog(QWidget *parent, const Page &page) : QDialog(parent) {
    setObjectName(QStringLiteral("ConfiguracionPagina"));
    setWindowTitle(QStringLiteral("Configuración de página"));
    auto *sheet = new QGroupBox(QStringLiteral("Papel"), this);
    auto *f1 = new QFormLayout(sheet);
    paper_ = new QComboBox(sheet);
    paper_->setObjectName(QStringLiteral("ComboPapel"));
    paper_->addItems(Page::paperNames());
    // An unknown paper name gives index -1, raised here to 0. The next line notices that the text
    // differs from the page's and turns to "Personalizado", so the page is not taken for the first
    // paper in the list.
    paper_->setCurrentIndex(std::max(0, static_cast<int>(Page::paperNames().indexOf(page.paper))));
    if (paper_->currentText() != page.paper) paper_->setCurrentText(QStringLiteral("Personalizado"));
    orientation_ = new QComboBox(sheet);
    orientation_->setObjectName(QStringLiteral("ComboOrientacion"));
    orientation_->addItems({QStringLiteral("Vertical"), QStringLiteral("Horizontal")});
    orientation_->setCurrentIndex(page.orientation == Orientation::Landscape ? 1 : 0);
    width_ = mmSpin(sheet, "SpinAncho", page.width, 10, 5000);
    height_ = mmSpin(sheet, "SpinAlto", page.height, 10, 5000);
    f1->addRow(QStringLiteral("Tamaño:"), paper_);
    f1->addRow(QStringLiteral("Orientación:"), orientation_);
    f1->addRow(QStringLiteral("Ancho:"), width_);
    f1->addRow(QStringLiteral("Alto:"), height_);

    auto *margins = new QGroupBox(QStringLiteral("Márgenes"), this);
    auto *f2 = new QFormLayout(margins);
    left_ = mmSpin(margins, "SpinIzquierdo", page.marginLeft, 0, 500);
    right_ = mmSpin(margins, "SpinDerecho", page.marginRight, 0, 500);
    top_ = mmSpin(margins, "SpinSuperior", page.marginTop, 0, 500);
    bottom_ = mmSpin(margins, "SpinInferior", page.marginBottom, 0, 500);
    f2->addRow(QStringLiteral("Izquierdo:"), left_);
    f2->addRow(QStringLiteral("Derecho:"), right_);
    f2->addRow(QStringLiteral("Superior:"), top_);
    f2->addRow(QStringLiteral("Inferior:"), bottom_);

    auto *cols = new QGroupBox(QStringLiteral("Columnas y etiquetas"), this);
    auto *f3 = new QFormLayout(cols);
    columns_ = new QSpinBox(cols);
    columns_->setObjectName(QStringLiteral("SpinColumnas"));
    columns_->setRange(1, 50);
    columns_->setValue(page.columns.count);
    colWidth_ = mmSpin(cols, "SpinAnchoColumna", page.columns.width, 0, 5000);
    // The special text replaces the number at the minimum, 0; page() still returns 0 for it.
    colWidth_->setSpecialValueText(QStringLiteral("Automático"));
    gap_ = mmSpin(cols, "SpinSeparacion", page.columns.gap, 0, 500);
    rowGap_ = mmSpin(cols, "SpinSeparacionFilas", page.columns.rowGap, 0, 500);
    order_ = new QComboBox(cols);
    order_->setObjectName(QStringLiteral("ComboOrden"));
    order_->addItems({QStringLiteral("De izquierda a derecha"), QStringLiteral("De arriba abajo")});
    order_->setCurrentIndex(page.columns.order == ColumnOrder::Down ? 1 : 0);
    first_ = new QSpinBox(cols);
    first_->setObjectName(QStringLiteral("SpinPrimera"));
    first_->setRange(1, 10000);
    first_->setValue(page.columns.firstPosition);
    f3->addRow(QStringLiteral("Número de columnas:"), columns_);
    f3->addRow(QStringLiteral("Ancho de columna:"), colWidth_);
    f3->addRow(QStringLiteral("Separación entre columnas:"), gap_);
    f3->addRow(QStringLiteral("Separación entre filas:"), rowGap_);
    f3->addRow(QStringLiteral("Orden:"), order_);
    f3->addRow(QStringLiteral("Primera posición:"), first_);

    auto *buttons = okCancel(this);
    // The ranges of the boxes cannot rule out a page without room: a sheet may be 10 mm wide while
    // each margin goes up to 500. So the page is built as it would be returned, and 5 mm or less
    // of printable width or height keeps the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        const Page p = this->page();
        if (p.printableWidth() <= 5 || p.printableHeight() <= 5) {
            showWarning(QStringLiteral("Configuración de página"),
                        QStringLiteral("Los márgenes no dejan espacio en la página."));
            return;
        }
        accept();
    });
    // Connected after the boxes are filled, so opening the dialog does not run paperChanged() and
    // replace the page's own width and height with those of the named paper.
    connect(paper_, &QComboBox::currentIndexChanged, this, [this] { paperChanged(); });
    connect(orientation_, &QComboBox::currentIndexChanged, this, [this] { paperChanged(); });
    auto *grid = new QHBoxLayout;
    auto *leftCol = new QVBoxLayout;
    leftCol->addWidget(sheet);
    leftCol->addWidget(margins);
    grid->addLayout(leftCol);
    grid->addWidget(cols, 0, Qt::AlignTop);
    auto *v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addWidget(buttons);
    // paperChanged() has not run yet, so the initial state of the size boxes is set here by the
    // same rule: they can be edited only for a custom size.
    const bool custom = paper_->currentText() == QLatin1String("Personalizado");
    width_->setEnabled(custom);
    height_->setEnabled(custom);
}

// Runs when either the paper or the orientation changes. A named paper sets both sizes for the
// chosen orientation; if applyPaper does not accept the name, the sizes stay. Changing to a custom
// size keeps the last sizes as a starting point.
void PageSetupDialog::paperChanged() {
    const bool custom = paper_->currentText() == QLatin1String("Personalizado");
    width_->setEnabled(custom);
    height_->setEnabled(custom);
    Page p;
    if (!custom && p.applyPaper(paper_->currentText(),
                                orientation_->currentIndex() == 1 ? Orientation::Landscape : Orientation::Portrait)) {
        width_->setValue(p.width);
        height_->setValue(p.height);
    } else if (custom) {
        // Turning the sheet swaps its sides.
        const bool landscape = orientation_->currentIndex() == 1;
        // Swaps only when the shape contradicts the orientation: 210 x 297 with "Horizontal"
        // becomes 297 x 210, and choosing "Horizontal" for a sheet that is already wider leaves it
        // alone. Both boxes have the same range, so the swap clamps nothing.
        if (landscape != (width_->value() > height_->value())) {
            const double w = width_->value();
            width_->setValue(height_->value());
            height_->setValue(w);
        }
    }
}

// Starts from a default Page, not from the one the dialog was opened with. A field added to Page
// therefore needs an editor and a line here, or accepting the dialog resets it to its default.
Page PageSetupDialog::page() const {
    Page p;
    p.paper = paper_->currentText();
    p.orientation = orientation_->currentIndex() == 1 ? Orientation::Landscape : Orientation::Portrait;
    p.width = width_->value();
    p.height = height_->value();
    p.marginLeft = left_->value();
    p.marginRight = right_->value();
    p.marginTop = top_->value();
    p.marginBottom = bottom_->value();
    p.columns.count = columns_->value();
    p.columns.width = colWidth_->value();
    p.columns.gap = gap_->value();
    p.columns.rowGap = rowGap_->value();
    p.columns.order = order_->currentIndex() == 1 ? ColumnOrder::Down : ColumnOrder::Across;
    p.columns.firstPosition = first_->value();
    return p;
}

// ---------------------------------------------------------------- groups

GroupsDialog::GroupsDialog(QWidget *parent, const Report &report) : QDialog(parent), report_(report) {
    setObjectName(QStringLiteral("Grupos"));
    setWindowTitle(QStringLiteral("Grupos del informe"));
    // Each row remembers the name its group has in the report, which is how result() finds the
    // bands after a rename. The two flags start from whether those bands exist.
    for (const Group &g : report.groups)
        rows_.rows.push_back({g, g.name, report.band(BandKind::GroupHeader, g.name) != nullptr,
                              report.band(BandKind::GroupFooter, g.name) != nullptr});
    auto *list = new QListWidget(this);
    list->setObjectName(QStringLiteral("ListaGrupos"));
    list->setMinimumWidth(170);
    auto *add = smallButton(this, "BotonAnadir", QStringLiteral("Añadir"));
    auto *remove = smallButton(this, "BotonQuitar", QStringLiteral("Quitar"));
    auto *up = smallButton(this, "BotonSubir", QStringLiteral("Subir"));
    auto *down = smallButton(this, "BotonBajar", QStringLiteral("Bajar"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("EditNombre"));
    key_ = new QLineEdit(this);
    key_->setObjectName(QStringLiteral("EditClave"));
    key_->setPlaceholderText(QStringLiteral("p. ej. qContratosCabecera.CLIENTE"));
    newPage_ = new QCheckBox(QStringLiteral("Cada grupo en una página nueva"), this);
    newPage_->setObjectName(QStringLiteral("CheckNuevaPagina"));
    keep_ = new QCheckBox(QStringLiteral("Mantener el grupo junto"), this);
    keep_->setObjectName(QStringLiteral("CheckJuntos"));
    repeat_ = new QCheckBox(QStringLiteral("Repetir la cabecera en cada página"), this);
    repeat_->setObjectName(QStringLiteral("CheckRepetir"));
    header_ = new QCheckBox(QStringLiteral("Con cabecera de grupo"), this);
    header_->setObjectName(QStringLiteral("CheckCabecera"));
    footer_ = new QCheckBox(QStringLiteral("Con pie de grupo"), this);
    footer_->setObjectName(QStringLiteral("CheckPie"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Nombre:"), name_);
    form->addRow(QStringLiteral("Agrupar por:"), key_);
    form->addRow(QString(), newPage_);
    form->addRow(QString(), keep_);
    form->addRow(QString(), repeat_);
    form->addRow(QString(), header_);
    form->addRow(QString(), footer_);
    auto *side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(remove);
    side->addWidget(up);
    side->addWidget(down);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(list);
    top->addLayout(side);
    top->addLayout(form, 1);
    auto *buttons = okCancel(this);
    auto *v = new QVBoxLayout(this);
    v->addWidget(
        new QLabel(QStringLiteral("Los grupos se anidan en este orden: el primero es el más exterior."), this));
    v->addLayout(top);
    v->addWidget(buttons);

    // These three functions must be set before attach() at the end of the constructor, which uses
    // them to list and show the first row.
    rows_.name = [](const Row &r) { return r.group.name; };
    rows_.show = [this](const Row &r) {
        name_->setText(r.group.name);
        key_->setText(r.group.key);
        newPage_->setChecked(r.group.newPage);
        keep_->setChecked(r.group.keepTogether);
        repeat_->setChecked(r.group.repeatHeader);
        header_->setChecked(r.header);
        footer_->setChecked(r.footer);
    };
    rows_.take = [this](Row &r) {
        // Trimming turns a name or key made only of spaces into an empty one, which result()
        // refuses.
        r.group.name = name_->text().trimmed();
        r.group.key = key_->text().trimmed();
        r.group.newPage = newPage_->isChecked();
        r.group.keepTogether = keep_->isChecked();
        r.group.repeatHeader = repeat_->isChecked();
        r.header = header_->isChecked();
        r.footer = footer_->isChecked();
    };
    // A new group takes the first "GrupoN" no other group is called.
    auto make = [this] {
        Row r;
        // Counting starts at the number of rows plus one, not at 1. With "Grupo1" and "Grupo3" in
        // the list, n starts at 3, is taken, and the new group is called "Grupo4". Upper and lower
        // case count as the same name. The key stays empty, so the dialog cannot be accepted until
        // one is entered.
        int n = static_cast<int>(rows_.rows.size()) + 1;
        auto taken = [this](const QString &name) {
            for (const Row &x : rows_.rows)
                if (x.group.name.compare(name, Qt::CaseInsensitive) == 0) return true;
            return false;
        };
        while (taken(QStringLiteral("Grupo%1").arg(n))) ++n;
        r.group.name = QStringLiteral("Grupo%1").arg(n);
        return r;
    };
    // The row on show may have edits that are only in the editors, so it is stored first. result()
    // is called just for the errors it raises; its report is dropped, and the caller gets one by
    // calling it again.
    acceptWhenValid(this, buttons, QStringLiteral("Grupos del informe"), [this] {
        rows_.store();
        result();
    });
    rows_.attach(list, {name_, key_, newPage_, keep_, repeat_, header_, footer_}, add, remove, up, down, make);
}

// Rebuilds the groups and their bands from the rows: the other bands are kept as they are, then
// each group adds its header and footer in the order of the rows. A group that was removed, or a
// flag that was cleared, loses its band simply by not being added.
Report GroupsDialog::result() const {
    Report out = report_;
    out.groups.clear();
    std::vector<Band> keep;
    for (const Band &b : report_.bands)
        if (b.kind != BandKind::GroupHeader && b.kind != BandKind::GroupFooter) keep.push_back(b);
    for (const Row &r : rows_.rows) {
        if (r.group.name.isEmpty()) throw Error(QStringLiteral("Hay un grupo sin nombre."));
        if (r.group.key.isEmpty())
            throw Error(QStringLiteral("El grupo «%1» no dice por qué se agrupa.").arg(r.group.name));
        // check() returns the reason as text, empty when the expression is good.
        const QString why = Expression::check(r.group.key);
        if (!why.isEmpty())
            throw Error(QStringLiteral("La clave del grupo «%1» no es válida: %2").arg(r.group.name, why));
        out.groups.push_back(r.group);
        for (BandKind k : {BandKind::GroupHeader, BandKind::GroupFooter}) {
            if (!(k == BandKind::GroupHeader ? r.header : r.footer)) continue;
            // A group without a band of this kind gets an empty one of height 8. Otherwise the old
            // band is copied whole, with its elements, and given the current name below: "Grupo1"
            // renamed to "Cliente" is looked up as "Grupo1". The search is in report_, which the
            // dialog does not change, so two groups that exchange names still get their own bands,
            // and a flag cleared and set again before accepting brings the old band back.
            Band b;
            b.kind = k;
            b.height = 8;
            if (!r.original.isEmpty())
                if (const Band *old = report_.band(k, r.original)) b = *old;
            b.group = r.group.name;
            keep.push_back(b);
        }
    }
    out.bands = keep;
    // Comes last so that it sees groups and bands together. The loop above does not look for
    // repeated names.
    out.validate();
    return out;
}

// ---------------------------------------------------------------- sub-details

SubDetailsDialog::SubDetailsDialog(QWidget *parent, const Report &report, const QStringList &dataSets)
    : QDialog(parent), report_(report) {
    setObjectName(QStringLiteral("Subdetalles"));
    setWindowTitle(QStringLiteral("Subdetalles del informe"));
    // As with the groups, the row keeps the original name so that its bands can be found after a
    // rename.
    for (const SubDetail &s : report.subDetails)
        rows_.rows.push_back({s, s.name, report.band(BandKind::SubDetailHeader, s.name) != nullptr,
                              report.band(BandKind::SubDetailFooter, s.name) != nullptr});
    auto *list = new QListWidget(this);
    list->setObjectName(QStringLiteral("ListaSubdetalles"));
    auto *add = smallButton(this, "BotonAnadir", QStringLiteral("Añadir"));
    auto *remove = smallButton(this, "BotonQuitar", QStringLiteral("Quitar"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("EditNombre"));
    dataSet_ = new QComboBox(this);
    dataSet_->setObjectName(QStringLiteral("ComboDatos"));
    dataSet_->addItems(dataSets);
    // Editable so that a dataset name outside the offered list can still be shown and kept;
    // setCurrentText on a fixed list ignores a text it does not contain.
    dataSet_->setEditable(true);
    master_ = new QLineEdit(this);
    master_->setObjectName(QStringLiteral("EditMaestro"));
    master_->setPlaceholderText(QStringLiteral("campos del principal, separados por «;»"));
    detail_ = new QLineEdit(this);
    detail_->setObjectName(QStringLiteral("EditDetalle"));
    detail_->setPlaceholderText(QStringLiteral("campos del subdetalle, en el mismo orden"));
    ifEmpty_ = new QCheckBox(QStringLiteral("Imprimir cabecera y pie aunque no haya filas"), this);
    ifEmpty_->setObjectName(QStringLiteral("CheckSiVacio"));
    header_ = new QCheckBox(QStringLiteral("Con cabecera"), this);
    header_->setObjectName(QStringLiteral("CheckCabecera"));
    footer_ = new QCheckBox(QStringLiteral("Con pie"), this);
    footer_->setObjectName(QStringLiteral("CheckPie"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Nombre:"), name_);
    form->addRow(QStringLiteral("Conjunto de datos:"), dataSet_);
    form->addRow(QStringLiteral("Campos del principal:"), master_);
    form->addRow(QStringLiteral("Campos del subdetalle:"), detail_);
    form->addRow(QString(), ifEmpty_);
    form->addRow(QString(), header_);
    form->addRow(QString(), footer_);
    auto *side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(remove);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(list);
    top->addLayout(side);
    top->addLayout(form, 1);
    auto *buttons = okCancel(this);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(buttons);
    rows_.name = [](const Row &r) { return r.sub.name; };
    rows_.show = [this](const Row &r) {
        name_->setText(r.sub.name);
        dataSet_->setCurrentText(r.sub.dataSet);
        master_->setText(r.sub.masterFields);
        detail_->setText(r.sub.detailFields);
        ifEmpty_->setChecked(r.sub.printIfEmpty);
        header_->setChecked(r.header);
        footer_->setChecked(r.footer);
    };
    rows_.take = [this](Row &r) {
        r.sub.name = name_->text().trimmed();
        r.sub.dataSet = dataSet_->currentText().trimmed();
        r.sub.masterFields = master_->text().trimmed();
        r.sub.detailFields = detail_->text().trimmed();
        r.sub.printIfEmpty = ifEmpty_->isChecked();
        r.header = header_->isChecked();
        r.footer = footer_->isChecked();
    };
    auto make = [this] {
        Row r;
        r.sub.name = QStringLiteral("Subdetalle%1").arg(rows_.rows.size() + 1);
        return r;
    };
    // Stores the row on show before checking, since result() reads only the rows.
    acceptWhenValid(this, buttons, QStringLiteral("Subdetalles del informe"), [this] {
        rows_.store();
        result();
    });
    // There are no up and down buttons here: the rows keep the report's order and new ones go to
    // the end.
    rows_.attach(list, {name_, dataSet_, master_, detail_, ifEmpty_, header_, footer_}, add, remove, nullptr, nullptr,
                 make);
}

// Works like GroupsDialog::result(), with three kinds of band. The sub-detail's own band is added
// for every row; only its header and footer depend on the flags. Names, datasets and fields are
// not checked here but left to validate().
Report SubDetailsDialog::result() const {
    Report out = report_;
    out.subDetails.clear();
    std::vector<Band> keep;
    for (const Band &b : report_.bands)
        if (b.kind != BandKind::SubDetailHeader && b.kind != BandKind::SubDetail && b.kind != BandKind::SubDetailFooter)
            keep.push_back(b);
    for (const Row &r : rows_.rows) {
        out.subDetails.push_back(r.sub);
        for (BandKind k : {BandKind::SubDetailHeader, BandKind::SubDetail, BandKind::SubDetailFooter}) {
            if ((k == BandKind::SubDetailHeader && !r.header) || (k == BandKind::SubDetailFooter && !r.footer))
                continue;
            Band b;
            b.kind = k;
            // Sizes for new bands only: 5 for the row band, 7 for header and footer. A band found
            // under the original name replaces this one whole, height included.
            b.height = k == BandKind::SubDetail ? 5 : 7;
            if (!r.original.isEmpty())
                if (const Band *old = report_.band(k, r.original)) b = *old;
            b.subDetail = r.sub.name;
            keep.push_back(b);
        }
    }
    out.bands = keep;
    out.validate();
    return out;
}

// ---------------------------------------------------------------- rich text

QString editRichText(QWidget *parent, const QString &rtf, bool *ok) {
    // The dialog lives on the stack and owns its widgets, so the text must be read from the editor
    // before the function returns. The RTF goes to and from the document as UTF-8 bytes.
    QDialog d(parent);
    d.setObjectName(QStringLiteral("EditorTextoEnriquecido"));
    d.setWindowTitle(QStringLiteral("Texto enriquecido"));
    auto *edit = new QTextEdit(&d);
    edit->setObjectName(QStringLiteral("Texto"));
    sys::rtfToDocument(rtf.toUtf8(), *edit->document());
    auto *bar = new QHBoxLayout;
    // Adds a button that toggles one property of the text. The click handler copies edit and
    // apply, because this function's own parameters are gone by the time the button is pressed.
    auto style = [&](const char *name, const QString &text, auto apply) {
        auto *b = new QToolButton(&d);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        QObject::connect(b, &QToolButton::clicked, &d, [edit, apply] {
            // Starts empty so that it carries only the property apply sets; merging it leaves the
            // font, size and other styles of the selection as they are. The new state is taken
            // from the current format, so a selection of mixed styles becomes uniform.
            QTextCharFormat f;
            apply(f, edit->currentCharFormat());
            edit->mergeCurrentCharFormat(f);
        });
        bar->addWidget(b);
    };
    style("BotonNegrita", QStringLiteral("N"), [](QTextCharFormat &f, const QTextCharFormat &c) {
        // Any weight above normal counts as bold: semi-bold, 600 against 400, goes back to normal,
        // and normal or lighter text becomes bold.
        f.setFontWeight(c.fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
    });
    style("BotonCursiva", QStringLiteral("K"),
          [](QTextCharFormat &f, const QTextCharFormat &c) { f.setFontItalic(!c.fontItalic()); });
    style("BotonSubrayado", QStringLiteral("S"),
          [](QTextCharFormat &f, const QTextCharFormat &c) { f.setFontUnderline(!c.fontUnderline()); });
    bar->addStretch();
    auto *buttons = okCancel(&d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    auto *v = new QVBoxLayout(&d);
    v->addLayout(bar);
    v->addWidget(edit);
    v->addWidget(buttons);
    d.resize(520, 360);
    const bool accepted = d.exec() == QDialog::Accepted;
    if (ok) *ok = accepted;
    // The empty text alone does not tell a cancelled dialog apart; that is what ok is for, and it
    // may be null if the caller does not need to know.
    if (!accepted) return {};
    return QString::fromUtf8(sys::documentToRtf(*edit->document()));
}

}  // namespace rpt
