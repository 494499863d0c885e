// A control that writes (checks, looks up) what was typed into it only when the
// focus leaves it. The navigator's buttons take no focus: before one acts, the
// focused control writes its pending text as leaving it would, and a refusal
// (said to the user) ends the action with a silent abort. A grid whose record
// is read again under its cell editor (a cancel, a reopen) discards what was
// typed into the editor: leaving it afterwards writes and checks nothing.
#pragma once

namespace ui {

class PendingEntry {
public:
    virtual ~PendingEntry() = default;
    virtual void writePendingEntry() = 0;
    virtual void discardPendingEntry() {}
};

}  // namespace ui
