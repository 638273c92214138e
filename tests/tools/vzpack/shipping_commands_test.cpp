// The packer's shipping commands in process: "did you mean" for misspelt keys, the DPI awareness
// in the manifest, the installer's mistakes and script, the starter project, `vzpack run`, and the
// programs they start.
#include "tools/vzpack/vzpack.h"

#include "container/container_reader.h"
#include "platform/read_file.h"
#include "platform/text_conversion.h"
#include "tests/tools/vzpack/pe_fixture.h"
#include "tools/vzpack/child_process.h"
#include "tools/vzpack/nearest_name.h"
#include "tools/vzpack/nsis_script.h"
#include "tools/vzpack/pe_image.h"
#include "tools/vzpack/resource_tree.h"
#include "tools/vzpack/signing.h"
#include "tools/vzpack/starter_project.h"
#include "tools/vzpack/windows_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

namespace vz::vzpack {
namespace {

namespace fs = std::filesystem;
using container::Bytes;

// Copies by length, so zero bytes inside the string are kept and no terminator is added. The movie
// bytes in SetUp() depend on that.
Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// An environment variable set (or removed, for nullptr) for one test.
class ScopedEnvironment {
public:
    // Keeps the old value as a copy before set() runs, because the pointer from getenv() may no
    // longer be valid once the environment changes.
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    // Puts back what the constructor found, and removes the variable again if there was none. Two
    // guards in one scope are undone in reverse order, so the newest change is the first to go.
    ~ScopedEnvironment() { set(old_ ? old_->c_str() : nullptr); }
    // A copy would restore the variable a second time, at the end of its own life, so copying is
    // ruled out.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Null means "remove the variable" on both platforms. The two branches are needed because the
    // C libraries offer different calls for it.
    void set(const char* value) {
#ifdef _WIN32
        // The Windows runtime removes a variable when it is given an empty value, so null is
        // passed on as "". An empty but existing variable can therefore not be set up here.
        _putenv_s(name_.c_str(), value ? value : "");
#else
        if (value) {
            // The last argument allows replacing an existing value; with 0 a PATH that is already
            // set would stay as it was.
            setenv(name_.c_str(), value, 1);
        } else {
            unsetenv(name_.c_str());
        }
#endif
    }
    std::string name_;
    // Empty when the variable did not exist, which is different from one that existed with an
    // empty value; the destructor needs to tell them apart.
    std::optional<std::string> old_;
};

// What one in-process call of the packer gave back: its exit code and the full text it wrote to
// each of the two streams.
struct Result {
    int code;
    std::string out;
    std::string err;
};

// Gives each test its own temporary folder with a small PE file as the runtime and a small movie.
// Tests write their projects with text() or build(), call the packer through run(), and then look
// at the exit code, the error text and the files left in dir_.
class ShippingCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("vzpack-shipping-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        test::PeOptions runtime;
        // The resources include a manifest, which the DPI test reads from runtime.exe to compare
        // with the packed file.
        runtime.resources = test::defaultResources();
        file("runtime.exe", test::makePe(runtime));
        // The length is given because the header holds zero bytes; built from the pointer alone,
        // the string would end at the first of them.
        file("main.swf", bytesOf(std::string("FWS\x09\x20\0\0\0 movie body bytes ....", 28)));
    }
    void TearDown() override {
        // With an error code remove_all() reports failure there instead of throwing, so a file
        // that cannot be deleted does not fail the test.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    void file(const std::string& name, const Bytes& bytes) {
        // Lets names hold folders, as in "data/levels/one.dat". For a plain name the parent is
        // dir_ itself, which exists, so nothing happens.
        fs::create_directories((dir_ / name).parent_path());
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // goes on. The macro also requires the helper to return void.
        ASSERT_TRUE(writeWholeFile(dir_ / name, bytes));
    }
    void text(const std::string& name, const std::string& s) { file(name, bytesOf(s)); }
    // The full path in UTF-8, the form in which the packer takes its arguments.
    std::string p(const std::string& name) const { return pathToUtf8(dir_ / name); }
    // Calls the packer's entry point directly, with string streams in place of the console. The
    // second argument stands for the packer's own path; the name is qualified because a plain
    // run() would find this member again.
    Result run(const std::vector<std::string>& args) {
        std::ostringstream out;
        std::ostringstream err;
        const int code = vzpack::run(args, dir_ / "bin" / "vzpack", out, err);
        return {code, out.str(), err.str()};
    }
    // Writes the text as project.toml, replacing the one before, and packs it to out.exe. The
    // output name is the same for each call, so a test that expects no output must first remove
    // what an earlier good build left.
    Result build(const std::string& toml) {
        text("project.toml", toml);
        return run({"build", p("project.toml"), "-o", p("out.exe"), "--runtime", p("runtime.exe")});
    }
    // Each step runs only if the one before gave a value, so an unreadable file, a file that is no
    // PE image and one without readable resources all end as nullopt, the same as a file without a
    // manifest.
    std::optional<std::string> manifestOf(const std::string& name) {
        const auto bytes = readWholeFile(dir_ / name);
        std::string error;
        const auto image = bytes ? parsePeImage(*bytes, error) : std::nullopt;
        const auto resources = image ? readResources(*bytes, *image, error) : std::nullopt;
        if (!resources) {
            return std::nullopt;
        }
        for (const Resource& r : *resources) {
            // Type and name must both match: Windows takes a program's own manifest from the
            // manifest resource with the number 1.
            if (r.type == ResourceKey::of(kTypeManifest) && r.name == ResourceKey::of(1)) {
                return std::string(r.data.begin(), r.data.end());
            }
        }
        return std::nullopt;
    }
    fs::path dir_;
};

constexpr char kForm[] = "[[form]]\nmovie = \"main.swf\"\n";

// ---- misspelt keys

// Catches a misspelt key reported without the key it most likely meant, a hint for a name that
// is nothing like a known key, and hints taken from another table's keys.
TEST_F(ShippingCommandsTest, UnknownKeysNameTheNearestKnownOne) {
    // The first field only labels a failure; the last is a piece of the error text that has to
    // appear.
    struct Case {
        const char* what;
        std::string toml;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"swapped letters in a form", std::string(kForm) + "widht = 300\n",
         "project.toml:3: form[1].widht: unknown key 'widht' (did you mean 'width'?)"},
        {"the other spelling", std::string(kForm) + "centered = true\n",
         "form[1].centered: unknown key 'centered' (did you mean 'centred'?)"},
        {"letter case", "Title = \"x\"\n" + std::string(kForm),
         "project.toml:1: Title: unknown key 'Title' (did you mean 'title'?)"},
        {"a top-level key", "dpi-awarness = \"system\"\n" + std::string(kForm),
         "dpi-awarness: unknown key 'dpi-awarness' (did you mean 'dpi-awareness'?)"},
        {"in [installer]", "title = \"t\"\n[installer]\ndesktop-shotcut = true\n" + std::string(kForm),
         "project.toml:3: installer.desktop-shotcut: unknown key 'desktop-shotcut' (did you mean "
         "'desktop-shortcut'?)"},
        {"in [splash]", "[splash]\ntiem = 5\n" + std::string(kForm),
         "splash.tiem: unknown key 'tiem' (did you mean 'time'?)"},
        {"nothing near", std::string(kForm) + "colourful = true\n",
         "project.toml:3: form[1].colourful: unknown key 'colourful'\n"},
        // "width" is a form key, not a top-level one.
        {"a key of another table", "widht = 3\n" + std::string(kForm),
         "project.toml:1: widht: unknown key 'widht'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = build(c.toml);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        // Holds for each case only because no case in this loop builds successfully.
        EXPECT_FALSE(fs::exists(dir_ / "out.exe"));
    }
}

// Catches a distance that misses swaps or letter case, or a hint where most of the name differs.
TEST(NearestName, SlipsOnly) {
    // The single-letter names matter: "z" is one change away from both "x" and "y", yet must get
    // no hint, because that one change replaces the whole name.
    const std::vector<std::string> known = {"alpha", "height", "title", "width", "x", "y"};
    // Covers a swap, a missing letter and a pure difference in letter case, which has to count as
    // near. "alphabet" begins with "alpha" but is three letters longer, and that is too far.
    const std::map<std::string, std::optional<std::string>> cases = {
        {"widht", "width"},   {"wdth", "width"},        {"WIDTH", "width"},
        {"heigth", "height"}, {"titl", "title"},        {"z", std::nullopt},
        {"wh", std::nullopt}, {"colour", std::nullopt}, {"alphabet", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(nearestName(name, known), expected) << name;
    }
    // Swapping two neighbouring letters counts as one step. Counting only inserted, deleted and
    // replaced letters would give 2 here.
    EXPECT_EQ(editDistance("widht", "width"), 1u);
    // Moving "c" from the end to the front takes two steps, either as two neighbouring swaps or as
    // a deletion and an insertion.
    EXPECT_EQ(editDistance("abc", "cab"), 2u);
    // From an empty name each letter of the other has to be inserted, hence 3.
    EXPECT_EQ(editDistance("", "abc"), 3u);
}

// ---- the manifest

// Catches the project's DPI choice not reaching the packed file's manifest, a manifest edit made
// when the project does not ask (the runtime's own stays), and a value that is no choice accepted.
TEST_F(ShippingCommandsTest, DpiAwarenessWritesTheManifest) {
    // The name of each choice is used as the project's value, so this also checks that the names
    // dpiAwarenessName() gives are the ones the project reader accepts.
    for (const DpiAwareness awareness :
         {DpiAwareness::Unaware, DpiAwareness::System, DpiAwareness::PerMonitor}) {
        SCOPED_TRACE(dpiAwarenessName(awareness));
        const Result r =
            build("dpi-awareness = \"" + std::string(dpiAwarenessName(awareness)) + "\"\n" + kForm);
        ASSERT_EQ(r.code, 0) << r.err;
        // Compares the complete manifest text, not just its DPI part.
        EXPECT_EQ(manifestOf("out.exe"), applicationManifest(awareness));
    }
    ASSERT_EQ(build(kForm).code, 0);
    const auto runtimeManifest = manifestOf("runtime.exe");
    // Checked first because two missing manifests would compare equal on the next line and hide
    // the failure.
    ASSERT_TRUE(runtimeManifest.has_value());
    EXPECT_EQ(manifestOf("out.exe"), runtimeManifest);
    // The build without the key has just written out.exe; left in place, it would make the "no
    // output" checks below fail.
    fs::remove(dir_ / "out.exe");
    // The values go into the TOML as they stand: two strings that are no choice, then a boolean
    // and an integer. "System" shows that letter case matters in the value.
    for (const char* value : {"\"permonitor\"", "\"System\"", "true", "2"}) {
        SCOPED_TRACE(value);
        const Result r = build(std::string("dpi-awareness = ") + value + "\n" + kForm);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(
            r.err.find("project.toml:1: dpi-awareness: expected \"unaware\", \"system\" or \"per-monitor\""),
            std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "out.exe"));
    }
}

// ---- the installer's mistakes

// Catches an installer mistake accepted, reported without its key or file, with another exit
// code than 2, or leaving an installer behind. makensis is never reached: none is on PATH here.
TEST_F(ShippingCommandsTest, InstallerMistakesLeaveNoInstaller) {
    text("readme.txt", "read me");
#ifndef _WIN32
    // Needs a file system that tells letter case apart; elsewhere this would write over readme.txt
    // instead of making a second file.
    text("README.TXT", "READ ME");
#endif
    // The folder is used twice: as an entry that is a folder, and as the start of a path that
    // climbs out of the project.
    fs::create_directories(dir_ / "docs");
    // The padding makes the image just too large: the message below gives 1048605 bytes, 29 more
    // than 1 MiB (1048576). In an icon's directory a width or height of 0 stands for 256.
    file("big.ico", test::icoFile({{0, 0, 1, 32, test::pngImage(256, 256, std::size_t{1} << 20)}}));
    const std::string named = "title = \"Night Sky\"\n";
    struct Case {
        const char* what;
        std::string toml;
        std::vector<std::string> options;
        std::string expected;
    };
    // Entries of "files" count from 1 in the messages, so "gone.txt" as the second entry is
    // files[2]. Paths are brought to one form before they are compared: "./readme.txt" is reported
    // as a repeated 'readme.txt'. In the [version-info] case the title alone would be fine, but
    // product-name takes its place as the folder name and is the key blamed.
    const std::vector<Case> cases = {
        {"a key of the wrong type",
         named + "[installer]\ndesktop-shortcut = \"yes\"\n" + kForm,
         {},
         "project.toml:3: installer.desktop-shortcut: expected true or false"},
        {"files not a list",
         named + "[installer]\nfiles = \"readme.txt\"\n" + kForm,
         {},
         "project.toml:3: installer.files: expected an array"},
        {"an extra file that does not exist",
         named + "[installer]\nfiles = [\"readme.txt\", \"gone.txt\"]\n" + kForm,
         {},
         "project.toml:3: installer.files[2]: file 'gone.txt' not found"},
        {"an extra file outside the project",
         named + "[installer]\nfiles = [\"docs/../../x.txt\"]\n" + kForm,
         {},
         "installer.files[1]: 'docs/../../x.txt' must stay inside the project folder"},
        {"a folder as an extra file",
         named + "[installer]\nfiles = [\"docs\"]\n" + kForm,
         {},
         "installer.files[1]: 'docs' is a folder"},
        {"an extra file twice",
         named + "[installer]\nfiles = [\"readme.txt\", \"./readme.txt\"]\n" + kForm,
         {},
         "installer.files[2]: 'readme.txt' is listed twice"},
#ifndef _WIN32
        // Two files here, one on Windows.
        {"extra files differing in letter case",
         named + "[installer]\nfiles = [\"readme.txt\", \"README.TXT\"]\n" + kForm,
         {},
         "installer.files[2]: 'README.TXT' is listed twice"},
#endif
        {"an id that is no key name",
         named + "[installer]\nid = 'a\\b'\n" + kForm,
         {},
         "project.toml:3: installer.id: expected 1 to 255 characters without '\\'"},
        {"a screen saver setting for an application",
         named + "[installer]\nset-as-screensaver = true\n" + kForm,
         {},
         "installer.set-as-screensaver: only a screen saver"},
        {"no product name", kForm, {}, "title: the installer needs a product name"},
        {"a product name Windows cannot take",
         "title = \"Night: Sky\"\n" + std::string(kForm),
         {},
         "project.toml:1: title: 'Night: Sky' cannot name the install folder: it holds ':'"},
        {"the product name of [version-info]",
         named + "[version-info]\nproduct-name = \"con\"\n" + kForm,
         {},
         "project.toml:3: version-info.product-name: 'con' cannot name the install folder: it is a device "
         "name"},
        {"an icon NSIS cannot use",
         named + "icon = \"big.ico\"\n" + kForm,
         {},
         "project.toml:2: icon: image 1 is 1048605 bytes; the installer compiler (NSIS) takes icon images of "
         "at "
         "most 1 MiB"},
        {"no NSIS compiler on PATH", named + kForm, {}, "makensis, which is not on PATH"},
        {"no NSIS compiler where named",
         named + kForm,
         {"--makensis", "gone/makensis"},
         "--makensis: file 'gone/makensis' not found"},
        {"signing keys without the key",
         named + kForm,
         {"--sign-cert", "readme.txt"},
         "--sign-cert needs --sign-key"},
    };
    // Points PATH at a folder that this test does not create, and stays in force to the end of the
    // test, so the run after the loop finds no makensis either.
    ScopedEnvironment noTools("PATH", pathToUtf8(dir_ / "empty").c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        text("project.toml", c.toml);
        std::vector<std::string> args = {"installer",    p("project.toml"), "-o",
                                         p("setup.exe"), "--runtime",       p("runtime.exe")};
        for (const std::string& option : c.options) {
            // Only "readme.txt" becomes a full path, as it has to name an existing file.
            // "gone/makensis" stays as written because the expected message quotes it in that
            // form.
            args.push_back(option == "readme.txt" ? p(option) : option);
        }
        const Result r = run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "setup.exe"));
    }
    // The extra file named like the application, once it exists.
    text("night sky.EXE", "x");
    // Both entries clash with files the installer writes itself: the program, named after the
    // title, and the uninstaller. The first differs from 'Night Sky.exe' in letter case, which
    // Windows does not tell apart.
    text("project.toml", named + "[installer]\nfiles = [\"night sky.EXE\", \"uninstall.exe\"]\n" + kForm);
    text("uninstall.exe", "x");
    // One run has to report both clashes, so the checks must go on after the first mistake they
    // find.
    const Result r =
        run({"installer", p("project.toml"), "-o", p("setup.exe"), "--runtime", p("runtime.exe")});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(
        r.err.find("installer.files[1]: 'night sky.EXE' is the name of the installer's own 'Night Sky.exe'"),
        std::string::npos)
        << r.err;
    EXPECT_NE(
        r.err.find("installer.files[2]: 'uninstall.exe' is the name of the installer's own 'uninstall.exe'"),
        std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "setup.exe"));
}

// Catches `vzpack build` refusing a project with an [installer] table (it packs the application
// alone), and the table's keys not reaching what the installer uses.
TEST_F(ShippingCommandsTest, InstallerTableIsReadWithTheProject) {
    text("readme.txt", "r");
    text("data/levels/one.dat", "1");
    text("project.toml", "title = \"t\"\nrun-mode = \"screensaver\"\n[installer]\nid = \"example.t\"\n"
                         "publisher = \"Example\"\ndesktop-shortcut = true\nstart-menu = false\n"
                         "set-as-screensaver = true\nfiles = [\"readme.txt\", \"./data//levels/one.dat\"]\n" +
                             std::string(kForm));
    std::vector<ProjectError> errors;
    const LoadedProject loaded = loadProject(dir_ / "project.toml", std::nullopt, errors);
    // The message is put together only when the check fails, so errors[0] is not touched while the
    // list is empty.
    ASSERT_TRUE(errors.empty()) << errors[0].text();
    EXPECT_EQ(loaded.installer.id, L"example.t");
    EXPECT_EQ(loaded.installer.publisher, L"Example");
    EXPECT_TRUE(loaded.installer.desktopShortcut);
    EXPECT_FALSE(loaded.installer.startMenu);
    EXPECT_TRUE(loaded.installer.setAsScreensaver);
    ASSERT_EQ(loaded.installer.files.size(), 2u);
    // The target is the cleaned-up form of "./data//levels/one.dat", without the leading dot and
    // the doubled slash. The key still names the entry by its place in the list, counted from 1.
    EXPECT_EQ(loaded.installer.files[1].target, "data/levels/one.dat");
    EXPECT_EQ(loaded.installer.files[1].key, "installer.files[2]");
    // Asks whether both paths lead to the same file, so a different spelling of the source path
    // does not matter.
    EXPECT_TRUE(fs::equivalent(loaded.installer.files[1].source, dir_ / "data" / "levels" / "one.dat"));
    EXPECT_EQ(loaded.keyLines.at("installer.files"), 9);
    // The defaults.
    text("project.toml", kForm);
    const LoadedProject plain = loadProject(dir_ / "project.toml", std::nullopt, errors);
    EXPECT_TRUE(plain.installer.startMenu);
    EXPECT_FALSE(plain.installer.desktopShortcut);
    EXPECT_FALSE(plain.installer.setAsScreensaver);
    EXPECT_TRUE(plain.installer.files.empty());
    // With this table the installer command would stop for want of makensis or a usable setup; a
    // plain build has to succeed without any of that.
    EXPECT_EQ(build("title = \"t\"\n[installer]\nfiles = [\"readme.txt\"]\n" + std::string(kForm)).code, 0);
}

// Catches names Windows refuses taken for the install folder or an installed file.
TEST(WindowsNames, RefusedNames) {
    // Near misses that are allowed: COM0 is outside the device names COM1 to COM9, a dot in the
    // middle is fine, and '&', '$' and a single quote are ordinary characters in file names.
    for (const wchar_t* good : {L"Night Sky", L"a.b", L"icon.d", L"COM0", L"Sky & $Co's", L"\u00e9t\u00e9"}) {
        EXPECT_FALSE(windowsNameProblem(good).has_value()) << wideToUtf8(good);
    }
    // Device names are refused in any letter case and also with an extension, as in "CON.txt" and
    // "Com9.log". A dot or blank at the end is refused because Windows drops it, and the folder
    // would then have another name than the one asked for.
    for (const wchar_t* bad : {L"", L"a/b", L"a\\b", L"a:b", L"a*", L"a?", L"a\"b", L"a<b", L"a|b", L"dot.",
                               L"blank ", L"con", L"CON.txt", L"lpt1", L"Com9.log", L"nul", L"a\tb"}) {
        EXPECT_TRUE(windowsNameProblem(bad).has_value()) << wideToUtf8(bad);
    }
    // One character more than the 255 a single file or folder name may have.
    EXPECT_TRUE(windowsNameProblem(std::wstring(256, L'a')).has_value());
    EXPECT_TRUE(sameWindowsName(L"ReadMe.TXT", L"readme.txt"));
    // The shorter name is the beginning of the longer one, so a comparison that stops at the end
    // of the shorter would wrongly call them the same.
    EXPECT_FALSE(sameWindowsName(L"readme.txt", L"readme.txt2"));
}

// ---- the installer's script

InstallerPlan samplePlan() {
    InstallerPlan plan;
    std::string ignored;
    // Holds '&', '$' and a single quote; '$' starts a variable in NSIS, so the tests below can
    // tell from this name where the script escapes it.
    plan.productName = "Sky & $Co's";
    plan.id = "example.sky";
    plan.publisher = "Example \"Ltd\"";
    plan.description = "Sky setup";
    plan.version = *parseVersionNumber("2.5", ignored);
    plan.programFile = "Sky & $Co's.exe";
    plan.programSource = "application.exe";
    plan.icon = "icon.ico";
    plan.output = "setup.exe";
    // Each entry pairs the file makensis reads with the path it gets under the install folder.
    // "data" holds a file of its own and also the folder "levels", which makes the order of
    // removal matter.
    plan.files = {{"files/1.bin", "readme.txt"},
                  {"files/2.bin", "data/levels/one.dat"},
                  {"files/3.bin", "data/two.dat"}};
    plan.desktopShortcut = true;
    return plan;
}

// The instructions of one section of a script, each as its words (quoted words unquoted).
std::vector<std::vector<std::string>> sectionOf(const std::string& script, const std::string& header) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(script);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // The whole line has to match, so "Section" finds the install section and not the one
        // headed Section "Uninstall". The header line itself is not part of the result.
        if (line == header) {
            inside = true;
            continue;
        }
        // Leaves the section before the line is split, so SectionEnd does not show up as an
        // instruction.
        if (line == "SectionEnd") {
            inside = false;
        }
        if (!inside) {
            continue;
        }
        std::vector<std::string> words;
        std::size_t i = line.find_first_not_of(' ');
        while (i != std::string::npos && i < line.size()) {
            if (line[i] == '"' || line[i] == '\'') {
                const std::size_t end = line.find(line[i], i + 1);
                words.push_back(line.substr(i + 1, end - i - 1));
                i = end + 1;
            } else {
                // An unquoted word runs to the next blank. Without one it takes the rest of the
                // line, and i becomes npos, which ends the loop.
                const std::size_t end = line.find(' ', i);
                words.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
                i = end;
            }
            // Moves on to the next word; when only blanks or nothing is left the result is npos
            // and the line is done.
            i = i == std::string::npos ? i : line.find_first_not_of(' ', i);
        }
        lines.push_back(words);
    }
    return lines;
}

// Catches an uninstaller that forgets something the installer put there (a file, a folder, a
// shortcut, the entry) or removes something it did not put there, and folders removed before the
// folders inside them.
TEST(NsisScript, UninstallerRemovesWhatTheInstallerPutThere) {
    // Without a start menu entry the install section makes one shortcut less, and the uninstaller
    // has to follow suit in both cases.
    for (const bool startMenu : {true, false}) {
        SCOPED_TRACE(startMenu);
        InstallerPlan plan = samplePlan();
        plan.startMenu = startMenu;
        const std::string script = nsisScript(plan);
        std::set<std::string> installed;
        std::set<std::string> folders;
        // Follows the current output folder as NSIS does: a File instruction writes into the
        // folder named by the last SetOutPath before it.
        std::string outPath;
        for (const auto& words : sectionOf(script, "Section")) {
            if (words[0] == "SetOutPath") {
                outPath = words[1];
                // The install folder itself is left out here, since its removal is checked on its
                // own as the last step.
                if (outPath != "$INSTDIR") {
                    folders.insert(outPath);
                }
            } else if (words[0] == "File") {
                // The installed name stands after "/oname=" in the first operand. With the output
                // folder "$INSTDIR\data\levels" and the name "one.dat" this gives
                // "$INSTDIR\data\levels\one.dat", the form that Delete uses.
                installed.insert(outPath + "\\" + words[1].substr(std::string("/oname=").size()));
            } else if (words[0] == "WriteUninstaller" || words[0] == "CreateShortcut") {
                // Both instructions name the file they create, with its full path, as their first
                // operand.
                installed.insert(words[1]);
            }
        }
        // Folders on the way to a file, too ("data" of "data\levels").
        folders.insert("$INSTDIR\\data");
        std::set<std::string> removed;
        // A list, not a set, because the order in which folders are removed is checked too.
        std::vector<std::string> removedFolders;
        bool keyRemoved = false;
        for (const auto& words : sectionOf(script, "Section \"Uninstall\"")) {
            if (words[0] == "Delete") {
                // insert() reports whether the path was new, so a file deleted twice fails here
                // although the set would look the same.
                EXPECT_TRUE(removed.insert(words[1]).second) << words[1];
            } else if (words[0] == "RMDir") {
                removedFolders.push_back(words[1]);
            } else if (words[0] == "DeleteRegKey") {
                // The script's text is compared, not its result, so the key appears as the
                // unexpanded ${UNINSTALL_KEY}.
                keyRemoved = words[1] == "HKCU" && words[2] == "${UNINSTALL_KEY}";
            }
        }
        // Equality works both ways: a file left behind and a file deleted that was never installed
        // both fail.
        EXPECT_EQ(removed, installed);
        // Everything but the last removal, as that one has to be $INSTDIR itself and is checked
        // next.
        EXPECT_EQ(std::set<std::string>(removedFolders.begin(), removedFolders.end() - 1), folders);
        EXPECT_EQ(removedFolders.back(), "$INSTDIR");
        const auto levels = std::find(removedFolders.begin(), removedFolders.end(), "$INSTDIR\\data\\levels");
        const auto data = std::find(removedFolders.begin(), removedFolders.end(), "$INSTDIR\\data");
        // RMDir without /r removes only an empty folder, so "data\levels" has to go before "data",
        // or "data" would stay behind.
        EXPECT_LT(levels, data);
        EXPECT_TRUE(keyRemoved);
        // The doubled '$' is the NSIS spelling of a plain one; sectionOf() leaves it as it stands
        // in the script.
        EXPECT_EQ(installed.count("$SMPROGRAMS\\Sky & $$Co's.lnk"), startMenu ? 1u : 0u);
        EXPECT_EQ(installed.count("$DESKTOP\\Sky & $$Co's.lnk"), 1u);
        EXPECT_EQ(installed.count("$INSTDIR\\Sky & $$Co's.exe"), 1u);
        EXPECT_EQ(installed.count("$INSTDIR\\data\\levels\\one.dat"), 1u);
    }
}

// Catches texts that NSIS would read as variables or that end a string early, and a missing
// entry value of those the uninstall list shows.
TEST(NsisScript, TextsAndTheEntry) {
    // Inside double quotes '$' is doubled, and a double quote, line break, carriage return or tab
    // is written as "$\" and a character. Backslashes, single quotes and backticks need no change
    // there.
    const std::map<std::string, std::string> strings = {
        {"plain", "\"plain\""},
        {"$INSTDIR", "\"$$INSTDIR\""},
        {"say \"hi\"", "\"say $\\\"hi$\\\"\""},
        {"two\nlines\r\tx", "\"two$\\nlines$\\r$\\tx\""},
        {"back\\slash 'single' `tick`", "\"back\\slash 'single' `tick`\""},
    };
    for (const auto& [text, expected] : strings) {
        EXPECT_EQ(nsisString(text), expected) << text;
    }
    // What makensis reads itself is taken as it stands.
    const std::map<std::string, std::string> compileTime = {
        {"Sky & $Co's", "\"Sky & $Co's\""},   {"say \"hi\"", "'say \"hi\"'"},  {"\"a\" 'b'", "`\"a\" 'b'`"},
        {"\"a\" 'b' `c`", "`\"a\" 'b' 'c'`"}, {"two\nlines", "\"two lines\""},
    };
    for (const auto& [text, expected] : compileTime) {
        EXPECT_EQ(nsisCompileTimeString(text), expected) << text;
    }
    const std::string script = nsisScript(samplePlan());
    // Each line is looked for with its line break, so nothing may follow it, but the order of the
    // lines is not checked. The product name shows both kinds of text: with '$$' where the
    // installer expands it at run time, with a single '$' in VIAddVersionKey. UninstallString is
    // put in single quotes so that the stored command keeps the double quotes around its path.
    for (const char* line :
         {"Name \"Sky & $$Co's\"", "InstallDir \"$LOCALAPPDATA\\Programs\\Sky & $$Co's\"",
          "RequestExecutionLevel user",
          "!define UNINSTALL_KEY \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\example.sky\"",
          "WriteRegStr HKCU \"${UNINSTALL_KEY}\" \"DisplayName\" \"Sky & $$Co's\"",
          "WriteRegStr HKCU \"${UNINSTALL_KEY}\" \"DisplayVersion\" \"${VERSION}\"",
          "!define VERSION \"2.5\"", "VIProductVersion \"2.5.0.0\"",
          "VIAddVersionKey /LANG=1033 ProductName \"Sky & $Co's\"",
          "VIAddVersionKey /LANG=1033 CompanyName 'Example \"Ltd\"'",
          "WriteRegStr HKCU \"${UNINSTALL_KEY}\" \"Publisher\" \"Example $\\\"Ltd$\\\"\"",
          "WriteRegStr HKCU \"${UNINSTALL_KEY}\" \"DisplayIcon\" \"$INSTDIR\\Sky & $$Co's.exe,0\"",
          "WriteRegStr HKCU \"${UNINSTALL_KEY}\" \"UninstallString\" '\"$INSTDIR\\uninstall.exe\"'",
          "WriteRegStr HKCU \"${UNINSTALL_KEY}\" \"QuietUninstallString\" '\"$INSTDIR\\uninstall.exe\" /S'",
          "WriteRegDWORD HKCU \"${UNINSTALL_KEY}\" \"EstimatedSize\" $0",
          "WriteRegStr HKCU \"${UNINSTALL_KEY}\" \"InstallLocation\" \"$INSTDIR\""}) {
        EXPECT_NE(script.find(std::string(line) + "\n"), std::string::npos) << line;
    }
    // No signing, no screen saver: neither is mentioned.
    EXPECT_EQ(script.find("!uninstfinalize"), std::string::npos);
    EXPECT_EQ(script.find("SCRNSAVE.EXE"), std::string::npos);
    InstallerPlan saver = samplePlan();
    saver.setAsScreensaver = true;
    // makensis puts the path of the finished uninstaller in place of %1. The command holds double
    // quotes, so the script has to wrap it in single ones, and "= 0" stops the compilation if the
    // command returns another code.
    saver.uninstallerFinalize = "\"/opt/vzpack\" sign --options-file sign.args \"%1\"";
    const std::string saverScript = nsisScript(saver);
    EXPECT_NE(
        saverScript.find("!uninstfinalize '\"/opt/vzpack\" sign --options-file sign.args \"%1\"' = 0\n"),
        std::string::npos)
        << saverScript;
    // This is the value in which Windows keeps the current user's screen saver.
    EXPECT_NE(saverScript.find("WriteRegStr HKCU \"Control Panel\\Desktop\" \"SCRNSAVE.EXE\" $0\n"),
              std::string::npos);
    EXPECT_NE(saverScript.find("WriteRegStr HKCU \"${UNINSTALL_KEY}\" \"PreviousScreenSaver\" $0\n"),
              std::string::npos);
}

// ---- the starter project

// Catches a starter project that does not build at once, one that is not named after its folder
// (a quote in the name breaking the TOML), and `new` overwriting an existing project.
TEST_F(ShippingCommandsTest, NewProjectBuildsAtOnce) {
#ifdef _WIN32
    // Windows allows neither a double quote nor a backslash in a folder's name, so the names here
    // use other characters that need care.
    const std::vector<std::string> names = {"night-sky", "Jo's $app & co"};
#else
    // A quote and a backslash in the folder's name must not break the project file's strings.
    const std::vector<std::string> names = {"night-sky", "Jo's \"quoted\" \\app"};
#endif
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The "projects" folder does not exist on the first pass, so `new` also has to create the
        // folders above the project.
        const fs::path project = dir_ / "projects" / pathFromUtf8(name);
        const Result made = run({"new", pathToUtf8(project)});
        ASSERT_EQ(made.code, 0) << made.err;
        // The complete list is compared, so a leftover or an additional file fails as well as a
        // missing one.
        std::set<std::string> files;
        for (const auto& entry : fs::directory_iterator(project)) {
            files.insert(pathToUtf8(entry.path().filename()));
        }
        EXPECT_EQ(files,
                  (std::set<std::string>{"README.md", "icon.ico", "main.as", "main.swf", "project.toml"}));
        // Builds the project exactly as `new` wrote it. The second pass replaces starter.exe from
        // the first.
        const Result built = run({"build", pathToUtf8(project / "project.toml"), "-o", p("starter.exe"),
                                  "--runtime", p("runtime.exe")});
        ASSERT_EQ(built.code, 0) << built.err;
        container::ProjectSettings s;
        container::ReadError error;
        // Reads the settings back from the packed program, so the checks below cover the whole way
        // from the folder's name through the TOML to the container.
        ASSERT_TRUE(container::loadContainer(dir_ / "starter.exe", s, &error)) << error.what;
        // The name has to come back unchanged: quotes and backslashes escaped in the project file
        // must be plain again after reading.
        EXPECT_EQ(wideToUtf8(s.title), name);
        ASSERT_EQ(s.forms.size(), 1u);
        EXPECT_EQ(wideToUtf8(s.forms[0].title), name);
        EXPECT_EQ(s.globalVariables.count(L"greeting"), 1u);
        // The movie is a Flash 8 movie, played through the bridge movie.
        const auto movie = readWholeFile(project / "main.swf");
        ASSERT_TRUE(movie.has_value());
        // A movie file starts with eight bytes of signature, version and length; this check also
        // keeps the reads below inside the data.
        ASSERT_GE(movie->size(), 8u);
        EXPECT_EQ(std::string(movie->begin(), movie->begin() + 3), "FWS");
        // The byte after the signature is the Flash version, and "FWS" marks a movie that is not
        // compressed.
        EXPECT_EQ((*movie)[3], 8);
        const auto readmeBytes = readWholeFile(project / "README.md");
        ASSERT_TRUE(readmeBytes.has_value());
        const std::string readme(readmeBytes->begin(), readmeBytes->end());
        EXPECT_NE(readme.find("# " + name + "\n"), std::string::npos);

        // A second `new` into the same folder changes nothing.
        text("projects/" + name + "/main.as", "// mine");
        const Result again = run({"new", pathToUtf8(project)});
        EXPECT_EQ(again.code, 2);
        EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
        EXPECT_EQ(*readWholeFile(project / "main.as"), bytesOf("// mine"));
    }
    // Without a folder there is nothing to create, so this is a usage mistake.
    EXPECT_EQ(run({"new"}).code, 2);
}

// ---- vzpack run

#ifndef _WIN32
// Catches `run` not passing the arguments after --, starting elsewhere than the project's
// folder, losing the application's exit code, or leaving its temporary file; and no Wine taken
// for success. A stand-in for Wine records what it was given.
TEST_F(ShippingCommandsTest, RunPassesArgumentsAndTheExitCode) {
    // The project sits in a folder of its own below dir_, so the start folder can be told from
    // others, and its movie path is taken relative to the project file.
    text("app/project.toml", "title = \"t\"\n[[form]]\nmovie = \"../main.swf\"\n");
    const fs::path record = dir_ / "record.txt";
    text("wine",
         "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; test -f \"$1\" && echo exists; } > '" +
             pathToUtf8(record) + "'\nexit 7\n");
    // The script was written as an ordinary file and cannot be started without the permission to
    // execute.
    fs::permissions(dir_ / "wine", fs::perms::owner_all);
    {
        // Lives only in this block, so the variable is back to its old state before the part
        // without Wine begins.
        ScopedEnvironment wine("VZ_WINE", p("wine").c_str());
        const Result r = run(
            {"run", p("app/project.toml"), "--runtime", p("runtime.exe"), "--", "one", "two words", "--x"});
        // 7 is neither success nor the 2 that vzpack uses for mistakes, so it can only have come
        // from the program started.
        EXPECT_EQ(r.code, 7) << r.err;
    }
    const auto seen = readWholeFile(record);
    ASSERT_TRUE(seen.has_value());
    std::istringstream lines(std::string(seen->begin(), seen->end()));
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) {
        got.push_back(line);
    }
    // Six lines: the folder, the packed program, its three arguments and "exists". The check has
    // to stop the test because the lines below index into the list.
    ASSERT_EQ(got.size(), 6u) << std::string(seen->begin(), seen->end());
    // Compares the folders themselves, since `pwd` may print another spelling if a link is on the
    // way.
    EXPECT_TRUE(fs::equivalent(got[0], dir_ / "app"));
    EXPECT_TRUE(got[1].ends_with("/app.exe]")) << got[1];
    EXPECT_EQ(got[2], "[one]");
    EXPECT_EQ(got[3], "[two words]");
    EXPECT_EQ(got[4], "[--x]");
    EXPECT_EQ(got[5], "exists");
    EXPECT_FALSE(fs::exists(got[1].substr(1, got[1].size() - 2)));

    // Both ways to Wine are closed: no variable names it, and PATH leads to a folder this test
    // does not create.
    ScopedEnvironment noWine("VZ_WINE", nullptr);
    ScopedEnvironment noPath("PATH", p("empty").c_str());
    const Result r = run({"run", p("app/project.toml"), "--runtime", p("runtime.exe")});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("needs Wine"), std::string::npos) << r.err;
    EXPECT_EQ(run({"run", p("app/project.toml"), "extra"}).code, 2);
}
#endif

// ---- other programs

#ifdef _WIN32
fs::path shell() {
    // The full path from the system folder finds the shell without help from PATH.
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return fs::path(folder) / L"cmd.exe";
}
// /c makes cmd run the one command and end with its exit code; -c does the same for sh.
std::vector<std::string> shellArgs(const std::string& command) {
    return {"/c", command};
}
#else
fs::path shell() {
    return "/bin/sh";
}
std::vector<std::string> shellArgs(const std::string& command) {
    return {"-c", command};
}
#endif

// Catches a lost exit code or output, a program that outlives its timeout (or a wait that does
// not end), and a program that cannot start reported as one that ran.
TEST(ChildProcess, ExitCodesOutputAndTimeouts) {
    ChildOptions capture;
    capture.captureOutput = true;
    // The same command works in both shells. It ends in 3, so a lost exit code cannot pass for
    // success, and the output is only searched for "one" because line endings differ between the
    // systems.
    const ChildOutcome echoed = runChild(shell(), shellArgs("echo one&& exit 3"), capture);
    EXPECT_TRUE(echoed.started);
    EXPECT_EQ(echoed.exitCode, 3);
    EXPECT_NE(echoed.output.find("one"), std::string::npos) << echoed.output;

    // It starts in the folder asked for: the one with the marker file.
    const fs::path here =
        fs::temp_directory_path() / ("vzpack-child-" + std::to_string(std::random_device{}()));
    fs::create_directories(here);
    ASSERT_TRUE(writeWholeFile(here / "marker.txt", bytesOf("m")));
    // Starts from the capturing options, as the answer is read from the program's output.
    ChildOptions inFolder = capture;
    inFolder.workingDirectory = here;
#ifdef _WIN32
    const ChildOutcome where = runChild(shell(), shellArgs("if exist marker.txt echo found"), inFolder);
#else
    const ChildOutcome where = runChild(shell(), shellArgs("test -f marker.txt && echo found"), inFolder);
#endif
    EXPECT_NE(where.output.find("found"), std::string::npos) << where.output;
    std::error_code ignored;
    fs::remove_all(here, ignored);

    ChildOptions bounded = capture;
    bounded.timeout = std::chrono::milliseconds(500);
    const auto start = std::chrono::steady_clock::now();
#ifdef _WIN32
    // The loop runs inside cmd itself and starts no further program, so ending cmd ends all of it.
    const ChildOutcome slow = runChild(shell(), shellArgs("for /L %i in (1,1,2000000000) do @rem"), bounded);
#else
    // `exec` turns the shell into the sleep, so the process stopped at the timeout is the sleep
    // itself. A shell waiting for a child could be stopped while the child ran on and held the
    // output open.
    const ChildOutcome slow = runChild(shell(), shellArgs("exec sleep 30"), bounded);
#endif
    EXPECT_TRUE(slow.timedOut);
    // Well above the 500 ms timeout, to leave room for a slow machine, but below the 30 seconds of
    // the sleep, so waiting for its natural end would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

    // The folder was removed above, so nothing can exist at this path.
    const ChildOutcome missing = runChild(here / "no-such-program", {});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.why.empty());
}

// Catches arguments with blanks, quotes or backslashes that a Windows program would split
// differently from what was given.
TEST(ChildProcess, WindowsCommandLineQuoting) {
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"plain", L"plain"},
        {L"two words", L"\"two words\""},
        {L"", L"\"\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"C:\\dir\\", L"C:\\dir\\"},
        {L"C:\\my dir\\", L"\"C:\\my dir\\\\\""},
        {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
    };
    for (const auto& [arg, quoted] : cases) {
        EXPECT_EQ(windowsCommandLine(L"p", {arg}), L"p " + quoted) << wideToUtf8(arg);
    }
#ifdef _WIN32
    std::vector<std::wstring> args;
    for (const auto& c : cases) {
        args.push_back(c.first);
    }
    int count = 0;
    // Splits the line with the system's own function, so the round trip is checked against Windows
    // and not only against the expected strings above. The program's path has a blank, so it needs
    // quoting as well.
    LPWSTR* split = CommandLineToArgvW(windowsCommandLine(L"C:\\p q\\x.exe", args).c_str(), &count);
    ASSERT_NE(split, nullptr);
    // One more than the arguments, for the program's path in front. An empty argument that got
    // lost would show here.
    ASSERT_EQ(count, static_cast<int>(args.size()) + 1);
    EXPECT_STREQ(split[0], L"C:\\p q\\x.exe");
    for (std::size_t i = 0; i < args.size(); ++i) {
        EXPECT_EQ(std::wstring(split[i + 1]), args[i]);
    }
    // The array and its strings are a single block, so this one call releases them all.
    LocalFree(split);
#endif
}

// Catches signing keys that cannot work (half a pair, both kinds, a missing file) let through to
// osslsigncode, and options given without their value.
TEST(Signing, KeysAreCheckedFirst) {
    // The test's own source serves as a file that exists, provided that the path the compiler
    // recorded can be opened from where the test runs.
    const std::string present = __FILE__;
    struct Case {
        // Filled by position: the PKCS#12 file, the certificate, the key, the password file and
        // the timestamp server.
        SigningKeys keys;
        const char* problem; // nullptr: none
    };
    // No keys at all is fine, as signing is optional. A password file alone is refused, because it
    // says nothing about what to sign with.
    const std::vector<Case> cases = {
        {{"", present, present, "", ""}, nullptr},
        {{present, "", "", present, "http://ts.example"}, nullptr},
        {{"", "", "", "", ""}, nullptr},
        {{"", present, "", "", ""}, "--sign-cert needs --sign-key"},
        {{"", "", present, "", ""}, "--sign-key needs --sign-cert"},
        {{present, present, present, "", ""}, "not both"},
        {{"", "", "", present, ""}, "need the keys"},
        {{"gone.p12", "", "", "", ""}, "--sign-pkcs12: file 'gone.p12' not found"},
    };
    for (const Case& c : cases) {
        const auto problem = signingKeysProblem(c.keys);
        if (c.problem == nullptr) {
            EXPECT_FALSE(problem.has_value()) << *problem;
        } else {
            ASSERT_TRUE(problem.has_value()) << c.problem;
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        }
    }
    // These files do not exist, which does not matter here: the checks below only turn the names
    // into options and open nothing.
    const SigningKeys pem{"", "cert.pem", "key.pem", "pass.txt", "http://ts.example"};
    EXPECT_EQ(pem.osslsigncodeOptions(),
              (std::vector<std::string>{"-certs", "cert.pem", "-key", "key.pem", "-readpass", "pass.txt",
                                        "-h", "sha256", "-t", "http://ts.example"}));
    // For `vzpack sign` started elsewhere (by makensis, in its work folder): files made absolute.
    const std::string lines = pem.optionLines();
    // Each option and its value have a line of their own, in the form the packer's command line
    // uses. Only file names are made absolute; the timestamp server stays as given.
    EXPECT_EQ(lines, "--sign-cert\n" + pathToUtf8(fs::absolute("cert.pem")) + "\n--sign-key\n" +
                         pathToUtf8(fs::absolute("key.pem")) + "\n--sign-pass-file\n" +
                         pathToUtf8(fs::absolute("pass.txt")) + "\n--sign-timestamp\nhttp://ts.example\n");
    const SigningKeys pkcs12{"a.p12", "", "", "", ""};
    // Parts that are empty leave no option behind, while the sha256 digest is asked for with
    // either kind of key.
    EXPECT_EQ(pkcs12.osslsigncodeOptions(), (std::vector<std::string>{"-pkcs12", "a.p12", "-h", "sha256"}));
    std::ostringstream err;
    std::vector<std::string> args = {"build", "--sign-cert"};
    // Points at the option, which is the last argument, so there is no value after it to take.
    std::size_t i = 1;
    SigningKeys keys;
    // -1 reports the mistake to the caller, with the reason already written to err.
    EXPECT_EQ(takeSigningOption(args, i, keys, err), -1);
    EXPECT_NE(err.str().find("--sign-cert needs a value"), std::string::npos);
}

} // namespace
} // namespace vz::vzpack
