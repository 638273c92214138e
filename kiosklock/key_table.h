// The table of disabled key combinations and the rule that decides which input it swallows.
// Portable: the hooks feed it plain numbers, so the rule is tested without Windows.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace vz::kiosklock {

// Modifier bits of a table entry.
inline constexpr std::uint32_t kModifierAlt = 1;
inline constexpr std::uint32_t kModifierCtrl = 2;
inline constexpr std::uint32_t kModifierWin = 8;

// Virtual-key codes with a rule of their own.
inline constexpr std::uint32_t kKeyRightButton = 0x02;
inline constexpr std::uint32_t kKeyLeftWin = 0x5B;
inline constexpr std::uint32_t kKeyRightWin = 0x5C;

// One disabled combination: the window it applies to (0 for every window), the virtual-key code
// (0 with the Windows-key bit: the Windows keys themselves) and the modifier bits.
struct KeyEntry {
    std::uint64_t window = 0;
    std::uint32_t key = 0;
    std::uint32_t modifiers = 0;

    bool operator==(const KeyEntry&) const = default;
};

// Guarded by a mutex: the script thread changes the table while the hook thread reads it.
class KeyTable {
public:
    // Adds the entry (once); true when the table changed.
    bool add(const KeyEntry& entry);
    // Removes the entry with exactly these three values; true when there was one.
    bool remove(const KeyEntry& entry);
    bool contains(const KeyEntry& entry) const;
    std::optional<KeyEntry> at(std::size_t index) const;
    std::size_t size() const;
    bool hasKeyboardEntries() const;
    bool hasMouseEntries() const;
    void clear();

    // Whether a key event is swallowed: `key` is the event's virtual-key code, `held` the
    // modifier bits held at that moment, `foreground` the foreground window. An entry matches when
    // its key is the event's key and all of its modifiers are held; the Windows-key entry (key 0)
    // matches either Windows key.
    bool swallowsKey(std::uint32_t key, std::uint32_t held, std::uint64_t foreground) const;
    // Whether a right-button event is swallowed (the entry with the right button's code).
    bool swallowsRightButton(std::uint64_t foreground) const;

private:
    static bool appliesTo(const KeyEntry& entry, std::uint64_t foreground) {
        return entry.window == 0 || entry.window == foreground;
    }

    mutable std::mutex mutex_;
    std::vector<KeyEntry> entries_;
};

} // namespace vz::kiosklock
