// The packer's resource editing: icon files, version numbers and the version resource, and the
// rewrite of a runtime's resource section with everything after it moved intact.
#include "platform/read_file.h"
#include "tests/tools/vzpack/pe_fixture.h"
#include "tools/vzpack/app_manifest.h"
#include "tools/vzpack/icon_file.h"
#include "tools/vzpack/pe_image.h"
#include "tools/vzpack/resource_tree.h"
#include "tools/vzpack/runtime_resources.h"
#include "tools/vzpack/version_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace vz::vzpack {
namespace {

using test::dibImage;
using test::icoFile;
using test::makePe;
using test::PeOptions;
using test::pngImage;

// ---- icon files

// Catches images lost, reordered or copied wrongly, and zero planes/bit counts kept as they are
// (Windows then matches the group's entries badly).
TEST(IconFile, ReadsEveryImageAndFillsMissingBitCounts) {
    const ByteBuffer small = dibImage(16, 0x10);
    const ByteBuffer png = pngImage(256, 256);
    // A 40-byte header, 256 palette entries of 4 bytes and 48 rows make 40 + 1024 + 2688 = 3752
    // bytes. A row is 48 colour bytes plus a mask of 48 / 8 = 6 bytes padded to 8. The bit count
    // has to come out of this header, because the directory entry below gives 0.
    const ByteBuffer eight = [] {
        ByteBuffer d = dibImage(48, 0);
        patchU16(d, 14, 8); // 8 bits a pixel: a palette of 256 colours, then 48 bytes a row
        d.resize(40 + 256 * 4 + (48 + 8) * 48, 0);
        return d;
    }();
    std::string error;
    const auto images =
        parseIconFile(icoFile({{16, 16, 1, 32, small}, {0, 0, 0, 0, png}, {48, 48, 0, 0, eight}}), error);
    ASSERT_TRUE(images.has_value()) << error;
    // The size is asserted before the elements are read, since the indexing below would otherwise
    // run past a shorter result.
    ASSERT_EQ(images->size(), 3u);
    EXPECT_EQ((*images)[0].data, small);
    EXPECT_EQ((*images)[0].width, 16);
    EXPECT_EQ((*images)[0].bitCount, 32);
    EXPECT_EQ((*images)[1].data, png);
    EXPECT_EQ((*images)[1].width, 0); // 256 stays written as 0
    // The directory entry of the PNG gives 0 planes and 0 bits, so the 1 and 32 expected here have
    // to be supplied by the parser.
    EXPECT_EQ((*images)[1].planes, 1);
    EXPECT_EQ((*images)[1].bitCount, 32);
    EXPECT_EQ((*images)[2].planes, 1);
    EXPECT_EQ((*images)[2].bitCount, 8);

    const ByteBuffer group = iconGroupResource(*images, {7, 8, 9});
    // A group resource is a 6-byte header and 14 bytes per image, here 48 bytes. An entry is 2
    // bytes shorter than in an icon file because a 16-bit resource id takes the place of the
    // 32-bit file offset.
    EXPECT_EQ(group.size(), 6u + 14 * 3);
    EXPECT_EQ(iconGroupIds(group), (std::vector<std::uint16_t>{7, 8, 9}));
    // Offset 6 + 14 + 8 = 28 is the byte count field of the second entry, which must give the size
    // of the PNG.
    EXPECT_EQ(*readU32(group, 6 + 14 + 8), png.size());
}

// One refused file. The message is a fragment that the error must contain, so the rest of the
// wording may change freely.
struct BadIcon {
    const char* what;
    ByteBuffer file;
    const char* message;
};

// Takes the buffer by value, so the caller's copy stays unchanged. The index is not checked and
// must lie inside the buffer.
ByteBuffer withByte(ByteBuffer b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
}

// Catches files accepted that Windows would not show (or that would make the packer read past
// their end), and refusals that do not say what is wrong.
TEST(IconFile, RefusesWhatIsNoUsableIcon) {
    const ByteBuffer good = test::threeImageIcon();
    ByteBuffer outside = good;
    // Bytes 12 to 15 of a 16-byte directory entry hold the offset of the image data. Starting 10
    // bytes before the end leaves too little room for the first image.
    patchU32(outside, 6 + 12, static_cast<std::uint32_t>(good.size() - 10)); // image 1 runs past the end
    ByteBuffer overlapping = good;
    // The second entry starts at 6 + 16 = 22 and its data offset at 34. The value 10 points into
    // the directory itself, which takes 6 + 3 * 16 = 54 bytes.
    patchU32(overlapping, 6 + 16 + 12, 10);
    ByteBuffer tooMany = icoFile({});
    // The count says 300 but no entries follow the 6-byte header. The expected message names the
    // count, so the limit must be checked before the directory's length, or the file would be
    // reported as cut short.
    patchU16(tooMany, 4, 300);
    ByteBuffer huge = good;
    // One byte over the limit. The front is still a well-formed icon, so nothing but the size can
    // cause the refusal.
    huge.resize(kMaxIconFileSize + 1, 0);
    ByteBuffer oddBitmap = dibImage(16, 0);
    // The height in an icon's bitmap header counts the colour rows and the mask rows together, 32
    // for a 16-pixel image. An odd 31 cannot be split into two equal halves.
    patchU32(oddBitmap, 8, 31);
    ByteBuffer compressed = dibImage(16, 0);
    // Offset 16 of the bitmap header is the compression field, where 0 means plain pixels.
    patchU32(compressed, 16, 1);
    ByteBuffer shortBitmap = dibImage(32, 0);
    // A single missing byte checks that the size comparison is exact and also covers the mask rows
    // at the end.
    shortBitmap.resize(shortBitmap.size() - 1);
    // Each entry is meant to fail for one reason, which its message pins down. For example, the
    // directory cut short keeps 30 bytes, which covers the header and the first entry (22 bytes)
    // but not the second, which ends at 38. The PNG without IHDR has byte 12 changed, the first
    // letter of the chunk type after 8 signature bytes and 4 length bytes.
    const std::vector<BadIcon> cases = {
        {"empty", {}, "is not an icon file"},
        {"text", ByteBuffer{'h', 'e', 'l', 'l', 'o', ' ', 'i', 'c', 'o', 'n'}, "is not an icon file"},
        {"bitmap file", ByteBuffer{'B', 'M', 0x36, 0, 0, 0, 0, 0, 0, 0}, "is not an icon file"},
        {"cursor", icoFile({{16, 16, 1, 32, dibImage(16, 0)}}, 2), "cursor"},
        {"no images", icoFile({}), "holds no images"},
        {"too many images", tooMany, "too many images (300"},
        {"too large", huge, "is too large"},
        {"directory cut short", ByteBuffer(good.begin(), good.begin() + 30), "is cut short"},
        {"data outside the file", outside, "image 1: its data"},
        {"data over the directory", overlapping, "image 2: its data overlaps"},
        {"image larger than 256", icoFile({{0, 0, 1, 32, pngImage(512, 512)}}), "512 x 512 pixels"},
        {"empty image", icoFile({{1, 1, 1, 32, pngImage(0, 0)}}), "0 x 0 pixels"},
        {"sizes disagree", icoFile({{32, 32, 1, 32, dibImage(48, 0)}}), "the directory says 32 x 32"},
        {"neither PNG nor bitmap", icoFile({{16, 16, 1, 32, ByteBuffer(80, 7)}}), "neither a PNG"},
        {"PNG without IHDR", icoFile({{16, 16, 1, 32, withByte(pngImage(16, 16), 12, 'X')}}), "IHDR"},
        {"odd bitmap height", icoFile({{16, 16, 1, 32, oddBitmap}}), "height counts"},
        {"compressed bitmap", icoFile({{16, 16, 1, 32, compressed}}), "compressed"},
        {"bitmap cut short", icoFile({{32, 32, 1, 32, shortBitmap}}), "cut short"},
        {"zero image size", withByte(icoFile({{16, 16, 1, 32, dibImage(16, 0)}}), 6 + 8 + 1, 0), "image 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh string for each case, so that a message left by an earlier case cannot satisfy
        // the search below.
        std::string error;
        EXPECT_FALSE(parseIconFile(c.file, error).has_value());
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// ---- version numbers and the version resource

// Catches numbers out of range wrapped into 16 bits, malformed texts accepted, or parts misplaced.
TEST(VersionInfo, VersionNumbers) {
    struct Case {
        const char* text;
        std::array<std::uint16_t, 4> parts;
        const char* error; // nullptr: accepted
    };
    // Parts left out count as 0, and leading zeros are accepted. The refusals are told apart:
    // 70000 is a readable number outside the range and gets a message naming its part, while the
    // eleven digits of 99999999999 are expected to be called no version number at all.
    const std::vector<Case> cases = {
        {"1", {1, 0, 0, 0}, nullptr},
        {"2.5.1", {2, 5, 1, 0}, nullptr},
        {"65535.0.7.65535", {65535, 0, 7, 65535}, nullptr},
        {"007.1", {7, 1, 0, 0}, nullptr},
        {"", {}, "expected a version number"},
        {"1.2.3.70000", {}, "part 4 of \"1.2.3.70000\" (70000) is outside 0 to 65535"},
        {"65536", {}, "part 1"},
        {"99999999999", {}, "not a version number"},
        {"1.2.3.4.5", {}, "more than 4 parts"},
        {"1..2", {}, "not a version number"},
        {"1.", {}, "not a version number"},
        {".1", {}, "not a version number"},
        {"-1", {}, "not a version number"},
        {"1.2a", {}, "not a version number"},
        {" 1", {}, "not a version number"},
        {"v1.0", {}, "not a version number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto v = parseVersionNumber(c.text, error);
        if (c.error == nullptr) {
            ASSERT_TRUE(v.has_value()) << error;
            EXPECT_EQ(v->parts, c.parts);
            // The text is kept as it was written and not rebuilt from the parts: \"007.1\" gives
            // the parts 7, 1, 0, 0 but still reads 007.1.
            EXPECT_EQ(v->text, c.text);
        } else {
            EXPECT_FALSE(v.has_value());
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

// A reader of the version tree written for the test: each node's length must cover its key,
// value and children exactly, children start on 32-bit boundaries.
struct VersionNode {
    std::u16string key;
    std::uint16_t type = 0;
    // Raw bytes for both kinds of node. Text stays as little-endian 16-bit units, including its
    // terminating zero.
    ByteBuffer value;
    std::vector<VersionNode> children;
};

// Reads the node at the given offset and, by recursion, its children. The end is the limit set by
// the parent, or the buffer size for the root. On success next is the offset just past this node
// without padding, which the caller rounds up itself. On failure next is not set and the node may
// be partly filled.
bool readVersionNode(ByteView bytes, std::size_t at, std::size_t end, VersionNode& node, std::size_t& next) {
    const auto length = readU16(bytes, at);
    const auto valueLength = readU16(bytes, at + 2);
    const auto type = readU16(bytes, at + 4);
    // The header is three 16-bit fields, so a length under 6 is impossible. Refusing it also
    // guarantees that the loop over children moves forward, since a child of length 0 would be
    // read again and again.
    if (!length || !valueLength || !type || *length < 6 || at + *length > end) {
        return false;
    }
    node.type = *type;
    std::size_t p = at + 6;
    for (;;) {
        const auto unit = readU16(bytes, p);
        if (!unit) {
            return false;
        }
        p += 2;
        if (*unit == 0) {
            break;
        }
        node.key.push_back(static_cast<char16_t>(*unit));
    }
    // The rounding is on the offset within the whole resource, not within the node. For the root,
    // 6 header bytes and 32 bytes of key (15 letters and a zero) end at 38, so the value starts at
    // 40.
    p = (p + 3) & ~std::size_t{3};
    // Text nodes (type 1) give their value length in 16-bit units, binary nodes in bytes. Mixing
    // the two up would put the children at the wrong place.
    const std::size_t valueBytes = *type == 1 ? *valueLength * 2u : *valueLength;
    // Also refuses a key that ran past the node's own length, because the position is then already
    // beyond the end even with an empty value.
    if (p + valueBytes > at + *length) {
        return false;
    }
    node.value.assign(bytes.begin() + p, bytes.begin() + p + valueBytes);
    p += valueBytes;
    while (true) {
        // A 52-byte value starting at 40 ends at 92, which is already aligned, so the first child
        // starts there. After a child of odd-sized text the step skips 2 bytes of padding.
        p = (p + 3) & ~std::size_t{3};
        // Rounding up may step past the node's end, as the length need not include the last
        // padding, hence the comparison with >= and not ==.
        if (p >= at + *length) {
            break;
        }
        VersionNode child;
        std::size_t after = 0;
        // The child gets this node's end as its limit, so a child that is longer than its parent
        // fails even if the buffer goes on.
        if (!readVersionNode(bytes, p, at + *length, child, after)) {
            return false;
        }
        node.children.push_back(std::move(child));
        p = after;
    }
    next = at + *length;
    return true;
}

// Catches a version tree whose lengths, alignment or value counts Windows would misread.
TEST(VersionInfo, ResourceReadsBackAsATree) {
    std::string error;
    VersionInfo info;
    info.fileVersion = *parseVersionNumber("1.2.3.4", error);
    info.productVersion = *parseVersionNumber("5.6", error);
    // The empty Comments string must be left out of the resource, as the map compared below has
    // two entries only. The accented letters check that text is stored as 16-bit units.
    info.strings = {
        {"CompanyName", L"Example \u00e9t\u00e9 Ltd"}, {"Comments", L""}, {"ProductName", L"Odd"}};
    const ByteBuffer bytes = versionResource(info);
    VersionNode root;
    std::size_t end = 0;
    ASSERT_TRUE(readVersionNode(bytes, 0, bytes.size(), root, end));
    // The root's length must span the whole resource, with no bytes left over after it.
    EXPECT_EQ(end, bytes.size());
    EXPECT_EQ(root.key, u"VS_VERSION_INFO");
    // The size of the fixed version block, 13 fields of 4 bytes. The first is its signature, and
    // each version takes two fields with the earlier part in the upper 16 bits.
    ASSERT_EQ(root.value.size(), 52u);
    EXPECT_EQ(*readU32(root.value, 0), 0xFEEF04BDu);
    EXPECT_EQ(*readU32(root.value, 8), 0x00010002u);  // 1.2
    EXPECT_EQ(*readU32(root.value, 12), 0x00030004u); // 3.4
    EXPECT_EQ(*readU32(root.value, 16), 0x00050006u);
    // 5.6 has no third or fourth part, so the lower half of the product version is 0.
    EXPECT_EQ(*readU32(root.value, 20), 0u);
    EXPECT_EQ(*readU32(root.value, 36), 1u); // an application
    // Both children are indexed below, so the count has to stop the test here if one is missing.
    ASSERT_EQ(root.children.size(), 2u);
    const VersionNode& table = root.children[0].children.at(0);
    EXPECT_EQ(root.children[0].key, u"StringFileInfo");
    // The key is hexadecimal text: language 0409 (US English) and code page 04b0 (1200, Unicode).
    EXPECT_EQ(table.key, u"040904b0");
    // Keyed by name, so the order in which the strings are stored is not checked.
    std::map<std::u16string, std::u16string> strings;
    for (const VersionNode& s : table.children) {
        std::u16string text;
        for (std::size_t i = 0; i + 1 < s.value.size(); i += 2) {
            text.push_back(static_cast<char16_t>(s.value[i] | (s.value[i + 1] << 8)));
        }
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), u'\0'); // the value length counts the terminating zero
        text.pop_back();
        strings[s.key] = text;
    }
    EXPECT_EQ(strings, (std::map<std::u16string, std::u16string>{
                           {u"CompanyName", u"Example \u00e9t\u00e9 Ltd"}, {u"ProductName", u"Odd"}}));
    const VersionNode& translation = root.children[1].children.at(0);
    EXPECT_EQ(root.children[1].key, u"VarFileInfo");
    EXPECT_EQ(translation.key, u"Translation");
    // The same language and code page as in the table's key, here as two little-endian 16-bit
    // numbers. Readers use this pair to build the key they look up, so the two must agree.
    EXPECT_EQ(translation.value, (ByteBuffer{0x09, 0x04, 0xB0, 0x04}));
}

// ---- the application manifest

// Catches a choice that writes another choice's awareness or loses a common part (visual styles,
// no elevation, a supported Windows), a misread name, and the runtime's own manifest drifting
// from the one vzpack writes for "unaware".
TEST(AppManifest, EachChoiceAndTheRuntimesOwn) {
    // The expected fragments start at the closing bracket of the opening tag, so
    // \">true</dpiAware>\" cannot match inside \">true/pm</dpiAware>\" and one choice cannot pass
    // for another.
    struct Case {
        const char* name;
        DpiAwareness awareness;
        const char* dpiAware;
        const char* dpiAwareness;
    };
    const Case cases[] = {
        {"unaware", DpiAwareness::Unaware, ">false</dpiAware>", ">unaware</dpiAwareness>"},
        {"system", DpiAwareness::System, ">true</dpiAware>", ">system</dpiAwareness>"},
        {"per-monitor", DpiAwareness::PerMonitor, ">true/pm</dpiAware>",
         ">PerMonitorV2, PerMonitor</dpiAwareness>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dpiAwarenessNamed(c.name), c.awareness);
        EXPECT_STREQ(dpiAwarenessName(c.awareness), c.name);
        const std::string text = applicationManifest(c.awareness);
        for (const char* part :
             {c.dpiAware, c.dpiAwareness, "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
              "publicKeyToken=\"6595b64144ccf1df\"",
              "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
              "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
              "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
            EXPECT_NE(text.find(part), std::string::npos) << part;
        }
        // A rough check that no tag was left open or cut off when the text was put together: both
        // brackets must occur equally often.
        EXPECT_EQ(std::count(text.begin(), text.end(), '<') - std::count(text.begin(), text.end(), '>'), 0);
    }
    // Names must match exactly: other capitals, a missing hyphen, an added suffix and the empty
    // name are all refused.
    for (const char* name : {"Unaware", "permonitor", "per-monitor-v2", ""}) {
        EXPECT_FALSE(dpiAwarenessNamed(name).has_value()) << name;
    }
    const auto own = readWholeFile(VZ_RUNTIME_MANIFEST);
    ASSERT_TRUE(own.has_value()) << VZ_RUNTIME_MANIFEST;
    // Compared byte for byte, so even a difference in spaces or line endings between the file and
    // the generated text fails.
    EXPECT_EQ(std::string(own->begin(), own->end()), applicationManifest(DpiAwareness::Unaware));
}

// ---- the runtime's resource section

const Resource* find(const std::vector<Resource>& all, std::uint16_t type, std::uint16_t name) {
    // The language is not compared, so the first match wins when a resource exists in several
    // languages. The result points into the vector, is valid only while that is unchanged, and is
    // null when nothing matches.
    const auto it = std::find_if(all.begin(), all.end(), [&](const Resource& r) {
        return r.type == ResourceKey::of(type) && r.name == ResourceKey::of(name);
    });
    return it == all.end() ? nullptr : &*it;
}

// Returns a pointer into the image's own section list, so the image must outlive it, or null when
// no section has the name.
const PeSection* sectionNamed(const PeImage& image, const std::string& name) {
    for (const PeSection& s : image.sections) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

// A view and not a copy, so the file must outlive it. The range from the section's raw offset must
// lie inside the file, as it is not checked here.
ByteView rawOf(const ByteBuffer& file, const PeSection& s, std::size_t size) {
    return ByteView(file).subspan(s.rawOffset, size);
}

struct EditCase {
    const char* what;
    PeOptions options;
    ByteBuffer icon;
};

// Catches the rewrite losing or damaging anything: other resources, images of other groups,
// the sections after the resources (relocations, debug information) and what points at them
// (data directory, symbol table, image size), or a stale checksum. Growing and shrinking both.
TEST(RuntimeResources, ReplacesIconAndVersionAndMovesWhatFollows) {
    const std::vector<EditCase> cases = {
        {"PE32+ with debug section",
         PeOptions{true, true, true, false, true, "", false, test::defaultResources()},
         test::threeImageIcon()},
        {"PE32 without debug section",
         PeOptions{false, false, false, false, true, "", false, test::defaultResources()},
         test::threeImageIcon()},
        {"one small image replaces a big tree",
         PeOptions{true, true, true, false, true, "", false,
                   [] {
                       auto r = test::defaultResources();
                       r[0].data = test::pattern(20000, 0x11);
                       return r;
                   }()},
         icoFile({{16, 16, 1, 32, dibImage(16, 0x10)}})},
        // Its data sits at the very end of the rebuilt section, where a careless reader finds no section.
        {"an empty resource last",
         PeOptions{true, true, true, false, true, "", false,
                   [] {
                       auto r = test::defaultResources();
                       // Numbered types are stored in ascending order after the named ones, so the
                       // high number 0xFFF3 puts this resource last.
                       r.push_back({ResourceKey::of(0xFFF3), ResourceKey::of(3), 0x409, 0, {}});
                       return r;
                   }()},
         test::threeImageIcon()},
        {"no version resource yet",
         PeOptions{true, true, true, false, true, "", false,
                   [] {
                       auto r = test::defaultResources();
                       // Relies on the version resource being the last of the default ones. If
                       // another were added after it, this case would drop the wrong resource.
                       r.pop_back();
                       return r;
                   }()},
         test::threeImageIcon()},
        // A runtime built without its manifest gets one; one in another language gives way.
        {"no manifest yet",
         PeOptions{true, true, true, false, true, "", false,
                   [] {
                       auto r = test::defaultResources();
                       std::erase_if(
                           r, [](const Resource& x) { return x.type == ResourceKey::of(kTypeManifest); });
                       return r;
                   }()},
         test::threeImageIcon()},
        {"manifest in another language",
         PeOptions{false, false, false, false, true, "", false,
                   [] {
                       auto r = test::defaultResources();
                       for (Resource& x : r) {
                           if (x.type == ResourceKey::of(kTypeManifest)) {
                               // Language 0 differs from the 0x0409 used for a new manifest, so
                               // the language check further down can tell a kept language from the
                               // default.
                               x.language = 0;
                           }
                       }
                       return r;
                   }()},
         test::threeImageIcon()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ByteBuffer runtime = makePe(c.options);
        std::string error;
        const auto before = parsePeImage(runtime, error);
        ASSERT_TRUE(before.has_value()) << error;
        ResourceEdits edits;
        edits.icon = parseIconFile(c.icon, error);
        ASSERT_TRUE(edits.icon.has_value()) << error;
        VersionInfo info;
        info.fileVersion = *parseVersionNumber("3.1.4.1", error);
        info.productVersion = info.fileVersion;
        info.strings = {{"ProductName", L"Fixture"}};
        edits.version = versionResource(info);
        const std::string manifest = applicationManifest(DpiAwareness::PerMonitor);
        edits.manifest = ByteBuffer(manifest.begin(), manifest.end());
        // The result is a separate buffer. The original runtime stays as it was and serves as the
        // reference for all comparisons below.
        const auto edited = applyResourceEdits(runtime, edits, error);
        ASSERT_TRUE(edited.has_value()) << error;

        const auto after = parsePeImage(*edited, error);
        ASSERT_TRUE(after.has_value()) << error;
        const auto resources = readResources(*edited, *after, error);
        ASSERT_TRUE(resources.has_value()) << error;
        const auto oldResources = readResources(runtime, *before, error);
        ASSERT_TRUE(oldResources.has_value());

        // The icon group names new images holding exactly the file's images, in order.
        const Resource* group = find(*resources, kTypeGroupIcon, 107);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->language, 0x0409);
        // The ids are read from the result and not predicted, because here it matters only that
        // the group and the images agree. NewImagesTakeFreeIds checks the exact numbers.
        const auto ids = iconGroupIds(group->data);
        ASSERT_TRUE(ids.has_value());
        ASSERT_EQ(ids->size(), edits.icon->size());
        EXPECT_EQ(group->data, iconGroupResource(*edits.icon, *ids));
        for (std::size_t i = 0; i < ids->size(); ++i) {
            const Resource* image = find(*resources, kTypeIcon, (*ids)[i]);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->data, (*edits.icon)[i].data);
        }
        // Image 1 belonged to group 107 only and is gone unless reused; images 2 and 3 of group
        // 200 stay as they were, and group 200 still names them.
        for (const std::uint16_t kept : {2, 3}) {
            const Resource* image = find(*resources, kTypeIcon, kept);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->data, find(*oldResources, kTypeIcon, kept)->data);
            // A new image must not take an id that group 200 names, or that group would show the
            // wrong picture.
            EXPECT_EQ(std::count(ids->begin(), ids->end(), kept), 0);
        }
        EXPECT_EQ(find(*resources, kTypeGroupIcon, 200)->data,
                  find(*oldResources, kTypeGroupIcon, 200)->data);
        EXPECT_EQ(find(*resources, kTypeVersion, 1)->data, *edits.version);
        // One manifest, the new one, in the language of the old one (US English when new).
        const Resource* oldManifest = find(*oldResources, kTypeManifest, 1);
        const Resource* newManifest = find(*resources, kTypeManifest, 1);
        ASSERT_NE(newManifest, nullptr);
        EXPECT_EQ(newManifest->data, *edits.manifest);
        EXPECT_EQ(newManifest->language, oldManifest ? oldManifest->language : 0x0409);
        // Counting by type alone finds a second manifest left behind under another name or
        // language, which find would hide by returning the first match.
        EXPECT_EQ(std::count_if(resources->begin(), resources->end(),
                                [](const Resource& r) { return r.type == ResourceKey::of(kTypeManifest); }),
                  1);
        EXPECT_EQ(find(*resources, 5, 150)->data, find(*oldResources, 5, 150)->data);
        // The type is a name and not a number, so find, which compares numeric keys, cannot look
        // it up.
        const auto bin = std::find_if(resources->begin(), resources->end(), [](const Resource& r) {
            return r.type.named && r.type.name == u"BIN";
        });
        ASSERT_NE(bin, resources->end());
        EXPECT_EQ(bin->data, std::find_if(oldResources->begin(), oldResources->end(), [](const Resource& r) {
                                 return r.type.named;
                             })->data);
        // Image 1 went, the images came, group 107 was replaced and the version added when missing.
        const std::size_t expectedCount = oldResources->size() - 1 + ids->size() +
                                          (find(*oldResources, 16, 1) ? 0 : 1) +
                                          (find(*oldResources, kTypeManifest, 1) ? 0 : 1);
        // With the three-image icon and both other resources present, the total grows by 2: one
        // image gone, three added. It grows by 3 when the version or the manifest (types 16 and
        // 24) was missing, and stays the same with the single-image icon.
        EXPECT_EQ(resources->size(), expectedCount);

        // Everything after the resources moved by whole alignment units, contents intact.
        const PeSection* rsrc = sectionNamed(*after, ".rsrc");
        ASSERT_NE(rsrc, nullptr);
        // The directory entry must cover the rebuilt section exactly, both its start and its
        // unpadded size.
        EXPECT_EQ(after->directories[kDirResources].rva, rsrc->virtualAddress);
        EXPECT_EQ(after->directories[kDirResources].size, rsrc->virtualSize);
        for (const char* name : {".text", ".reloc", ".debug_info"}) {
            const PeSection* old = sectionNamed(*before, name);
            const PeSection* now = sectionNamed(*after, name);
            // A section missing before, such as .debug_info in some cases, must not appear after
            // the edit either.
            if (old == nullptr) {
                EXPECT_EQ(now, nullptr);
                continue;
            }
            ASSERT_NE(now, nullptr) << name;
            EXPECT_EQ(now->virtualAddress % test::kSectionAlignment, 0u);
            EXPECT_EQ(now->rawOffset % test::kFileAlignment, 0u);
            // .text lies before the resources, so any address will do for it. The other sections
            // must start at or after the new end of the resources, or they would overlap in
            // memory.
            EXPECT_GE(now->virtualAddress,
                      std::string(name) == ".text" ? 0u : rsrc->virtualAddress + rsrc->virtualSize);
            // Each side uses its own raw size, so a changed size fails the comparison as well as
            // changed bytes.
            EXPECT_TRUE(
                std::ranges::equal(rawOf(runtime, *old, old->rawSize), rawOf(*edited, *now, now->rawSize)))
                << name;
        }
        const PeSection* reloc = sectionNamed(*after, ".reloc");
        EXPECT_EQ(after->directories[kDirBaseRelocations].rva, reloc->virtualAddress);
        const PeSection& last = after->sections.back();
        // The image size in the header is the end of the last section rounded up to the section
        // alignment, so it has to follow when that section moves.
        EXPECT_EQ(*readU32(*edited, after->sizeOfImageOffset()),
                  test::align(last.virtualAddress + last.virtualSize, test::kSectionAlignment));
        // A section header has room for 8 characters and .debug_info has 11, so the name is kept
        // in the string table behind the symbol table. An equal distance before and after shows
        // that both moved by the same amount.
        if (c.options.debugSection) {
            // The long name resolves again, so the symbol table moved with the section.
            EXPECT_EQ(after->symbolTableOffset - sectionNamed(*after, ".debug_info")->rawOffset,
                      before->symbolTableOffset - sectionNamed(*before, ".debug_info")->rawOffset);
        }
        // The expected sum comes from the fixture's own calculation and not from the code under
        // test. A runtime without a checksum keeps its 0.
        EXPECT_EQ(after->checksum,
                  c.options.checksum ? test::fixtureChecksum(*edited, after->checksumOffset()) : 0u);
    }
}

// Catches a new image id that collides with one another group still uses.
TEST(RuntimeResources, NewImagesTakeFreeIds) {
    PeOptions o;
    o.resources = test::defaultResources();
    std::string error;
    ResourceEdits edits;
    edits.icon = parseIconFile(test::threeImageIcon(), error);
    const auto edited = applyResourceEdits(makePe(o), edits, error);
    ASSERT_TRUE(edited.has_value()) << error;
    const auto image = parsePeImage(*edited, error);
    const auto resources = readResources(*edited, *image, error);
    const auto ids = iconGroupIds(find(*resources, kTypeGroupIcon, 107)->data);
    // Replacing group 107 frees id 1, while 2 and 3 are still used by group 200. The three images
    // therefore take 1 and then the next free numbers, 4 and 5.
    EXPECT_EQ(*ids, (std::vector<std::uint16_t>{1, 4, 5}));
    // Without an icon edit the icons stay as they were.
    const auto versionOnly = applyResourceEdits(
        makePe(o), ResourceEdits{std::nullopt, ByteBuffer{1, 2, 3, 4}, std::nullopt}, error);
    ASSERT_TRUE(versionOnly.has_value()) << error;
    const auto untouched = readResources(*versionOnly, *parsePeImage(*versionOnly, error), error);
    // Compared with the resources the fixture was built from, so a change made while reading or
    // writing the section would show as well.
    EXPECT_EQ(find(*untouched, kTypeGroupIcon, 107)->data, find(o.resources, kTypeGroupIcon, 107)->data);
    // Four arbitrary bytes are no real version resource. They must come back unchanged, which
    // shows that the edit stores the given bytes without interpreting them.
    EXPECT_EQ(find(*untouched, kTypeVersion, 1)->data, (ByteBuffer{1, 2, 3, 4}));
}

struct RefusedCase {
    const char* what;
    ByteBuffer runtime;
    const char* message;
};

// A tree whose type directory points back at the root: a walk that does not notice never ends.
ByteBuffer loopingTree() {
    PeOptions o;
    o.resources = test::defaultResources();
    ByteBuffer pe = makePe(o);
    std::string error;
    const auto image = parsePeImage(pe, error);
    const PeSection* rsrc = sectionNamed(*image, ".rsrc");
    // The root directory has a 16-byte header, and each 8-byte entry holds an id and then an
    // offset. The top bit marks the offset as leading to a subdirectory, and the remaining bits,
    // 0, give the start of the section, which is the root.
    patchU32(pe, rsrc->rawOffset + 16 + 4, 0x80000000u); // first root entry -> the root itself
    return pe;
}

ByteBuffer dataOutside() {
    PeOptions o;
    // A single resource keeps the layout fixed: three directories of one entry, 16 + 8 = 24 bytes
    // each, so the data entry starts at 72. A second resource would shift it and the patch below
    // would hit something else.
    o.resources = {{ResourceKey::of(kTypeGroupIcon), ResourceKey::of(107), 0x409, 0, ByteBuffer(20, 1)}};
    ByteBuffer pe = makePe(o);
    std::string error;
    const auto image = parsePeImage(pe, error);
    const PeSection* rsrc = sectionNamed(*image, ".rsrc");
    // Root, one type directory, one name directory, then the data entry: its RVA goes far away.
    patchU32(pe, rsrc->rawOffset + 3 * 24, 0x7FFF0000u);
    return pe;
}

ByteBuffer noResourceDirectory() {
    PeOptions o;
    ByteBuffer pe = makePe(o);
    std::string error;
    const auto image = parsePeImage(pe, error);
    // The address and then the size of the directory entry are cleared, which is how an image
    // states that it has no resources. The section's bytes stay in the file.
    patchU32(pe, image->directoryOffset(kDirResources), 0);
    patchU32(pe, image->directoryOffset(kDirResources) + 4, 0);
    return pe;
}

// Catches a runtime edited although the result would not load or would lose its signature, and
// refusals that do not say why.
TEST(RuntimeResources, RefusesRuntimesItCannotEdit) {
    // Builds a runtime from the default resources after the given change to its options, so each
    // case differs from an editable runtime in one respect.
    auto pe = [](auto change) {
        PeOptions o;
        o.resources = test::defaultResources();
        change(o);
        return makePe(o);
    };
    ByteBuffer noPeSignature = pe([](PeOptions&) {});
    // The fixture's PE signature starts at 0x40. The MZ at the start stays intact, so the refusal
    // must come from the second check.
    noPeSignature[0x40] = 'X';
    ByteBuffer cutTable = pe([](PeOptions&) {});
    // Keeps 64 bytes up to the signature, 24 for signature and file header, 240 for the optional
    // header and 40 for one section header, 368 in all. The headers of the other sections are
    // gone.
    cutTable.resize(0x40 + 24 + 240 + 40);
    const std::vector<RefusedCase> cases = {
        {"a text file", ByteBuffer{'M', 'Z', ' ', 'p', 'r', 'e', 't', 'e', 'n', 'd'},
         "not a Windows executable"},
        {"no PE header", noPeSignature, "no PE header"},
        {"section table cut short", cutTable, "section table is cut short"},
        {"signed already", pe([](PeOptions& o) { o.signature = true; }), "signed already"},
        {"no resource directory", noResourceDirectory(), "has no resources"},
        {"resources inside another section", pe([](PeOptions& o) { o.resourcesAtSectionStart = false; }),
         "do not fill a section of their own"},
        {"data section after the resources", pe([](PeOptions& o) { o.sectionAfterResources = ".data2"; }),
         "section .data2 follows the resources"},
        {"debug directory after the resources",
         pe([](PeOptions& o) { o.debugDirectoryInRelocations = true; }),
         "data directory 6 lies in or after the resources"},
        {"a directory reached twice", loopingTree(), "reached twice"},
        {"data outside the sections", dataOutside(), "lies outside the image's sections"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        ResourceEdits edits;
        // A valid icon, so that a refusal can only come from the runtime.
        edits.icon = parseIconFile(test::threeImageIcon(), error);
        const auto result = applyResourceEdits(c.runtime, edits, error);
        EXPECT_FALSE(result.has_value());
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Catches a checksum written into an image that had none, or left stale in one that had one.
TEST(RuntimeResources, ChecksumIsRefreshedOnlyWhereSet) {
    for (const bool set : {false, true}) {
        PeOptions o;
        o.checksum = set;
        o.resources = test::defaultResources();
        ByteBuffer file = makePe(o);
        file.insert(file.end(), {1, 2, 3, 4, 5}); // a container after the image, odd length
        // Works in place and has to follow the append, because the checksum covers the whole file
        // and its length. The odd length also makes the last 16-bit word incomplete.
        refreshPeChecksum(file);
        std::string error;
        const auto image = parsePeImage(file, error);
        EXPECT_EQ(image->checksum, set ? test::fixtureChecksum(file, image->checksumOffset()) : 0u);
        // The calculation itself must be right even where the field stays 0, so this is checked
        // for both settings.
        EXPECT_EQ(peChecksum(file, image->checksumOffset()),
                  test::fixtureChecksum(file, image->checksumOffset()));
    }
}

} // namespace
} // namespace vz::vzpack
