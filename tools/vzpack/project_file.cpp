// PROJECT.toml -> ProjectSettings. Every key is checked: unknown keys, wrong types, out-of-range
// numbers and unreadable files are reported with the line they are on.
#include "tools/vzpack/vzpack.h"

#include "container/container_writer.h"
#include "container/scramble.h"
#include "platform/read_file.h"
#include "platform/text_conversion.h"
#include "tools/vzpack/nearest_name.h"
#include "tools/vzpack/windows_names.h"

#define TOML_EXCEPTIONS 0
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

namespace vz::vzpack {
namespace {

using container::Bytes;

struct Context {
    std::string file;
    std::filesystem::path dir;
    std::vector<ProjectError>& errors;
    std::map<std::string, std::int64_t>& keyLines;

    void error(std::int64_t line, std::string key, std::string what) {
        errors.push_back(ProjectError{file, line, std::move(key), std::move(what)});
    }
};

std::int64_t lineOf(const toml::node& node) {
    return static_cast<std::int64_t>(node.source().begin.line);
}

struct Choice {
    const char* name;
    std::int32_t value;
};

// Reads the keys of one table; remembers which it saw so the rest can be reported as unknown.
class TableReader {
public:
    TableReader(Context& ctx, const toml::table& table, std::string prefix)
        : ctx_(ctx), table_(table), prefix_(std::move(prefix)) {}

    const toml::node* node(const std::string& key) {
        known_.insert(key);
        const toml::node* n = table_.get(key);
        if (n != nullptr) {
            ctx_.keyLines.emplace(prefix_ + key, lineOf(*n));
        }
        return n;
    }

    void error(const toml::node* n, const std::string& key, std::string what) {
        ctx_.error(n != nullptr ? lineOf(*n) : lineOf(table_), prefix_ + key, std::move(what));
    }

    std::optional<bool> boolean(const std::string& key) {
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

    std::optional<std::int32_t> integer(const std::string& key,
                                        std::int64_t min = std::numeric_limits<std::int32_t>::min(),
                                        std::int64_t max = std::numeric_limits<std::int32_t>::max()) {
        const toml::node* n = node(key);
        if (n == nullptr) {
            return std::nullopt;
        }
        return integerOf(n, key, min, max);
    }

    std::optional<std::int32_t> integerOf(const toml::node* n, const std::string& key, std::int64_t min,
                                          std::int64_t max) {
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
        return static_cast<std::int32_t>(v);
    }

    std::optional<std::wstring> textOf(const toml::node* n, const std::string& key) {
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

    std::optional<std::wstring> text(const std::string& key) {
        const toml::node* n = node(key);
        return n == nullptr ? std::nullopt : textOf(n, key);
    }

    // A file named relative to the project file's folder, read whole.
    std::optional<Bytes> fileOf(const toml::node* n, const std::string& key) {
        if (!n->is_string() || (**n->as_string()).empty()) {
            error(n, key, "expected a file name");
            return std::nullopt;
        }
        const std::string& name = **n->as_string();
        const std::filesystem::path path = ctx_.dir / pathFromUtf8(name);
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
        if (bytes->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            error(n, key, "file '" + name + "' is larger than 2 GiB");
            return std::nullopt;
        }
        return bytes;
    }

    std::optional<Bytes> file(const std::string& key) {
        const toml::node* n = node(key);
        return n == nullptr ? std::nullopt : fileOf(n, key);
    }

    // A named choice (or, for values outside the named ones, any int32).
    std::optional<std::int32_t> choice(const std::string& key, std::initializer_list<Choice> choices) {
        const toml::node* n = node(key);
        if (n == nullptr) {
            return std::nullopt;
        }
        if (n->is_integer()) {
            return integerOf(n, key, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max());
        }
        std::string names;
        if (n->is_string()) {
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

    // "#RRGGBB" or an integer 0 to 0xFFFFFF.
    std::optional<std::int32_t> color(const std::string& key) {
        const toml::node* n = node(key);
        if (n == nullptr) {
            return std::nullopt;
        }
        if (n->is_integer()) {
            return integerOf(n, key, 0, 0xFFFFFF);
        }
        if (n->is_string()) {
            const std::string& s = **n->as_string();
            if (s.size() == 7 && s[0] == '#' &&
                s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
                return static_cast<std::int32_t>(std::stoul(s.substr(1), nullptr, 16));
            }
        }
        error(n, key, "expected a colour \"#RRGGBB\" or an integer");
        return std::nullopt;
    }

    const toml::table* subtable(const std::string& key) {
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

    const toml::array* array(const std::string& key) {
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

    // Every key not asked for is a mistake, most likely a misspelt key: the nearest known one
    // is named.
    void finish() {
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
            ctx_.error(static_cast<std::int64_t>(k.source().begin.line), prefix_ + name, std::move(what));
        }
    }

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

void setFlagInt(std::int32_t& field, const std::optional<bool>& value) {
    if (value) {
        field = *value ? 1 : 0;
    }
}

container::PackedImage packOrFail(TableReader& r, const std::string& key, const Bytes& plain,
                                  std::uint32_t addend) {
    auto packed = container::packImage(plain, addend);
    if (!packed) {
        r.error(nullptr, key, "cannot compress the image");
        return {};
    }
    return std::move(*packed);
}

void readVariables(TableReader& parent, const std::string& key, container::ValueTable& table) {
    const toml::table* t = parent.subtable(key);
    if (t == nullptr) {
        return;
    }
    TableReader r(parent.ctx(), *t, parent.prefix() + key + ".");
    for (const auto& [k, v] : *t) {
        const std::string name(k.str());
        if (name.empty()) {
            r.error(&v, name, "variable name is empty");
            continue;
        }
        const auto value = r.text(name);
        const auto wideName = utf8ToWide(name);
        if (value && wideName) {
            table[*wideName] = container::ProtectedValue::fromText(*value);
        }
    }
}

// The application icon: an .ico file whose images replace the runtime's icon group.
std::optional<std::vector<IconImage>> readIcon(TableReader& r) {
    const toml::node* n = r.node("icon");
    if (n == nullptr) {
        return std::nullopt;
    }
    const auto bytes = r.fileOf(n, "icon");
    if (!bytes) {
        return std::nullopt;
    }
    std::string why;
    auto images = parseIconFile(*bytes, why);
    if (!images) {
        r.error(n, "icon", "'" + std::string(**n->as_string()) + "' " + why);
    }
    return images;
}

// Texts of the version information; the string table counts its lengths in 16 bits, so each is
// kept well below that.
constexpr std::size_t kMaxVersionText = 1024;

std::optional<VersionKeys> readVersionKeys(TableReader& parent) {
    const toml::table* t = parent.subtable("version-info");
    if (t == nullptr) {
        return std::nullopt;
    }
    TableReader r(parent.ctx(), *t, "version-info.");
    VersionKeys keys;
    auto number = [&](const char* key) -> std::optional<VersionNumber> {
        const toml::node* n = r.node(key);
        if (n == nullptr) {
            return std::nullopt;
        }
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
            if (value->size() > kMaxVersionText) {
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
    r.finish();
    return keys;
}

// An extra file of the installer: a path relative to the project folder that stays inside it,
// installed under the same relative path.
std::optional<InstallerFile> readInstallerFile(TableReader& r, const toml::node* n, const std::string& key) {
    if (!n->is_string() || (**n->as_string()).empty()) {
        r.error(n, key, "expected a file name");
        return std::nullopt;
    }
    const std::string& name = **n->as_string();
    const std::filesystem::path relative = pathFromUtf8(name).lexically_normal();
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) {
        r.error(n, key, "'" + name + "' must be relative to the project folder");
        return std::nullopt;
    }
    std::string target;
    for (const auto& part : relative) {
        const std::string text = pathToUtf8(part);
        if (text == "..") {
            r.error(n, key, "'" + name + "' must stay inside the project folder");
            return std::nullopt;
        }
        const auto wide = utf8ToWide(text);
        const auto problem =
            wide ? windowsNameProblem(*wide) : std::optional<std::string>("it is not valid UTF-8");
        if (problem) {
            r.error(n, key, "'" + name + "' cannot be installed on Windows: " + *problem);
            return std::nullopt;
        }
        target += (target.empty() ? "" : "/") + text;
    }
    const std::filesystem::path source = r.ctx().dir / relative;
    std::error_code ec;
    if (std::filesystem::is_directory(source, ec)) {
        r.error(n, key, "'" + name + "' is a folder; name each file");
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(source, ec)) {
        r.error(n, key, "file '" + name + "' not found");
        return std::nullopt;
    }
    return InstallerFile{source, target, r.prefix() + key};
}

// The [installer] table. The product name and what derives from it are checked when an
// installer is made; here each key's type and the files.
InstallerKeys readInstaller(TableReader& parent, std::int32_t runMode) {
    InstallerKeys keys;
    const toml::table* t = parent.subtable("installer");
    if (t == nullptr) {
        return keys;
    }
    TableReader r(parent.ctx(), *t, "installer.");
    if (auto id = r.text("id")) {
        if (id->empty() || id->size() > 255 || id->find(L'\\') != std::wstring::npos) {
            r.error(r.node("id"), "id",
                    "expected 1 to 255 characters without '\\' (it names a registry key)");
        } else {
            keys.id = std::move(*id);
        }
    }
    set(keys.publisher, r.text("publisher"));
    set(keys.desktopShortcut, r.boolean("desktop-shortcut"));
    set(keys.startMenu, r.boolean("start-menu"));
    set(keys.setAsScreensaver, r.boolean("set-as-screensaver"));
    if (keys.setAsScreensaver && runMode != 1) {
        r.error(r.node("set-as-screensaver"), "set-as-screensaver",
                "only a screen saver (run-mode = \"screensaver\") can be set as the screen saver");
        keys.setAsScreensaver = false;
    }
    if (const toml::array* files = r.array("files")) {
        for (std::size_t i = 0; i < files->size(); ++i) {
            const std::string key = "files[" + std::to_string(i + 1) + "]";
            auto file = readInstallerFile(r, files->get(i), key);
            if (!file) {
                continue;
            }
            const auto wide = utf8ToWide(file->target).value_or(std::wstring());
            const auto same = std::find_if(keys.files.begin(), keys.files.end(), [&](const InstallerFile& f) {
                return sameWindowsName(utf8ToWide(f.target).value_or(std::wstring()), wide);
            });
            if (same != keys.files.end()) {
                r.error(files->get(i), key, "'" + file->target + "' is listed twice");
                continue;
            }
            keys.files.push_back(std::move(*file));
        }
    }
    r.finish();
    return keys;
}

container::FormRecord readForm(Context& ctx, const toml::table& t, std::size_t index) {
    using container::FormRecord;
    TableReader r(ctx, t, "form[" + std::to_string(index) + "].");
    FormRecord f;
    f.formatVersion = container::kNewestFormVersion;
    // Defaults a user would expect of an ordinary window.
    f.width = 550;
    f.height = 400;
    f.maximizeBox = f.minimizeBox = f.systemMenu = true;
    f.visibleAtStart = true;
    f.alpha = 255;
    f.altF4Closes = true;
    f.backgroundColor = 0xFFFFFF;

    set(f.formatVersion, r.integer("format-version", 1, std::numeric_limits<std::int32_t>::max()));
    set(f.name, r.text("name"));
    set(f.title, r.text("title"));
    set(f.centred, r.boolean("centred"));
    set(f.x, r.integer("x"));
    set(f.y, r.integer("y"));
    set(f.positionUnit, r.choice("position-unit", {{"pixels", 0}, {"percent", 1}}));
    set(f.width, r.integer("width"));
    set(f.height, r.integer("height"));
    set(f.sizeUnit, r.choice("size-unit", {{"pixels", 0}, {"percent", 1}}));
    set(f.windowType,
        r.choice("window-type", {{"normal", 0}, {"layered", 1}, {"shaped", 2}, {"transparent", 3}}));
    set(f.borderStyle, r.choice("border-style", {{"standard", 0},
                                                 {"sizeable", 1},
                                                 {"tool", 2},
                                                 {"sizeable-tool", 3},
                                                 {"dialog", 4},
                                                 {"none", 5}}));
    set(f.maximizeBox, r.boolean("maximize-box"));
    set(f.minimizeBox, r.boolean("minimize-box"));
    set(f.systemMenu, r.boolean("system-menu"));
    set(f.initialState, r.choice("initial-state", {{"normal", 0}, {"minimized", 1}, {"maximized", 2}}));
    set(f.scaling, r.boolean("scaling"));
    set(f.showAllScaling, r.boolean("show-all"));
    set(f.visibleAtStart, r.boolean("visible"));
    set(f.alwaysOnTop, r.boolean("always-on-top"));
    set(f.alpha, r.integer("alpha", 0, 255));
    setFlagInt(f.fadeIn, r.boolean("fade-in"));
    setFlagInt(f.fadeOut, r.boolean("fade-out"));
    set(f.escapeCloses, r.boolean("escape-closes"));
    set(f.altF4Closes, r.boolean("alt-f4-closes"));
    set(f.backgroundColor, r.color("background-color"));
    set(f.popupFrame, r.boolean("popup-frame"));
    const std::initializer_list<Choice> buttons = {{"movie", 0}, {"ignore", 1}, {"drag", 2}};
    set(f.leftButton, r.choice("mouse-left", buttons));
    set(f.middleButton, r.choice("mouse-middle", buttons));
    set(f.rightButton, r.choice("mouse-right", buttons));
    set(f.fixedPlayerSize, r.boolean("fixed-player-size"));
    set(f.surroundColor, r.color("surround-color"));
    set(f.playerWidth, r.integer("player-width"));
    set(f.playerHeight, r.integer("player-height"));

    if (const toml::node* n = r.node("movie"); n == nullptr) {
        r.error(nullptr, "movie", "missing: every form needs a movie file");
    } else if (auto movie = r.fileOf(n, "movie")) {
        f.movie = container::scrambleMovie(*movie);
    }
    if (auto mask = r.file("mask")) {
        f.maskImage = packOrFail(r, "mask", *mask, container::addendOf(container::BlockKind::Movie));
    } else if (f.windowType == 2 && t.get("mask") == nullptr) {
        r.error(t.get("window-type"), "mask", "a shaped window needs a mask image");
    }
    if (auto second = r.file("second-movie")) {
        f.secondMovie = container::scrambleMovie(*second);
    }
    if (auto extra = r.file("extra-block")) {
        f.extraBlock = std::move(*extra);
    }
    if (auto block = r.file("block-11")) {
        f.block11 = std::move(*block);
    }
    if (const toml::table* reserved = r.subtable("reserved")) {
        TableReader rr(ctx, *reserved, r.prefix() + "reserved.");
        if (const toml::array* a = rr.array("numbers-13")) {
            if (a->size() != 2) {
                rr.error(a, "numbers-13", "expected 2 integers");
            } else {
                for (std::size_t i = 0; i < 2; ++i) {
                    set(f.reserved13[i],
                        rr.integerOf(a->get(i), "numbers-13", std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()));
                }
            }
        }
        set(f.reserved15, rr.integer("number-15"));
        set(f.reserved17, rr.text("text-17"));
        set(f.reserved30, rr.integer("number-30"));
        rr.finish();
    }
    r.finish();
    return f;
}

} // namespace

ProjectError LoadedProject::errorAt(const std::string& key, std::string what) const {
    const auto line = keyLines.find(key);
    return ProjectError{file, line == keyLines.end() ? 0 : line->second, key, std::move(what)};
}

std::string ProjectError::text() const {
    // A key the file does not set (its default is what is wrong) has no line to name.
    const std::string where = line > 0 ? file + ":" + std::to_string(line) : file;
    return where + ": " + key + ": " + what;
}

LoadedProject loadProject(const std::filesystem::path& projectFile,
                          std::optional<std::int32_t> settingsVersion, std::vector<ProjectError>& errors) {
    LoadedProject project;
    Context ctx{pathToUtf8(projectFile), projectFile.parent_path(), errors, project.keyLines};
    project.file = ctx.file;
    const auto bytes = readWholeFile(projectFile);
    if (!bytes) {
        ctx.error(0, "(file)", "cannot read the project file");
        return project;
    }
    const std::string_view doc(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    toml::parse_result parsed = toml::parse(doc, ctx.file);
    if (!parsed) {
        ctx.error(static_cast<std::int64_t>(parsed.error().source().begin.line), "(syntax)",
                  std::string(parsed.error().description()));
        return project;
    }
    const toml::table& root = parsed.table();
    TableReader r(ctx, root, "");
    container::ProjectSettings& s = project.settings;
    s.formatVersion = container::kNewestSettingsVersion;
    s.taskbar = true;
    s.splashTime = 2000;

    set(s.formatVersion, r.integer("format-version", 1, std::numeric_limits<std::int32_t>::max()));
    if (settingsVersion) {
        s.formatVersion = *settingsVersion;
    }
    set(s.title, r.text("title"));
    set(s.runMode, r.choice("run-mode", {{"application", 0}, {"screensaver", 1}, {"kiosk", 2}}));
    set(s.trayIcon, r.boolean("tray-icon"));
    set(s.taskbar, r.boolean("taskbar"));
    set(s.password, r.text("password"));
    s.askPassword = !s.password.empty();
    set(s.askPassword, r.boolean("ask-password"));
    if (s.askPassword && s.password.empty()) {
        r.error(root.get("ask-password"), "password", "ask-password is true but the password is empty");
    }
    if (const auto storage = r.choice("variable-storage", {{"enciphered", 1}, {"plain", 0}})) {
        if (*storage != 0 && *storage != 1) {
            r.error(root.get("variable-storage"), "variable-storage", "expected \"enciphered\" or \"plain\"");
        }
        project.valueStorage =
            *storage == 0 ? container::ValueStorage::Plain : container::ValueStorage::Enciphered;
    }
    project.icon = readIcon(r);
    project.versionKeys = readVersionKeys(r);
    if (const toml::node* n = r.node("dpi-awareness")) {
        project.dpiAwareness = n->is_string() ? dpiAwarenessNamed(**n->as_string()) : std::nullopt;
        if (!project.dpiAwareness) {
            r.error(n, "dpi-awareness", "expected \"unaware\", \"system\" or \"per-monitor\"");
        }
    }
    project.installer = readInstaller(r, s.runMode);
    if (auto icon = r.file("tray-icon-image")) {
        s.trayIconImage =
            packOrFail(r, "tray-icon-image", *icon, container::addendOf(container::BlockKind::TrayIcon));
    }
    if (const toml::table* splash = r.subtable("splash")) {
        TableReader sr(ctx, *splash, "splash.");
        if (auto image = sr.file("image")) {
            s.splashImage =
                packOrFail(sr, "image", *image, container::addendOf(container::BlockKind::Splash));
            s.splash = true;
        }
        set(s.splash, sr.boolean("show"));
        set(s.splashWidth, sr.integer("width", 0));
        set(s.splashHeight, sr.integer("height", 0));
        set(s.splashTime, sr.integer("time", 0));
        sr.finish();
    }
    if (const toml::array* plugins = r.array("plugins")) {
        for (std::size_t i = 0; i < plugins->size(); ++i) {
            if (auto file = r.fileOf(plugins->get(i),
                                     std::string("plugins[").append(std::to_string(i + 1)).append("]"))) {
                s.pluginModules.push_back(container::makeBlob(*file));
            }
        }
    }
    if (const toml::table* library = r.subtable("library")) {
        TableReader lr(ctx, *library, "library.");
        for (const auto& [k, v] : *library) {
            const std::string name(k.str());
            auto file = lr.file(name);
            const auto wideName = utf8ToWide(name);
            if (name.empty() || !wideName) {
                lr.error(&v, name, "library file name is empty");
            } else if (file) {
                s.libraryFiles[*wideName] = container::makeBlob(*file);
            }
        }
    }
    readVariables(r, "secure-variables", s.secureVariables);
    readVariables(r, "global-variables", s.globalVariables);
    if (const toml::table* reserved = r.subtable("reserved")) {
        TableReader rr(ctx, *reserved, "reserved.");
        set(s.reserved4, rr.text("text-4"));
        set(s.reserved8, rr.text("text-8"));
        if (const toml::array* values = rr.array("values")) {
            for (std::size_t i = 0; i < values->size(); ++i) {
                if (auto text = rr.textOf(values->get(i), "values")) {
                    s.reservedValues.push_back(container::ProtectedValue::fromText(*text));
                }
            }
        }
        if (const toml::array* numbers = rr.array("numbers-15")) {
            if (numbers->size() != 4) {
                rr.error(numbers, "numbers-15", "expected 4 integers");
            } else {
                for (std::size_t i = 0; i < 4; ++i) {
                    set(s.reserved15[i],
                        rr.integerOf(numbers->get(i), "numbers-15", std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()));
                }
            }
        }
        set(s.reserved15Flag, rr.boolean("flag-15"));
        set(s.reserved15Text, rr.text("text-15"));
        set(s.reserved17, rr.integer("number-17"));
        if (const toml::array* texts = rr.array("texts-22")) {
            if (texts->size() > 7) {
                rr.error(texts, "texts-22", "at most 7 texts");
            } else {
                for (std::size_t i = 0; i < texts->size(); ++i) {
                    set(s.reserved22[i], rr.textOf(texts->get(i), "texts-22"));
                }
            }
        }
        set(s.reserved23, rr.boolean("flag-23"));
        rr.finish();
    }
    if (const toml::node* forms = r.node("form")) {
        const toml::array* list = forms->as_array();
        if (list == nullptr || !list->is_array_of_tables()) {
            r.error(forms, "form", "expected [[form]] tables");
        } else {
            for (std::size_t i = 0; i < list->size(); ++i) {
                s.forms.push_back(readForm(ctx, *list->get(i)->as_table(), i + 1));
            }
        }
    }
    if (s.forms.empty() && r.ctx().errors.empty()) {
        r.error(nullptr, "form", "the project needs at least one [[form]] (the first is the main form)");
    }
    r.finish();
    return project;
}

VersionInfo versionInfoFor(const VersionKeys& keys, const std::wstring& title,
                           const std::filesystem::path& output) {
    VersionInfo info;
    std::string ignored;
    info.fileVersion = keys.fileVersion ? *keys.fileVersion : *parseVersionNumber("1.0.0.0", ignored);
    info.productVersion = keys.productVersion ? *keys.productVersion : info.fileVersion;
    auto either = [](const std::wstring& given, const std::wstring& fallback) {
        return given.empty() ? fallback : given;
    };
    const std::wstring productName = either(keys.productName, title);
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

std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string pathToUtf8(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

} // namespace vz::vzpack
