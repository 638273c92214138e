/*
 * Reads the resource tree of a PE image into a flat list of resources, and writes such a list back
 * as the bytes of a new resource section. TreeReader descends by type, name and language,
 * collecting the keys in one Resource that each leaf copies and fills with its data.
 * buildResourceSection goes the other way: it sorts and groups the list, settles the offset of
 * each part, and only then fills a buffer of the final size. The result holds absolute RVAs, so it
 * is valid only at the section address it was built for.
 */
#include "tools/vzpack/resource_tree.h"

#include <algorithm>
#include <map>
#include <set>

namespace vz::vzpack {
namespace {

constexpr std::uint32_t kSubdirectoryFlag = 0x80000000;
// The same bit as kSubdirectoryFlag, but in the other half of an entry: here it marks the key
// field, there the target field.
constexpr std::uint32_t kNameFlag = 0x80000000;
constexpr std::size_t kDirectoryHeaderSize = 16;
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
constexpr int kLanguageLevel = 2; // type, name, language

// For messages only: id 16 gives 16, a name comes in quotes with its non-ASCII characters shown as
// question marks.
std::string keyText(const ResourceKey& key) {
    if (!key.named) {
        return std::to_string(key.id);
    }
    std::string text;
    for (const char16_t c : key.name) {
        text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return "\"" + text + "\"";
}

// Walks the three levels of the tree. Offsets in it count from the start of the resource
// directory; data entries hold RVAs.
class TreeReader {
public:
    TreeReader(ByteView file, const PeImage& image, ByteView tree, std::string& error)
        : file_(file), image_(image), tree_(tree), error_(error) {}

    // Reads one directory and, depth first, what lies beneath it. The whole descent shares `path`:
    // an entry overwrites only the key of its own level, so the outer keys are still in place when
    // a leaf is reached. On false, error_ is set and `out` may already hold some resources.
    bool directory(std::uint32_t offset, int level, Resource& path, std::vector<Resource>& out) {
        // Entering an offset only once keeps a small file from making the walk huge by pointing
        // many entries at the same subtree.
        if (!visited_.insert(offset).second) {
            return fail("the resource directory at offset " + std::to_string(offset) + " is reached twice");
        }
        if (!fits(tree_.size(), offset, kDirectoryHeaderSize)) {
            return fail("a resource directory lies outside the resource section");
        }
        // Named entries and id entries have the same 8-byte form and follow one another, so one
        // loop over the sum of both counts reads them all.
        const std::uint32_t count =
            std::uint32_t{*readU16(tree_, offset + 12)} + *readU16(tree_, offset + 14);
        if (!fits(tree_.size(), offset + kDirectoryHeaderSize, std::uint64_t{count} * kEntrySize)) {
            return fail("the entries of a resource directory lie outside the resource section");
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t entry = offset + kDirectoryHeaderSize + kEntrySize * i;
            ResourceKey key;
            if (!readKey(*readU32(tree_, entry), key)) {
                return false;
            }
            const std::uint32_t target = *readU32(tree_, entry + 4);
            const bool isDirectory = (target & kSubdirectoryFlag) != 0;
            if (level == 0) {
                path.type = key;
            } else if (level == 1) {
                path.name = key;
            } else if (key.named) {
                // Resource keeps the language as a plain number, so a name has no place to go.
                return fail("resource " + keyText(path.type) + "/" + keyText(path.name) +
                            " has a named language");
            } else {
                path.language = key.id;
            }
            if (level < kLanguageLevel) {
                if (!isDirectory) {
                    return fail("resource " + keyText(path.type) + " has data where a directory belongs");
                }
                // Without its top bit the target is an offset in the tree: 0x80000030 leads to the
                // directory at 0x30.
                if (!directory(target & ~kSubdirectoryFlag, level + 1, path, out)) {
                    return false;
                }
            } else {
                if (isDirectory) {
                    return fail("resource " + keyText(path.type) + "/" + keyText(path.name) +
                                " has a directory where its data belongs");
                }
                if (!data(target, path, out)) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    bool fail(std::string why) {
        error_ = std::move(why);
        return false;
    }

    bool readKey(std::uint32_t field, ResourceKey& key) {
        if ((field & kNameFlag) == 0) {
            // Ids have 16 bits. Without this check the cast below would quietly turn 0x10005 into
            // 5.
            if (field > 0xFFFF) {
                return fail("a resource id " + std::to_string(field) + " is out of range");
            }
            key = ResourceKey::of(static_cast<std::uint16_t>(field));
            return true;
        }
        const std::uint32_t at = field & ~kNameFlag;
        // A name is a 16-bit count followed by that many UTF-16 units, with no terminator. A count
        // of 4 at offset 0x100 takes 2 + 8 bytes and ends before 0x10A.
        const auto length = readU16(tree_, at);
        if (!length || !fits(tree_.size(), std::uint64_t{at} + 2, std::uint64_t{*length} * 2)) {
            return fail("a resource name lies outside the resource section");
        }
        key.named = true;
        key.id = 0;
        key.name.clear();
        for (std::size_t i = 0; i < *length; ++i) {
            key.name.push_back(static_cast<char16_t>(*readU16(tree_, at + 2 + 2 * i)));
        }
        return true;
    }

    bool data(std::uint32_t entry, const Resource& path, std::vector<Resource>& out) {
        if (!fits(tree_.size(), entry, kDataEntrySize)) {
            return fail("the data entry of resource " + keyText(path.type) + "/" + keyText(path.name) +
                        " lies outside the resource section");
        }
        const std::uint32_t rva = *readU32(tree_, entry);
        const std::uint32_t size = *readU32(tree_, entry + 4);
        // Empty data has nothing to read wherever it points (a rebuilt tree puts it at its end).
        const auto at = size == 0 ? std::optional<std::uint64_t>(0) : image_.fileOffsetOf(rva, size);
        if (!at) {
            return fail("the data of resource " + keyText(path.type) + "/" + keyText(path.name) +
                        " lies outside the image's sections");
        }
        // Honest trees never share data, so their data adds up to less than the file.
        total_ += size;
        if (total_ > file_.size()) {
            return fail("the resources' data adds up to more than the whole file");
        }
        Resource r = path;
        r.codePage = *readU32(tree_, entry + 8);
        // In bounds because fileOffsetOf stays within a section's raw data, which parsePeImage
        // found to lie inside the file; for size 0 both ends are the start of the file. The bytes
        // are copied, so the resources do not depend on `file` afterwards.
        r.data.assign(file_.begin() + static_cast<std::ptrdiff_t>(*at),
                      file_.begin() + static_cast<std::ptrdiff_t>(*at + size));
        out.push_back(std::move(r));
        return true;
    }

    ByteView file_;
    const PeImage& image_;
    ByteView tree_;
    std::string& error_;
    // This set and total_ add up over the whole walk, so a second tree needs a new TreeReader.
    std::set<std::uint32_t> visited_;
    std::uint64_t total_ = 0;
};

// The resources that share one type and name. The pointers lead into the sorted vector of
// buildResourceSection, which must not change while the nodes are in use. `directory` stays 0
// until the layout pass sets it.
struct NameNode {
    const ResourceKey* key;
    std::vector<const Resource*> languages;
    std::size_t directory = 0;
};

struct TypeNode {
    const ResourceKey* key;
    std::vector<NameNode> names;
    std::size_t directory = 0;
};

// Writes just the two counts; the 12 bytes before them keep the zeros the buffer was made with.
void writeDirectoryHeader(ByteBuffer& out, std::size_t at, std::size_t named, std::size_t ids) {
    patchU16(out, at + 12, static_cast<std::uint16_t>(named));
    patchU16(out, at + 14, static_cast<std::uint16_t>(ids));
}

} // namespace

// The order the PE format asks for within a directory: names first, then ids, as in "ABC", "Z", 3,
// 16. Windows searches directories on the strength of it, so an entry out of order may not be
// found.
bool resourceKeyLess(const ResourceKey& a, const ResourceKey& b) {
    if (a.named != b.named) {
        return a.named;
    }
    return a.named ? a.name < b.name : a.id < b.id;
}

std::optional<std::vector<Resource>> readResources(ByteView file, const PeImage& image, std::string& error) {
    std::vector<Resource> resources;
    // An image without resources is no failure: it gives an empty list, and nullopt is kept for
    // errors.
    if (image.directories.size() <= kDirResources || image.directories[kDirResources].rva == 0) {
        return resources;
    }
    const std::uint32_t rva = image.directories[kDirResources].rva;
    const PeSection* section = image.sectionAt(rva);
    // An address past rawSize belongs to the section in memory but has no bytes in the file. Let
    // through, it would make the length computed for `tree` wrap around.
    if (section == nullptr || rva - section->virtualAddress >= section->rawSize) {
        error = "the resource directory lies outside the image's sections";
        return std::nullopt;
    }
    const std::size_t start = section->rawOffset + (rva - section->virtualAddress);
    // From the directory to the end of the section's file data: raw offset 0x400, raw size 0x600
    // and a directory 0x20 into the section give a start of 0x420 and a length of 0x5E0.
    const ByteView tree = file.subspan(start, section->rawOffset + std::size_t{section->rawSize} - start);
    TreeReader reader(file, image, tree, error);
    Resource path;
    if (!reader.directory(0, 0, path, resources)) {
        return std::nullopt;
    }
    return resources;
}

// Takes the list by value because it sorts it and then points into it.
ByteBuffer buildResourceSection(std::vector<Resource> resources, std::uint32_t sectionRva) {
    // The grouping below compares only with the latest node, so equal types and names have to
    // stand side by side. Being stable, the sort keeps resources with the same three keys in the
    // order given.
    std::stable_sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
        if (!(a.type == b.type)) {
            return resourceKeyLess(a.type, b.type);
        }
        if (!(a.name == b.name)) {
            return resourceKeyLess(a.name, b.name);
        }
        return a.language < b.language;
    });
    std::vector<TypeNode> types;
    for (const Resource& r : resources) {
        if (types.empty() || !(*types.back().key == r.type)) {
            types.push_back({&r.type, {}});
        }
        auto& names = types.back().names;
        if (names.empty() || !(*names.back().key == r.name)) {
            names.push_back({&r.name, {}});
        }
        names.back().languages.push_back(&r);
    }

    // Layout: root, the type directories, the name directories, strings, data entries, data.
    std::size_t size = kDirectoryHeaderSize + kEntrySize * types.size();
    // With two types of one name each, the root takes 16 + 2 * 8 = 32 bytes, so the first type
    // directory lies at 32, the second at 32 + 24 = 56, and the name directories start at 80.
    for (TypeNode& t : types) {
        t.directory = size;
        size += kDirectoryHeaderSize + kEntrySize * t.names.size();
    }
    for (TypeNode& t : types) {
        for (NameNode& n : t.names) {
            n.directory = size;
            size += kDirectoryHeaderSize + kEntrySize * n.languages.size();
        }
    }
    std::map<std::u16string, std::size_t> strings;
    auto addString = [&](const ResourceKey& key) {
        // A name used more than once is stored once: emplace then inserts nothing and the size
        // stays. "ICON" takes 2 + 2 * 4 = 10 bytes.
        if (key.named && strings.emplace(key.name, size).second) {
            size += 2 + 2 * key.name.size();
        }
    };
    for (const TypeNode& t : types) {
        addString(*t.key);
        for (const NameNode& n : t.names) {
            addString(*n.key);
        }
    }
    // Names can end on an odd multiple of 2, while data entries consist of 32-bit fields.
    size = alignUp(size, 4);
    const std::size_t dataEntries = size;
    size += kDataEntrySize * resources.size();
    std::vector<std::size_t> dataOffsets;
    for (const Resource& r : resources) {
        size = alignUp(size, 8);
        // One offset for each resource, in sorted order; the writing loop relies on that order.
        dataOffsets.push_back(size);
        size += r.data.size();
    }

    ByteBuffer out(alignUp(size, 8), 0);
    // The counterpart of readKey: a name stored at 0x90 gives 0x80000090, an id gives itself. The
    // lookup cannot miss, since addString has seen each type and name.
    auto keyField = [&](const ResourceKey& key) -> std::uint32_t {
        return key.named ? kNameFlag | static_cast<std::uint32_t>(strings.at(key.name)) : key.id;
    };
    auto countNamed = [](const auto& nodes) {
        return static_cast<std::size_t>(
            std::count_if(nodes.begin(), nodes.end(), [](const auto& n) { return n.key->named; }));
    };
    writeDirectoryHeader(out, 0, countNamed(types), types.size() - countNamed(types));
    // Counts resources across all directories. The nested loops visit them in sorted order again,
    // so one index fits both the data entries and dataOffsets; a loop in another order would pair
    // resources with the wrong data.
    std::size_t leaf = 0;
    for (std::size_t ti = 0; ti < types.size(); ++ti) {
        const TypeNode& t = types[ti];
        patchU32(out, kDirectoryHeaderSize + kEntrySize * ti, keyField(*t.key));
        patchU32(out, kDirectoryHeaderSize + kEntrySize * ti + 4,
                 kSubdirectoryFlag | static_cast<std::uint32_t>(t.directory));
        writeDirectoryHeader(out, t.directory, countNamed(t.names), t.names.size() - countNamed(t.names));
        for (std::size_t ni = 0; ni < t.names.size(); ++ni) {
            const NameNode& n = t.names[ni];
            const std::size_t entry = t.directory + kDirectoryHeaderSize + kEntrySize * ni;
            patchU32(out, entry, keyField(*n.key));
            patchU32(out, entry + 4, kSubdirectoryFlag | static_cast<std::uint32_t>(n.directory));
            writeDirectoryHeader(out, n.directory, 0, n.languages.size());
            for (std::size_t li = 0; li < n.languages.size(); ++li, ++leaf) {
                const Resource& r = *n.languages[li];
                const std::size_t languageEntry = n.directory + kDirectoryHeaderSize + kEntrySize * li;
                const std::size_t dataEntry = dataEntries + kDataEntrySize * leaf;
                patchU32(out, languageEntry, r.language);
                // An offset in the tree, with the top bit clear to mark a data entry. The data
                // entry itself holds an RVA: data at 0x90 of a section at 0x5000 is written as
                // 0x5090.
                patchU32(out, languageEntry + 4, static_cast<std::uint32_t>(dataEntry));
                patchU32(out, dataEntry, sectionRva + static_cast<std::uint32_t>(dataOffsets[leaf]));
                patchU32(out, dataEntry + 4, static_cast<std::uint32_t>(r.data.size()));
                patchU32(out, dataEntry + 8, r.codePage);
                std::copy(r.data.begin(), r.data.end(),
                          out.begin() + static_cast<std::ptrdiff_t>(dataOffsets[leaf]));
            }
        }
    }
    for (const auto& [name, at] : strings) {
        patchU16(out, at, static_cast<std::uint16_t>(name.size()));
        for (std::size_t i = 0; i < name.size(); ++i) {
            patchU16(out, at + 2 + 2 * i, static_cast<std::uint16_t>(name[i]));
        }
    }
    return out;
}

} // namespace vz::vzpack
