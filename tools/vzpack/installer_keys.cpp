// The [installer] table: its keys and the extra files it installs.
#include "platform/text_conversion.h"
#include "tools/vzpack/table_reader.h"
#include "tools/vzpack/windows_names.h"

#include <algorithm>

namespace vz::vzpack {

namespace {

// An extra file of the installer: a path relative to the project folder that stays inside it,
// installed under the same relative path.
std::optional<InstallerFile> readInstallerFile(TableReader& r, const toml::node* n, const std::string& key) {
    // The type test comes first, because as_string() gives a null pointer for any other node; the
    // second * then reads the string itself.
    if (!n->is_string() || (**n->as_string()).empty()) {
        r.error(n, key, "expected a file name");
        return std::nullopt;
    }
    const std::string& name = **n->as_string();
    // Normalising works on the text alone: "a/../b.txt" becomes "b.txt" and passes, while
    // "a/../../b.txt" becomes "../b.txt" and is refused in the loop below.
    const std::filesystem::path relative = pathFromUtf8(name).lexically_normal();
    // Three tests, because on Windows "C:x" has a root name and "\x" a root directory without
    // either being absolute, and joining them to the project folder would drop part of it.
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
        // Joined with "/" on each platform: "./data//intro.swf" gives the target "data/intro.swf".
        target += (target.empty() ? "" : "/") + text;
    }
    const std::filesystem::path source = r.ctx().dir / relative;
    std::error_code ec;
    // Tested before the regular-file check, so that a folder gets its own message and not "not
    // found".
    if (std::filesystem::is_directory(source, ec)) {
        r.error(n, key, "'" + name + "' is a folder; name each file");
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(source, ec)) {
        r.error(n, key, "file '" + name + "' not found");
        return std::nullopt;
    }
    // The full key goes along so that planFor() can report a name clash at this same entry.
    return InstallerFile{source, target, r.prefix() + key};
}

} // namespace

// The [installer] table. The product name and what derives from it are checked when an
// installer is made; here each key's type and the files.
InstallerKeys readInstaller(TableReader& parent, std::int32_t runMode) {
    InstallerKeys keys;
    // A project without the table is no mistake: the defaults of InstallerKeys apply.
    const toml::table* t = parent.subtable("installer");
    if (t == nullptr) {
        return keys;
    }
    TableReader r(parent.ctx(), *t, "installer.");
    if (auto id = r.text("id")) {
        // A backslash separates levels in the registry, so an id with one would name a nested key.
        // After an error the id stays empty.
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
    // The flag is cleared after the error, so the returned keys never ask for a screen saver in
    // another run mode.
    if (keys.setAsScreensaver && runMode != 1) {
        r.error(r.node("set-as-screensaver"), "set-as-screensaver",
                "only a screen saver (run-mode = \"screensaver\") can be set as the screen saver");
        keys.setAsScreensaver = false;
    }
    if (const toml::array* files = r.array("files")) {
        for (std::size_t i = 0; i < files->size(); ++i) {
            // Counted from 1 for the user: index 0 is "files[1]".
            const std::string key = "files[" + std::to_string(i + 1) + "]";
            auto file = readInstallerFile(r, files->get(i), key);
            // A bad entry is skipped and the loop goes on, so that each bad entry gets its own
            // error.
            if (!file) {
                continue;
            }
            const auto wide = utf8ToWide(file->target).value_or(std::wstring());
            // Compares the normalised targets by Windows' rules for names, not the texts in the
            // project: "a.txt" and "./a.txt" are the same file, and the second is refused.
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

} // namespace vz::vzpack
