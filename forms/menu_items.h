// The item records of one menu (main, context or tray) in their two ordered tables, and the
// names a menu click gives the movie. The real menus are rebuilt from these records whenever
// they are about to open, so hiding, greying, checking and removing take effect at the next
// opening. Portable: no Windows header.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vz {

// The kinds as the item records and the click code number them.
enum class MenuKind : std::int32_t {
    Main = 0,
    Context = 1,
    Tray = 2,
};

// Values handed to EnableMenuItem and CheckMenuItem, as the records keep them.
inline constexpr std::uint32_t kMenuEnabledFlags = 0x0;   // MF_ENABLED
inline constexpr std::uint32_t kMenuGrayedFlags = 0x1;    // MF_GRAYED
inline constexpr std::uint32_t kMenuUncheckedFlags = 0x0; // MF_UNCHECKED
inline constexpr std::uint32_t kMenuCheckedFlags = 0x8;   // MF_CHECKED

// The caption every separator record carries.
inline constexpr wchar_t kSeparatorText[] = L"---";

struct MenuItemRecord {
    std::wstring text;
    MenuKind kind = MenuKind::Main;
    bool visible = true;
    std::uint32_t enableFlags = kMenuEnabledFlags;
    std::uint32_t checkFlags = kMenuUncheckedFlags;
    // The pop-up menu that holds the item (an HMENU), kept opaque here.
    void* parentMenu = nullptr;
    std::int32_t commandId = 0;
    bool removed = false;
    bool separator = false;

    // Shown at the next rebuild: visible and not removed.
    bool shown() const noexcept { return visible && !removed; }
};

class MenuItemTable {
public:
    // Records an item (or a separator) under `commandId`; a later item of the same text takes
    // over the text's entry, so operations by text reach the newest one.
    MenuItemRecord& add(const std::wstring& text, MenuKind kind, void* parentMenu, std::int32_t commandId,
                        bool separator = false);
    // The record the text names (the newest item of that text), or null.
    MenuItemRecord* findByText(const std::wstring& text);
    const MenuItemRecord* findByText(const std::wstring& text) const;
    // The record of a command id, or null.
    MenuItemRecord* findById(std::int32_t commandId);
    const MenuItemRecord* findById(std::int32_t commandId) const;
    // Forgets a removed item: it never shows again and nothing brings it back, so keeping its
    // record would only make the table grow with every rebuild of a menu. Its text then names
    // nothing, as it named only a removed item before.
    void erase(std::int32_t commandId);
    // Forgets the records of a pop-up menu that is gone (a menu removed from the bar).
    void eraseIn(const void* parentMenu);

    // Records in ascending id order, which is creation order.
    const std::map<std::int32_t, MenuItemRecord>& records() const noexcept { return records_; }
    bool empty() const noexcept { return records_.empty(); }

private:
    std::map<std::wstring, std::int32_t> idsByText_;
    std::map<std::int32_t, MenuItemRecord> records_;
};

// The item name the movie sees: "&" removed; ( ) , " . { } and space each become "_".
// "&Save As..." gives "Save_As___".
std::wstring menuItemName(const std::wstring& caption);

// Menu commands come back in the low 16 bits of WM_COMMAND's wParam.
inline constexpr bool fitsCommandId(std::int64_t id) noexcept {
    return id >= 0 && id <= 0xFFFF;
}

// What one record of a rebuilt menu becomes, in id order: the walk shows an item, a separator
// only after some item was appended anywhere in the menu (so a leading separator never shows),
// and skips hidden and removed records.
enum class RebuildStep { Skip, AppendItem, AppendSeparator };
class MenuRebuildWalk {
public:
    RebuildStep next(const MenuItemRecord& record);

private:
    bool appended_ = false;
};

} // namespace vz
