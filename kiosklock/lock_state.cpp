/*
 * Ties the key table to the hook thread under one lock: each added entry asks for the hooks, an
 * emptied table ends them.
 */
#include "kiosklock/lock_state.h"

namespace vz::kiosklock {

LockState& LockState::instance() {
    static LockState state;
    return state;
}

bool LockState::setKeyDisabled(const KeyEntry& entry, bool disabled) {
    std::lock_guard lock(control_);
    if (disabled) {
        keys_.add(entry);
        return hooks_.start();
    }
    keys_.remove(entry);
    if (keys_.size() == 0) {
        hooks_.stop();
    }
    return true;
}

void LockState::restoreAll() {
    {
        std::lock_guard lock(control_);
        keys_.clear();
        hooks_.stop();
    }
    // Runs after control_ is released; the shell items have a lock of their own.
    items_.restoreAll();
}

} // namespace vz::kiosklock
