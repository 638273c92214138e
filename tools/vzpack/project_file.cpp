// PROJECT.toml -> ProjectSettings. Every key is checked: unknown keys, wrong types, out-of-range
// numbers and unreadable files are reported with the line they are on. This file reads the
// top-level keys and the small tables; the readers of single values are in table_reader.cpp, the
// forms, the installer and the version information in files of their own.
#include "tools/vzpack/vzpack.h"

#include "container/scramble.h"
#include "platform/read_file.h"
#include "platform/text_conversion.h"
#include "tools/vzpack/table_reader.h"

#include <utility>

namespace vz::vzpack {
namespace {

// The application icon: an .ico file whose images replace the runtime's icon group.
std::optional<std::vector<IconImage>> readIcon(TableReader& r) {
    // A missing key and an unusable icon both give nullopt; only the reported errors tell them
    // apart.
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
        // The double dereference relies on fileOf giving bytes for a string node only.
        r.error(n, "icon", "'" + std::string(**n->as_string()) + "' " + why);
    }
    return images;
}

void readVariables(TableReader& parent, const std::string& key, container::ValueTable& table) {
    const toml::table* t = parent.subtable(key);
    if (t == nullptr) {
        return;
    }
    TableReader r(parent.ctx(), *t, parent.prefix() + key + ".");
    // The keys are names chosen by the project, so each is asked for as it comes instead of from a
    // fixed list.
    for (const auto& [k, v] : *t) {
        const std::string name(k.str());
        if (name.empty()) {
            r.error(&v, name, "variable name is empty");
            continue;
        }
        const auto value = r.text(name);
        const auto wideName = utf8ToWide(name);
        // A variable is stored only when both its text and its name could be read; otherwise it is
        // left out and the loop goes on to the next.
        if (value && wideName) {
            table[*wideName] = container::ProtectedValue::fromText(*value);
        }
    }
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

// A mistake in a value does not stop the reading, so one run can report many of them; only an
// unreadable file or a syntax error ends it early. A project is returned in each case, perhaps
// half filled, so callers must look at `errors` before they use it.
LoadedProject loadProject(const std::filesystem::path& projectFile,
                          std::optional<std::int32_t> settingsVersion, std::vector<ProjectError>& errors) {
    LoadedProject project;
    Context ctx{pathToUtf8(projectFile), projectFile.parent_path(), errors, project.keyLines};
    project.file = ctx.file;
    const auto bytes = readWholeFile(projectFile);
    if (!bytes) {
        // The bracketed word takes the place of the key in the message, since no key is to blame.
        ctx.error(0, "(file)", "cannot read the project file");
        return project;
    }
    // A view into `bytes`, which therefore has to outlive the parse.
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
    // Defaults go in before the keys are read, so that a key the project sets replaces them. Moved
    // further down, they would overwrite the project's own values.
    s.formatVersion = container::kNewestSettingsVersion;
    s.taskbar = true;
    s.splashTime = 2000;

    set(s.formatVersion, r.integer("format-version", 1, std::numeric_limits<std::int32_t>::max()));
    // The caller's version wins over the file's. The file's key is read first all the same, so a
    // mistake in it is still reported.
    if (settingsVersion) {
        s.formatVersion = *settingsVersion;
    }
    set(s.title, r.text("title"));
    set(s.runMode, r.choice("run-mode", {{"application", 0}, {"screensaver", 1}, {"kiosk", 2}}));
    set(s.trayIcon, r.boolean("tray-icon"));
    set(s.taskbar, r.boolean("taskbar"));
    set(s.password, r.text("password"));
    // A password turns asking on by itself, and ask-password, read next, has the last word: a
    // password with ask-password = false ends with askPassword false and the password still
    // stored. In the other order the explicit choice would be lost.
    s.askPassword = !s.password.empty();
    set(s.askPassword, r.boolean("ask-password"));
    // Only an explicit ask-password = true can lead here, as the derived value is false for an
    // empty password. The node looked up for the line therefore exists.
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
        // A value that is no string and a name that is not known both end as nullopt and share one
        // message.
        project.dpiAwareness = n->is_string() ? dpiAwarenessNamed(**n->as_string()) : std::nullopt;
        if (!project.dpiAwareness) {
            r.error(n, "dpi-awareness", "expected \"unaware\", \"system\" or \"per-monitor\"");
        }
    }
    // Takes the run mode, so it has to come after run-mode was read.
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
            // An image switches the splash on without further keys; `show`, read after it, can
            // still switch it off.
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
            // Messages count plugins from 1, so the array's first entry is "plugins[1]".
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
            // The key is the library's file name and its value leads to the file to read. Reading
            // comes before the name check, so one run can report both a bad file and a bad name.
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
        rr.integers("numbers-15", s.reserved15);
        set(s.reserved15Flag, rr.boolean("flag-15"));
        set(s.reserved15Text, rr.text("text-15"));
        set(s.reserved17, rr.integer("number-17"));
        if (const toml::array* texts = rr.array("texts-22")) {
            // The position in the list is the index into reserved22, so the count is checked
            // before the loop writes. A longer list is refused as a whole, not cut; a shorter one
            // leaves the remaining places untouched.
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
        // `form = 1` and a single [form] table are valid TOML but no array of tables, and both end
        // here. The check is also what makes the dereference of as_table() in the loop valid.
        if (list == nullptr || !list->is_array_of_tables()) {
            r.error(forms, "form", "expected [[form]] tables");
        } else {
            for (std::size_t i = 0; i < list->size(); ++i) {
                s.forms.push_back(readForm(ctx, *list->get(i)->as_table(), i + 1));
            }
        }
    }
    // Asked only when nothing else went wrong: `form = 1` also leaves the list empty, and a second
    // message about a missing form would mislead.
    if (s.forms.empty() && r.ctx().errors.empty()) {
        r.error(nullptr, "form", "the project needs at least one [[form]] (the first is the main form)");
    }
    // Must stay behind the last key read from the root table, or a key read later would count as
    // unknown. The same holds for sr and rr in their own tables.
    r.finish();
    return project;
}

// On Windows a path made from a plain std::string is taken to be in the active code page. Going
// through std::u8string makes the bytes count as UTF-8 on each platform.
std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The way back from pathFromUtf8. The characters are copied one by one because std::u8string does
// not convert to std::string.
std::string pathToUtf8(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

} // namespace vz::vzpack
