// The designer's set-up dialogs (page, groups, sub-details, rich text) and its
// property editor. Internal to the report layer.
#pragma once

#include "plataforma/informes/report.h"

#include <QDialog>
#include <QScrollArea>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace rpt {

class DesignerWindow;

// The list beside a set-up dialog's editors (groups, sub-details): its rows,
// the one the editors show, and adding, removing and moving them.
template <class Row>
class RowList {
public:
    std::vector<Row> rows;
    // A row's text in the list; filling the editors from a row; reading them back.
    std::function<QString(const Row &)> name;
    std::function<void(const Row &)> show;
    std::function<void(Row &)> take;
    // Wires the list and its buttons (up and down may be null) and shows the
    // first row; `make` gives the row that "Añadir" appends.
    void attach(QListWidget *list, std::vector<QWidget *> editors, QPushButton *add, QPushButton *remove,
                QPushButton *up, QPushButton *down, std::function<Row()> make);
    // Reads the editors back into the current row.
    void store();

private:
    void load(int row);
    void refresh();
    void moveBy(int d);
    int current_ = -1;
    QListWidget *list_ = nullptr;
    std::vector<QWidget *> editors_;  // enabled while a row is shown
};

// "Configuración de página": paper, orientation, margins, label columns.
class PageSetupDialog : public QDialog {
public:
    PageSetupDialog(QWidget *parent, const Page &page);
    Page page() const;

private:
    void paperChanged();
    QComboBox *paper_, *orientation_, *order_;
    QDoubleSpinBox *width_, *height_, *left_, *right_, *top_, *bottom_, *colWidth_, *gap_, *rowGap_;
    QSpinBox *columns_, *first_;
};

// "Grupos": the groups, outer first, with their keys and options.
class GroupsDialog : public QDialog {
public:
    GroupsDialog(QWidget *parent, const Report &report);
    // The report with the groups and their bands as set; raises Error for a
    // name missing or repeated or a key that is not an expression.
    Report result() const;

private:
    struct Row {
        Group group;
        QString original;  // the name it had (its bands follow a rename)
        bool header = true, footer = true;
    };
    Report report_;
    RowList<Row> rows_;
    QLineEdit *name_, *key_;
    QCheckBox *newPage_, *keep_, *repeat_, *header_, *footer_;
};

// "Subdetalles": datasets printed under each row of the main one.
class SubDetailsDialog : public QDialog {
public:
    SubDetailsDialog(QWidget *parent, const Report &report, const QStringList &dataSets);
    Report result() const;

private:
    struct Row {
        SubDetail sub;
        QString original;
        bool header = false, footer = false;
    };
    Report report_;
    RowList<Row> rows_;
    QLineEdit *name_, *master_, *detail_;
    QComboBox *dataSet_;
    QCheckBox *ifEmpty_, *header_, *footer_;
};

// A small editor of rich text; returns the RTF (empty when cancelled: *ok false).
QString editRichText(QWidget *parent, const QString &rtf, bool *ok);

// The property editor: the selected element, band, or the report itself.
class PropertyEditor : public QScrollArea {
public:
    explicit PropertyEditor(DesignerWindow *owner);
    // Rebuilds the editors for the designer's selection.
    void refresh();
    // The editor of a property by its label ("Texto", "Alto", ...), for tests.
    QWidget *editor(const QString &label) const;

private:
    void showElement(int band, int element);
    void showBand(int band);
    void showReport();
    void apply(const std::function<void(Report &)> &change, const QString &what);
    QFormLayout *form_ = nullptr;
    DesignerWindow *owner_;
    bool applying_ = false;  // its own change: the editors stay (one of them is emitting)
};

}  // namespace rpt
