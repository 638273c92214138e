// The [version-info] table, and the version information a packed file gets from it.
#include "platform/text_conversion.h"
#include "tools/vzpack/table_reader.h"

namespace vz::vzpack {

namespace {

// Texts of the version information; the string table counts its lengths in 16 bits, so each is
// kept well below that.
constexpr std::size_t kMaxVersionText = 1024;

} // namespace

// Gives nullopt only when there is no usable table. Mistakes inside the table still return the
// keys, with the bad ones unset, so callers have to look at the error list as well.
std::optional<VersionKeys> readVersionKeys(TableReader& parent) {
    const toml::table* t = parent.subtable("version-info");
    if (t == nullptr) {
        return std::nullopt;
    }
    // The prefix makes errors and recorded lines read "version-info.company" and the like.
    TableReader r(parent.ctx(), *t, "version-info.");
    VersionKeys keys;
    auto number = [&](const char* key) -> std::optional<VersionNumber> {
        const toml::node* n = r.node(key);
        if (n == nullptr) {
            return std::nullopt;
        }
        // This message stands when the value is not a string, such as the bare number 1.2; for a
        // string, parseVersionNumber() replaces it with its own reason.
        std::string why = "expected a version number like \"1.2.3.4\"";
        const auto text = n->value<std::string>();
        auto version = text ? parseVersionNumber(*text, why) : std::nullopt;
        if (!version) {
            r.error(n, key, why);
        }
        return version;
    };
    auto text = [&](const char* key, std::wstring& field) {
        if (auto value = r.text(key)) {
            // A text of exactly 1024 units is kept. A longer one is reported and the field stays
            // empty, so versionInfoFor() would treat it as not given.
            if (value->size() > kMaxVersionText) {
                // Asking node() again is harmless: the key is already known and its line recorded.
                r.error(r.node(key), key, "longer than " + std::to_string(kMaxVersionText) + " characters");
            } else {
                field = std::move(*value);
            }
        }
    };
    keys.fileVersion = number("file-version");
    keys.productVersion = number("product-version");
    text("product-name", keys.productName);
    text("file-description", keys.fileDescription);
    text("company", keys.company);
    text("copyright", keys.copyright);
    text("trademarks", keys.trademarks);
    text("comments", keys.comments);
    text("internal-name", keys.internalName);
    text("original-filename", keys.originalFilename);
    // Has to follow all the lookups above, or keys not yet asked for would be reported as unknown.
    r.finish();
    return keys;
}

VersionInfo versionInfoFor(const VersionKeys& keys, const std::wstring& title,
                           const std::filesystem::path& output) {
    VersionInfo info;
    std::string ignored;
    // The literal parses, so the dereference holds and `ignored` stays empty.
    info.fileVersion = keys.fileVersion ? *keys.fileVersion : *parseVersionNumber("1.0.0.0", ignored);
    // The product version follows the file version, text included: a project giving just
    // file-version "2.1" shows "2.1" for both.
    info.productVersion = keys.productVersion ? *keys.productVersion : info.fileVersion;
    auto either = [](const std::wstring& given, const std::wstring& fallback) {
        return given.empty() ? fallback : given;
    };
    // Worked out first because the description falls back to it: with neither key set, both show
    // the title.
    const std::wstring productName = either(keys.productName, title);
    // A path that does not convert gives an empty text, and versionResource() then leaves that
    // string out.
    const auto wide = [](const std::filesystem::path& p) {
        return utf8ToWide(pathToUtf8(p)).value_or(std::wstring());
    };
    info.strings = {
        {"CompanyName", keys.company},
        {"FileDescription", either(keys.fileDescription, productName)},
        {"FileVersion", std::wstring(info.fileVersion.text.begin(), info.fileVersion.text.end())},
        {"InternalName", either(keys.internalName, wide(output.stem()))},
        {"LegalCopyright", keys.copyright},
        {"LegalTrademarks", keys.trademarks},
        {"OriginalFilename", either(keys.originalFilename, wide(output.filename()))},
        {"ProductName", productName},
        {"ProductVersion", std::wstring(info.productVersion.text.begin(), info.productVersion.text.end())},
        {"Comments", keys.comments},
    };
    return info;
}

} // namespace vz::vzpack
