/*
 * Keeps menu item records by command id, with a second index from text to id, and decides what
 * each record becomes when a menu is rebuilt. Lookups by text go through the index and then the id
 * table, so adding and erasing must keep the two in step. Caption cleaning for event names stands
 * apart and uses no shared state.
 */
#include "forms/menu_items.h"

#include <iterator>

namespace vz {

MenuItemRecord& MenuItemTable::add(const std::wstring& text, MenuKind kind, void* parentMenu,
                                   std::int32_t commandId, bool separator) {
    MenuItemRecord record;
    record.text = separator ? std::wstring(kSeparatorText) : text;
    record.kind = kind;
    record.parentMenu = parentMenu;
    record.commandId = commandId;
    record.separator = separator;
    // Must precede the move below, which takes the text out of the local record. All separators
    // share one text, so its entry points at the latest of them.
    idsByText_[record.text] = commandId;
    // An id already in use has its record overwritten.
    MenuItemRecord& stored = records_[commandId];
    stored = std::move(record);
    return stored;
}

MenuItemRecord* MenuItemTable::findByText(const std::wstring& text) {
    const auto id = idsByText_.find(text);
    return id == idsByText_.end() ? nullptr : findById(id->second);
}

const MenuItemRecord* MenuItemTable::findByText(const std::wstring& text) const {
    const auto id = idsByText_.find(text);
    return id == idsByText_.end() ? nullptr : findById(id->second);
}

MenuItemRecord* MenuItemTable::findById(std::int32_t commandId) {
    const auto record = records_.find(commandId);
    return record == records_.end() ? nullptr : &record->second;
}

const MenuItemRecord* MenuItemTable::findById(std::int32_t commandId) const {
    const auto record = records_.find(commandId);
    return record == records_.end() ? nullptr : &record->second;
}

void MenuItemTable::erase(std::int32_t commandId) {
    const auto record = records_.find(commandId);
    if (record == records_.end()) {
        return;
    }
    const auto text = idsByText_.find(record->second.text);
    // The text entry may belong to a newer item. With ids 3 and 7 both named "Open", erasing 3
    // leaves the entry at 7; erasing 7 drops it, and 3 can then be reached by id alone.
    if (text != idsByText_.end() && text->second == commandId) {
        idsByText_.erase(text);
    }
    records_.erase(record);
}

void MenuItemTable::eraseIn(const void* parentMenu) {
    for (auto record = records_.begin(); record != records_.end();) {
        // Taken before erase() invalidates the current iterator; a map's other iterators stay
        // valid.
        const auto next = std::next(record);
        if (record->second.parentMenu == parentMenu) {
            erase(record->first);
        }
        record = next;
    }
}

std::wstring menuItemName(const std::wstring& caption) {
    std::wstring name;
    name.reserve(caption.size());
    for (const wchar_t c : caption) {
        switch (c) {
        // Every ampersand goes, doubled ones too: "A && B" gives "A__B", one underscore for each
        // space.
        case L'&':
            break;
        case L'(':
        case L')':
        case L',':
        case L'"':
        case L'.':
        case L'{':
        case L'}':
        case L' ':
            name.push_back(L'_');
            break;
        default:
            name.push_back(c);
            break;
        }
    }
    return name;
}

RebuildStep MenuRebuildWalk::next(const MenuItemRecord& record) {
    // A command id past 16 bits would come back truncated in WM_COMMAND and choose another item;
    // a record whose menu is gone has nowhere to appear.
    if (!record.shown() || !record.parentMenu || !fitsCommandId(record.commandId)) {
        return RebuildStep::Skip;
    }
    if (record.separator) {
        // Separator, item, separator, separator gives skip, item, separator, separator. The flag
        // never resets, so each rebuild needs a fresh walk.
        return appended_ ? RebuildStep::AppendSeparator : RebuildStep::Skip;
    }
    appended_ = true;
    return RebuildStep::AppendItem;
}

} // namespace vz
