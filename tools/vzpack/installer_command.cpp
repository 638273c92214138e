// `vzpack installer PROJECT.toml -o SETUP.exe`: the packed application wrapped in an installer
// made by NSIS's makensis. Everything is made in a work folder of its own; SETUP.exe appears only
// when all of it (the application, the uninstaller and the installer signed when keys are
// given) succeeded.
#include "tools/vzpack/commands.h"

#include "platform/read_file.h"
#include "platform/text_conversion.h"
#include "tools/vzpack/child_process.h"
#include "tools/vzpack/nsis_script.h"
#include "tools/vzpack/packing.h"
#include "tools/vzpack/pe_image.h"
#include "tools/vzpack/resource_tree.h"
#include "tools/vzpack/runtime_resources.h"
#include "tools/vzpack/signing.h"
#include "tools/vzpack/windows_names.h"

#include <chrono>

namespace vz::vzpack {
namespace {

// Compressing a large project takes a while; makensis never takes longer than this.
constexpr std::chrono::minutes kMakensisTimeout{20};
// makensis refuses icon images larger than this.
constexpr std::size_t kMaxNsisIconImage = std::size_t{1} << 20;

// Writes the characters of the text without a terminating zero.
bool writeText(const std::filesystem::path& path, const std::string& text) {
    return writeWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The images of the application's icon group in the packed file: the project's icon, or the
// runtime's own when the project has none.
std::optional<std::vector<IconImage>> applicationIcon(const container::Bytes& packed) {
    // The reason for a failure is dropped: the caller treats each kind of failure as a missing
    // icon and writes its own message.
    std::string ignored;
    const auto image = parsePeImage(packed, ignored);
    const auto resources = image ? readResources(packed, *image, ignored) : std::nullopt;
    if (!resources) {
        return std::nullopt;
    }
    // Returns a pointer into `resources`, valid while that lives. iconGroupImages() copies the
    // data into its result, so the images may outlive this function.
    auto find = [&](std::uint16_t type, std::uint16_t id) -> const ByteBuffer* {
        for (const Resource& r : *resources) {
            if (r.type == ResourceKey::of(type) && r.name == ResourceKey::of(id)) {
                return &r.data;
            }
        }
        return nullptr;
    };
    const ByteBuffer* group = find(kTypeGroupIcon, kApplicationIconGroup);
    if (group == nullptr) {
        return std::nullopt;
    }
    // One image missing from the file makes the whole result nullopt, so a partial icon is never
    // returned.
    return iconGroupImages(*group, [&](std::uint16_t id) { return find(kTypeIcon, id); });
}

// What makensis cannot take of an icon image.
std::optional<std::string> nsisIconProblem(const IconImage& image, std::size_t index) {
    // The limit is inclusive: 1048576 bytes pass, 1048577 do not. `index` counts from 0 and the
    // message from 1, so index 0 is reported as "image 1".
    if (image.data.size() <= kMaxNsisIconImage) {
        return std::nullopt;
    }
    return "image " + std::to_string(index + 1) + " is " + std::to_string(image.data.size()) +
           " bytes; the installer compiler (NSIS) takes icon images of at most 1 MiB";
}

// Characters that would not survive the command line makensis hands to the system's shell.
bool safeInCommand(const std::string& text) {
    // Spaces may stay, because installerCommand() puts the path in double quotes. A double quote
    // inside the path would end that quoting early.
    return text.find_first_of("\"$`%'\n\r") == std::string::npos;
}

// The command line as given. An empty optional means the option was absent, which lets the
// required ones be checked after the loop and the others fall back to a default or a search.
struct Arguments {
    std::optional<std::string> project;
    std::optional<std::string> output;
    std::optional<std::string> runtime;
    std::optional<std::string> makensis;
    std::optional<std::int32_t> formatVersion;
    SigningKeys keys;
};

// 0 when the arguments are complete, else the exit code after the mistake was written.
int readArguments(const std::vector<std::string>& args, Arguments& a, std::ostream& err) {
    // Begins at 1, as args[0] is not an option of this command.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the argument after the option as its value, whatever it looks like. It moves the
        // loop's own `i` onto that value, so the loop's increment goes on to the next option. When
        // an option is repeated, the last value stays.
        auto value = [&](std::optional<std::string>& into, const char* what) {
            if (i + 1 >= args.size()) {
                usageMistake(err, std::string(arg) + " needs " + what);
                return false;
            }
            into = args[++i];
            return true;
        };
        // Signing options are tried first: 0 means the argument is not one and the chain below
        // goes on, a negative result is a mistake, and a positive one means it has been dealt
        // with.
        if (const int taken = takeSigningOption(args, i, a.keys, err); taken != 0) {
            if (taken < 0) {
                return 2;
            }
        } else if (arg == "-o" || arg == "--output") {
            if (!value(a.output, "a file name")) {
                return 2;
            }
        } else if (arg == "--runtime") {
            if (!value(a.runtime, "a file name")) {
                return 2;
            }
        } else if (arg == "--makensis") {
            if (!value(a.makensis, "the path of makensis")) {
                return 2;
            }
        } else if (arg == "--format-version") {
            std::optional<std::string> text;
            if (!value(text, "a version number")) {
                return 2;
            }
            a.formatVersion = parseSettingsVersion(*text);
            if (!a.formatVersion) {
                return usageMistake(err, "--format-version needs a version number of 1 or more");
            }
        } else if (!arg.empty() && arg[0] == '-') {
            // A lone "-" counts as an unknown option too. An empty argument does not, and is taken
            // as a positional one.
            return usageMistake(err, "unknown option " + arg);
        } else if (!a.project) {
            a.project = arg;
        } else {
            return usageMistake(err, "unexpected argument " + arg);
        }
    }
    if (!a.project) {
        return usageMistake(err, "installer needs a project file");
    }
    if (!a.output) {
        return usageMistake(err, "installer needs -o SETUP.exe");
    }
    return 0;
}

// The installer's names and values from the project; mistakes go to `errors`.
InstallerPlan planFor(const LoadedProject& project, std::vector<ProjectError>& errors) {
    // Mistakes are collected instead of ending the function, so that one run can report them all.
    // The plan may therefore hold unusable names, and the caller must not use it unless `errors`
    // stayed empty.
    InstallerPlan plan;
    const VersionKeys keys = project.versionKeys.value_or(VersionKeys{});
    const bool fromVersionInfo = !keys.productName.empty();
    const std::wstring productName = fromVersionInfo ? keys.productName : project.settings.title;
    // Remembers which key supplied the name, so that the error points at the line the user has to
    // change.
    const std::string nameKey = fromVersionInfo ? "version-info.product-name" : "title";
    if (productName.empty()) {
        errors.push_back(project.errorAt(
            "title", "the installer needs a product name for the install folder and the shortcuts: set title "
                     "or [version-info] product-name"));
    } else if (const auto problem = windowsNameProblem(productName)) {
        errors.push_back(project.errorAt(nameKey, "'" + wideToUtf8(productName) +
                                                      "' cannot name the install folder: " + *problem));
    }
    plan.productName = wideToUtf8(productName);
    // A missing id falls back to the product name and a missing publisher to the company of the
    // version info: product "Quiz" without an id gets the id "Quiz".
    plan.id = wideToUtf8(project.installer.id.empty() ? productName : project.installer.id);
    plan.publisher =
        wideToUtf8(project.installer.publisher.empty() ? keys.company : project.installer.publisher);
    plan.description = plan.productName + " setup";
    plan.copyright = wideToUtf8(keys.copyright);
    std::string ignored;
    plan.version = keys.productVersion ? *keys.productVersion
                   : keys.fileVersion  ? *keys.fileVersion
                                       : *parseVersionNumber("1.0.0.0", ignored);
    if (project.icon) {
        for (std::size_t i = 0; i < project.icon->size(); ++i) {
            // Checked here so that an oversized project icon is reported with the other mistakes,
            // before anything is packed. Each image is tested, not just the first bad one.
            if (const auto problem = nsisIconProblem((*project.icon)[i], i)) {
                errors.push_back(project.errorAt("icon", *problem));
            }
        }
    }
    const bool screensaver = project.settings.runMode == 1;
    // Run mode 1 is the screen saver, and Windows expects the extension .scr for those.
    plan.programFile = plan.productName + (screensaver ? ".scr" : ".exe");
    plan.startMenu = project.installer.startMenu;
    plan.desktopShortcut = project.installer.desktopShortcut;
    plan.setAsScreensaver = project.installer.setAsScreensaver;
    for (std::size_t i = 0; i < project.installer.files.size(); ++i) {
        const InstallerFile& f = project.installer.files[i];
        const std::wstring target = utf8ToWide(f.target).value_or(std::wstring());
        // The program and the uninstaller are installed beside the extra files, so a file of the
        // same name would collide with one of them. For a product "Quiz" that is no screen saver,
        // the target "Quiz.exe" is refused.
        for (const std::string& taken : {plan.programFile, std::string(kUninstallerName)}) {
            if (sameWindowsName(target, utf8ToWide(taken).value_or(std::wstring()))) {
                errors.push_back(project.errorAt(
                    f.key, "'" + f.target + "' is the name of the installer's own '" + taken + "'"));
            }
        }
        // In the work folder the files are numbered, the first being "files/1.bin", so equal file
        // names from different folders cannot clash there. An entry is added for each file, even a
        // refused one, because the copy loop in installerCommand() pairs both lists by index.
        plan.files.push_back(InstalledFile{"files/" + std::to_string(i + 1) + ".bin", f.target});
    }
    return plan;
}

} // namespace

// Checks everything it can before making the work folder, then packs, signs, compiles and copies
// the result out. Returns 2 for mistakes in the arguments or project and for a failed signing or
// makensis run, 1 when files cannot be written or read, and whatever code packApplication() sets
// when packing fails.
int installerCommand(const std::vector<std::string>& args, const std::filesystem::path& selfPath,
                     std::ostream& out, std::ostream& err) {
    Arguments a;
    if (const int code = readArguments(args, a, err); code != 0) {
        return code;
    }
    if (const auto problem = signingKeysProblem(a.keys)) {
        err << "vzpack: " << *problem << "\n";
        return 2;
    }
    // Every mistake of the project, then what the machine lacks, all in one run.
    bool ok = false;
    const LoadedProject project = loadReported(*a.project, a.formatVersion, err, ok);
    std::vector<ProjectError> errors;
    // A project that did not load is not planned; the empty plan just lets the checks of the
    // machine go on.
    InstallerPlan plan = ok ? planFor(project, errors) : InstallerPlan{};
    for (const ProjectError& e : errors) {
        err << e.text() << "\n";
    }
    ok = ok && errors.empty();
    std::optional<std::filesystem::path> makensis;
    // A path given with --makensis is used or reported as missing; PATH is not searched in its
    // place.
    if (a.makensis) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(pathFromUtf8(*a.makensis), ec)) {
            makensis = pathFromUtf8(*a.makensis);
        } else {
            err << "vzpack: --makensis: file '" << *a.makensis << "' not found\n";
        }
    } else {
        makensis = findOnPath("makensis");
        if (!makensis) {
            err << "vzpack: the installer is made by NSIS's compiler makensis, which is not on PATH (Debian: "
                   "apt-get install nsis; Windows: install NSIS and put its folder on PATH, or name it with "
                   "--makensis)\n";
        }
    }
    const std::string self = pathToUtf8(selfPath);
    // Matters when signing alone, since vzpack's own path goes into a command line only then.
    if (a.keys.given() && !safeInCommand(self)) {
        err << "vzpack: the uninstaller is signed by running vzpack again, which cannot be done from " << self
            << " (the path holds a quote, '$', '`' or '%'); move vzpack\n";
        ok = false;
    }
    // Called even after earlier mistakes, so that trouble with the runtime can show up in the same
    // run; the third argument tells whether all went well so far.
    const auto runtimePath = chooseRuntime(a.runtime, selfPath, ok && makensis, out, err);
    // The single gate for the checks above: past it the plan, `makensis` and `runtimePath` all
    // hold usable values, and the code below dereferences them without further tests.
    if (!ok || !makensis || !runtimePath) {
        return 2;
    }

    std::string why;
    WorkFolder work(why);
    if (!work.made()) {
        err << "vzpack: " << why << "\n";
        return 1;
    }
    int code = 0;
    // The program's installed name is passed along, although the file is stored in the work folder
    // as application.exe.
    const auto packed = packApplication(project, *runtimePath, pathFromUtf8(plan.programFile), err, code);
    if (!packed) {
        return code;
    }
    // The installer's icon is the application's, checked for what makensis can take.
    const auto icon = applicationIcon(packed->file);
    if (!icon || icon->empty()) {
        err << "vzpack: the runtime " << pathToUtf8(*runtimePath) << " has no icon group "
            << kApplicationIconGroup << " for the installer\n";
        return 2;
    }
    for (std::size_t i = 0; i < icon->size(); ++i) {
        // The project's icon was checked with the project; this is the runtime's own.
        if (const auto problem = nsisIconProblem((*icon)[i], i)) {
            err << "vzpack: the runtime's icon: " << *problem << "\n";
            return 2;
        }
    }
    const std::filesystem::path dir = work.path();
    const auto iconBytes = iconFileBytes(*icon);
    std::error_code ec;
    // The result is not looked at here: if the folder is missing, the first copy into it fails and
    // `written` turns false. Without extra files it is not needed.
    std::filesystem::create_directory(dir / "files", ec);
    bool written =
        writeWholeFile(dir / "application.exe", packed->file) && writeWholeFile(dir / "icon.ico", iconBytes);
    // Uses one index for the project's files and the plan's numbered names, which planFor() keeps
    // in step. `written` in the condition stops the loop at the first failure.
    for (std::size_t i = 0; written && i < project.installer.files.size(); ++i) {
        written =
            std::filesystem::copy_file(project.installer.files[i].source, dir / plan.files[i].source, ec) &&
            !ec;
    }
    if (!written) {
        err << "vzpack: cannot write the installer's files into " << pathToUtf8(dir) << "\n";
        return 1;
    }
    if (a.keys.given()) {
        // Has to happen before makensis runs, because the installer carries a copy of these bytes
        // and signing the file later would not reach that copy.
        if (!signFile(dir / "application.exe", a.keys, plan.productName, why)) {
            err << "vzpack: " << why << "\n";
            return 2;
        }
        // makensis signs the uninstaller it writes through vzpack sign, reading the keys from a file
        // so that no key path has to pass a shell.
        if (!writeText(dir / "sign.args",
                       a.keys.optionLines() + "--description\n" + plan.productName + " uninstaller\n")) {
            err << "vzpack: cannot write into " << pathToUtf8(dir) << "\n";
            return 1;
        }
        // makensis puts the uninstaller's path in place of %1. sign.args is a bare name, which is
        // found because makensis runs in the work folder. With vzpack at /opt/vzpack the command
        // reads "/opt/vzpack" sign --options-file sign.args "%1", quotes included.
        std::string command = "\"" + self + "\" sign --options-file sign.args \"%1\"";
#ifdef _WIN32
        // cmd.exe drops the first and the last quote of a command that starts with one.
        command = "\"" + command + "\"";
#endif
        plan.uninstallerFinalize = command;
    }
    // These names are relative to the work folder, which is the working directory of makensis.
    plan.programSource = "application.exe";
    plan.icon = "icon.ico";
    plan.output = "setup.exe";
    // Written last, when the plan is complete: a finalize command set after this point would not
    // get into the script.
    if (!writeText(dir / "installer.nsi", nsisScript(plan))) {
        err << "vzpack: cannot write into " << pathToUtf8(dir) << "\n";
        return 1;
    }
    ChildOptions options;
    options.captureOutput = true;
    options.workingDirectory = dir;
    options.timeout = kMakensisTimeout;
    // -V2 limits the output to warnings and errors, which are shown on failure. -INPUTCHARSET UTF8
    // has the script read as UTF-8 whatever the system's code page is, as the names in the plan
    // are UTF-8. -NOCD keeps makensis in the working directory set above.
    const ChildOutcome made =
        runChild(*makensis, {"-V2", "-INPUTCHARSET", "UTF8", "-NOCD", "installer.nsi"}, options);
    // The order counts: a time-out means something only for a process that started, and an exit
    // code only for one that ended by itself. The message below chooses in the same order.
    if (!made.started || made.timedOut || made.exitCode != 0) {
        err << "vzpack: makensis (" << pathToUtf8(*makensis) << ") could not make the installer: "
            << (!made.started ? made.why
                : made.timedOut
                    ? "it did not finish within " + std::to_string(kMakensisTimeout.count()) + " minutes"
                    : "exit code " + std::to_string(made.exitCode))
            << "\n"
            << made.output;
        return 2;
    }
    // Signed after makensis has finished, since any later change to the file would break the
    // signature.
    if (a.keys.given() && !signFile(dir / "setup.exe", a.keys, plan.productName + " setup", why)) {
        err << "vzpack: " << why << "\n";
        return 2;
    }
    // The output path is touched here for the first time, so each failure above leaves a file
    // already there as it was. When `setup` is empty nothing was written and `why` holds no
    // reason, hence the separate text below.
    const auto setup = readWholeFile(dir / "setup.exe");
    if (!setup || !writeAtomically(pathFromUtf8(*a.output), *setup, why)) {
        err << "vzpack: " << (setup ? why : "makensis wrote no installer") << "\n";
        return 1;
    }
    out << "vzpack: wrote " << *a.output << " (" << setup->size() << " bytes; installs " << plan.productName
        << " " << plan.version.text << " into %LOCALAPPDATA%\\Programs\\" << plan.productName
        << (a.keys.given() ? "; signed" : "") << ")\n";
    return 0;
}

} // namespace vz::vzpack
