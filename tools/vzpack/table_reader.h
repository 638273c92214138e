// Reading one table of PROJECT.toml key by key: each value is checked for its type and range,
// and each mistake is reported with the line it is on. A reader remembers the keys it was asked
// for, so that the keys left over are reported as unknown, with the nearest known key named.
#pragma once

#include "container/container_writer.h"
#include "tools/vzpack/vzpack.h"

#define TOML_EXCEPTIONS 0
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace vz::vzpack {

// What every reader of one project file shares: where the file is, and where its errors and
// the lines of its keys go.
struct Context {
    std::string file;
    std::filesystem::path dir;
    std::vector<ProjectError>& errors;
    std::map<std::string, std::int64_t>& keyLines;

    void error(std::int64_t line, std::string key, std::string what) {
        errors.push_back(ProjectError{file, line, std::move(key), std::move(what)});
    }
};

inline std::int64_t lineOf(const toml::node& node) {
    return static_cast<std::int64_t>(node.source().begin.line);
}

struct Choice {
    const char* name;
    std::int32_t value;
};

class TableReader {
public:
    static constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
    static constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

    TableReader(Context& ctx, const toml::table& table, std::string prefix)
        : ctx_(ctx), table_(table), prefix_(std::move(prefix)) {}

    // The node of a key (nullptr when the table does not set it); the key counts as known.
    const toml::node* node(const std::string& key);
    // Reports a mistake at the node's line, or at the table's when there is no node.
    void error(const toml::node* n, const std::string& key, std::string what);

    std::optional<bool> boolean(const std::string& key);
    std::optional<std::int32_t> integer(const std::string& key, std::int64_t min = kInt32Min,
                                        std::int64_t max = kInt32Max);
    std::optional<std::int32_t> integerOf(const toml::node* n, const std::string& key, std::int64_t min,
                                          std::int64_t max);
    std::optional<std::wstring> text(const std::string& key);
    std::optional<std::wstring> textOf(const toml::node* n, const std::string& key);
    // A file named relative to the project file's folder, read whole.
    std::optional<container::Bytes> file(const std::string& key);
    std::optional<container::Bytes> fileOf(const toml::node* n, const std::string& key);
    // A named choice (or, for values outside the named ones, any int32).
    std::optional<std::int32_t> choice(const std::string& key, std::initializer_list<Choice> choices);
    // "#RRGGBB" or an integer 0 to 0xFFFFFF.
    std::optional<std::int32_t> color(const std::string& key);
    const toml::table* subtable(const std::string& key);
    const toml::array* array(const std::string& key);
    // An array of exactly as many integers as `fields` holds.
    void integers(const std::string& key, std::span<std::int32_t> fields);

    // Every key not asked for is a mistake, most likely a misspelt key: the nearest known one
    // is named.
    void finish();

    Context& ctx() { return ctx_; }
    const std::string& prefix() const { return prefix_; }

private:
    Context& ctx_;
    const toml::table& table_;
    std::string prefix_;
    std::set<std::string> known_;
};

template <typename T> void set(T& field, const std::optional<T>& value) {
    if (value) {
        field = *value;
    }
}

inline void setFlagInt(std::int32_t& field, const std::optional<bool>& value) {
    if (value) {
        field = *value ? 1 : 0;
    }
}

// An image packed for the container; a failure is reported under `key` and gives an empty image.
container::PackedImage packOrFail(TableReader& r, const std::string& key, const container::Bytes& plain,
                                  std::uint32_t addend);

// The sections of the project file, each in its own file.
std::optional<VersionKeys> readVersionKeys(TableReader& parent);
InstallerKeys readInstaller(TableReader& parent, std::int32_t runMode);
container::FormRecord readForm(Context& ctx, const toml::table& t, std::size_t index);

} // namespace vz::vzpack
