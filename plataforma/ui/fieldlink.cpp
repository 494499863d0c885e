/*
 * Carries a control's pending value into its dataset field through callbacks the control supplies.
 * beginChange() comes before a user's change, setModified() marks it, and commit() or the link's
 * own update writes it, with the field bearing the name the user sees meanwhile.
 */
#include "plataforma/ui/fieldlink.h"

#include "plataforma/datos/dataset.h"
#include "plataforma/ui/silentabort.h"

namespace ui {

CaptionWhileWriting::CaptionWhileWriting(db::Field *field, const QString &caption) {
    if (!field || !field->dataSet() || caption.isEmpty() || caption == field->displayLabel()) return;
    dataSet_ = field->dataSet();
    name_ = field->fieldName();
    // A label that only repeats the field name is kept as empty and put back as empty.
    label_ = field->displayLabel() == name_ ? QString() : field->displayLabel();
    field->setDisplayLabel(caption);
}

CaptionWhileWriting::~CaptionWhileWriting() {
    if (!dataSet_) return;
    if (db::Field *f = dataSet_->findField(name_)) f->setDisplayLabel(label_);
}

FieldLink::FieldLink() {
    link_.onDataChange = [this] {
        if (onShow) onShow();
    };
    link_.onEditingChange = [this] {
        if (onEditingChange) onEditingChange();
    };
    // Written before a post too: a refusal then names the field as the clerk sees it.
    link_.onUpdateData = [this] {
        if (!onWrite) return;
        CaptionWhileWriting named(field(), shownName());
        onWrite();
    };
}

bool FieldLink::beginChange() {
    if (!bound()) return true;
    if (!active() || !link_.canModify()) return false;
    if (link_.editing()) return true;
    bool ok = false;
    // AutoEdit: the dataset's own BeforeEdit may refuse (or abort silently).
    guard([&] { ok = link_.edit(); });
    return ok;
}

QString FieldLink::shownName() const {
    if (!caption_.isEmpty()) return caption_;
    const db::Field *f = field();
    if (f && f->displayLabel() != f->fieldName()) return f->displayLabel();
    return labelText ? labelText() : QString();
}

bool FieldLink::commit() {
    if (!bound() || !link_.modified() || !field()) return true;
    if (refused_) return false;
    bool ok = guard([&] {
        if (!onWrite) return;
        CaptionWhileWriting named(field(), shownName());
        onWrite();
    });
    if (ok) link_.reset();
    // From here commit() returns false without calling onWrite again, until setModified() or
    // reset() clears the flag. A refusal that leaves nothing modified does not set it.
    refused_ = !ok && link_.modified();
    return ok;
}

}  // namespace ui
