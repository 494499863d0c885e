#include "plataforma/ui/dbgrid.h"

#include "plataforma/datos/fieldtext.h"
#include "plataforma/datos/query.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/figures.h"
#include "plataforma/ui/lastrow.h"
#include "plataforma/ui/pendingentry.h"
#include "plataforma/ui/silentabort.h"

#include <QApplication>
#include <QHeaderView>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaProperty>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace ui {

namespace {
// Characters of a column that holds a date and no time ("dd/mm/yyyy" and a little room).
constexpr int kDateChars = 12;

// A date-time column designed no wider than a date is a date column: the time
// of day would only push the date out of sight.
bool showsDateOnly(const db::Field *f, const GridColumn &gc) {
    return f->dataType() == db::FieldType::DateTime && f->displayFormat().isEmpty() && gc.width <= kDateChars;
}

// The text a value of the column's date or time type takes as the column shows
// it (a time of day with two-digit hours); empty for any other type.
QString widestValue(const db::Field *f, const GridColumn &gc) {
    const QDateTime muestra(QDate(2000, 12, 28), QTime(20, 58, 58));
    const QString &fmt = f->displayFormat();
    switch (f->dataType()) {
        case db::FieldType::Date:
            return db::formatDateTime(fmt.isEmpty() ? QStringLiteral("dd/mm/yyyy") : fmt, muestra);
        case db::FieldType::Time:
            return db::formatDateTime(fmt.isEmpty() ? QStringLiteral("hh:nn:ss") : fmt, muestra);
        case db::FieldType::DateTime:
            if (showsDateOnly(f, gc)) return db::formatDateTime(QStringLiteral("dd/mm/yyyy"), muestra);
            return db::formatDateTime(fmt.isEmpty() ? QStringLiteral("c") : fmt, muestra);
        default:
            return {};
    }
}
}  // namespace

// ================================================================ columns

QString GridColumn::line() const {
    QStringList parts{fieldName, QString::number(width), title, readOnly ? QStringLiteral("T") : QStringLiteral("F")};
    if (!group.isEmpty()) parts.append(group);
    return parts.join('\t');
}

GridColumn GridColumn::fromLine(const QString &line) {
    const QStringList p = line.split('\t');
    GridColumn c;
    c.fieldName = p.value(0).trimmed();
    bool ok = false;
    const int w = p.value(1).trimmed().toInt(&ok);
    if (ok && w > 0) c.width = w;
    c.title = p.size() > 2 ? p.at(2) : c.fieldName;
    c.readOnly = p.value(3).trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
    c.group = p.value(4);
    return c;
}

// ================================================================ link

class DBGrid::Link : public db::DataLink {
public:
    explicit Link(DBGrid *g) : grid_(g) {}

protected:
    void activeChanged() override {
        grid_->userMoved();
        grid_->dataSetChanged();
    }
    void editingChanged() override {
        grid_->model_->rowChanged(grid_->currentRow());
        grid_->verticalHeader()->viewport()->update();
    }
    void dataSetChanged() override {
        grid_->userMoved();
        grid_->dataSetChanged();
    }
    void layoutChanged() override {
        grid_->userMoved();
        grid_->model_->columnsChanged();
        grid_->dataSetChanged();
    }
    void dataSetScrolled(int) override {
        grid_->userMoved();
        grid_->model_->syncRowCount();
        grid_->syncCurrent();
        grid_->viewport()->update();
        grid_->verticalHeader()->viewport()->update();
    }
    void recordChanged(db::Field *) override { grid_->model_->rowChanged(grid_->currentRow()); }

private:
    DBGrid *grid_;
};

// ================================================================ model

DataSetModel::DataSetModel(DBGrid *grid) : QAbstractTableModel(grid), grid_(grid) {}

int DataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

int DataSetModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(grid_->columns_.size());
}

void DataSetModel::reload() {
    beginResetModel();
    db::DataSet *ds = grid_->dataSet();
    rows_ = grid_->dataActive() ? ds->cachedCount() : 0;
    endResetModel();
}

void DataSetModel::syncRowCount() {
    db::DataSet *ds = grid_->dataSet();
    const int n = grid_->dataActive() ? ds->cachedCount() : 0;
    if (n > rows_) {
        beginInsertRows({}, rows_, n - 1);
        rows_ = n;
        endInsertRows();
    } else if (n < rows_) {
        beginRemoveRows({}, n, rows_ - 1);
        rows_ = n;
        endRemoveRows();
    }
}

void DataSetModel::rowChanged(int row) {
    if (row < 0 || row >= rows_ || columnCount() == 0) return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

void DataSetModel::columnsChanged() {
    beginResetModel();
    db::DataSet *ds = grid_->dataSet();
    rows_ = grid_->dataActive() ? ds->cachedCount() : 0;
    endResetModel();
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const {
    if (parent.isValid() || !grid_->dataActive()) return false;
    auto *sql = dynamic_cast<db::SqlDataSet *>(grid_->dataSet());
    return sql && !sql->allRowsFetched();
}

void DataSetModel::fetchMore(const QModelIndex &parent) {
    if (!canFetchMore(parent)) return;
    guard([&] { grid_->dataSet()->readRow(grid_->dataSet()->cachedCount(), [] {}); });
    syncRowCount();
}

QString DataSetModel::cellText(int row, int column) const {
    QString out;
    db::Field *f = grid_->columnField(column);
    if (!f || row < 0 || row >= rows_) return out;
    try {
        grid_->dataSet()->readRow(row, [&] { out = f->asString(); });
    } catch (...) {
        // A row that cannot be read (lost connection, a refused value) paints empty; the next read says why.
    }
    return out;
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || !grid_->dataActive()) return {};
    const int col = index.column();
    db::Field *f = grid_->columnField(col);
    if (!f) return {};
    const GridColumn &gc = grid_->columns_.at(col);
    QVariant out;
    try {
        grid_->dataSet()->readRow(index.row(), [&] {
            switch (role) {
                case Qt::DisplayRole:
                    if (gc.checkBox) break;
                    out = f->displayText();
                    // A handler that gives the field's own text (the access levels'
                    // one does) leaves the column a date column still.
                    if (showsDateOnly(f, gc) && !f->isNull() && out.toString() == f->defaultText(true))
                        out = f->asDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
                    break;
                case Qt::EditRole:
                    out = f->text();
                    break;
                case Qt::CheckStateRole:
                    if (gc.checkBox) out = f->asString() == gc.checkedValue ? Qt::Checked : Qt::Unchecked;
                    break;
                case Qt::TextAlignmentRole:
                case Qt::BackgroundRole:
                case Qt::ForegroundRole:
                case Qt::FontRole: {
                    CellStyle st;
                    st.font = grid_->font();
                    if (f->alignment())
                        st.alignment = Qt::Alignment(f->alignment());
                    else
                        st.alignment = (db::isNumericType(f->dataType()) ? Qt::AlignRight : Qt::AlignLeft);
                    st.alignment |= Qt::AlignVCenter;
                    if (grid_->onCalcCellColors) {
                        const bool hl =
                            index.row() == grid_->currentRow() ||
                            (grid_->selectionModel() && grid_->selectionModel()->isRowSelected(index.row(), {}));
                        grid_->onCalcCellColors(*grid_, f, index.row(), hl, st);
                    }
                    if (role == Qt::TextAlignmentRole)
                        out = QVariant::fromValue(st.alignment);
                    else if (role == Qt::BackgroundRole && st.background.isValid())
                        out = st.background;
                    else if (role == Qt::ForegroundRole && st.foreground.isValid())
                        out = st.foreground;
                    else if (role == Qt::FontRole)
                        out = st.font;
                    break;
                }
                default:
                    break;
            }
        });
    } catch (...) {
        return {};
    }
    return out;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Vertical) {
        if (role == Qt::DisplayRole && section == grid_->currentRow()) {
            db::DataSet *ds = grid_->dataSet();
            if (ds && ds->state() == db::State::Insert) return QStringLiteral("*");
            if (ds && ds->state() == db::State::Edit) return QStringLiteral("I");
            return QStringLiteral("▶");
        }
        if (role == Qt::DisplayRole) return QString();
        return {};
    }
    if (section < 0 || section >= grid_->columns_.size()) return {};
    if (role == Qt::DisplayRole) {
        QString t = grid_->columns_.at(section).title;
        return t.replace('~', '\n');
    }
    return {};
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (grid_->cellEditable(index.column()) && !grid_->columns_.at(index.column()).checkBox) f |= Qt::ItemIsEditable;
    return f;
}

// ================================================================ header

class DBGrid::Header : public QHeaderView {
public:
    explicit Header(DBGrid *g) : QHeaderView(Qt::Horizontal, g), grid_(g) {
        setSectionsClickable(true);
        setSectionsMovable(true);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignCenter);
    }
    bool hasGroups() const {
        for (const GridColumn &c : grid_->columns_)
            if (!c.group.isEmpty()) return true;
        return false;
    }
    int lineHeight() const { return QFontMetrics(grid_->titleFont_).height(); }
    QSize sizeHint() const override {
        QSize s = QHeaderView::sizeHint();
        const int lines = grid_->titleLines_ + (hasGroups() ? 1 : 0);
        s.setHeight(lines * lineHeight() + 6 + (hasGroups() ? 2 : 0));
        return s;
    }

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override {
        if (logical < 0 || logical >= grid_->columns_.size()) return;
        const GridColumn &c = grid_->columns_.at(logical);
        CellStyle st;
        st.background = grid_->titleColor_.isValid() ? grid_->titleColor_ : palette().color(QPalette::Button);
        st.foreground = palette().color(QPalette::ButtonText);
        st.font = grid_->titleFont_;
        st.alignment = grid_->titleAlignment_;
        if (grid_->onCalcTitleAttributes) grid_->onCalcTitleAttributes(*grid_, c.fieldName, st);
        p->save();
        QRect titleRect = rect;
        if (hasGroups()) {
            const int gh = lineHeight() + 4;
            QRect groupRect(rect.x(), rect.y(), rect.width(), gh);
            titleRect.setTop(rect.y() + gh);
            if (!c.group.isEmpty()) {
                // The group title spans the neighbours of the same group; each
                // section draws its part of it.
                int first = visualIndex(logical), last = first;
                while (first > 0 && grid_->columns_.value(logicalIndex(first - 1)).group == c.group) --first;
                while (last + 1 < count() && grid_->columns_.value(logicalIndex(last + 1)).group == c.group) ++last;
                const int x0 = sectionViewportPosition(logicalIndex(first));
                const int x1 = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
                const QRect span(x0, rect.y(), x1 - x0, gh);
                p->setClipRect(groupRect);
                p->fillRect(span, st.background);
                p->setPen(palette().color(QPalette::Mid));
                p->drawRect(span.adjusted(0, 0, -1, -1));
                p->setPen(st.foreground);
                p->setFont(st.font);
                p->drawText(span, Qt::AlignCenter, c.group);
                p->setClipping(false);
            } else {
                titleRect.setTop(rect.y());
            }
        }
        p->fillRect(titleRect, st.background);
        p->setPen(palette().color(QPalette::Mid));
        p->drawRect(titleRect.adjusted(0, 0, -1, -1));
        p->setPen(st.foreground);
        p->setFont(st.font);
        QString t = c.title;
        t.replace('~', '\n');
        p->drawText(titleRect.adjusted(2, 1, -2, -1), int(st.alignment) | Qt::TextWordWrap, t);
        p->restore();
    }

private:
    DBGrid *grid_;
};

// ================================================================ footer

class DBGrid::Footer : public QWidget {
public:
    explicit Footer(DBGrid *g) : QWidget(g), grid_(g) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), grid_->footerColor);
        QHeaderView *h = grid_->horizontalHeader();
        const int left = grid_->verticalHeader()->isVisible() ? grid_->verticalHeader()->width() : 0;
        for (int i = 0; i < grid_->columns_.size(); ++i) {
            if (h->isSectionHidden(i)) continue;
            const QRect cell(left + h->sectionViewportPosition(i), 1, h->sectionSize(i), height() - 2);
            p.fillRect(cell.adjusted(1, 1, -1, -1),
                       grid_->footerCellColor.isValid() ? grid_->footerCellColor : grid_->footerColor);
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            const QString text = grid_->footers_.value(grid_->columns_.at(i).fieldName.toUpper());
            if (text.isEmpty()) continue;
            db::Field *f = grid_->columnField(i);
            const Qt::Alignment a = (f && db::isNumericType(f->dataType())) ? Qt::AlignRight : Qt::AlignLeft;
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(cell.adjusted(3, 0, -3, 0), int(a | Qt::AlignVCenter), text);
        }
    }

private:
    DBGrid *grid_;
};

// ================================================================ delegate

namespace {
// The column's title as the user reads it, on one line.
QString shownTitle(const GridColumn &c) {
    return QString(c.title).replace(QLatin1Char('~'), QLatin1Char(' ')).simplified();
}
}  // namespace

GridDelegate::GridDelegate(DBGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const {
    const GridColumn &c = grid_->columns_.at(index.column());
    QWidget *w = c.editor ? c.editor(parent) : grid_->createDefaultEditor(parent, c);
    if (!w) return nullptr;
    w->setParent(parent);
    if (auto *dc = dynamic_cast<DataControl *>(w)) {
        dc->setDataSource(grid_->dataSource());
        dc->setDataField(c.fieldName);
        dc->fieldLink().setCaption(shownTitle(c));
    }
    w->setAutoFillBackground(true);
    w->setProperty("tarvoEditorCelda", true);
    grid_->editor_ = w;
    grid_->editorRow_ = index.row();
    return w;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    if (dynamic_cast<DataControl *>(editor)) return;  // it shows its field itself
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const {
    if (auto *dc = dynamic_cast<DataControl *>(editor)) {
        dc->fieldLink().commit();
        return;
    }
    // A control that checks what was typed on leaving (a code looked up) writes
    // its field itself, through that check: its raw text is no value to store.
    if (dynamic_cast<PendingEntry *>(editor)) return;
    // A plain editor: its text goes into the field of the record it was opened on.
    if (index.row() != grid_->currentRow()) return;
    QVariant v = editor->property(editor->metaObject()->userProperty().name());
    guard([&] {
        db::Field *f = grid_->columnField(index.column());
        if (!f || !grid_->beginEdit()) return;
        CaptionWhileWriting named(f, shownTitle(grid_->columns_.at(index.column())));
        f->setText(v.toString());
    });
    (void)model;
}

bool GridDelegate::eventFilter(QObject *obj, QEvent *event) {
    auto *editor = qobject_cast<QWidget *>(obj);
    // A window the editor opens (a search, a message) or a popup takes the focus
    // only for a while: the editor stays open, with its typing, and gets the focus
    // back when that window closes. Closing it here would free it under the very
    // code that opened the window, which goes on with it when the window returns.
    if (editor && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
        if (why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason) return false;
    }
    if (editor && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        switch (ke->key()) {
            case Qt::Key_Escape:
                if (auto *dc = dynamic_cast<DataControl *>(editor)) dc->fieldLink().reset();
                emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
                return true;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown: {
                // The grid moves; the editor's value is written first and stays
                // (with the editor) when the field refuses it.
                if (auto *dc = dynamic_cast<DataControl *>(editor)) {
                    if (!dc->fieldLink().commit()) return true;
                } else {
                    emit commitData(editor);
                }
                QKeyEvent copy(ke->type(), ke->key(), ke->modifiers(), ke->text());
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                grid_->setFocus();
                guard([&] { grid_->keyDown(&copy); });
                return true;
            }
            default:
                break;
        }
    }
    return QStyledItemDelegate::eventFilter(obj, event);
}

QStyleOptionViewItem GridDelegate::shownOption(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // A value the grid's edge cuts would read as another ("850," of "850,00",
    // "0" of "00005"): it is drawn in the part of its cell in sight, whole
    // when it fits there and ended by "…" when it does not.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const int borde = grid_->viewport()->width();
    if (opt.rect.left() < 0 || opt.rect.right() >= borde) {
        opt.rect.setLeft(std::max(opt.rect.left(), 0));
        opt.rect.setRight(std::min(opt.rect.right(), borde - 1));
    }
    // A figure is not ended by "…" either: too narrow for it, the cell shows "###".
    const db::Field *f = grid_->columnField(index.column());
    if (f && db::isNumericType(f->dataType()) && looksLikeFigure(opt.text)) {
        const QWidget *w = option.widget;
        const QStyle *style = w ? w->style() : QApplication::style();
        const int margen = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        const int sitio = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w).width() - 2 * margen;
        opt.text = fitFigure(QFontMetrics(opt.font), opt.text, sitio);
    }
    return opt;
}

QString GridDelegate::shownText(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    return shownOption(option, index).text;
}

bool GridDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                             const QModelIndex &index) {
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const QString entero = index.data(Qt::DisplayRole).toString();
        if (!entero.isEmpty() && shownText(option, index) != entero) {
            QToolTip::showText(event->globalPos(), entero, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const GridColumn &c = grid_->columns_.at(index.column());
    if (c.checkBox) {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QVariant state = opt.checkState;
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        const QWidget *w = option.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        QStyleOptionButton box;
        box.state = QStyle::State_Enabled |
                    (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        const QSize sz(style->pixelMetric(QStyle::PM_IndicatorWidth), style->pixelMetric(QStyle::PM_IndicatorHeight));
        box.rect = QRect(option.rect.center() - QPoint(sz.width() / 2, sz.height() / 2), sz);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, w);
    } else {
        QStyleOptionViewItem opt = shownOption(option, index);
        const QWidget *w = option.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    }
    // The handler reads the drawn row's values through the column's field.
    db::Field *f = grid_->columnField(index.column());
    if (f && grid_->dataActive()) {
        guard([&] {
            grid_->dataSet()->readRow(index.row(), [&] { grid_->drawColumnCell(painter, option.rect, f, c, option); });
        });
    } else {
        guard([&] { grid_->drawColumnCell(painter, option.rect, f, c, option); });
    }
}

// ================================================================ grid

DBGrid::DBGrid(QWidget *parent)
    : QTableView(parent), link_(std::make_unique<Link>(this)), model_(new DataSetModel(this)) {
    header_ = new Header(this);
    setHorizontalHeader(header_);
    setModel(model_);
    setItemDelegate(new GridDelegate(this));
    setTabKeyNavigation(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    titleFont_ = font();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(16);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setRowHeightPercent(100);
    footer_ = new Footer(this);
    footer_->hide();
    corner_ = new QToolButton(this);
    corner_->setObjectName(QStringLiteral("cornerButton"));
    corner_->setFocusPolicy(Qt::NoFocus);
    connect(corner_, &QToolButton::clicked, this, [this] { guard([&] { emit cornerButtonClick(); }); });
    connect(header_, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (titleButtons && logical >= 0 && logical < columns_.size())
            guard([&] { emit titleButtonClick(columns_.at(logical).fieldName); });
    });
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        footer_->update();
        viewport()->update();
    });
    connect(header_, &QHeaderView::sectionMoved, this, [this] { footer_->update(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, [this] { footer_->update(); });
    lastRow_ = new LastRowReader(this, [this] { return dataActive() ? dataSet() : nullptr; });
    // The rows read so far show in the scroll bar while the reading goes on.
    connect(lastRow_, &LastRowReader::rowsRead, this, [this] { model_->syncRowCount(); });
    reading_ = new QLabel(QStringLiteral("Leyendo registros..."), this);
    reading_->setObjectName(QStringLiteral("LeyendoRegistros"));
    reading_->setAutoFillBackground(true);
    reading_->setFrameShape(QFrame::StyledPanel);
    reading_->setMargin(2);
    reading_->hide();
    connect(lastRow_, &LastRowReader::readingStarted, this, [this] {
        viewport()->setCursor(Qt::WaitCursor);
        reading_->adjustSize();
        const QRect v = viewport()->geometry();
        reading_->move(v.left() + 2, std::max(v.top(), v.bottom() - reading_->height() - 2));
        reading_->show();
        reading_->raise();
    });
    connect(lastRow_, &LastRowReader::readingEnded, this, [this] {
        reading_->hide();
        viewport()->unsetCursor();
    });
}

DBGrid::~DBGrid() {
    // A reading to the last row under way ends with the grid.
    lastRow_->cancel();
    // The window's handlers go first: they may belong to what is being destroyed.
    onUpdateFooter = nullptr;
    onCalcCellColors = nullptr;
    onCalcTitleAttributes = nullptr;
    link_->setDataSource(nullptr);
}

db::DataSource *DBGrid::dataSource() const { return link_->dataSource(); }

void DBGrid::setDataSource(db::DataSource *s) {
    lastRow_->cancel();
    link_->setDataSource(s);
    dataSetChanged();
}

db::DataSet *DBGrid::dataSet() const { return link_->dataSet(); }

// The link knows the state it was last told; a dataset closed while its controls
// are disabled (a list reopened with another filter, the server's call in the
// background while the window repaints) tells nothing: it is not read then.
bool DBGrid::dataActive() const { return link_->active() && dataSet() && dataSet()->active(); }

void DBGrid::dataSetChanged() {
    if (columns_.isEmpty() && dataActive()) {
        setDefaultColumns();
        return;
    }
    // The reload below releases the cell editor: the record it was typed for is
    // read again (a cancel, a reopen, a post), and what was typed into it goes
    // with that record instead of being written into, or checked against, the
    // record that is current now.
    const bool editorFocused = dropEditor();
    const int keepColumn = currentColumn();
    model_->reload();
    applyWidths();
    if (keepColumn >= 0) lastColumn_ = keepColumn;
    syncCurrent();
    // The clerk's focus stays in the grid, not on the next control of the window.
    if (editorFocused && isVisible()) setFocus();
    updateFooter();
}

bool DBGrid::dropEditor() {
    QWidget *e = editorOpen() ? editor_.data() : nullptr;
    if (!e) return false;
    const bool focused = e->hasFocus() || e->isAncestorOf(QApplication::focusWidget());
    if (auto *dc = dynamic_cast<DataControl *>(e)) dc->fieldLink().reset();
    if (auto *p = dynamic_cast<PendingEntry *>(e)) p->discardPendingEntry();
    closeEditor(e, QAbstractItemDelegate::RevertModelCache);
    return focused;
}

void DBGrid::syncCurrent() {
    if (syncing_) return;
    syncing_ = true;
    const int row = currentRow();
    int col = lastColumn_ >= 0 ? lastColumn_ : 0;
    if (col >= model_->columnCount()) col = model_->columnCount() - 1;
    if (row >= 0 && row < model_->rowCount() && col >= 0) {
        const QModelIndex idx = model_->index(row, col);
        // The dataset moved under an open editor: the editor belongs to the
        // record left (its typing went with that record's post or cancel), and
        // nothing of it is written into the record the dataset is on now.
        if (editorOpen() && editorRow_ != row && dropEditor() && isVisible()) setFocus();
        if (currentIndex() != idx) {
            if (selectionModel()) {
                const auto flags = multiSelect_ ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect;
                selectionModel()->setCurrentIndex(idx, flags);
            }
        }
        scrollTo(idx);
    }
    syncing_ = false;
}

QStringList DBGrid::selected() const {
    QStringList out;
    // In display order, with the widths the user gave.
    for (int v = 0; v < header_->count(); ++v) {
        const int logical = header_->logicalIndex(v);
        if (logical < 0 || logical >= columns_.size()) continue;
        out.append(columns_.at(logical).line());
    }
    return out;
}

void DBGrid::setSelected(const QStringList &lines) {
    QList<GridColumn> cols;
    for (const QString &l : lines) {
        if (l.trimmed().isEmpty()) continue;
        GridColumn c = GridColumn::fromLine(l);
        // Check-box marks and editors belong to the field, not to the line.
        const int old = columnOf(c.fieldName);
        if (old >= 0) {
            c.checkBox = columns_[old].checkBox;
            c.checkedValue = columns_[old].checkedValue;
            c.uncheckedValue = columns_[old].uncheckedValue;
            c.editor = columns_[old].editor;
        }
        cols.append(c);
    }
    // Entries of ControlType stay with their fields even when the column was not shown,
    // also when a later column list brings back a field an earlier one left out.
    for (const GridColumn &k : columns_) {
        if (!k.checkBox) continue;
        for (GridColumn &c : cols)
            if (c.fieldName.compare(k.fieldName, Qt::CaseInsensitive) == 0) c.checkBox = true;
    }
    for (GridColumn &c : cols) {
        const auto k = checkFields_.constFind(c.fieldName.toUpper());
        if (k == checkFields_.cend()) continue;
        c.checkBox = true;
        c.checkedValue = k->first;
        c.uncheckedValue = k->second;
    }
    setColumns(cols);
}

void DBGrid::setColumns(const QList<GridColumn> &cols) {
    // Undo any moves the user made: the list's order is the display order.
    for (int v = 0; v < header_->count(); ++v) {
        const int l = header_->logicalIndex(v);
        if (l != v) header_->moveSection(header_->visualIndex(v), v);
    }
    columns_ = cols;
    model_->columnsChanged();
    applyWidths();
    header_->updateGeometry();
    updateGeometries();
    syncCurrent();
    footer_->update();
}

void DBGrid::setDefaultColumns() {
    QList<GridColumn> cols;
    if (db::DataSet *ds = dataSet()) {
        for (db::Field *f : ds->fields()) {
            if (!f->visible()) continue;
            GridColumn c;
            c.fieldName = f->fieldName();
            c.width = std::min(f->displayWidth(), 40);
            c.title = f->displayLabel();
            c.readOnly = f->readOnly();
            cols.append(c);
        }
    }
    setColumns(cols);
}

int DBGrid::columnOf(const QString &fieldName) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_.at(i).fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

db::Field *DBGrid::columnField(int i) const {
    if (i < 0 || i >= columns_.size() || !dataActive()) return nullptr;
    return dataSet()->findField(columns_.at(i).fieldName);
}

void DBGrid::setControlType(const QStringList &entries) {
    for (GridColumn &c : columns_) c.checkBox = false;
    checkFields_.clear();
    for (const QString &e : entries) {
        const QStringList p = e.split(';');
        if (p.size() < 2 || p.at(1).compare(QLatin1String("CheckBox"), Qt::CaseInsensitive) != 0) continue;
        checkFields_.insert(p.at(0).trimmed().toUpper(),
                            {p.value(2, QStringLiteral("1")), p.value(3, QStringLiteral("0"))});
        int i = columnOf(p.at(0).trimmed());
        if (i < 0) continue;
        columns_[i].checkBox = true;
        columns_[i].checkedValue = p.value(2, QStringLiteral("1"));
        columns_[i].uncheckedValue = p.value(3, QStringLiteral("0"));
    }
    viewport()->update();
}

void DBGrid::setColumnEditor(const QString &fieldName, std::function<QWidget *(QWidget *)> factory) {
    const int i = columnOf(fieldName);
    if (i >= 0) columns_[i].editor = std::move(factory);
}

int DBGrid::charsToPixels(int chars) const { return chars * fontMetrics().horizontalAdvance(QLatin1Char('0')) + 8; }

int DBGrid::pixelsToChars(int px) const {
    const int w = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
    return std::max(1, (px - 8 + w / 2) / w);
}

int DBGrid::columnPixels(int i) const {
    const GridColumn &c = columns_.at(i);
    // Never narrower than a whole value of its date or time type.
    int diseno = charsToPixels(c.width);
    if (const db::Field *f = columnField(i)) {
        const QString valor = widestValue(f, c);
        if (!valor.isEmpty()) diseno = std::max(diseno, fontMetrics().horizontalAdvance(valor) + 8);
    }
    diseno = std::max(diseno, footerPixels(footers_.value(c.fieldName.toUpper())));
    if (c.title.isEmpty()) return diseno;
    return titlePixels(c.title, diseno);
}

int DBGrid::titlePixels(const QString &title, int diseno) const {
    const QString clave = title + QChar(0x1f) + QString::number(diseno) + QChar(0x1f) + QString::number(titleLines_) +
                          QChar(0x1f) + titleFont_.key();
    if (const auto k = titleWidths_.constFind(clave); k != titleWidths_.cend()) return *k;
    // The title is drawn 2 pixels in from each side and wraps at its words
    // within the title lines: the narrowest width that holds it whole.
    const QFontMetrics fm(titleFont_);
    QString t = title;
    t.replace('~', '\n');
    const int margen = 6;
    const int alto = titleLines_ * fm.height();
    auto cabe = [&](int ancho) {
        const QRect r = fm.boundingRect(QRect(0, 0, ancho, 10000), Qt::TextWordWrap, t);
        return r.width() <= ancho && r.height() <= alto;
    };
    int entero = 0;
    for (const QString &linea : t.split('\n')) entero = std::max(entero, fm.horizontalAdvance(linea));
    int ancho = diseno;
    if (diseno < entero + margen && !cabe(diseno - margen)) {
        int lo = diseno - margen, hi = entero;
        while (lo + 1 < hi) {
            const int mid = (lo + hi) / 2;
            if (cabe(mid))
                hi = mid;
            else
                lo = mid;
        }
        ancho = hi + margen;
    }
    // Bounded: a grid shows a few dozen titles at a few widths.
    if (titleWidths_.size() > 4096) titleWidths_.clear();
    titleWidths_.insert(clave, ancho);
    return ancho;
}

void DBGrid::applyWidths() {
    for (int i = 0; i < columns_.size(); ++i) header_->resizeSection(i, columnPixels(i));
    fitFillColumn();
}

void DBGrid::setFillColumn(const QString &fieldName, int minChars, const QString &shownThrough) {
    fillField_ = fieldName;
    fillMinChars_ = minChars;
    fillShownThrough_ = shownThrough;
    applyWidths();
}

void DBGrid::fitFillColumn() {
    const int fill = fillField_.isEmpty() ? -1 : columnOf(fillField_);
    if (fill < 0 || fitting_ || header_->isSectionHidden(fill)) return;
    fitting_ = true;
    const int room = viewport()->width();
    int before = 0;
    QList<int> after;
    for (int v = 0; v < header_->count(); ++v) {
        const int i = header_->logicalIndex(v);
        if (i == fill || header_->isSectionHidden(i)) continue;
        if (v < header_->visualIndex(fill))
            before += header_->sectionSize(i);
        else
            after << i;
    }
    const int least = charsToPixels(fillMinChars_);
    auto number = [this](int i) {
        const db::Field *f = columnField(i);
        return f && db::isNumericType(f->dataType()) && !columns_.at(i).checkBox;
    };
    // The columns after it up to the one named to stay in sight (else up to its
    // last number) are shown whole when they fit beside its minimum; it takes the
    // rest, up to its design width.
    int needed = 0, sum = 0;
    for (int i : after) {
        sum += header_->sectionSize(i);
        if (before + least + sum > room) break;
        const bool named = !fillShownThrough_.isEmpty();
        if (named ? columns_.at(i).fieldName.compare(fillShownThrough_, Qt::CaseInsensitive) == 0 : number(i))
            needed = sum;
    }
    int width = std::clamp(room - before - needed, least, std::max(least, columnPixels(fill)));
    // A number at the edge would show its beginning only ("850," of "850,00"):
    // it starts at the edge instead. A text may end cut there, as in any grid.
    int x = before + width;
    for (int i : after) {
        const int w = header_->sectionSize(i);
        if (x < room && x + w > room) {
            if (number(i)) width += room - x;
            break;
        }
        x += w;
    }
    header_->resizeSection(fill, width);
    fitting_ = false;
}

void DBGrid::takeWidths() {
    for (int i = 0; i < columns_.size(); ++i) {
        const int chars = pixelsToChars(header_->sectionSize(i));
        // A width the user did not touch keeps its exact value.
        // Nor the column that fills the grid: its width is the grid's, not the user's.
        if (columnPixels(i) != header_->sectionSize(i) && columns_[i].fieldName != fillField_)
            columns_[i].width = chars;
    }
}

void DBGrid::setTitleLines(int n) {
    titleLines_ = std::max(1, n);
    applyWidths();
    header_->updateGeometry();
    updateGeometries();
}

void DBGrid::setTitleColor(const QColor &c) {
    titleColor_ = c;
    header_->viewport()->update();
}

void DBGrid::setTitleFont(const QFont &f) {
    titleFont_ = f;
    applyWidths();
    header_->updateGeometry();
    updateGeometries();
}

void DBGrid::setAlternateColor(const QColor &c) {
    if (!c.isValid()) {
        setAlternatingRowColors(false);
        return;
    }
    QPalette p = palette();
    p.setColor(QPalette::AlternateBase, c);
    setPalette(p);
    setAlternatingRowColors(true);
}

void DBGrid::setRowHeightPercent(int percent) {
    rowPercent_ = std::max(50, percent);
    verticalHeader()->setDefaultSectionSize((fontMetrics().height() + 4) * rowPercent_ / 100);
}

void DBGrid::setShowFooter(bool on) {
    showFooter_ = on;
    footer_->setVisible(on);
    updateGeometries();
}

void DBGrid::setFooterText(const QString &fieldName, const QString &text) {
    footers_.insert(fieldName.toUpper(), text);
    // A total is read whole: its column grows to hold it.
    const int i = columnOf(fieldName);
    if (i >= 0 && header_->sectionSize(i) < footerPixels(text)) header_->resizeSection(i, footerPixels(text));
    footer_->update();
}

int DBGrid::footerPixels(const QString &text) const {
    // The footer draws its text 3 pixels in from each side of a framed cell.
    return text.isEmpty() ? 0 : fontMetrics().horizontalAdvance(text) + 8;
}

QString DBGrid::footerText(const QString &fieldName) const { return footers_.value(fieldName.toUpper()); }

void DBGrid::updateFooter() {
    if (!showFooter_ || !onUpdateFooter || inFooter_ || !dataActive()) return;
    // The handler walks the dataset, which tells the grid again.
    inFooter_ = true;
    guard([&] { onUpdateFooter(*this); });
    inFooter_ = false;
    footer_->update();
}

void DBGrid::updateGeometries() {
    QTableView::updateGeometries();
    if (!footer_ || !corner_) return;  // still being built
    fitFillColumn();                   // a scroll bar shown or hidden changes the room
    const int fh = showFooter_ ? fontMetrics().height() + 8 : 0;
    const QMargins m = viewportMargins();
    if (m.bottom() != fh) setViewportMargins(m.left(), m.top(), m.right(), fh);
    const QRect vp = viewport()->geometry();
    if (showFooter_) {
        footer_->setGeometry(frameWidth(), vp.bottom() + 1, vp.right() - frameWidth() + 1, fh);
        footer_->raise();
    }
    const int cw = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    if (cw > 0 && horizontalHeader()->isVisible()) {
        corner_->setGeometry(frameWidth(), frameWidth(), cw, horizontalHeader()->height());
        corner_->show();
        corner_->raise();
    } else {
        corner_->hide();
    }
}

void DBGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // The part the view moves was drawn for the old edges.
    if (dx != 0) viewport()->update();
}

void DBGrid::resizeEvent(QResizeEvent *e) {
    QTableView::resizeEvent(e);
    updateGeometries();
    fitFillColumn();
}

void DBGrid::setMultiSelect(bool on) {
    multiSelect_ = on;
    setSelectionMode(on ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

QList<int> DBGrid::selectedRows() const {
    QList<int> out;
    if (!selectionModel()) return out;
    for (const QModelIndex &i : selectionModel()->selectedRows()) out.append(i.row());
    std::sort(out.begin(), out.end());
    return out;
}

int DBGrid::currentColumn() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : lastColumn_;
}

void DBGrid::setCurrentColumn(int c) {
    if (c < 0 || c >= columns_.size()) return;
    moveToColumn(c);
}

int DBGrid::currentRow() const {
    if (!dataActive()) return -1;
    db::DataSet *ds = dataSet();
    return ds->isEmpty() && ds->state() != db::State::Insert ? -1 : ds->activeIndex();
}

QString DBGrid::currentFieldName() const {
    const int c = currentColumn();
    return c >= 0 && c < columns_.size() ? columns_.at(c).fieldName : QString();
}

bool DBGrid::cellEditable(int column) const {
    if (gridReadOnly || column < 0 || column >= columns_.size() || columns_.at(column).readOnly) return false;
    db::Field *f = columnField(column);
    if (f && f->fieldKind() == db::FieldKind::Calculated && !editCalculated) return false;
    return f && !f->readOnly() && dataSet()->canModify() && !link_->readOnly();
}

bool DBGrid::beginEdit() {
    db::DataSet *ds = dataSet();
    if (!ds || !dataActive()) return false;
    if (ds->isEditing()) return true;
    if (ds->isEmpty()) {
        if (!allowInsert) return false;
    }
    bool ok = false;
    guard([&] { ok = link_->edit(); });
    return ok;
}

bool DBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) {
    if (!index.isValid() || !cellEditable(index.column()) || columns_.at(index.column()).checkBox) return false;
    if (trigger == QAbstractItemView::CurrentChanged || trigger == QAbstractItemView::SelectedClicked) return false;
    // An editor shows and writes the field of the dataset's record: it opens only
    // on the row that record is on.
    if (index.row() != currentRow()) return false;
    if (!beginEdit()) return false;
    return QTableView::edit(index, trigger, event);
}

bool DBGrid::showEditor() {
    const QModelIndex i = currentIndex();
    if (!i.isValid()) return false;
    return edit(i, QAbstractItemView::EditKeyPressed, nullptr);
}

bool DBGrid::editorOpen() const { return state() == QAbstractItemView::EditingState; }

QWidget *DBGrid::currentEditor() const {
    if (QWidget *w = indexWidget(currentIndex())) return w;
    return editorOpen() ? editor_.data() : nullptr;
}

QWidget *DBGrid::createDefaultEditor(QWidget *parent, const GridColumn &) {
    auto *e = new DBLineEdit(parent);
    e->setFrame(false);
    return e;
}

void DBGrid::drawColumnCell(QPainter *, const QRect &, db::Field *, const GridColumn &, const QStyleOptionViewItem &) {}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    // The editor of the cell left writes into the record it was opened on: the
    // dataset has not moved yet.
    QTableView::currentChanged(current, previous);
    if (syncing_ || !current.isValid()) return;
    const bool newColumn = previous.column() != current.column() || !previous.isValid();
    const int columnBefore = lastColumn_;
    lastColumn_ = current.column();
    if (dataActive() && current.row() != currentRow()) {
        // The dataset follows the grid first: the column's entry (which may open
        // its editor) comes only on the record of the row reached. A row that
        // cannot be left (a refused post) keeps the grid, column included, where
        // the dataset is.
        guard([&] { dataSet()->moveBy(current.row() - dataSet()->activeIndex()); });
        if (currentRow() != current.row()) {
            if (previous.isValid()) lastColumn_ = columnBefore >= 0 ? columnBefore : previous.column();
            syncCurrent();
            footer_->update();
            return;
        }
        syncCurrent();
    }
    if (newColumn && currentIndex() == current) {
        if (previous.isValid()) colExit(previous.column());
        colEnter(current.column());
    }
    footer_->update();
}

void DBGrid::colEnter(int column) {
    if (onColEnter) guard([&] { onColEnter(*this, column); });
}

void DBGrid::colExit(int column) {
    if (onColExit) guard([&] { onColExit(*this, column); });
}

void DBGrid::moveToColumn(int c) {
    if (c < 0 || c >= columns_.size()) return;
    int row = currentRow();
    if (row < 0) {
        // No rows: the column is still remembered for when they come.
        if (lastColumn_ != c) {
            const int prev = lastColumn_;
            if (prev >= 0) colExit(prev);
            lastColumn_ = c;
            colEnter(c);
        }
        return;
    }
    selectionModel()->setCurrentIndex(
        model_->index(row, c), multiSelect_ ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect);
}

void DBGrid::moveRows(int delta) {
    if (!dataActive() || delta == 0) return;
    dataSet()->moveBy(delta);
}

void DBGrid::goFirst() {
    lastRow_->cancel();
    if (dataActive()) dataSet()->first();
}

void DBGrid::goLast() {
    // A long result is read in slices (a second Ctrl+End meanwhile keeps the same reading).
    if (dataActive()) lastRow_->start();
}

bool DBGrid::readingToEnd() const { return lastRow_->reading(); }

void DBGrid::userMoved() {
    if (lastRow_ && !lastRow_->arriving()) lastRow_->cancel();
}

int DBGrid::visibleRows() const {
    const int h = verticalHeader()->defaultSectionSize();
    return std::max(1, viewport()->height() / std::max(1, h));
}

void DBGrid::fireKeyDown(int &key, Qt::KeyboardModifiers mods) {
    if (onKeyDown) onKeyDown(*this, key, mods);
}

void DBGrid::keyPress(QChar &c) {
    if (onKeyPress) onKeyPress(*this, c);
}

void DBGrid::keyPressEvent(QKeyEvent *e) {
    guard([&] { keyDown(e); });
}

void DBGrid::keyDown(QKeyEvent *e) { gridKeyDown(e); }

void DBGrid::gridKeyDown(QKeyEvent *e) {
    int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    fireKeyDown(key, mods);
    if (key == 0) return;
    const int lastCol = static_cast<int>(columns_.size()) - 1;
    const int col = currentColumn();
    db::DataSet *ds = dataActive() ? dataSet() : nullptr;
    const bool shift = mods & Qt::ShiftModifier;
    // A grid that selects whole rows has no column to go to: Home and End go to the first and last rows.
    const bool rowsOnly = selectionBehavior() == QAbstractItemView::SelectRows;
    bool tabLike = key == Qt::Key_Tab || key == Qt::Key_Backtab;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && enterToTab) tabLike = true;
    if (tabLike) {
        const bool back = key == Qt::Key_Backtab || shift;
        if (!back) {
            if (col < lastCol)
                moveToColumn(col + 1);
            else if (ds && !ds->eof()) {
                const int before = currentRow();
                moveRows(1);
                if (currentRow() != before) moveToColumn(0);
            }
        } else {
            if (col > 0)
                moveToColumn(col - 1);
            else if (ds && !ds->bof()) {
                const int before = currentRow();
                moveRows(-1);
                if (currentRow() != before) moveToColumn(lastCol);
            }
        }
        return;
    }
    switch (key) {
        case Qt::Key_Up:
            if (ds) moveRows(-1);
            return;
        case Qt::Key_Down:
            if (!ds) return;
            // Past the last row: a new one, when the grid may add rows.
            if (ds->moveBy(1) == 0 && ds->eof() && allowInsert && !gridReadOnly && ds->canModify() && !ds->isEditing())
                ds->append();
            return;
        case Qt::Key_PageUp:
            if (ds) moveRows(-visibleRows());
            return;
        case Qt::Key_PageDown:
            if (ds) moveRows(visibleRows());
            return;
        case Qt::Key_Home:
            if (mods & Qt::ControlModifier || rowsOnly)
                goFirst();
            else
                moveToColumn(0);
            return;
        case Qt::Key_End:
            if (mods & Qt::ControlModifier || rowsOnly)
                goLast();
            else
                moveToColumn(lastCol);
            return;
        case Qt::Key_Left:
            if (col > 0) moveToColumn(col - 1);
            return;
        case Qt::Key_Right:
            if (col < lastCol) moveToColumn(col + 1);
            return;
        case Qt::Key_Escape:
            if (ds && ds->isEditing()) ds->cancel();
            return;
        case Qt::Key_Insert:
            if (ds && allowInsert && !gridReadOnly && ds->canModify()) ds->insert();
            return;
        case Qt::Key_Delete:
            if ((mods & Qt::ControlModifier) && ds && allowDelete && !gridReadOnly && ds->canModify() &&
                !ds->isEmpty()) {
                if (confirmDelete) {
                    DialogRequest r;
                    r.kind = DialogKind::Confirmation;
                    r.text = deleteQuestion;
                    r.buttons = {Answer::Yes, Answer::No};
                    r.defaultButton = Answer::No;
                    r.icon = DialogIcon::Question;
                    if (!accepted(DialogService::instance().show(r))) return;
                }
                ds->remove();
            }
            return;
        case Qt::Key_F2:
            showEditor();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (ds && ds->isEditing() && !editorOpen()) {
                ds->post();
                return;
            }
            showEditor();
            return;
        case Qt::Key_Space:
            if (col >= 0 && col < columns_.size() && columns_.at(col).checkBox) {
                toggleCheck(currentRow(), col);
                return;
            }
            break;
        default:
            break;
    }
    const QString t = e->text();
    if (!t.isEmpty() && t.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        QChar c = t.at(0);
        keyPress(c);
        if (c.isNull()) return;
        if (col < 0 || !cellEditable(col) || columns_.at(col).checkBox) return;
        QKeyEvent typed(QEvent::KeyPress, e->key(), mods, QString(c));
        if (!beginEdit()) return;
        QTableView::edit(currentIndex(), QAbstractItemView::AnyKeyPressed, &typed);
        return;
    }
    QTableView::keyPressEvent(e);
}

void DBGrid::toggleCheck(int row, int column) {
    if (row < 0 || row != currentRow()) return;
    if (!cellEditable(column) || !beginEdit()) return;
    db::Field *f = columnField(column);
    if (!f) return;
    const GridColumn &c = columns_.at(column);
    f->setAsString(f->asString() == c.checkedValue ? c.uncheckedValue : c.checkedValue);
}

void DBGrid::mousePressEvent(QMouseEvent *e) {
    const QModelIndex idx = indexAt(e->position().toPoint());
    const QModelIndex before = currentIndex();
    QTableView::mousePressEvent(e);
    if (e->button() != Qt::LeftButton || !idx.isValid()) return;
    if (idx.column() < columns_.size() && columns_.at(idx.column()).checkBox && idx.row() == currentRow()) {
        guard([&] { toggleCheck(idx.row(), idx.column()); });
        return;
    }
    // A click enters the cell clicked, also one of the column that was current
    // (on its row or on another): a cell whose editor opens on entering opens it.
    if (before.isValid() && idx.column() == before.column() && idx == currentIndex() && idx.row() == currentRow() &&
        !editorOpen())
        colEnter(idx.column());
}

}  // namespace ui
