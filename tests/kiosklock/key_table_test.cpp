// The disabled-key table and the rule that decides what the hooks swallow.
#include "kiosklock/key_table.h"

#include <gtest/gtest.h>

namespace vz::kiosklock {
namespace {

constexpr std::uint32_t kTab = 0x09;
constexpr std::uint32_t kEsc = 0x1B;
constexpr std::uint32_t kF4 = 0x73;
constexpr std::uint32_t kApps = 0x5D;
constexpr std::uint32_t kDelete = 0x2E;

// Catches an enable that removes an entry whose window or modifiers differ, or a disable counted
// twice (one enable would then leave the key dead).
TEST(KeyTable, AnEnableUndoesOnlyTheSameTriple) {
    struct Case {
        const char* what;
        KeyEntry enable;
        bool stillDisabled;
    };
    const KeyEntry altTab{0, kTab, kModifierAlt};
    const Case cases[] = {
        {"same triple", altTab, false},
        {"other modifier", {0, kTab, kModifierCtrl}, true},
        {"other key", {0, kEsc, kModifierAlt}, true},
        {"other window", {0x1234, kTab, kModifierAlt}, true},
    };
    for (const Case& c : cases) {
        KeyTable table;
        EXPECT_TRUE(table.add(altTab));
        EXPECT_FALSE(table.add(altTab)) << "a repeated disable is one entry";
        EXPECT_EQ(table.remove(c.enable), !c.stillDisabled) << c.what;
        EXPECT_EQ(table.contains(altTab), c.stillDisabled) << c.what;
        EXPECT_EQ(table.swallowsKey(kTab, kModifierAlt, 0), c.stillDisabled) << c.what;
    }
}

// Catches a rule that swallows a key without its modifiers (Tab dead everywhere), that ignores a
// held extra modifier, or that misses the Windows keys and the Apps key.
TEST(KeyTable, SwallowsAKeyOnlyWithItsModifiersHeld) {
    KeyTable table;
    table.add({0, kTab, kModifierAlt});
    table.add({0, kEsc, kModifierCtrl});
    table.add({0, kF4, kModifierAlt});
    table.add({0, kApps, 0});
    table.add({0, 0, kModifierWin});
    struct Case {
        const char* what;
        std::uint32_t key;
        std::uint32_t held;
        bool swallowed;
    };
    const Case cases[] = {
        {"Alt+Tab", kTab, kModifierAlt, true},
        {"Ctrl+Alt+Tab", kTab, kModifierAlt | kModifierCtrl, true},
        {"Tab alone", kTab, 0, false},
        {"Ctrl+Tab", kTab, kModifierCtrl, false},
        {"Ctrl+Esc", kEsc, kModifierCtrl, true},
        {"Alt+Esc (only Ctrl+Esc disabled)", kEsc, kModifierAlt, false},
        {"Esc alone", kEsc, 0, false},
        {"Alt+F4", kF4, kModifierAlt, true},
        {"F4 alone", kF4, 0, false},
        {"Apps key", kApps, 0, true},
        {"left Windows key", kKeyLeftWin, 0, true},
        {"right Windows key", kKeyRightWin, kModifierWin, true},
        {"a letter with the Windows key held", 'E', kModifierWin, false},
        {"Alt itself", 0x12, kModifierAlt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.swallowsKey(c.key, c.held, 0), c.swallowed) << c.what;
    }
    EXPECT_FALSE(table.swallowsRightButton(0)) << "no mouse entry";
    EXPECT_TRUE(table.hasKeyboardEntries());
    EXPECT_FALSE(table.hasMouseEntries());
}

// Catches a window-bound entry that acts everywhere, and the right button swallowed as a key.
TEST(KeyTable, WindowEntriesAndTheRightButton) {
    KeyTable table;
    table.add({0x42, kTab, kModifierAlt});
    table.add({0, kKeyRightButton, 0});
    EXPECT_TRUE(table.swallowsKey(kTab, kModifierAlt, 0x42));
    EXPECT_FALSE(table.swallowsKey(kTab, kModifierAlt, 0x43));
    EXPECT_FALSE(table.swallowsKey(kKeyRightButton, 0, 0)) << "the right button is the mouse hook's";
    EXPECT_TRUE(table.swallowsRightButton(0x99));
    EXPECT_TRUE(table.hasMouseEntries());
    // Ctrl+Alt+Del is kept like any entry (the system acts on it before any hook).
    table.add({0, kDelete, kModifierCtrl | kModifierAlt});
    EXPECT_EQ(table.size(), 3u);
    ASSERT_TRUE(table.at(2).has_value());
    EXPECT_EQ(table.at(2)->key, kDelete);
    EXPECT_FALSE(table.at(3).has_value());
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_FALSE(table.swallowsRightButton(0));
}

} // namespace
} // namespace vz::kiosklock
