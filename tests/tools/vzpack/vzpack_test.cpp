// The packer end to end (in process): project file -> packed file -> container, errors, inspect.
#include "tools/vzpack/vzpack.h"

#include "container/container_reader.h"
#include "container/marker.h"
#include "container/scramble.h"
#include "platform/read_file.h"
#include "tests/tools/vzpack/pe_fixture.h"
#include "tools/vzpack/pe_image.h"
#include "tools/vzpack/resource_tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace vz::vzpack {
namespace {

namespace fs = std::filesystem;
using container::Bytes;

// Copies the string's characters one for one, with no terminator added, so bytesOf("MZ") is two
// bytes long. Tests use it both to write input files and to state the bytes they expect back.
Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Starts with the signature "FWS" and puts the version in the fourth byte, so swf(9) begins 'F',
// 'W', 'S', 9. The version tells the two fixture movies apart: it comes back through
// movieVersion() and as "swfVersion" in the inspect output.
Bytes swf(std::uint8_t version) {
    Bytes b = bytesOf("FWS");
    b.push_back(version);
    const Bytes rest = bytesOf("\x20\0\0\0 movie body bytes ....");
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// What one in-process run left behind: the exit code and everything written to its two streams.
// The tests below expect 0 for success, 2 for a bad command line, project or runtime, and 1 for a
// file that inspect cannot read.
struct Result {
    int code;
    std::string out;
    std::string err;
};

// GoogleTest builds a new fixture object for each test, so each test starts with its own folder
// and the same three files. Cases looped over inside one test share that folder, so they have to
// rewrite or remove what an earlier round left there.
class VzpackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("vzpack-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        // These 18 bytes are not a PE file. That is enough for plain packing, and their length is
        // the source of the offsets 18 and 26 expected further down. Tests that edit resources
        // overwrite this file with a real PE fixture.
        file("runtime.exe", bytesOf("MZ pretend runtime"));
        file("main.swf", swf(9));
        file("second.swf", swf(8));
    }
    void TearDown() override {
        // With the error_code overload a folder that cannot be removed does not throw out of
        // TearDown, so cleaning up cannot fail a test.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // The fatal assertion needs a function that returns void. It leaves only this helper: the test
    // is marked as failed, but its next line still runs. Folders in the name must exist already.
    void file(const std::string& name, const Bytes& bytes) {
        ASSERT_TRUE(writeWholeFile(dir_ / name, bytes));
    }
    void text(const std::string& name, const std::string& s) { file(name, bytesOf(s)); }
    // Command-line arguments are plain strings, so the path is turned into UTF-8 here instead of
    // being passed as fs::path.
    std::string p(const std::string& name) const { return pathToUtf8(dir_ / name); }

    // Calls the packer's entry point with string streams in place of the console. The arguments
    // exclude the program name; self stands for the packer's own path, from which the default
    // runtime is looked up. A default argument cannot use dir_, so an empty path selects
    // dir_/bin/vzpack, a place that exists only if a test creates it.
    Result run(std::vector<std::string> args, const fs::path& self = {}) {
        std::ostringstream out;
        std::ostringstream err;
        const int code = vzpack::run(args, self.empty() ? dir_ / "bin" / "vzpack" : self, out, err);
        return {code, out.str(), err.str()};
    }
    // Overwrites project.toml, then packs it to out.exe. The runtime is named explicitly, so the
    // default lookup plays no part. Extra arguments go at the end, for example
    // {"--format-version", "4"}.
    Result build(const std::string& toml, std::vector<std::string> extra = {}) {
        text("project.toml", toml);
        std::vector<std::string> args = {"build",      p("project.toml"), "-o",
                                         p("out.exe"), "--runtime",       p("runtime.exe")};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }
    // Reads out.exe with the container reader, so a test checks what a consumer of the file gets
    // and not what the packer says it wrote. The check is non-fatal because a fatal one cannot be
    // used in a function that returns a value; after a failed load the caller goes on with
    // whatever s holds.
    container::ProjectSettings readBack() {
        container::ProjectSettings s;
        container::ReadError error;
        EXPECT_TRUE(container::loadContainer(dir_ / "out.exe", s, &error)) << error.what;
        return s;
    }
    fs::path dir_;
};

constexpr char kFullProject[] = R"(
format-version = 11
title = "Full \u00e9"
run-mode = "kiosk"
tray-icon = true
taskbar = false
password = "pw"
ask-password = true
variable-storage = "plain"
tray-icon-image = "icon.ico"
plugins = ["a.pelkd", "b.pelkd"]

[splash]
image = "splash.bmp"
show = true
width = 320
height = 200
time = 1500

[library]
"notes.txt" = "notes.txt"

[secure-variables]
token = "t0k\u00e9n"

[global-variables]
path = 'C:\data'
empty = ""

[reserved]
text-4 = "four"
text-8 = "eight"
values = ["v1", "v2"]
numbers-15 = [1, 2, 3, 4]
flag-15 = true
text-15 = "fifteen"
number-17 = 17
texts-22 = ["a", "b", "c", "d", "e", "f", "g"]
flag-23 = true

[[form]]
format-version = 12
name = "main"
title = "Main window"
movie = "main.swf"
centred = true
x = -5
y = 7
position-unit = "percent"
width = 50
height = 60
size-unit = "percent"
window-type = "shaped"
mask = "mask.bmp"
border-style = "sizeable-tool"
maximize-box = false
minimize-box = false
system-menu = false
initial-state = "maximized"
scaling = true
show-all = true
visible = false
always-on-top = true
alpha = 128
fade-in = true
fade-out = true
escape-closes = true
alt-f4-closes = false
background-color = "#102030"
popup-frame = false
mouse-left = "drag"
mouse-middle = "ignore"
mouse-right = 7
fixed-player-size = true
surround-color = 0x405060
player-width = 400
player-height = 300
second-movie = "second.swf"
extra-block = "notes.txt"
block-11 = "notes.txt"

[form.reserved]
numbers-13 = [13, -13]
number-15 = 15
text-17 = "seventeen"
number-30 = 30

[[form]]
movie = "second.swf"
)";

// Writes the files kFullProject names besides the two movies from SetUp. It has to run before the
// build, since a named file that is not found is an error. The two plugins have different contents
// so that a swapped order shows.
void writeFullFiles(VzpackTest& t, const fs::path& dir) {
    (void)t;
    ASSERT_TRUE(writeWholeFile(dir / "icon.ico", bytesOf("ICON DATA ICON DATA")));
    ASSERT_TRUE(writeWholeFile(dir / "splash.bmp", bytesOf("BM splash")));
    ASSERT_TRUE(writeWholeFile(dir / "mask.bmp", bytesOf("BM mask")));
    ASSERT_TRUE(writeWholeFile(dir / "a.pelkd", bytesOf("plugin A")));
    ASSERT_TRUE(writeWholeFile(dir / "b.pelkd", bytesOf("plugin B")));
    ASSERT_TRUE(writeWholeFile(dir / "notes.txt", bytesOf("some notes")));
}

// Catches any project key that does not reach its container field (or lands in the wrong one).
TEST_F(VzpackTest, EveryKeyReachesItsField) {
    writeFullFiles(*this, dir_);
    const Result r = build(kFullProject);
    // Fatal, because without a packed file the checks on its contents would only bury the packer's
    // own message.
    ASSERT_EQ(r.code, 0) << r.err;
    const auto s = readBack();
    EXPECT_EQ(s.formatVersion, 11);
    EXPECT_EQ(s.title, L"Full \u00e9");
    // Choice words are stored as numbers: "kiosk" becomes 2 here, and below "percent" becomes 1,
    // "shaped" 2, "sizeable-tool" 3 and "maximized" 2. A renumbered choice fails here even if the
    // packer and its messages agree with each other.
    EXPECT_EQ(s.runMode, 2);
    EXPECT_TRUE(s.trayIcon);
    EXPECT_FALSE(s.taskbar);
    EXPECT_EQ(s.password, L"pw");
    EXPECT_TRUE(s.askPassword);
    EXPECT_EQ(s.trayIconImageBytes(), bytesOf("ICON DATA ICON DATA"));
    // Compares the whole list, so the order of the plugins in the project has to survive as well
    // as their contents.
    EXPECT_EQ(s.pluginModuleFiles(), (std::vector<Bytes>{bytesOf("plugin A"), bytesOf("plugin B")}));
    EXPECT_TRUE(s.splash);
    EXPECT_EQ(s.splashImageBytes(), bytesOf("BM splash"));
    EXPECT_EQ(s.splashWidth, 320);
    EXPECT_EQ(s.splashHeight, 200);
    EXPECT_EQ(s.splashTime, 1500);
    EXPECT_EQ(s.libraryFile(L"notes.txt"), bytesOf("some notes"));
    // The accented letter checks the way from the project's text to wide characters, as well as
    // the storing of the secret itself.
    EXPECT_EQ(s.secureVariable(L"token"), std::optional<std::wstring>(L"t0k\u00e9n"));
    EXPECT_EQ(s.globalVariable(L"path"), std::optional<std::wstring>(L"C:\\data"));
    EXPECT_EQ(s.globalVariable(L"empty"), std::optional<std::wstring>(L""));
    EXPECT_EQ(s.reserved4, L"four");
    EXPECT_EQ(s.reserved8, L"eight");
    // Fatal, as the next check indexes the second element.
    ASSERT_EQ(s.reservedValues.size(), 2u);
    EXPECT_EQ(s.reservedValues[1].text(), L"v2");
    EXPECT_EQ(s.reserved15, (std::array<std::int32_t, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(s.reserved15Flag);
    EXPECT_EQ(s.reserved15Text, L"fifteen");
    EXPECT_EQ(s.reserved17, 17);
    // Index 6 is the last of the seven texts, so a list cut short or shifted by one does not pass.
    EXPECT_EQ(s.reserved22[6], L"g");
    EXPECT_TRUE(s.reserved23);

    // Fatal, because both forms are taken by index below.
    ASSERT_EQ(s.forms.size(), 2u);
    const auto& f = s.forms[0];
    EXPECT_EQ(f.formatVersion, 12);
    EXPECT_EQ(f.name, L"main");
    EXPECT_EQ(f.title, L"Main window");
    EXPECT_EQ(f.movieBytes(), swf(9));
    EXPECT_TRUE(f.centred);
    EXPECT_EQ(f.x, -5);
    EXPECT_EQ(f.y, 7);
    EXPECT_EQ(f.positionUnit, 1);
    EXPECT_EQ(f.width, 50);
    EXPECT_EQ(f.height, 60);
    EXPECT_EQ(f.sizeUnit, 1);
    EXPECT_EQ(f.windowType, 2);
    EXPECT_EQ(f.maskImageBytes(), bytesOf("BM mask"));
    EXPECT_EQ(f.borderStyle, 3);
    EXPECT_FALSE(f.maximizeBox);
    EXPECT_FALSE(f.minimizeBox);
    EXPECT_FALSE(f.systemMenu);
    EXPECT_EQ(f.initialState, 2);
    // Two keys meet in one field here: with scaling and show-all both true, the form's scale text
    // is "ShowAll".
    EXPECT_EQ(f.scaleText(), L"ShowAll");
    EXPECT_FALSE(f.visibleAtStart);
    EXPECT_TRUE(f.alwaysOnTop);
    EXPECT_EQ(f.alpha, 128);
    EXPECT_EQ(f.fadeIn, 1);
    EXPECT_EQ(f.fadeOut, 1);
    EXPECT_TRUE(f.escapeCloses);
    EXPECT_FALSE(f.altF4Closes);
    // Colours may be written in two ways, and each keeps its digits in order: the text "#102030"
    // gives 0x102030, and the integer 0x405060 of surround-color arrives unchanged.
    EXPECT_EQ(f.backgroundColor, 0x102030);
    EXPECT_FALSE(f.popupFrame);
    EXPECT_EQ(f.leftButton, 2);
    EXPECT_EQ(f.middleButton, 1);
    // The project gives a bare 7 here, while the other two buttons use words. A number is passed
    // through as it is.
    EXPECT_EQ(f.rightButton, 7);
    EXPECT_TRUE(f.fixedPlayerSize);
    EXPECT_EQ(f.surroundColor, 0x405060);
    EXPECT_EQ(f.playerWidth, 400);
    EXPECT_EQ(f.playerHeight, 300);
    // The field holds the second movie in its scrambled form, so the test runs movieScramble over
    // it with the addend for movie blocks to get the plain bytes. The first movie needs no such
    // step because movieBytes() already returns them plain.
    EXPECT_EQ(container::movieScramble(f.secondMovie, container::addendOf(container::BlockKind::Movie)),
              swf(8));
    EXPECT_EQ(f.extraBlock, bytesOf("some notes"));
    EXPECT_EQ(f.block11, bytesOf("some notes"));
    EXPECT_EQ(f.reserved13, (std::array<std::int32_t, 2>{13, -13}));
    EXPECT_EQ(f.reserved15, 15);
    EXPECT_EQ(f.reserved17, L"seventeen");
    EXPECT_EQ(f.reserved30, 30);
    // The second form shows the defaults.
    const auto& g = s.forms[1];
    // The 8 shows that this form got second.swf and not the first form's movie, whose version is
    // 9.
    EXPECT_EQ(g.movieVersion(), std::optional<std::uint8_t>(8));
    EXPECT_EQ(g.title, L"form");
    EXPECT_TRUE(g.popupFrame);
    EXPECT_TRUE(g.visibleAtStart);
    EXPECT_EQ(g.alpha, 255);

    // The packed file starts with the runtime, unchanged.
    const auto packed = readWholeFile(dir_ / "out.exe");
    ASSERT_TRUE(packed.has_value());
    const Bytes runtime = bytesOf("MZ pretend runtime");
    // Compares only the 18 bytes of the runtime; the marker and the container come after them.
    EXPECT_TRUE(std::equal(runtime.begin(), runtime.end(), packed->begin()));
}

// Catches inspect output missing deciphered values, block digests or the version byte.
TEST_F(VzpackTest, InspectShowsFields) {
    writeFullFiles(*this, dir_);
    ASSERT_EQ(build(kFullProject).code, 0);
    const Result r = run({"inspect", p("out.exe")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.err.empty());
    // The container offset is the 18 bytes of the runtime plus the 8 bytes of the marker, which
    // makes 26. The path is looked for with two backslashes because JSON escapes the single one in
    // C:\data.
    for (const char* needle :
         {"\"path\": \"C:\\\\data\"", "\"swfVersion\": 9", "\"swfVersion\": 8", "\"runMode\": 2",
          "\"storedSize\":", "\"unpacks\": true", "\"sha256\": \"", "\"containerOffset\": 26"}) {
        EXPECT_NE(r.out.find(needle), std::string::npos) << needle << "\n" << r.out;
    }
}

// Catches secure variables and the start-up password printed in clear without being asked for
// (an inspect output ends up in logs and bug reports), and the option that asks not working.
TEST_F(VzpackTest, InspectHidesSecretsUnlessAsked) {
    writeFullFiles(*this, dir_);
    ASSERT_EQ(build(kFullProject).code, 0);
    // One command line, and whether the secrets should appear in clear. The option is tried both
    // before and after the file name, since its place must not matter.
    struct Case {
        std::vector<std::string> args;
        bool shown;
    };
    const std::vector<Case> cases = {
        {{"inspect", p("out.exe")}, false},
        {{"inspect", "--show-secrets", p("out.exe")}, true},
        {{"inspect", p("out.exe"), "--show-secrets"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const Result r = run(c.args);
        ASSERT_EQ(r.code, 0) << r.err;
        const bool clearToken = r.out.find("t0k\xC3\xA9n") != std::string::npos;
        const bool clearPassword = r.out.find("\"password\": \"pw\"") != std::string::npos;
        EXPECT_EQ(clearToken, c.shown) << r.out;
        EXPECT_EQ(clearPassword, c.shown) << r.out;
        // Not finding the clear text is not enough, as leaving the entries out would also achieve
        // that. The names must still be listed, with "<hidden>" as their value.
        if (!c.shown) {
            EXPECT_NE(r.out.find("\"token\": \"<hidden>\""), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("\"password\": \"<hidden>\""), std::string::npos) << r.out;
        }
        // Global variables are no secret.
        EXPECT_NE(r.out.find("\"path\": \"C:\\\\data\""), std::string::npos) << r.out;
    }
    // An empty password hides nothing and stays empty.
    EXPECT_NE(inspectJson("x.exe", 0, container::ProjectSettings{}).find("\"password\": \"\""),
              std::string::npos);
}

// Catches inspect JSON made invalid by a file name (command-line bytes) with control characters,
// quotes or bytes that are not UTF-8: they must be escaped, and bad bytes written as U+FFFD.
TEST(VzpackInspectJson, FileNameIsEscaped) {
    const std::string json =
        inspectJson(std::string("a\"\x01\xff\xc3\xa9.exe"), 7, container::ProjectSettings{});
    EXPECT_NE(json.find("\"file\": \"a\\\"\\u0001\\ufffd\xc3\xa9.exe\""), std::string::npos) << json;
}

// One project text and a piece of the message it must cause. The expected text is searched for
// anywhere in the error output, so it may leave out the start or the end of the message. The first
// field only labels a failure.
struct ErrorCase {
    const char* what;
    std::string toml;
    std::string expected; // "project.toml:LINE: key: text" with the folder part left out
};

// Catches mistakes accepted silently, reported without their line or key, or leaving output.
TEST_F(VzpackTest, ProjectMistakesAreReportedWithLineAndKey) {
    const std::vector<ErrorCase> cases = {
        {"unknown key", "titel = \"x\"\n[[form]]\nmovie = \"main.swf\"\n",
         "project.toml:1: titel: unknown key 'titel' (did you mean 'title'?)"},
        {"wrong type", "[[form]]\nmovie = \"main.swf\"\nalpha = \"high\"\n",
         "project.toml:3: form[1].alpha: expected an integer"},
        {"out of range", "[[form]]\nmovie = \"main.swf\"\nalpha = 256\n",
         "project.toml:3: form[1].alpha: value 256 is outside 0 to 255"},
        {"missing movie", "title = \"t\"\n\n[[form]]\nname = \"x\"\n", "form[1].movie: missing"},
        {"missing file", "[[form]]\nmovie = \"nope.swf\"\n",
         "project.toml:2: form[1].movie: file 'nope.swf' not found"},
        {"bad choice", "run-mode = \"fast\"\n[[form]]\nmovie = \"main.swf\"\n",
         "project.toml:1: run-mode: expected one of"},
        {"bad colour", "[[form]]\nmovie = \"main.swf\"\nbackground-color = \"red\"\n",
         "project.toml:3: form[1].background-color: expected a colour"},
        {"no forms", "title = \"t\"\n", "form: the project needs at least one [[form]]"},
        {"syntax", "title = \"t\n", "project.toml:1: (syntax):"},
        {"password flag without password", "ask-password = true\n[[form]]\nmovie = \"main.swf\"\n",
         "project.toml:1: password: ask-password is true but the password is empty"},
        {"shaped without mask", "[[form]]\nmovie = \"main.swf\"\nwindow-type = \"shaped\"\n",
         "form[1].mask: a shaped window needs a mask image"},
        {"variable not text", "[global-variables]\nn = 5\n[[form]]\nmovie = \"main.swf\"\n",
         "project.toml:2: global-variables.n: expected a string"},
        {"unknown key in second form",
         "[[form]]\nmovie = \"main.swf\"\n[[form]]\nmovie = \"main.swf\"\nalhpa = 1\n",
         "project.toml:5: form[2].alhpa: unknown key 'alhpa' (did you mean 'alpha'?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = build(c.toml);
        // Project mistakes share exit code 2 with bad command lines; 1 is what inspect returns for
        // a file it cannot read.
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "out.exe"));
    }
}

// Catches a failed build that clobbers an earlier good output, or leaves temporary files.
TEST_F(VzpackTest, FailedBuildKeepsEarlierOutput) {
    ASSERT_EQ(build("[[form]]\nmovie = \"main.swf\"\n").code, 0);
    const auto before = readWholeFile(dir_ / "out.exe");
    EXPECT_EQ(build("[[form]]\nmovie = \"gone.swf\"\n").code, 2);
    // Compares the whole file, so the failed build must not have rewritten even a part of it.
    EXPECT_EQ(readWholeFile(dir_ / "out.exe"), before);
    // Building again replaces the file in place.
    EXPECT_EQ(build("title = \"again\"\n[[form]]\nmovie = \"main.swf\"\n").code, 0);
    EXPECT_EQ(readBack().title, L"again");
    std::size_t files = 0;
    // Counts the entries directly in the folder. The bin folder that run() names is never created
    // in this test, so it adds nothing to the count.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) {
        ++files;
    }
    EXPECT_EQ(files, 5u); // runtime, two movies, project, output: no temporary left
}

// Catches --format-version ignored, or later rows written for an older version.
TEST_F(VzpackTest, FormatVersionWritesOlderSettings) {
    const std::string toml =
        "password = \"pw\"\n[global-variables]\na = \"1\"\n[[form]]\nmovie = \"main.swf\"\n";
    // The versions lie on both sides of two limits: the password is stored from 7 on and global
    // variables from 9 on. Versions 1 and 4 therefore lose both, 8 keeps the password only, and 9
    // keeps both.
    for (const int v : {1, 4, 8, 9}) {
        SCOPED_TRACE(v);
        const Result r = build(toml, {"--format-version", std::to_string(v)});
        // Fields that an older version cannot hold lead to a warning, not to a failed build.
        ASSERT_EQ(r.code, 0);
        // Fields the version cannot store are named in a warning, never dropped silently.
        EXPECT_EQ(r.err.find("does not store password") != std::string::npos, v < 7) << r.err;
        // Each comparison works in both directions: the warning must be there when the field is
        // dropped and must be absent when it is stored.
        EXPECT_EQ(r.err.find("does not store global-variables") != std::string::npos, v < 9) << r.err;
        const auto s = readBack();
        EXPECT_EQ(s.formatVersion, v);
        EXPECT_EQ(s.password.empty(), v < 7);
        EXPECT_EQ(s.globalVariables.size(), v >= 9 ? 1u : 0u);
        EXPECT_EQ(s.forms.size(), 1u);
    }
}

// The arguments are all that follows the program name, so an empty list is a call without a
// command. The last field is a piece of the expected error output.
struct CliCase {
    const char* what;
    std::vector<std::string> args;
    int code;
    const char* err;
};

// Catches bad command lines accepted, or inspect failures without a byte offset.
TEST_F(VzpackTest, CommandLineAndInspectFailures) {
    text("project.toml", "[[form]]\nmovie = \"main.swf\"\n");
    // Builds a file that ends just after its container begins: 2 bytes of "MZ", 8 bytes of marker
    // and a single byte at offset 10. The reader finds the marker but cannot get past what follows
    // it, hence the offset 10 in the last case.
    Bytes truncated = bytesOf("MZ");
    const auto m = container::containerMarker();
    truncated.insert(truncated.end(), m.begin(), m.end());
    truncated.push_back(11);
    file("truncated.exe", truncated);
    // Code 2 means the command line was not accepted or no runtime was found; code 1 means that
    // inspect was called properly but could not read a container from the file.
    const std::vector<CliCase> cases = {
        {"no command", {}, 2, "no command"},
        {"unknown command", {"pack"}, 2, "unknown command"},
        {"build without -o", {"build", p("project.toml"), "--runtime", p("runtime.exe")}, 2, "-o"},
        {"bad version",
         {"build", p("project.toml"), "-o", p("o.exe"), "--format-version", "0"},
         2,
         "--format-version"},
        {"unknown option", {"build", p("project.toml"), "--fast"}, 2, "unknown option"},
        {"default runtime missing", {"build", p("project.toml"), "-o", p("o.exe")}, 2, "VerudevIZ.exe"},
        {"inspect unknown option", {"inspect", "--show", p("runtime.exe")}, 2, "unknown option --show"},
        {"inspect two files", {"inspect", p("a.exe"), p("b.exe")}, 2, "exactly one file"},
        {"inspect missing file", {"inspect", p("none.exe")}, 1, "cannot open the file at byte offset 0"},
        {"inspect without marker", {"inspect", p("runtime.exe")}, 1, "no container marker"},
        {"inspect truncated", {"inspect", p("truncated.exe")}, 1, "at byte offset 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = run(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // A failed inspect writes exactly one line to the error stream and nothing to standard
        // output, so a program reading the JSON never receives half a document.
        if (c.code == 1) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_TRUE(r.out.empty());
        }
    }
    // One check after the loop covers each build case that names o.exe as its output.
    EXPECT_FALSE(fs::exists(dir_ / "o.exe"));
}

// Catches the default runtime looked for anywhere but beside the packer.
TEST_F(VzpackTest, DefaultRuntimeBesideThePacker) {
    // The folder has to exist before file() writes into it.
    fs::create_directories(dir_ / "bin");
    file("bin/VerudevIZ.exe", bytesOf("MZ the real runtime"));
    text("project.toml", "[[form]]\nmovie = \"main.swf\"\n");
    const Result r = run({"build", p("project.toml"), "-o", p("out.exe")}, dir_ / "bin" / "vzpack.exe");
    ASSERT_EQ(r.code, 0) << r.err;
    const auto packed = readWholeFile(dir_ / "out.exe");
    ASSERT_TRUE(packed.has_value());
    // 19 is the length of "MZ the real runtime". The different text shows that this runtime was
    // packed and not the runtime.exe from SetUp.
    EXPECT_EQ(std::string(packed->begin(), packed->begin() + 19), "MZ the real runtime");
}

// Catches packing onto an already packed file, whose old container the runtime would find first.
TEST_F(VzpackTest, RuntimeWithMarkerIsRefused) {
    // The first build produces the input for the second: out.exe is then passed as the runtime.
    ASSERT_EQ(build("[[form]]\nmovie = \"main.swf\"\n").code, 0);
    text("project.toml", "[[form]]\nmovie = \"main.swf\"\n");
    const Result r = run({"build", p("project.toml"), "-o", p("again.exe"), "--runtime", p("out.exe")});
    EXPECT_EQ(r.code, 2);
    // The marker directly follows the 18 bytes of the pretend runtime, so 18 is where the search
    // must find it.
    EXPECT_NE(r.err.find("already holds a container marker at byte offset 18"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "again.exe"));
}

// ---- the application's icon and version information

const Resource* findResource(const std::vector<Resource>& all, std::uint16_t type, std::uint16_t name) {
    // Returns the first entry whose type and numeric name both match. The pointer leads into the
    // vector passed in, so it must not be used after that vector is gone.
    for (const Resource& r : all) {
        if (r.type == ResourceKey::of(type) && r.name == ResourceKey::of(name)) {
            return &r;
        }
    }
    // Nothing found gives a null pointer, which callers have to rule out before they read the
    // data.
    return nullptr;
}

// Parses the PE headers first, as reading the resources needs the parsed image as well as the
// file's bytes. A failure is recorded and an empty list returned, so later lookups with
// findResource then give null.
std::vector<Resource> resourcesOf(const Bytes& file) {
    std::string error;
    const auto image = parsePeImage(file, error);
    EXPECT_TRUE(image.has_value()) << error;
    if (!image) {
        return {};
    }
    auto resources = readResources(file, *image, error);
    EXPECT_TRUE(resources.has_value()) << error;
    return resources.value_or(std::vector<Resource>{});
}

// A PE file with the fixture's default resources and no signature, that is, a runtime whose icon
// and version information the packer can edit.
test::PeOptions fixtureRuntime() {
    test::PeOptions o;
    o.resources = test::defaultResources();
    return o;
}

// Catches project keys that do not reach the runtime's resources, defaults that do not follow
// the title and the output's name (a screen saver's ".scr" included), a container that no longer
// reads back after the edit, or a checksum left stale.
TEST_F(VzpackTest, IconAndVersionReachThePackedRuntime) {
    // Replaces the plain text file from SetUp, because setting an icon or version information is
    // refused on anything but a PE file.
    file("runtime.exe", test::makePe(fixtureRuntime()));
    file("app.ico", test::threeImageIcon());
    text("project.toml", "title = \"Night Sky\"\nicon = \"app.ico\"\n"
                         "[version-info]\nfile-version = \"2.5.1\"\ncompany = \"Example Ltd\"\n"
                         "copyright = \"(c) 2026 Example Ltd\"\n[[form]]\nmovie = \"main.swf\"\n");
    const Result r =
        run({"build", p("project.toml"), "-o", p("Night Sky.scr"), "--runtime", p("runtime.exe")});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto packed = readWholeFile(dir_ / "Night Sky.scr");
    ASSERT_TRUE(packed.has_value());
    const auto resources = resourcesOf(*packed);

    std::string error;
    const auto images = parseIconFile(test::threeImageIcon(), error);
    // 107 is also the name of the icon group in the fixture's default resources, so this checks
    // that the project's icon took the place of the existing group.
    const Resource* group = findResource(resources, kTypeGroupIcon, 107);
    ASSERT_NE(group, nullptr);
    // The test does not fix the numbers given to the single images. It reads them from the packed
    // group, rebuilds the group from those numbers and the images in the icon file, and then
    // checks that each number leads to the image at the same position.
    const auto ids = iconGroupIds(group->data);
    ASSERT_TRUE(ids.has_value());
    EXPECT_EQ(group->data, iconGroupResource(*images, *ids));
    for (std::size_t i = 0; i < ids->size(); ++i) {
        ASSERT_NE(findResource(resources, kTypeIcon, (*ids)[i]), nullptr);
        EXPECT_EQ(findResource(resources, kTypeIcon, (*ids)[i])->data, (*images)[i].data);
    }
    VersionInfo expected;
    // The project gives no product version, so both the number and the text are expected to follow
    // the file version 2.5.1.
    expected.fileVersion = *parseVersionNumber("2.5.1", error);
    expected.productVersion = expected.fileVersion;
    expected.strings = {
        {"CompanyName", L"Example Ltd"},
        {"FileDescription", L"Night Sky"},
        {"FileVersion", L"2.5.1"},
        {"InternalName", L"Night Sky"},
        {"LegalCopyright", L"(c) 2026 Example Ltd"},
        {"LegalTrademarks", L""},
        {"OriginalFilename", L"Night Sky.scr"},
        {"ProductName", L"Night Sky"},
        {"ProductVersion", L"2.5.1"},
        {"Comments", L""},
    };
    ASSERT_NE(findResource(resources, kTypeVersion, 1), nullptr);
    // Compares the finished resource byte for byte, so a missing or additional string fails the
    // test as well as a wrong one.
    EXPECT_EQ(findResource(resources, kTypeVersion, 1)->data, versionResource(expected));

    container::ProjectSettings s;
    container::ReadError readError;
    EXPECT_TRUE(container::loadContainer(dir_ / "Night Sky.scr", s, &readError)) << readError.what;
    EXPECT_EQ(s.title, L"Night Sky");
    const auto image = parsePeImage(*packed, error);
    // The expected sum is worked out by the fixture's own function over the complete packed file.
    // A checksum cannot include itself, which is why the function is told where the field lies.
    EXPECT_EQ(image->checksum, test::fixtureChecksum(*packed, image->checksumOffset()));

    // Keys given override every default.
    text("project.toml",
         "title = \"t\"\n[version-info]\nfile-version = \"1.2.3.4\"\nproduct-version = \"9\"\n"
         "product-name = \"P\"\nfile-description = \"D\"\ninternal-name = \"I\"\n"
         "original-filename = \"O.exe\"\ntrademarks = \"TM\"\ncomments = \"C\"\n"
         "[[form]]\nmovie = \"main.swf\"\n");
    // This second project has no icon, so the same run also serves the check that the runtime's
    // own icon group is kept.
    ASSERT_EQ(run({"build", p("project.toml"), "-o", p("o.exe"), "--runtime", p("runtime.exe")}).code, 0);
    expected.fileVersion = *parseVersionNumber("1.2.3.4", error);
    expected.productVersion = *parseVersionNumber("9", error);
    // The output is called o.exe while the key says "O.exe", so a packer that still used the
    // default would be noticed by the capital letter.
    expected.strings = {{"CompanyName", L""},           {"FileDescription", L"D"},
                        {"FileVersion", L"1.2.3.4"},    {"InternalName", L"I"},
                        {"LegalCopyright", L""},        {"LegalTrademarks", L"TM"},
                        {"OriginalFilename", L"O.exe"}, {"ProductName", L"P"},
                        {"ProductVersion", L"9"},       {"Comments", L"C"}};
    const auto second = resourcesOf(*readWholeFile(dir_ / "o.exe"));
    EXPECT_EQ(findResource(second, kTypeVersion, 1)->data, versionResource(expected));
    // Without an icon the runtime's icon group stays.
    EXPECT_EQ(findResource(second, kTypeGroupIcon, 107)->data,
              findResource(test::defaultResources(), kTypeGroupIcon, 107)->data);
}

// Catches icon and version mistakes accepted, or reported without the key and line.
TEST_F(VzpackTest, IconAndVersionMistakesAreReported) {
    // With a runtime that can be edited, the reported mistakes can only come from the project and
    // its icon files.
    file("runtime.exe", test::makePe(fixtureRuntime()));
    text("notes.ico", "these are notes, not an icon");
    file("empty.ico", test::icoFile({}));
    // An icon's directory has one byte for each side, with 0 standing for 256, so it cannot
    // express 512. The size in the expected message must therefore come from the PNG image itself.
    file("big.ico", test::icoFile({{0, 0, 1, 32, test::pngImage(512, 512)}}));
    const std::string form = "[[form]]\nmovie = \"main.swf\"\n";
    // The form is added to each text so that the project is otherwise complete. Two cases sit at a
    // limit: a version part has to fit in 16 bits, so 70000 is over 65535, and 1025 characters is
    // one more than the 1024 allowed. Version parts are counted from 1 in the message.
    const std::vector<ErrorCase> cases = {
        {"icon not an icon", "icon = \"notes.ico\"\n" + form,
         "project.toml:1: icon: 'notes.ico' is not an icon file"},
        {"icon without images", "icon = \"empty.ico\"\n" + form,
         "project.toml:1: icon: 'empty.ico' holds no images"},
        {"icon image too large", "icon = \"big.ico\"\n" + form,
         "icon: 'big.ico' image 1: is 512 x 512 pixels"},
        {"icon missing", "icon = \"gone.ico\"\n" + form, "project.toml:1: icon: file 'gone.ico' not found"},
        {"version out of range", "[version-info]\nfile-version = \"1.2.3.70000\"\n" + form,
         "project.toml:2: version-info.file-version: part 4 of \"1.2.3.70000\" (70000) is outside 0 to "
         "65535"},
        {"version not text", "[version-info]\nproduct-version = 3\n" + form,
         "project.toml:2: version-info.product-version: expected a version number"},
        {"version too many parts", "[version-info]\nfile-version = \"1.2.3.4.5\"\n" + form,
         "more than 4 parts"},
        {"unknown version key", "[version-info]\ncopyrigth = \"x\"\n" + form,
         "project.toml:2: version-info.copyrigth: unknown key 'copyrigth' (did you mean 'copyright'?)"},
        {"version text too long", "[version-info]\ncomments = \"" + std::string(1025, 'x') + "\"\n" + form,
         "version-info.comments: longer than 1024 characters"},
        {"version info not a table", "version-info = \"1.0\"\n" + form, "version-info: expected a table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = build(c.toml);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "out.exe"));
    }
}

// Catches a project that is not checked when no runtime is found (the user fixes the runtime,
// then meets the project's mistakes one run later).
TEST_F(VzpackTest, ProjectMistakesAreReportedWithoutARuntime) {
    text("project.toml",
         "titel = \"x\"\n[version-info]\nfile-version = \"x\"\n[[form]]\nmovie = \"nope.swf\"\n");
    const Result r = run({"build", p("project.toml"), "-o", p("out.exe")});
    EXPECT_EQ(r.code, 2);
    // All four messages must come from the same run: the packer has to go on collecting after the
    // first mistake instead of stopping there.
    for (const char* expected :
         {"project.toml:1: titel: unknown key", "project.toml:3: version-info.file-version",
          "project.toml:5: form[1].movie: file 'nope.swf' not found", "no VerudevIZ.exe found"}) {
        EXPECT_NE(r.err.find(expected), std::string::npos) << expected << "\n" << r.err;
    }
    // The places looked at are listed, the shipped runtime of the build trees among them.
    EXPECT_NE(r.err.find(pathToUtf8(fs::path("win64") / "shipped" / "VerudevIZ.exe")), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.exe"));
}

// Catches the packer of the host build not finding the shipped runtime of the Windows build
// trees beside it, or preferring one over the runtime beside itself.
TEST_F(VzpackTest, DefaultRuntimeFromTheBuildTrees) {
    // The chosen folder is also relative to dir_/build. It is looked for in the path printed by
    // the packer and in the bytes of the packed file.
    struct Case {
        const char* what;
        std::vector<std::string> present; // runtimes to create, relative to dir_/build
        std::string chosen;
    };
    // The order of preference is the packer's own folder, then win64, then win32. In the third
    // case win32 is created first, so the order of creation cannot be what decides.
    const std::vector<Case> cases = {
        {"win64 only", {"win64/shipped"}, "win64/shipped"},
        {"win32 only", {"win32/shipped"}, "win32/shipped"},
        {"both trees", {"win32/shipped", "win64/shipped"}, "win64/shipped"},
        {"one beside the packer", {"host/bin", "win64/shipped"}, "host/bin"},
    };
    text("project.toml", "[[form]]\nmovie = \"main.swf\"\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the runtimes of earlier rounds would remain: the win64 one from the first
        // case would be chosen in the second, which expects win32.
        fs::remove_all(dir_ / "build");
        for (const auto& place : c.present) {
            fs::create_directories(dir_ / "build" / place);
            file("build/" + place + "/VerudevIZ.exe", bytesOf("MZ runtime of " + place));
        }
        // The packer's folder build/host/bin is created only in the last case. In the others the
        // lookup has to work from the path it is given, without the folder being there.
        const Result r =
            run({"build", p("project.toml"), "-o", p("out.exe")}, dir_ / "build" / "host" / "bin" / "vzpack");
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("vzpack: runtime "), std::string::npos) << r.out;
        // The packer prints paths with the platform's separators, so the forward slashes of the
        // case are converted before the search.
        EXPECT_NE(r.out.find(pathToUtf8(fs::path(c.chosen).make_preferred())), std::string::npos) << r.out;
        const auto packed = readWholeFile(dir_ / "out.exe");
        // Each runtime carries the name of its own folder, for example "MZ runtime of
        // win64/shipped", so the first bytes of the packed file tell which one was really used.
        const std::string start = "MZ runtime of " + c.chosen;
        EXPECT_EQ(std::string(packed->begin(), packed->begin() + static_cast<std::ptrdiff_t>(start.size())),
                  start);
    }
}

// Catches a runtime the packer cannot edit silently packed with the runtime's own icon, a signed
// runtime whose signature the edit would break, and icon bytes that the runtime would take for
// its container's marker.
TEST_F(VzpackTest, RuntimesAndIconsThatCannotBeUsedAreRefused) {
    test::PeOptions signedRuntime = fixtureRuntime();
    signedRuntime.signature = true;
    file("signed.exe", test::makePe(signedRuntime));
    file("fixture.exe", test::makePe(fixtureRuntime()));
    file("app.ico", test::threeImageIcon());
    // The icon is a proper 32 x 32 PNG with the marker added behind it, so it gets as far as the
    // marker check. Resources lie before the container in the packed file, so a search from the
    // start would stop inside the icon.
    Bytes withMarker = test::pngImage(32, 32);
    const auto m = container::containerMarker();
    withMarker.insert(withMarker.end(), m.begin(), m.end());
    file("marker.ico", test::icoFile({{32, 32, 1, 32, withMarker}}));
    struct Case {
        const char* what;
        std::string toml;
        std::string runtime;
        std::string message;
    };
    const std::string form = "[[form]]\nmovie = \"main.swf\"\n";
    // The plain text runtime.exe is fine for projects that change nothing in it, as other tests
    // show. Any one of an icon, a [version-info] table (even one without keys) or a dpi-awareness
    // key calls for an edit, and that needs a PE file.
    const std::vector<Case> cases = {
        {"not a PE file", "icon = \"app.ico\"\n" + form, "runtime.exe",
         "cannot set the icon, version information and manifest in the runtime"},
        {"not a PE file (version only)", "[version-info]\n" + form, "runtime.exe",
         "not a Windows executable"},
        {"not a PE file (manifest only)", "dpi-awareness = \"system\"\n" + form, "runtime.exe",
         "not a Windows executable"},
        {"signed", "icon = \"app.ico\"\n" + form, "signed.exe", "it is signed already"},
        {"marker in the icon", "icon = \"marker.ico\"\n" + form, "fixture.exe",
         "holds the 8 bytes of the container marker"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written by hand instead of through build(), which always uses runtime.exe.
        text("project.toml", c.toml);
        const Result r = run({"build", p("project.toml"), "-o", p("out.exe"), "--runtime", p(c.runtime)});
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "out.exe"));
    }
}

// Catches a packed file whose checksum still covers only the runtime.
TEST_F(VzpackTest, ChecksumCoversTheContainer) {
    // The project sets no icon and no version information, so the checksum has to be renewed even
    // when the runtime's resources are left alone.
    file("runtime.exe", test::makePe(fixtureRuntime()));
    ASSERT_EQ(build("[[form]]\nmovie = \"main.swf\"\n").code, 0);
    const auto packed = readWholeFile(dir_ / "out.exe");
    std::string error;
    const auto image = parsePeImage(*packed, error);
    ASSERT_TRUE(image.has_value()) << error;
    // Rules out a field that was simply never filled in, before the value is compared with the sum
    // over runtime and container together.
    EXPECT_NE(image->checksum, 0u);
    EXPECT_EQ(image->checksum, test::fixtureChecksum(*packed, image->checksumOffset()));
}

} // namespace
} // namespace vz::vzpack
