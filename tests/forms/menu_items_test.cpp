// The menu item tables, the item names a click gives the movie, the rebuild walk and the click's
// action modes, on a recording form (portable).
#include "forms/menu_click.h"
#include "forms/menu_items.h"
#include "tests/support/fake_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vz::test {
namespace {

void* const kPopup = reinterpret_cast<void*>(0x1234);

// Catches an item name that keeps an "&" or misses one of the replaced characters.
TEST(MenuItemName, RemovesAmpersandsAndReplacesPunctuation) {
    const struct {
        const wchar_t* caption;
        const wchar_t* name;
    } cases[] = {
        {L"&Save As...", L"Save_As___"},
        {L"E&xit", L"Exit"},
        {L"a(b)c,d\"e.f{g}h i", L"a_b_c_d_e_f_g_h_i"},
        {L"&&", L""},
        {L"", L""},
        {L"Ünïcode-ok_1", L"Ünïcode-ok_1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menuItemName(c.caption), c.name) << c.caption;
    }
    EXPECT_EQ(menuClickEventType(MenuKind::Main, L"E&xit"), L"MenuClick_Exit");
    EXPECT_EQ(menuClickEventType(MenuKind::Context, L"Save As"), L"ContextMenuClick_Save_As");
    EXPECT_EQ(menuClickEventType(MenuKind::Tray, L"Quit"), L"TrayMenuClick_Quit");
}

// Catches operations by text that reach the older of two items of the same text, or a separator
// filed under its own caption.
TEST(MenuItemTable, TextReachesTheNewestItemAndIdsKeepCreationOrder) {
    MenuItemTable table;
    table.add(L"Open", MenuKind::Main, kPopup, 0);
    table.add(L"ignored", MenuKind::Main, kPopup, 1, true);
    table.add(L"Open", MenuKind::Main, kPopup, 2);
    ASSERT_NE(table.findByText(L"Open"), nullptr);
    EXPECT_EQ(table.findByText(L"Open")->commandId, 2);
    ASSERT_NE(table.findByText(L"---"), nullptr);
    EXPECT_TRUE(table.findByText(L"---")->separator);
    EXPECT_EQ(table.findByText(L"ignored"), nullptr);
    EXPECT_EQ(table.findByText(L"open"), nullptr) << "compares are case-sensitive";
    EXPECT_EQ(table.findById(7), nullptr);

    const MenuItemRecord& fresh = *table.findById(0);
    EXPECT_TRUE(fresh.visible);
    EXPECT_FALSE(fresh.removed);
    EXPECT_EQ(fresh.enableFlags, kMenuEnabledFlags);
    EXPECT_EQ(fresh.checkFlags, kMenuUncheckedFlags);

    std::vector<std::int32_t> order;
    for (const auto& [id, record] : table.records()) {
        order.push_back(id);
    }
    EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1, 2}));
}

// Catches a removed item's record kept (the table then grows with every rebuild of a menu), a
// record of another menu or another id forgotten with it, and a text that still reaches an item
// after the newest item of that text was removed (it reached nothing before either).
TEST(MenuItemTable, ForgottenRecordsLeaveTheOthersAndTheirTexts) {
    void* const otherPopup = reinterpret_cast<void*>(0x5678);
    MenuItemTable table;
    table.add(L"Open", MenuKind::Main, kPopup, 0);
    table.add(L"Open", MenuKind::Main, otherPopup, 1);
    table.add(L"Save", MenuKind::Main, kPopup, 2);
    table.add(L"Print", MenuKind::Main, otherPopup, 3);
    table.add(L"", MenuKind::Main, kPopup, 4, true);

    table.erase(1);
    EXPECT_EQ(table.findById(1), nullptr);
    EXPECT_EQ(table.findByText(L"Open"), nullptr) << "the text named the removed item";
    ASSERT_NE(table.findById(0), nullptr) << "the older item of that text stays";
    table.erase(1);
    table.erase(99);
    EXPECT_EQ(table.records().size(), 4u) << "erasing what is not there changes nothing";

    table.eraseIn(kPopup);
    std::vector<std::int32_t> left;
    for (const auto& [id, record] : table.records()) {
        left.push_back(id);
    }
    EXPECT_EQ(left, std::vector<std::int32_t>{3});
    EXPECT_EQ(table.findByText(L"Save"), nullptr);
    EXPECT_EQ(table.findByText(L"---"), nullptr);
    ASSERT_NE(table.findByText(L"Print"), nullptr);
    EXPECT_EQ(table.findByText(L"Print")->commandId, 3);

    // A new item of a forgotten text is found again.
    table.add(L"Open", MenuKind::Main, otherPopup, 5);
    ASSERT_NE(table.findByText(L"Open"), nullptr);
    EXPECT_EQ(table.findByText(L"Open")->commandId, 5);
}

// Catches a leading separator that shows, a separator after hidden items only, hidden or removed
// records that come back, and ids that WM_COMMAND would truncate.
TEST(MenuRebuildWalk, ShowsWhatTheRecordsSay) {
    struct Row {
        const wchar_t* text;
        bool separator;
        bool visible;
        bool removed;
        std::int32_t id;
        RebuildStep expected;
    };
    const Row rows[] = {
        {L"---", true, true, false, 0, RebuildStep::Skip},            // before any item: never shown
        {L"Hidden", false, false, false, 1, RebuildStep::Skip},       // hidden
        {L"---", true, true, false, 2, RebuildStep::Skip},            // still no item appended
        {L"Open", false, true, false, 3, RebuildStep::AppendItem},    //
        {L"---", true, true, false, 4, RebuildStep::AppendSeparator}, // after an item
        {L"Gone", false, true, true, 5, RebuildStep::Skip},           // removed
        {L"---", true, false, false, 6, RebuildStep::Skip},           // hidden separator
        {L"Far", false, true, false, 0x10000, RebuildStep::Skip},     // id beyond 16 bits
        {L"Edge", false, true, false, 0xFFFF, RebuildStep::AppendItem},
    };
    MenuRebuildWalk walk;
    for (const Row& row : rows) {
        MenuItemRecord record;
        record.text = row.text;
        record.separator = row.separator;
        record.visible = row.visible;
        record.removed = row.removed;
        record.commandId = row.id;
        record.parentMenu = kPopup;
        EXPECT_EQ(walk.next(record), row.expected) << row.text << " " << row.id;
    }
    MenuItemRecord orphan;
    orphan.text = L"Orphan";
    EXPECT_EQ(MenuRebuildWalk().next(orphan), RebuildStep::Skip) << "a record whose menu is gone";
}

// Catches a click whose structured event comes after the action, a wrong handler name, and modes
// compared loosely.
TEST(MenuClick, EventThenTheActionOfTheMode) {
    MenuItemRecord record;
    record.text = L"&Save As...";
    record.kind = MenuKind::Context;
    const std::wstring event = L"ContextMenuClick_Save_As___!}}v{}!Menu.Context!}}v{}!!}}v{}!status<{z}>true";
    const struct {
        const wchar_t* mode;
        std::vector<Call> expected;
    } cases[] = {
        {L"function",
         {{L"setCallFunctionVariable", {L"pelk.__dispatchEvent", event}},
          {L"setCallFunctionVariable", {L"onContextMenuClick_Save_As___", L"true"}}}},
        {L"variable",
         {{L"setCallFunctionVariable", {L"pelk.__dispatchEvent", event}},
          {L"setMovieVariable", {L"menu_Save_As___", L"true"}}}},
        {L"frame",
         {{L"setCallFunctionVariable", {L"pelk.__dispatchEvent", event}}, {L"gotoLabel", {L"Save_As___"}}}},
        {L"Function", {{L"setCallFunctionVariable", {L"pelk.__dispatchEvent", event}}}},
        {L"", {{L"setCallFunctionVariable", {L"pelk.__dispatchEvent", event}}}},
    };
    for (const auto& c : cases) {
        FakeForm form(0);
        deliverMenuClick(form, record, c.mode);
        EXPECT_EQ(form.calls, c.expected) << c.mode;
    }
}

} // namespace
} // namespace vz::test
