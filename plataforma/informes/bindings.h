// The datasets a report may read, by name.
//
// A listing type offers a few datasets (its main one and some others, such as
// the company record); a template reaches only those, by the names given here.
// The main dataset is walked from its first row to its last, with the filter
// and the order it has, and put back on the row it stood on; every other
// dataset gives the row it stands on (or, under a sub-detail, its matching rows).
//
// Field texts are the fields' display texts: a qv dataset gives every field the
// text its display record asks for, so a print shows what the grids show.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class DataSet;
}

namespace rpt {

class Bindings {
public:
    enum class MainRows {
        All,     // every row, first to last (listings)
        Current  // only the row the dataset stands on (a form of one document)
    };

    // Offers a dataset under a name (names are compared without regard to case;
    // a name given again replaces the dataset).
    void add(const QString &name, db::DataSet *dataSet);
    // The dataset walked row by row. Without one (or with a null one) the report
    // uses its own mainDataSet name among the offered ones; when that is empty
    // too the bands print once.
    void setMain(const QString &name, db::DataSet *dataSet);
    void setMain(const QString &name);  // one of the offered datasets
    void clearMain() { mainName_.clear(); }
    void setMainRows(MainRows m) { mainRows_ = m; }
    MainRows mainRows() const { return mainRows_; }

    db::DataSet *find(const QString &name) const;
    const QString &mainName() const { return mainName_; }
    db::DataSet *main() const { return find(mainName_); }
    QStringList names() const;
    bool isEmpty() const { return items_.empty(); }
    void clear();

private:
    struct Item {
        QString name;
        db::DataSet *dataSet;
    };
    std::vector<Item> items_;
    QString mainName_;
    MainRows mainRows_ = MainRows::All;
};

}  // namespace rpt
