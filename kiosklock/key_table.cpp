/*
 * Keeps the disabled combinations in a plain vector in the order they were added and answers the
 * hooks' question whether an input is swallowed. Each public method takes the mutex for its whole
 * run and calls no other locking method, because the mutex is not recursive. The answers are
 * copies or plain values, so they can be out of date once the lock is released.
 */
#include "kiosklock/key_table.h"

#include <algorithm>

namespace vz::kiosklock {

bool KeyTable::add(const KeyEntry& entry) {
    std::lock_guard lock(mutex_);
    if (std::find(entries_.begin(), entries_.end(), entry) != entries_.end()) {
        return false;
    }
    entries_.push_back(entry);
    return true;
}

bool KeyTable::remove(const KeyEntry& entry) {
    std::lock_guard lock(mutex_);
    const auto found = std::find(entries_.begin(), entries_.end(), entry);
    if (found == entries_.end()) {
        return false;
    }
    entries_.erase(found);
    return true;
}

bool KeyTable::contains(const KeyEntry& entry) const {
    std::lock_guard lock(mutex_);
    return std::find(entries_.begin(), entries_.end(), entry) != entries_.end();
}

// Returns a copy, since a reference into the vector would not survive a later add or remove. The
// range check covers an entry removed between size() and this call.
std::optional<KeyEntry> KeyTable::at(std::size_t index) const {
    std::lock_guard lock(mutex_);
    if (index >= entries_.size()) {
        return std::nullopt;
    }
    return entries_[index];
}

std::size_t KeyTable::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

bool KeyTable::hasKeyboardEntries() const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const KeyEntry& entry) { return entry.key != kKeyRightButton; });
}

bool KeyTable::hasMouseEntries() const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const KeyEntry& entry) { return entry.key == kKeyRightButton; });
}

void KeyTable::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

bool KeyTable::swallowsKey(std::uint32_t key, std::uint32_t held, std::uint64_t foreground) const {
    const bool windowsKey = key == kKeyLeftWin || key == kKeyRightWin;
    std::lock_guard lock(mutex_);
    for (const KeyEntry& entry : entries_) {
        if (entry.key == kKeyRightButton || !appliesTo(entry, foreground)) {
            continue;
        }
        // A key of 0 stands for the Windows keys and needs the Windows bit; without that bit the
        // entry matches nothing.
        if (entry.key == 0) {
            if ((entry.modifiers & kModifierWin) != 0 && windowsKey) {
                return true;
            }
            continue;
        }
        // Extra held modifiers do not prevent a match: an entry with Alt (1) matches when Alt and
        // Ctrl are held (3 & 1 = 1), but not with Ctrl alone (2 & 1 = 0).
        if (entry.key == key && (held & entry.modifiers) == entry.modifiers) {
            return true;
        }
    }
    return false;
}

bool KeyTable::swallowsRightButton(std::uint64_t foreground) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(), [&](const KeyEntry& entry) {
        return entry.key == kKeyRightButton && appliesTo(entry, foreground);
    });
}

} // namespace vz::kiosklock
