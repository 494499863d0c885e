// Data sources and data links: how controls (and detail datasets) follow a
// dataset. A data source points at one dataset (re-pointable at run time) and
// passes the dataset's notifications to its links.
#pragma once

#include "plataforma/datos/dataset.h"

#include <vector>

namespace db {

class DataLink;

class DataSource {
public:
    explicit DataSource(DataSet *ds = nullptr);
    ~DataSource();
    DataSource(const DataSource &) = delete;
    DataSource &operator=(const DataSource &) = delete;

    DataSet *dataSet() const { return dataSet_; }
    void setDataSet(DataSet *ds);
    // Controls that start typing put the dataset in Edit when this is on.
    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool b) { autoEdit_ = b; }
    // A disabled source tells its links that there is no active dataset.
    bool enabled() const { return enabled_; }
    void setEnabled(bool b);
    State state() const;
    // Puts the dataset in Edit when AutoEdit is on and it is browsing.
    void edit();

    // Events (many handlers each: plataforma/datos/event.h).
    Event<DataSource &> onStateChange;
    // onDataChange(source, field): field is null when the record changed as a whole.
    Event<DataSource &, Field *> onDataChange;
    Event<DataSource &> onUpdateData;

    // Used by the dataset and the links.
    void notify(DataEvent ev, Field *field, int info);
    void addLink(DataLink *l);
    void removeLink(DataLink *l);
    void dataSetDestroyed();

private:
    void refreshLinkStates();

    DataSet *dataSet_ = nullptr;
    bool autoEdit_ = true;
    bool enabled_ = true;
    State lastState_ = State::Inactive;
    std::vector<DataLink *> links_;
};

// An observer of a data source. Override what the observer needs.
class DataLink {
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink &) = delete;
    DataLink &operator=(const DataLink &) = delete;

    DataSource *dataSource() const { return source_; }
    void setDataSource(DataSource *s);
    DataSet *dataSet() const;
    // The source is enabled and its dataset open.
    bool active() const { return active_; }
    // The dataset is in Edit or Insert.
    bool editing() const { return editing_; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool b);
    // Asks the source to put the dataset in Edit (AutoEdit); returns editing().
    bool edit();

    // Called by the data source.
    void sourceEvent(DataEvent ev, Field *field, int info);
    void sourceStateChanged();

protected:
    virtual void activeChanged() {}
    virtual void editingChanged() {}
    virtual void dataSetChanged() { recordChanged(nullptr); }
    virtual void dataSetScrolled(int distance) {
        (void)distance;
        dataSetChanged();
    }
    virtual void layoutChanged() { dataSetChanged(); }
    // field == nullptr: the record as a whole.
    virtual void recordChanged(Field *field) { (void)field; }
    virtual void updateData() {}
    virtual void checkBrowseMode() {}

private:
    friend class DataSource;
    DataSource *source_ = nullptr;
    bool active_ = false;
    bool editing_ = false;
    bool readOnly_ = false;
};

// The link of a control bound to one field: it finds the field by name when the
// dataset opens and tells the control when that field's value changes.
class FieldDataLink : public DataLink {
public:
    const QString &fieldName() const { return fieldName_; }
    void setFieldName(const QString &name);
    Field *field() const { return field_; }
    // The control has text that it has not written yet.
    bool modified() const { return modified_; }
    void setModified() { modified_ = true; }
    void reset();  // the control drops its pending text: data change is sent again
    bool canModify() const;

    // Events (many handlers each: plataforma/datos/event.h).
    Event<> onDataChange;  // show the field's value again
    Event<> onEditingChange;
    Event<> onUpdateData;  // write the pending text into the field
    Event<> onActiveChange;

protected:
    void activeChanged() override;
    void editingChanged() override;
    void layoutChanged() override;
    void recordChanged(Field *f) override;
    void updateData() override;

private:
    void bind();
    QString fieldName_;
    Field *field_ = nullptr;
    bool modified_ = false;
};

}  // namespace db
