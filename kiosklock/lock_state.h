// The library's one state: the disabled keys and their hooks, the hidden shell items.
#pragma once

#include "kiosklock/input_hooks.h"
#include "kiosklock/key_table.h"
#include "kiosklock/shell_items.h"

#include <mutex>

namespace vz::kiosklock {

class LockState {
public:
    static LockState& instance();

    // Adds (disable) or removes (enable) the combination; the hooks run while the table has
    // entries. False when the hooks could not be installed (the entry is kept: a later call
    // tries again).
    bool setKeyDisabled(const KeyEntry& entry, bool disabled);
    const KeyTable& keys() const noexcept { return keys_; }
    ShellItems& items() noexcept { return items_; }
    bool hooksRunning() const noexcept { return hooks_.running(); }

    // Every key enabled, the hooks ended, every hidden item shown again.
    void restoreAll();

private:
    LockState() = default;

    // Serialises starting and stopping the hook thread.
    std::mutex control_;
    KeyTable keys_;
    InputHooks hooks_{keys_};
    ShellItems items_;
};

} // namespace vz::kiosklock
