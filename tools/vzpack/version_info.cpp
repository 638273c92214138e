/*
 * Parses dotted version numbers and lays out the bytes of a Windows version resource.
 * versionResource() first builds the fixed block of numbers and the translation pair, then writes
 * a tree of nested nodes into a single buffer, with lambdas that append the children. A node's
 * length is known only once its children are written, so node() leaves a placeholder and patches
 * it at the end. Lengths are 16 bits wide and casts cut them to that, so callers have to keep the
 * texts short.
 */
#include "tools/vzpack/version_info.h"

#include "platform/text_conversion.h"

namespace vz::vzpack {
namespace {

constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
constexpr std::uint32_t kFixedStructVersion = 0x00010000;
constexpr std::uint32_t kFileFlagsMask = 0x3F; // VS_FFI_FILEFLAGSMASK
constexpr std::uint32_t kOsNtWindows32 = 0x00040004;
constexpr std::uint32_t kFileTypeApp = 1;
constexpr std::uint16_t kTypeBinary = 0;
constexpr std::uint16_t kTypeText = 1;

void putUtf16(ByteBuffer& out, std::u16string_view text) {
    for (const char16_t unit : text) {
        putU16(out, static_cast<std::uint16_t>(unit));
    }
    putU16(out, 0);
}

// One node of the version tree: length, value length, type, key, value, children; each part
// starts on a 32-bit boundary. `children` appends the child nodes.
template <typename Children>
void node(ByteBuffer& out, std::u16string_view key, std::uint16_t type, std::uint16_t valueLength,
          ByteView value, Children&& children) {
    // This padding comes before `start`, so it counts towards the parent's length but not this
    // node's.
    padTo(out, 4);
    const std::size_t start = out.size();
    putU16(out, 0); // length, patched below
    putU16(out, valueLength);
    putU16(out, type);
    putUtf16(out, key);
    // Padding is measured from the start of the buffer. For "Translation", 6 bytes of lengths and
    // type plus 24 bytes of key make 30, so the value starts 32 bytes into the node.
    padTo(out, 4);
    out.insert(out.end(), value.begin(), value.end());
    children(out);
    patchU16(out, start, static_cast<std::uint16_t>(out.size() - start));
}

void noChildren(ByteBuffer&) {}

std::uint32_t high(const VersionNumber& v) {
    return (static_cast<std::uint32_t>(v.parts[0]) << 16) | v.parts[1];
}

std::uint32_t low(const VersionNumber& v) {
    return (static_cast<std::uint32_t>(v.parts[2]) << 16) | v.parts[3];
}

} // namespace

std::optional<VersionNumber> parseVersionNumber(std::string_view text, std::string& error) {
    // Parts start at zero, so "1.2" returns as 1, 2, 0, 0, while `text` stays "1.2".
    VersionNumber version;
    version.text = std::string(text);
    if (text.empty()) {
        error = "expected a version number like \"1.2.3.4\"";
        return std::nullopt;
    }
    std::size_t part = 0;
    std::size_t at = 0;
    while (true) {
        const std::size_t dot = text.find('.', at);
        const std::string_view digits = text.substr(at, dot == std::string_view::npos ? dot : dot - at);
        // Tested before the part is parsed, so the write to parts[] below stays in bounds.
        // "1.2.3.4.5" and "1.2.3.4." both stop here with `part` at 4.
        if (part == version.parts.size()) {
            error = "\"" + version.text + "\" has more than 4 parts";
            return std::nullopt;
        }
        // An empty part catches "1..2" and "1.". At most 9 digits means at most 999999999, which
        // fits an unsigned long, so std::stoul cannot throw; leading zeros count as digits.
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos) {
            error = "\"" + version.text +
                    "\" is not a version number like \"1.2.3.4\" (decimal parts between dots)";
            return std::nullopt;
        }
        const unsigned long value = std::stoul(std::string(digits));
        if (value > 65535) {
            error = "part " + std::to_string(part + 1) + " of \"" + version.text + "\" (" +
                    std::to_string(value) + ") is outside 0 to 65535";
            return std::nullopt;
        }
        version.parts[part++] = static_cast<std::uint16_t>(value);
        if (dot == std::string_view::npos) {
            return version;
        }
        at = dot + 1;
    }
}

ByteBuffer versionResource(const VersionInfo& info) {
    ByteBuffer fixed;
    // The 13 values make the 52 bytes of VS_FIXEDFILEINFO, and their order is the layout. The
    // zeros stand for no file flags, no subtype and no file date.
    for (const std::uint32_t v :
         {kFixedSignature, kFixedStructVersion, high(info.fileVersion), low(info.fileVersion),
          high(info.productVersion), low(info.productVersion), kFileFlagsMask, std::uint32_t{0},
          kOsNtWindows32, kFileTypeApp, std::uint32_t{0}, std::uint32_t{0}, std::uint32_t{0}}) {
        putU32(fixed, v);
    }
    ByteBuffer translation;
    putU16(translation, kVersionLanguage);
    putU16(translation, kVersionCodePage);

    ByteBuffer out;
    // Value lengths of binary nodes count bytes, here 52; nodes that just hold children pass 0 and
    // an empty value.
    node(out, u"VS_VERSION_INFO", kTypeBinary, static_cast<std::uint16_t>(fixed.size()), fixed,
         [&](ByteBuffer& o) {
             node(o, u"StringFileInfo", kTypeText, 0, {}, [&](ByteBuffer& o2) {
                 node(o2, u"040904b0", kTypeText, 0, {}, [&](ByteBuffer& o3) {
                     for (const auto& [key, value] : info.strings) {
                         // An empty text gets no node at all, rather than a node with an empty
                         // value.
                         if (value.empty()) {
                             continue;
                         }
                         const std::u16string units = wideToUtf16(value);
                         ByteBuffer text;
                         putUtf16(text, units);
                         // Widens the key char by char, which is right for ASCII names.
                         const std::u16string name(key.begin(), key.end());
                         // The value length of a string counts its characters with the terminating zero.
                         node(o3, name, kTypeText, static_cast<std::uint16_t>(units.size() + 1), text,
                              noChildren);
                     }
                 });
             });
             node(o, u"VarFileInfo", kTypeText, 0, {}, [&](ByteBuffer& o2) {
                 node(o2, u"Translation", kTypeBinary, static_cast<std::uint16_t>(translation.size()),
                      translation, noChildren);
             });
         });
    return out;
}

} // namespace vz::vzpack
