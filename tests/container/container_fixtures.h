// Shared fixtures of the container tests: a project that uses every field, and small helpers.
#pragma once

#include "container/container_writer.h"
#include "container/marker.h"
#include "container/project_settings.h"
#include "container/scramble.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vz::container::testing {

// Copies the characters one for one without a terminator, so a zero inside `text` is kept if the
// string was built with an explicit length.
inline Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A minimal SWF header of the given version (enough for the version byte and a size).
inline Bytes swfBytes(std::uint8_t version, std::size_t size = 64) {
    // `size` must be at least 5, because bytes 0 to 4 are written without a check.
    Bytes b(size, 0);
    b[0] = 'F';
    b[1] = 'W';
    b[2] = 'S';
    b[3] = version;
    // Only the low byte of the size is kept and bytes 5 to 7 stay zero: a size of 1000 stores 232.
    b[4] = static_cast<std::uint8_t>(size);
    for (std::size_t i = 8; i < size; ++i) {
        // The pattern repeats every 256 bytes (byte 8 is 56, byte 9 is 63), so data read from a
        // wrong offset shows up unless the shift is a multiple of 256.
        b[i] = static_cast<std::uint8_t>(i * 7);
    }
    return b;
}

inline Bytes markerBytes() {
    const auto m = containerMarker();
    return Bytes(m.begin(), m.end());
}

// `seed` changes the name, position, movie and title, so two forms read back in the wrong order
// compare unequal.
inline FormRecord fullForm(int seed) {
    FormRecord f;
    f.formatVersion = kNewestFormVersion;
    f.name = L"form-" + std::to_wstring(seed) + L"-\u00e9\u4e2d";
    f.centred = true;
    f.x = -10 - seed;
    f.y = 20 + seed;
    f.sizeUnit = 1;
    f.width = 640;
    f.height = 480;
    f.windowType = 2;
    f.borderStyle = 3;
    f.maximizeBox = true;
    f.minimizeBox = true;
    f.systemMenu = true;
    f.initialState = 2;
    f.scaling = true;
    f.showAllScaling = true;
    f.visibleAtStart = true;
    f.alwaysOnTop = true;
    f.reserved13 = {13, -13};
    f.alpha = 200;
    f.reserved15 = 15;
    f.fadeIn = 1;
    f.fadeOut = 1;
    f.reserved17 = L"seventeen";
    f.escapeCloses = true;
    f.altF4Closes = true;
    // The record holds the movie scrambled, as it is stored. Seed 0 gives version 8 and 100 bytes,
    // seed 1 version 9 and 101 bytes; tests compare against these numbers.
    f.movie = scrambleMovie(swfBytes(static_cast<std::uint8_t>(8 + seed % 2), 100 + seed));
    const Bytes mask = bytesOf("BM mask bitmap bytes bytes bytes bytes");
    // The addend must be the one used for unpacking, since another one yields no image. The result
    // is dereferenced unchecked, so packing has to succeed here.
    f.maskImage = *packImage(mask, addendOf(BlockKind::Movie));
    f.backgroundColor = 0x123456;
    // False is the telling value: records below version 4 do not store this field and read back as
    // true.
    f.popupFrame = false;
    f.leftButton = 2;
    f.middleButton = 1;
    f.rightButton = 0;
    f.title = L"Title \"quoted\" " + std::to_wstring(seed);
    f.positionUnit = 1;
    f.secondMovie = scrambleMovie(swfBytes(7, 40));
    f.extraBlock = bytesOf("extra");
    f.fixedPlayerSize = true;
    f.surroundColor = 0xABCDEF;
    f.playerWidth = 320;
    f.playerHeight = 240;
    f.block11 = bytesOf("eleven");
    f.reserved30 = 30;
    return f;
}

// A settings record in which every field differs from its empty value.
inline ProjectSettings fullProject() {
    ProjectSettings s;
    // Tests that need an older layout lower this afterwards; the fields that version does not
    // store then read back empty.
    s.formatVersion = kNewestSettingsVersion;
    s.runMode = 2;
    s.title = L"Demo \u00fc\u20ac";
    s.reserved4 = L"four";
    s.trayIcon = true;
    s.taskbar = true;
    s.splash = true;
    s.reserved8 = L"eight";
    s.splashWidth = 300;
    s.splashHeight = 200;
    s.splashTime = 1500;
    s.forms = {fullForm(0), fullForm(1)};
    s.pluginModules = {makeBlob(bytesOf("MZ plugin one"), 5), makeBlob(bytesOf("MZ plugin two"), 6)};
    s.secureVariables[L"apiKey"] = ProtectedValue::fromText(L"s3cr\u00e9t");
    // A stored empty value must be found as an empty text, unlike a missing name, which gives no
    // value.
    s.secureVariables[L"empty"] = ProtectedValue::fromText(L"");
    s.libraryFiles[L"readme.txt"] = makeBlob(bytesOf("hello library"), 1);
    // Zero and 255 show that contents are handled as raw bytes, not as text.
    s.libraryFiles[L"data.bin"] = makeBlob(Bytes{0, 1, 2, 255}, 2);
    s.reservedValues = {ProtectedValue::fromText(L"r1"), ProtectedValue::fromText(L"r2")};
    s.reserved15 = {1, 2, 3, 4};
    s.reserved15Flag = true;
    s.reserved15Text = L"fifteen";
    s.askPassword = true;
    s.reserved17 = 17;
    s.splashImage = *packImage(bytesOf("BM splash bitmap"), addendOf(BlockKind::Splash));
    s.password = L"pa55word";
    s.trayIconImage = *packImage(bytesOf("icon file bytes"), addendOf(BlockKind::TrayIcon));
    s.globalVariables[L"path"] = ProtectedValue::fromText(L"C:\\data\\x.txt");
    // Spans many cipher blocks: 100 two-byte units and a terminator take 202 bytes, which fill 26
    // blocks of 8.
    s.globalVariables[L"long"] = ProtectedValue::fromText(std::wstring(100, L'x'));
    s.reserved22 = {L"a", L"b", L"c", L"d", L"e", L"f", L"g"};
    s.reserved23 = true;
    return s;
}

} // namespace vz::container::testing
