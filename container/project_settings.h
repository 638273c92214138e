// The in-memory records of the project container: ProjectSettings with its FormRecords,
// EmbeddedBlobs, ProtectedValues and packed images, and the lookups the runtime uses.
// Movie and blob bytes stay scrambled and values stay enciphered in memory; every accessor that
// hands out contents returns a fresh copy, except FormRecord::takeMovie, which hands the movie
// itself over. A large movie read from a file may stay in the file (FormRecord::largeMovie).
#pragma once

#include "platform/byte_source.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vz::container {

using Bytes = std::vector<std::uint8_t>;

// Newest versions this code reads and writes; a higher stored version reads like these.
inline constexpr std::int32_t kNewestSettingsVersion = 11;
inline constexpr std::int32_t kNewestFormVersion = 12;

// An image stored zlib-compressed and scrambled with its kind's addend.
struct PackedImage {
    Bytes stored;                  // scrambled zlib stream (n = stored.size())
    std::int32_t unpackedSize = 0; // u, as stored

    bool empty() const noexcept { return stored.empty(); }
    // Unscrambles with the given addend and inflates into u bytes; nullopt when absent or when
    // zlib reports any error (including a u too small or implausibly large for the data).
    std::optional<Bytes> unpack(std::uint32_t addend) const;
    bool operator==(const PackedImage&) const = default;
};

// A file carried in the container (plug-in module or library file).
struct EmbeddedBlob {
    std::int32_t header = 0; // the leading int32, read and ignored
    Bytes stored;            // scrambled with the blob addend
    // A large library file left in the file the container was read from (`stored` empty): its
    // contents, unscrambled as they are read. Such a file may be larger than the address space
    // could hold twice.
    SharedBytes large;

    Bytes contents() const; // unscrambled copy of `stored`
    // The contents, unscrambled in the blob's own buffer, which the blob gives up (`stored` is
    // empty afterwards): no copy, for a reader that needs the bytes once.
    Bytes takeContents() noexcept;
    bool operator==(const EmbeddedBlob&) const = default;
};

// A variable value kept enciphered (Blowfish-CBC under the value key).
struct ProtectedValue {
    Bytes cipher;

    // The plaintext: empty when there are no bytes or when the length is not a multiple of 8
    // (such a value cannot have been made by the cipher); else the UTF-16LE text up to the first
    // zero code unit.
    std::wstring text() const;
    // Enciphers a plaintext the way a kind-0 value is enciphered when read.
    static ProtectedValue fromText(std::wstring_view plain);
    bool operator==(const ProtectedValue&) const = default;
};

struct FormRecord {
    std::int32_t formatVersion = 0;
    std::wstring name;
    bool centred = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t sizeUnit = 0; // 0 pixels, 1 percent of the primary screen
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t windowType = 0;  // 0 normal, 1 layered, 2 shaped, 3 transparent
    std::int32_t borderStyle = 0; // 0 standard .. 5 none
    bool maximizeBox = false;
    bool minimizeBox = false;
    bool systemMenu = false;
    std::int32_t initialState = 0; // 1 minimised, 2 maximised, else normal
    bool scaling = false;
    bool showAllScaling = false;
    bool visibleAtStart = false;
    bool alwaysOnTop = false;
    std::array<std::int32_t, 2> reserved13{};
    std::int32_t alpha = 0;
    std::int32_t reserved15 = 0;
    std::int32_t fadeIn = 0;  // exactly 1 switches it on
    std::int32_t fadeOut = 0; // exactly 1 switches it on
    std::wstring reserved17;
    bool escapeCloses = false;
    bool altF4Closes = false;
    Bytes movie; // scrambled, movie addend
    // A large movie that the reader left in the container's file, unscrambled as it is read;
    // `movie` is then empty. Null otherwise.
    SharedBytes largeMovie;
    PackedImage maskImage;            // V >= 2, movie addend
    std::int32_t backgroundColor = 0; // V >= 3, 0xRRGGBB
    bool popupFrame = true;           // V >= 4
    std::int32_t leftButton = 0;      // V >= 5: 0 to the movie, 1 ignored, 2 drags
    std::int32_t middleButton = 0;
    std::int32_t rightButton = 0;
    std::wstring title = L"form";  // V >= 6
    std::int32_t positionUnit = 0; // V >= 7
    Bytes secondMovie;             // V >= 8, scrambled like the movie
    Bytes extraBlock;              // V >= 8, raw
    bool fixedPlayerSize = false;  // V >= 9
    std::int32_t surroundColor = 0;
    std::int32_t playerWidth = 0; // V >= 10
    std::int32_t playerHeight = 0;
    Bytes block11;               // V >= 11, raw
    std::int32_t reserved30 = 0; // V >= 12

    // Unscrambled copy of the movie bytes (empty when a large movie cannot be read from its file).
    Bytes movieBytes() const;
    // The movie, unscrambled, which the record gives up: its movie is empty afterwards. A movie in
    // memory is unscrambled in its own buffer; a large movie stays in its file. For the one reader
    // of a movie that may be large (the form being made). Null only when out of memory.
    SharedBytes takeMovie() noexcept;
    // The SWF version: byte 3 of the unscrambled movie; nullopt when the movie is shorter (or a
    // large movie's file cannot be read).
    std::optional<std::uint8_t> movieVersion() const;
    // Rewrites the one stored byte so that it unscrambles to the new version (a large movie is
    // read into memory first); false when the movie has fewer than 4 bytes or cannot be read.
    bool setMovieVersion(std::uint8_t version);
    // The mask image unpacked (a bitmap file); nullopt when absent or broken.
    std::optional<Bytes> maskImageBytes() const;
    // The scale text for the player: "ShowAll", "ExactFit" or "NoScale".
    std::wstring scaleText() const;

    bool operator==(const FormRecord&) const = default;
};

// Named tables, ordered by name. On Windows this is UTF-16 code-unit order; where wchar_t is 32-bit
// (native builds) names outside the BMP sort by code point instead, which only changes the order
// in which a writer stores them, never a lookup.
using ValueTable = std::map<std::wstring, ProtectedValue>;
using BlobTable = std::map<std::wstring, EmbeddedBlob>;

struct ProjectSettings {
    std::int32_t formatVersion = 0;
    std::int32_t runMode = 0; // 0 application, 1 screensaver, 2 kiosk
    std::wstring title;
    std::wstring reserved4;
    bool trayIcon = false;
    bool taskbar = false;
    bool splash = false;
    std::wstring reserved8;
    std::int32_t splashWidth = 0;
    std::int32_t splashHeight = 0;
    std::int32_t splashTime = 0; // milliseconds
    std::vector<FormRecord> forms;
    std::vector<EmbeddedBlob> pluginModules;    // V >= 2
    ValueTable secureVariables;                 // V >= 3
    BlobTable libraryFiles;                     // V >= 4
    std::vector<ProtectedValue> reservedValues; // V >= 5
    std::array<std::int32_t, 4> reserved15{};   // V >= 5
    bool reserved15Flag = false;
    std::wstring reserved15Text;
    bool askPassword = false;               // V >= 5
    std::int32_t reserved17 = 0;            // V >= 5
    PackedImage splashImage;                // V >= 6
    std::wstring password;                  // V >= 7
    PackedImage trayIconImage;              // V >= 8
    ValueTable globalVariables;             // V >= 9
    std::array<std::wstring, 7> reserved22; // V >= 10
    bool reserved23 = false;                // V >= 11

    // Back to the empty record.
    void clear() { *this = ProjectSettings{}; }

    // Unscrambled copies of the plug-in module files, in order.
    std::vector<Bytes> pluginModuleFiles() const;
    std::optional<Bytes> splashImageBytes() const;
    std::optional<Bytes> trayIconImageBytes() const;
    // Deciphered variable by exact name; nullopt when absent (the runtime answers "pelk_notfound").
    std::optional<std::wstring> secureVariable(const std::wstring& name) const;
    std::optional<std::wstring> globalVariable(const std::wstring& name) const;
    // Unscrambled library file by exact name; nullopt when absent.
    // The named library file's contents; nullopt when no file has the name, or when one left in
    // its file cannot be read or held.
    std::optional<Bytes> libraryFile(const std::wstring& name) const;
    // Writes the named library file to `path` (created or truncated), one left in its file piece
    // by piece, without a copy in memory. False, and no file left at `path`, when no file has the
    // name or it cannot be written in full.
    bool writeLibraryFile(const std::wstring& name, const std::filesystem::path& path) const;

    bool operator==(const ProjectSettings&) const = default;
};

} // namespace vz::container
