/*
 * Looks up keys in one TOML table and turns their nodes into C++ values, reporting a wrong type,
 * range or file at the node's line. Lookups by key go through node(), which marks the key as
 * known; finish() then reports the keys left unmarked, so it has to run after the last lookup. A
 * missing key and a bad value come back alike, as nullopt or nullptr: what tells them apart is
 * whether the shared Context gained an error. The variants ending in "Of" take a node already
 * found, so array elements can be checked under the array's key.
 */
#include "tools/vzpack/table_reader.h"

#include "platform/read_file.h"
#include "platform/text_conversion.h"
#include "tools/vzpack/nearest_name.h"

namespace vz::vzpack {

// The key is marked before the lookup, so one the table lacks can still be suggested by finish()
// for a misspelt key.
const toml::node* TableReader::node(const std::string& key) {
    known_.insert(key);
    const toml::node* n = table_.get(key);
    // Lines are stored under the full name, such as "version-info.company". emplace keeps the
    // first entry, so asking for a key twice changes nothing.
    if (n != nullptr) {
        ctx_.keyLines.emplace(prefix_ + key, lineOf(*n));
    }
    return n;
}

void TableReader::error(const toml::node* n, const std::string& key, std::string what) {
    ctx_.error(n != nullptr ? lineOf(*n) : lineOf(table_), prefix_ + key, std::move(what));
}

std::optional<bool> TableReader::boolean(const std::string& key) {
    const toml::node* n = node(key);
    if (n == nullptr) {
        return std::nullopt;
    }
    if (const auto v = n->value<bool>()) {
        return *v;
    }
    error(n, key, "expected true or false");
    return std::nullopt;
}

std::optional<std::int32_t> TableReader::integer(const std::string& key, std::int64_t min, std::int64_t max) {
    const toml::node* n = node(key);
    if (n == nullptr) {
        return std::nullopt;
    }
    return integerOf(n, key, min, max);
}

std::optional<std::int32_t> TableReader::integerOf(const toml::node* n, const std::string& key,
                                                   std::int64_t min, std::int64_t max) {
    // The type is tested first because toml++'s value<std::int64_t>() also converts some other
    // types, such as the float 2.0.
    if (!n->is_integer()) {
        error(n, key, "expected an integer");
        return std::nullopt;
    }
    const std::int64_t v = *n->value<std::int64_t>();
    if (v < min || v > max) {
        error(n, key,
              "value " + std::to_string(v) + " is outside " + std::to_string(min) + " to " +
                  std::to_string(max));
        return std::nullopt;
    }
    // The cast keeps the value as long as the caller's min and max lie within int32, as the
    // defaults do.
    return static_cast<std::int32_t>(v);
}

std::optional<std::wstring> TableReader::textOf(const toml::node* n, const std::string& key) {
    if (!n->is_string()) {
        error(n, key, "expected a string");
        return std::nullopt;
    }
    const std::string& utf8 = **n->as_string();
    if (utf8.find('\0') != std::string::npos) {
        error(n, key, "text must not contain a zero character");
        return std::nullopt;
    }
    auto wide = utf8ToWide(utf8);
    if (!wide) {
        error(n, key, "text is not valid UTF-8");
        return std::nullopt;
    }
    return wide;
}

std::optional<std::wstring> TableReader::text(const std::string& key) {
    const toml::node* n = node(key);
    return n == nullptr ? std::nullopt : textOf(n, key);
}

std::optional<container::Bytes> TableReader::fileOf(const toml::node* n, const std::string& key) {
    if (!n->is_string() || (**n->as_string()).empty()) {
        error(n, key, "expected a file name");
        return std::nullopt;
    }
    const std::string& name = **n->as_string();
    // The path operator joins a relative name to the project's folder; an absolute name replaces
    // the folder.
    const std::filesystem::path path = ctx_.dir / pathFromUtf8(name);
    // With `ec` given, a failed status query yields false instead of an exception, so a folder, a
    // missing file and an unreachable one all end as "not found".
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error(n, key, "file '" + name + "' not found");
        return std::nullopt;
    }
    auto bytes = readWholeFile(path);
    if (!bytes) {
        error(n, key, "cannot read file '" + name + "'");
        return std::nullopt;
    }
    // Sizes must fit an int32: 2147483647 bytes pass, one more is refused.
    if (bytes->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        error(n, key, "file '" + name + "' is larger than 2 GiB");
        return std::nullopt;
    }
    return bytes;
}

std::optional<container::Bytes> TableReader::file(const std::string& key) {
    const toml::node* n = node(key);
    return n == nullptr ? std::nullopt : fileOf(n, key);
}

std::optional<std::int32_t> TableReader::choice(const std::string& key,
                                                std::initializer_list<Choice> choices) {
    const toml::node* n = node(key);
    if (n == nullptr) {
        return std::nullopt;
    }
    // An integer is taken without comparing it to the listed values.
    if (n->is_integer()) {
        return integerOf(n, key, kInt32Min, kInt32Max);
    }
    std::string names;
    if (n->is_string()) {
        // Names must match exactly, letter case included. A string that matches none, like a node
        // of another type, falls through to the message listing the choices.
        for (const auto& c : choices) {
            if (**n->as_string() == c.name) {
                return c.value;
            }
        }
    }
    for (const auto& c : choices) {
        names += names.empty() ? "" : ", ";
        names += std::string("\"") + c.name + "\"";
    }
    error(n, key, "expected one of " + names + " (or an integer)");
    return std::nullopt;
}

std::optional<std::int32_t> TableReader::color(const std::string& key) {
    const toml::node* n = node(key);
    if (n == nullptr) {
        return std::nullopt;
    }
    if (n->is_integer()) {
        return integerOf(n, key, 0, 0xFFFFFF);
    }
    if (n->is_string()) {
        const std::string& s = **n->as_string();
        // The digits are checked before std::stoul, which would also accept a sign, blanks or "0x"
        // and would throw on text without digits. "#FF8000" passes and gives 0xFF8000, which is
        // 16744448.
        if (s.size() == 7 && s[0] == '#' &&
            s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
            return static_cast<std::int32_t>(std::stoul(s.substr(1), nullptr, 16));
        }
    }
    error(n, key, "expected a colour \"#RRGGBB\" or an integer");
    return std::nullopt;
}

// Marks just the subtable's own key as known: the keys inside need a TableReader of their own,
// with its own finish(). The table returned still belongs to the parsed document.
const toml::table* TableReader::subtable(const std::string& key) {
    const toml::node* n = node(key);
    if (n == nullptr) {
        return nullptr;
    }
    if (!n->is_table()) {
        error(n, key, "expected a table");
        return nullptr;
    }
    return n->as_table();
}

const toml::array* TableReader::array(const std::string& key) {
    const toml::node* n = node(key);
    if (n == nullptr) {
        return nullptr;
    }
    if (!n->is_array()) {
        error(n, key, "expected an array");
        return nullptr;
    }
    return n->as_array();
}

void TableReader::integers(const std::string& key, std::span<std::int32_t> fields) {
    const toml::array* a = array(key);
    if (a == nullptr) {
        return;
    }
    // A wrong count leaves all the fields as they were.
    if (a->size() != fields.size()) {
        error(a, key, "expected " + std::to_string(fields.size()) + " integers");
        return;
    }
    // Elements are checked one by one: a bad one is reported at its own line and its field keeps
    // the old value, while the others are still set.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        set(fields[i], integerOf(a->get(i), key, kInt32Min, kInt32Max));
    }
}

void TableReader::finish() {
    const std::vector<std::string> known(known_.begin(), known_.end());
    for (const auto& [k, v] : table_) {
        const std::string name(k.str());
        if (known_.count(name) != 0) {
            continue;
        }
        std::string what = "unknown key '" + name + "'";
        if (const auto nearest = nearestName(name, known)) {
            what += " (did you mean '" + *nearest + "'?)";
        }
        // The line comes from the key itself, not from its value as in lineOf().
        ctx_.error(static_cast<std::int64_t>(k.source().begin.line), prefix_ + name, std::move(what));
    }
}

// The error has no node to point at, so it gets the line of the reader's table.
container::PackedImage packOrFail(TableReader& r, const std::string& key, const container::Bytes& plain,
                                  std::uint32_t addend) {
    auto packed = container::packImage(plain, addend);
    if (!packed) {
        r.error(nullptr, key, "cannot compress the image");
        return {};
    }
    return std::move(*packed);
}

} // namespace vz::vzpack
