/*
 * Carries a dataset's state and events to the links that watch it. A source works out one
 * effective state from its dataset and its enabled flag; when that may have changed, the links
 * derive their active and editing flags from it again. Other events pass through notify, to the
 * links first and the source's own handlers after. Sources and links point at each other with
 * plain pointers, so either one's destructor unhooks it from the other. A field link adds a field
 * looked up by name and a flag for text not yet written.
 */
#include "plataforma/datos/datasource.h"

#include <algorithm>

namespace db {

// ================================================================ DataSource

DataSource::DataSource(DataSet *ds) { setDataSet(ds); }

// source_ is cleared before sourceStateChanged, so the link computes Inactive and runs
// activeChanged if it was active. It also keeps the link's own destructor from calling removeLink
// on a source that is gone.
DataSource::~DataSource() {
    if (dataSet_) dataSet_->detachSource(this);
    dataSet_ = nullptr;
    for (DataLink *l : std::vector<DataLink *>(links_)) {
        l->source_ = nullptr;
        l->sourceStateChanged();
    }
}

void DataSource::setDataSet(DataSet *ds) {
    if (ds == dataSet_) return;
    if (dataSet_) dataSet_->detachSource(this);
    dataSet_ = ds;
    if (dataSet_) dataSet_->attachSource(this);
    refreshLinkStates();
    // A new dataset that is open as well: the links show its record.
    if (state() != State::Inactive) notify(DataEvent::DataSetChange, nullptr, 0);
}

// The pointer goes first: refreshLinkStates asks state(), which would otherwise call into a
// dataset being destroyed.
void DataSource::dataSetDestroyed() {
    dataSet_ = nullptr;
    refreshLinkStates();
}

void DataSource::setEnabled(bool b) {
    if (enabled_ == b) return;
    enabled_ = b;
    refreshLinkStates();
}

// Disabled reads the same as having no dataset, so links see setEnabled(false) on an open dataset
// as a close.
State DataSource::state() const {
    if (!dataSet_ || !enabled_) return State::Inactive;
    return dataSet_->state();
}

void DataSource::edit() {
    if (autoEdit_ && dataSet_ && state() == State::Browse) dataSet_->edit();
}

void DataSource::addLink(DataLink *l) {
    if (std::find(links_.begin(), links_.end(), l) == links_.end()) links_.push_back(l);
}

void DataSource::removeLink(DataLink *l) { links_.erase(std::remove(links_.begin(), links_.end(), l), links_.end()); }

void DataSource::refreshLinkStates() {
    const State s = state();
    // lastState_ is updated before any callback runs, so a nested refresh compares with the new
    // state and does not report the same change twice.
    const State prior = lastState_;
    lastState_ = s;
    for (DataLink *l : std::vector<DataLink *>(links_)) {
        // The loop runs over a copy; a link that an earlier callback removed may already be
        // destroyed, so it is looked up again before use.
        if (std::find(links_.begin(), links_.end(), l) == links_.end()) continue;
        l->sourceStateChanged();
    }
    if (s != prior) {
        if (onStateChange) onStateChange(*this);
        // Inactive to Browse fires both handlers, as there is now a record to show; Browse to Edit
        // fires onStateChange alone.
        if (prior == State::Inactive && onDataChange) onDataChange(*this, nullptr);
    }
}

void DataSource::notify(DataEvent ev, Field *field, int info) {
    if (!enabled_) return;
    // Handled before the Inactive test below, or the links would never hear that the dataset
    // closed.
    if (ev == DataEvent::UpdateState) {
        refreshLinkStates();
        return;
    }
    if (state() == State::Inactive) return;
    for (DataLink *l : std::vector<DataLink *>(links_)) {
        if (std::find(links_.begin(), links_.end(), l) == links_.end()) continue;
        l->sourceEvent(ev, field, info);
    }
    switch (ev) {
        case DataEvent::FieldChange:
        case DataEvent::RecordChange:
        case DataEvent::DataSetChange:
        case DataEvent::DataSetScroll:
        case DataEvent::LayoutChange:
            if (onDataChange) onDataChange(*this, ev == DataEvent::FieldChange ? field : nullptr);
            break;
        case DataEvent::UpdateRecord:
            if (onUpdateData) onUpdateData(*this);
            break;
        default:
            break;
    }
}

// ================================================================ DataLink

DataLink::~DataLink() {
    // No sourceStateChanged here: the derived part is already destroyed, so its overrides could
    // not run.
    if (source_) source_->removeLink(this);
}

void DataLink::setDataSource(DataSource *s) {
    if (s == source_) return;
    if (source_) source_->removeLink(this);
    source_ = s;
    if (source_) source_->addLink(this);
    sourceStateChanged();
}

DataSet *DataLink::dataSet() const { return source_ ? source_->dataSet() : nullptr; }

void DataLink::setReadOnly(bool b) {
    if (readOnly_ == b) return;
    readOnly_ = b;
    sourceStateChanged();
}

bool DataLink::edit() {
    if (!readOnly_ && source_) source_->edit();
    return editing_;
}

// Callbacks run only when a flag flips, active before editing. Closing from Edit calls
// activeChanged, then editingChanged; turning read-only on during Edit calls editingChanged alone.
void DataLink::sourceStateChanged() {
    const State s = source_ ? source_->state() : State::Inactive;
    const bool act = s != State::Inactive;
    const bool ed = act && !readOnly_ && (s == State::Edit || s == State::Insert);
    if (act != active_) {
        active_ = act;
        activeChanged();
    }
    if (ed != editing_) {
        editing_ = ed;
        editingChanged();
    }
}

void DataLink::sourceEvent(DataEvent ev, Field *field, int info) {
    if (ev == DataEvent::UpdateState) {
        sourceStateChanged();
        return;
    }
    if (!active_) return;
    switch (ev) {
        case DataEvent::FieldChange:
            recordChanged(field);
            break;
        case DataEvent::RecordChange:
            recordChanged(nullptr);
            break;
        case DataEvent::DataSetChange:
            dataSetChanged();
            break;
        case DataEvent::DataSetScroll:
            dataSetScrolled(info);
            break;
        case DataEvent::LayoutChange:
            layoutChanged();
            break;
        case DataEvent::UpdateRecord:
            updateData();
            break;
        case DataEvent::CheckBrowseMode:
            checkBrowseMode();
            break;
        case DataEvent::UpdateState:
            break;
    }
}

// ================================================================ FieldDataLink

void FieldDataLink::setFieldName(const QString &name) {
    if (fieldName_ == name) return;
    fieldName_ = name;
    bind();
    modified_ = false;
    if (onDataChange) onDataChange();
}

void FieldDataLink::bind() {
    DataSet *ds = dataSet();
    field_ = (active() && ds && !fieldName_.isEmpty()) ? ds->findField(fieldName_) : nullptr;
}

void FieldDataLink::reset() { recordChanged(nullptr); }

bool FieldDataLink::canModify() const {
    DataSet *ds = dataSet();
    return field_ && !readOnly() && !field_->readOnly() && ds && ds->canModify();
}

void FieldDataLink::activeChanged() {
    bind();
    modified_ = false;
    if (onActiveChange) onActiveChange();
    if (onDataChange) onDataChange();
}

void FieldDataLink::editingChanged() {
    if (onEditingChange) onEditingChange();
}

// Binds again before the base call, which ends in recordChanged and so onDataChange: handlers must
// find the new field there.
void FieldDataLink::layoutChanged() {
    bind();
    DataLink::layoutChanged();
}

void FieldDataLink::recordChanged(Field *f) {
    if (f != nullptr && f != field_) return;
    modified_ = false;
    if (onDataChange) onDataChange();
}

void FieldDataLink::updateData() {
    if (!modified_) return;
    if (onUpdateData) onUpdateData();
    // Cleared after the handler, so if it raises, the text still counts as pending.
    modified_ = false;
}

}  // namespace db
