// The grid over a dataset: a table view over a model of our own that reads the
// rows of a plataforma/datos dataset as the view needs them (rows fetched on
// demand), and keeps the grid's current row and the dataset's cursor together.
//
// Columns come from text lines "FIELD<TAB>width<TAB>title<TAB>T|F[<TAB>group]"
// (width in characters, "~" in a title breaks the line, T = read-only, group: a
// title shared by neighbouring columns above their own titles). Check-box
// columns are named by "FIELD;CheckBox;checked;unchecked" entries and toggled by
// one click. Cells are edited by data-aware controls bound to the same data
// source (a line edit unless a column names an editor of its own).
#pragma once

#include "plataforma/datos/datasource.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;

namespace ui {

class DBGrid;
class LastRowReader;

struct GridColumn {
    QString fieldName;
    int width = 10;  // characters
    QString title;   // "~" breaks the line
    bool readOnly = false;
    QString group;  // group title shared with the neighbours of the same group
    bool checkBox = false;
    QString checkedValue = QStringLiteral("1");
    QString uncheckedValue = QStringLiteral("0");
    QString footer;
    // The column's in-cell editor; none: the grid's default one.
    std::function<QWidget *(QWidget *parent)> editor;

    QString line() const;  // the text line of this column
    static GridColumn fromLine(const QString &line);
};

// What a cell or title is drawn with; handlers change what they need.
struct CellStyle {
    QColor background;  // invalid: the grid's own
    QColor foreground;
    QFont font;
    Qt::Alignment alignment;
};

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(DBGrid *grid);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The dataset's rows or columns changed as a whole / rows were fetched / a row changed.
    void reload();
    void syncRowCount();
    void rowChanged(int row);
    void columnsChanged();

    // The cell's field text (check boxes compare it), read with the row as record.
    QString cellText(int row, int column) const;

private:
    DBGrid *grid_;
    int rows_ = 0;
};

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(DBGrid *grid);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The whole figure of a cell too narrow for it.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    // The text a cell shows: its value, or "###" for a figure its room cuts.
    QString shownText(const QStyleOptionViewItem &option, const QModelIndex &index) const;

protected:
    bool eventFilter(QObject *editor, QEvent *event) override;

private:
    QStyleOptionViewItem shownOption(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    DBGrid *grid_;
};

class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    db::DataSource *dataSource() const;
    void setDataSource(db::DataSource *s);
    db::DataSet *dataSet() const;
    bool dataActive() const;

    // ---- columns
    QStringList selected() const;
    void setSelected(const QStringList &lines);
    const QList<GridColumn> &columns() const { return columns_; }
    void setColumns(const QList<GridColumn> &cols);
    GridColumn &column(int i) { return columns_[i]; }
    int columnOf(const QString &fieldName) const;
    db::Field *columnField(int i) const;
    // Every visible field of the dataset, when no column list is given.
    void setDefaultColumns();
    // "FIELD;CheckBox;1;0" entries.
    void setControlType(const QStringList &entries);
    void setColumnEditor(const QString &fieldName, std::function<QWidget *(QWidget *parent)> factory);
    // Pixels of a width in characters, and back.
    int charsToPixels(int chars) const;
    int pixelsToChars(int px) const;
    // Pixels column i takes: its design width, never narrower than its title nor its footer's text.
    int columnPixels(int i) const;
    int footerPixels(const QString &text) const;
    // Reads the widths the user gave the columns back into the column list.
    void takeWidths();
    // The column of that field takes the room the others leave, never narrower
    // than minChars nor wider than its design: the columns after it up to
    // shownThrough (or up to the last number) stay in sight when they fit, and a
    // number is never cut by the grid's right edge (it starts at the edge
    // instead). Without a field, every column keeps its own width.
    void setFillColumn(const QString &fieldName, int minChars, const QString &shownThrough = {});

    // ---- look
    void setTitleLines(int n);
    int titleLines() const { return titleLines_; }
    void setTitleColor(const QColor &c);
    QColor titleColor() const { return titleColor_; }
    void setTitleFont(const QFont &f);
    QFont titleFont() const { return titleFont_; }
    void setTitleAlignment(Qt::Alignment a) {
        titleAlignment_ = a;
        viewport()->update();
    }
    Qt::Alignment titleAlignment() const { return titleAlignment_; }
    void setAlternateColor(const QColor &c);  // invalid: no alternating rows
    void setRowHeightPercent(int percent);
    bool titleButtons = false;

    // ---- footer
    void setShowFooter(bool on);
    bool showFooter() const { return showFooter_; }
    void setFooterText(const QString &fieldName, const QString &text);
    QString footerText(const QString &fieldName) const;
    QColor footerColor = QColor(240, 240, 240);
    QColor footerCellColor;  // invalid: footerColor
    // Runs when the footer should show new totals (the dataset changed, updateFooter()).
    std::function<void(DBGrid &)> onUpdateFooter;
    void updateFooter();

    // ---- hooks
    // A cell's style, with the row as the dataset's record (its fields read that row).
    std::function<void(DBGrid &, db::Field *field, int row, bool highlight, CellStyle &)> onCalcCellColors;
    std::function<void(DBGrid &, const QString &fieldName, CellStyle &)> onCalcTitleAttributes;
    // Before the grid's own key handling: set key to 0 to stop it.
    std::function<void(DBGrid &, int &key, Qt::KeyboardModifiers)> onKeyDown;
    // Typed characters before the grid (or a cell editor it opens) gets them; a null one is dropped.
    std::function<void(DBGrid &, QChar &c)> onKeyPress;
    std::function<void(DBGrid &, int column)> onColEnter, onColExit;

    // ---- behaviour
    bool gridReadOnly = false;
    bool allowInsert = true;
    bool allowDelete = true;
    bool confirmDelete = true;
    QString deleteQuestion = QStringLiteral("¿Eliminar el registro?");
    bool enterToTab = false;     // Enter works as Tab
    bool editCalculated = true;  // cells of calculated fields may be edited
    void setMultiSelect(bool on);
    bool multiSelect() const { return multiSelect_; }
    QList<int> selectedRows() const;

    // ---- position
    int currentColumn() const;
    void setCurrentColumn(int c);
    int currentRow() const;  // 0-based row of the dataset's cursor, -1 none
    QString currentFieldName() const;
    bool cellEditable(int column) const;
    // Opens the current cell's editor (false when the cell cannot be edited now).
    bool showEditor();
    bool editorOpen() const;
    QWidget *currentEditor() const;

    DataSetModel *dataModel() const { return model_; }
    // Ctrl+End on a long result: its rows are being read, the grid goes to the
    // last one when they are (meanwhile the grid shows a wait cursor and the
    // notice "Leyendo registros...", named LeyendoRegistros).
    bool readingToEnd() const;

    // The grid's default editor (a data-aware line edit); subclasses give theirs.
    virtual QWidget *createDefaultEditor(QWidget *parent, const GridColumn &col);
    // After a data cell is drawn, with the drawn row as the dataset's record.
    virtual void drawColumnCell(QPainter *p, const QRect &rect, db::Field *field, const GridColumn &col,
                                const QStyleOptionViewItem &option);
    // A key as the grid itself handles it (the delegate hands navigation keys
    // of a cell editor on to it). Returns whether it was used.
    virtual void keyDown(QKeyEvent *e);

signals:
    void titleButtonClick(const QString &fieldName);
    void cornerButtonClick();

protected:
    // Hooks and navigation without the subclass's key rules.
    void gridKeyDown(QKeyEvent *e);
    virtual void fireKeyDown(int &key, Qt::KeyboardModifiers mods);
    virtual void keyPress(QChar &c);
    virtual void colEnter(int column);
    virtual void colExit(int column);
    void moveToColumn(int c);
    void moveRows(int delta);
    // The dataset's first and last rows, as Ctrl+Home and Ctrl+End go to them.
    void goFirst();
    void goLast();
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *e) override;
    // A cell cut by the left or right edge is drawn within the part in sight:
    // scrolled sideways, the cells that were at the edge are drawn again.
    void scrollContentsBy(int dx, int dy) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    friend class DataSetModel;
    friend class GridDelegate;
    class Link;
    class Header;
    class Footer;
    void syncCurrent();
    void dataSetChanged();
    // Closes the open cell editor without writing what was typed into it; true
    // when it had the focus.
    bool dropEditor();
    void applyWidths();
    void fitFillColumn();
    bool beginEdit();
    void toggleCheck(int row, int column);
    int visibleRows() const;

    // The user moved, or the dataset changed: a reading to the last row stops.
    void userMoved();

    std::unique_ptr<Link> link_;
    DataSetModel *model_;
    LastRowReader *lastRow_ = nullptr;
    QLabel *reading_ = nullptr;  // shown while the rows are read
    Header *header_ = nullptr;
    Footer *footer_ = nullptr;
    QToolButton *corner_ = nullptr;
    QList<GridColumn> columns_;
    QHash<QString, QString> footers_;
    // The fields ControlType names as check boxes, with their checked and unchecked values.
    QHash<QString, QPair<QString, QString>> checkFields_;
    QString fillField_;
    int fillMinChars_ = 0;
    QString fillShownThrough_;
    bool fitting_ = false;
    int titleLines_ = 1;
    QColor titleColor_;
    QFont titleFont_;
    // The narrowest width that holds a title whole, by its text, design width,
    // title lines and font: every change of the data lays the columns out again.
    int titlePixels(const QString &title, int design) const;
    mutable QHash<QString, int> titleWidths_;
    Qt::Alignment titleAlignment_ = Qt::AlignCenter;
    bool showFooter_ = false;
    bool multiSelect_ = false;
    bool syncing_ = false;
    bool inFooter_ = false;
    int rowPercent_ = 100;
    int lastColumn_ = -1;
    // The cell editor last opened and the row it was opened on.
    QPointer<QWidget> editor_;
    int editorRow_ = -1;
};

}  // namespace ui
