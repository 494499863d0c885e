// The tie between a control and one field of a data source.
//
// The control shows the field's text and follows the dataset (open, close,
// scroll, state changes, changes of the field by code). Input is allowed only
// while the dataset is in Edit or Insert, or when AutoEdit of the data source
// can put it there on the first keystroke; the control's pending value is
// written when the control is left, on Enter, and before the dataset posts.
// A control without a data source or field name works as a plain control.
#pragma once

#include "plataforma/datos/datasource.h"

#include <functional>

class QWidget;

namespace ui {

// While the user's value is written, the field goes by the caption the user
// sees it by (when there is one), so that a refusal names it so; its own
// display label comes back afterwards.
class CaptionWhileWriting {
public:
    CaptionWhileWriting(db::Field *field, const QString &caption);
    ~CaptionWhileWriting();
    CaptionWhileWriting(const CaptionWhileWriting &) = delete;
    CaptionWhileWriting &operator=(const CaptionWhileWriting &) = delete;

private:
    // Found again afterwards: a write may reopen the dataset and make its fields anew.
    db::DataSet *dataSet_ = nullptr;
    QString name_, label_;
};

class FieldLink {
public:
    FieldLink();
    FieldLink(const FieldLink &) = delete;
    FieldLink &operator=(const FieldLink &) = delete;

    db::DataSource *dataSource() const { return link_.dataSource(); }
    void setDataSource(db::DataSource *s) { link_.setDataSource(s); }
    const QString &fieldName() const { return link_.fieldName(); }
    void setFieldName(const QString &name) { link_.setFieldName(name); }
    db::Field *field() const { return link_.field(); }
    db::DataSet *dataSet() const { return link_.dataSet(); }

    // A data source and a field name are given (whether or not the dataset is open).
    bool bound() const { return link_.dataSource() && !link_.fieldName().isEmpty(); }
    bool active() const { return link_.active() && field(); }
    bool editing() const { return link_.editing(); }
    bool readOnly() const { return link_.readOnly(); }
    void setReadOnly(bool b) { link_.setReadOnly(b); }
    // The field can be written at all (dataset editable, field and link not read-only).
    bool canModify() const { return !bound() || link_.canModify(); }

    // Called by the control before it changes its value because of the user.
    // Bound: the dataset must be editing, or AutoEdit puts it in Edit; false
    // refuses the input. Unbound: always true.
    bool beginChange();
    // The control holds a value that it has not written yet.
    void setModified() {
        if (!bound()) return;
        link_.setModified();
        refused_ = false;
    }
    bool modified() const { return link_.modified(); }
    // Writes the pending value into the field. A value the field refuses is
    // reported through the dialog service; the control keeps it and false is returned.
    bool commit();
    // The name the user sees the control by (a grid column's title) when it is
    // not the field's own display label: a refusal of what was typed names it.
    void setCaption(const QString &caption) { caption_ = caption; }
    // That caption, or else the field's display label when it has one of its own,
    // or else the text of the label the control is shown by; empty when none.
    QString shownName() const;
    // The text of the label beside the control on its window (set by the control).
    std::function<QString()> labelText;
    // Drops the pending value and shows the field again.
    void reset() {
        refused_ = false;
        link_.reset();
    }

    // Show the field's value (the dataset moved, opened, closed, or the field changed).
    std::function<void()> onShow;
    // Write the control's value into field() (may raise db::Error).
    std::function<void()> onWrite;
    std::function<void()> onEditingChange;

private:
    db::FieldDataLink link_;
    QString caption_;
    // The pending value was refused and the clerk told so: leaving the control
    // again (the editor and its grid both see one focus change) says nothing
    // more until the value changes; a post that writes it still refuses it.
    bool refused_ = false;
};

}  // namespace ui
