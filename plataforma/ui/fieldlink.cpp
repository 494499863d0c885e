#include "plataforma/ui/fieldlink.h"

#include "plataforma/ui/silentabort.h"

namespace ui {

FieldLink::FieldLink()
{
    link_.onDataChange = [this] { if (onShow) onShow(); };
    link_.onEditingChange = [this] { if (onEditingChange) onEditingChange(); };
    link_.onUpdateData = [this] { if (onWrite) onWrite(); };
}

bool FieldLink::beginChange()
{
    if (!bound()) return true;
    if (!active() || !link_.canModify()) return false;
    if (link_.editing()) return true;
    bool ok = false;
    // AutoEdit: the dataset's own BeforeEdit may refuse (or abort silently).
    guard([&] { ok = link_.edit(); });
    return ok;
}

bool FieldLink::commit()
{
    if (!bound() || !link_.modified() || !field()) return true;
    bool ok = guard([&] {
        if (onWrite) onWrite();
    });
    if (ok) link_.reset();
    return ok;
}

}  // namespace ui
