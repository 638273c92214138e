// The stored order of the settings record and of a form record, written down once for both the
// reader and the writer (docs/container-format.md is the reference; each line here is one row
// of its tables, in order, with the version that brought it).
//
// A layout walks the record's fields and hands each to the Io with the field's name (used in
// read errors). The reader's Io fills the fields from the bytes; the writer's Io stores them.
// An Io has, for a field of each primitive item:
//   int32, flag, string, countedBytes, nonNegativeCountedBytes, blob, value, packedImage,
//   movie (a form's movie: its stored bytes, or a large movie left in the file)
// and two for repeated items:
//   list(name, itemLabel, minItemSize, items, item)       count, then the items
//   table(name, itemLabel, minItemSize, map, key, value)   count, then (name, value) pairs
// where `minItemSize` is the smallest stored size of one item (the reader refuses counts the
// bytes left cannot hold). Every call gives false when the item cannot be read; the layout then
// stops at once.
#pragma once

#include "container/project_settings.h"

#include <cstddef>
#include <cstdint>

namespace vz::container {

// Smallest stored sizes of the repeated items.
inline constexpr std::size_t kMinFormRecordSize = 112; // rows 1 to 19, present in every version
inline constexpr std::size_t kMinBlobSize = 8;
inline constexpr std::size_t kMinValueSize = 8;
inline constexpr std::size_t kMinNamedItemSize = 4 + 8; // a name, then a value or a blob

// `Form` is FormRecord (reading) or const FormRecord (writing).
template <typename Io, typename Form> bool formRecordLayout(Io& io, Form& f) {
    if (!io.int32("format version", f.formatVersion)) {
        return false;
    }
    const std::int32_t v = f.formatVersion; // 1 to 12 known; a higher version reads like 12
    bool ok = io.string("name", f.name) &&
              // Geometry: centred, position, size unit, size.
              io.flag("geometry", f.centred) && io.int32("geometry", f.x) && io.int32("geometry", f.y) &&
              io.int32("geometry", f.sizeUnit) && io.int32("geometry", f.width) &&
              io.int32("geometry", f.height) &&
              // Window type, border style, caption buttons, initial state, scaling, visibility.
              io.int32("window style", f.windowType) && io.int32("window style", f.borderStyle) &&
              io.flag("window style", f.maximizeBox) && io.flag("window style", f.minimizeBox) &&
              io.flag("window style", f.systemMenu) && io.int32("window style", f.initialState) &&
              io.flag("window style", f.scaling) && io.flag("window style", f.showAllScaling) &&
              io.flag("window style", f.visibleAtStart) && io.flag("window style", f.alwaysOnTop) &&
              io.int32("window style", f.reserved13[0]) && io.int32("window style", f.reserved13[1]) &&
              io.int32("window style", f.alpha) && io.int32("window style", f.reserved15) &&
              io.int32("window style", f.fadeIn) && io.int32("window style", f.fadeOut) &&
              io.string("reserved text", f.reserved17) && io.flag("close keys", f.escapeCloses) &&
              io.flag("close keys", f.altF4Closes) && io.movie("movie", f.movie, f.largeMovie);
    ok = ok && (v < 2 || io.packedImage("mask image", f.maskImage));
    ok = ok && (v < 3 || io.int32("background colour", f.backgroundColor));
    ok = ok && (v < 4 || io.flag("popup frame", f.popupFrame));
    ok = ok &&
         (v < 5 || (io.int32("mouse buttons", f.leftButton) && io.int32("mouse buttons", f.middleButton) &&
                    io.int32("mouse buttons", f.rightButton)));
    ok = ok && (v < 6 || io.string("title", f.title));
    ok = ok && (v < 7 || io.int32("position unit", f.positionUnit));
    ok = ok && (v < 8 || (io.countedBytes("second movie", f.secondMovie) &&
                          io.countedBytes("extra block", f.extraBlock)));
    ok = ok &&
         (v < 9 || (io.flag("player size", f.fixedPlayerSize) && io.int32("player size", f.surroundColor)));
    ok =
        ok && (v < 10 || (io.int32("player size", f.playerWidth) && io.int32("player size", f.playerHeight)));
    // Bytes follow whenever the count is not 0, so a negative count cannot be read.
    ok = ok && (v < 11 || io.nonNegativeCountedBytes("block 11", f.block11));
    ok = ok && (v < 12 || io.int32("reserved number", f.reserved30));
    return ok;
}

// `Settings` is ProjectSettings (reading) or const ProjectSettings (writing).
template <typename Io, typename Settings> bool settingsLayout(Io& io, Settings& s) {
    if (!io.int32("settings format version", s.formatVersion)) {
        return false;
    }
    const std::int32_t v = s.formatVersion; // 1 to 11 known; a higher version reads like 11
    bool ok = io.int32("run mode", s.runMode) && io.string("title", s.title) &&
              io.string("reserved text 4", s.reserved4) && io.flag("start-up flags", s.trayIcon) &&
              io.flag("start-up flags", s.taskbar) && io.flag("start-up flags", s.splash) &&
              io.string("reserved text 8", s.reserved8) && io.int32("splash size", s.splashWidth) &&
              io.int32("splash size", s.splashHeight) && io.int32("splash size", s.splashTime) &&
              io.list("forms", "form", kMinFormRecordSize, s.forms,
                      [](Io& itemIo, auto& form) { return formRecordLayout(itemIo, form); });
    ok = ok && (v < 2 || io.list("plug-in modules", "plug-in module", kMinBlobSize, s.pluginModules,
                                 [](Io& itemIo, auto& blob) { return itemIo.blob("", blob); }));
    ok =
        ok && (v < 3 || io.table("secure variables", "secure variables", kMinNamedItemSize, s.secureVariables,
                                 [](Io& itemIo, auto& value) { return itemIo.value("", value); }));
    ok = ok && (v < 4 || io.table("library files", "library file", kMinNamedItemSize, s.libraryFiles,
                                  [](Io& itemIo, auto& blob) { return itemIo.libraryFile("", blob); }));
    if (ok && v >= 5) {
        ok = io.list("reserved values", "reserved value", kMinValueSize, s.reservedValues,
                     [](Io& itemIo, auto& value) { return itemIo.value("", value); });
        for (auto& n : s.reserved15) {
            ok = ok && io.int32("reserved row 15", n);
        }
        ok = ok && io.flag("reserved row 15", s.reserved15Flag) &&
             io.string("reserved row 15", s.reserved15Text) && io.flag("password flag", s.askPassword) &&
             io.int32("reserved number 17", s.reserved17);
    }
    ok = ok && (v < 6 || io.packedImage("splash image", s.splashImage));
    ok = ok && (v < 7 || io.string("password", s.password));
    ok = ok && (v < 8 || io.packedImage("tray icon image", s.trayIconImage));
    ok =
        ok && (v < 9 || io.table("global variables", "global variables", kMinNamedItemSize, s.globalVariables,
                                 [](Io& itemIo, auto& value) { return itemIo.value("", value); }));
    if (ok && v >= 10) {
        for (auto& text : s.reserved22) {
            ok = ok && io.string("reserved texts 22", text);
        }
    }
    ok = ok && (v < 11 || io.flag("reserved flag 23", s.reserved23));
    return ok;
}

} // namespace vz::container
