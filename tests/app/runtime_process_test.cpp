// The real runtime executable, started with projects and driven from outside through Win32.
#include "container/scramble.h"
#include "tests/support/real_movies.h"
#include "tests/support/runtime_process.h"
#include "tests/support/test_project.h"

#include "app/temp_folder_name.h"
#include "vz/format_settings.h"

#include <gtest/gtest.h>

#include <mmsystem.h>

#include <algorithm>
#include <iterator>

namespace vz::test {
namespace {

constexpr wchar_t kDialogClass[] = L"#32770";
constexpr DWORD kFailed = static_cast<DWORD>(-1);

class RuntimeProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = systemTempPath() /
               (L"vzrt" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(counter++));
        fs::create_directories(root);
        runtime = runtimeBytes();
        ASSERT_GT(runtime.size(), 100000u) << runtimeExecutable();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // A copy of the runtime carrying `settings`, in its own folder.
    fs::path packedApp(const container::ProjectSettings& settings, const std::wstring& name = L"app") {
        fs::path dir = root / name;
        fs::create_directories(dir);
        fs::path exe = dir / (name + L".exe");
        EXPECT_TRUE(writeWholeFile(exe, withContainer(runtime, settings)));
        return exe;
    }
    // The main form once it is complete (its caption is set after its player exists).
    static HWND waitForMainForm(const RuntimeProcess& process) { return process.waitForForm(kTestFormTitle); }
    // Closes the main form as a user would and returns the exit code.
    static std::optional<DWORD> closeMainForm(RuntimeProcess& process, HWND main) {
        PostMessageW(main, WM_CLOSE, 0, 0);
        return process.waitForExit();
    }

    static inline int counter = 0;
    fs::path root;
    Bytes runtime;
};

// Catches a start without a project that hangs, shows something, or leaves a folder behind.
TEST_F(RuntimeProcessTest, NoContainerEndsWithMinusOne) {
    fs::create_directories(root / L"bare");
    const fs::path exe = root / L"bare" / L"bare.exe";
    ASSERT_TRUE(writeWholeFile(exe, runtime));
    RuntimeProcess process(exe);
    ASSERT_TRUE(process.started());
    EXPECT_EQ(process.waitForExit(), kFailed);
    EXPECT_TRUE(windowsOf(process.id(), nullptr, true).empty());
    EXPECT_TRUE(process.runtimeFolders().empty());
}

// Catches a fallback file that is not read, or read relative to the executable's folder.
TEST_F(RuntimeProcessTest, FallbackFileInTheWorkingDirectoryIsUsed) {
    fs::create_directories(root / L"bin");
    fs::create_directories(root / L"work");
    const fs::path exe = root / L"bin" / L"plain.exe";
    ASSERT_TRUE(writeWholeFile(exe, runtime));
    ASSERT_TRUE(writeWholeFile(root / L"work" / L"~~~~,~q5.exe",
                               withContainer(Bytes{'M', 'Z', 0, 0}, testProject())));
    RuntimeProcess process(exe, {.workingDirectory = root / L"work", .arguments = {}});
    HWND main = waitForMainForm(process);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(windowText(main), kTestFormTitle);
    EXPECT_EQ(closeMainForm(process, main), 0u);
}

// Catches the folder's name or life being wrong, plug-in blocks written out of order or not at
// all, or the folder surviving a normal exit.
TEST_F(RuntimeProcessTest, TemporaryFolderHoldsPluginBlocksWhileRunning) {
    container::ProjectSettings settings = testProject();
    const std::vector<Bytes> blocks = {Bytes{1, 2, 3}, Bytes(70000, 0x5A), Bytes{9}};
    for (const Bytes& b : blocks) {
        settings.pluginModules.push_back(container::makeBlob(b));
    }
    RuntimeProcess process(packedApp(settings));
    HWND main = waitForMainForm(process);
    ASSERT_NE(main, nullptr);
    const std::set<fs::path> folders = process.runtimeFolders();
    ASSERT_EQ(folders.size(), 1u);
    const fs::path folder = *folders.begin();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(readWholeFile(folder / (std::to_wstring(i) + L".pelkd")), blocks[i]) << i;
    }
    EXPECT_EQ(closeMainForm(process, main), 0u);
    EXPECT_FALSE(fs::exists(folder));
}

// Catches an older movie not written beside its bridge movie in the temporary folder, or written
// wrong when it is large enough to be read from the executable file (over several pieces).
TEST_F(RuntimeProcessTest, OlderMovieIsWrittenIntoTheTemporaryFolder) {
    for (const std::size_t media : {std::size_t{0}, std::size_t{1536} * 1024}) {
        SCOPED_TRACE(media);
        const Bytes movie = projectMovie(7, {}, Bytes(media, 0x5C));
        container::ProjectSettings settings = testProject();
        settings.forms[0].movie = container::scrambleMovie(movie);
        RuntimeProcess process(packedApp(settings, media == 0 ? L"app" : L"large"));
        HWND main = waitForMainForm(process);
        ASSERT_NE(main, nullptr);
        const std::set<fs::path> folders = process.runtimeFolders();
        ASSERT_EQ(folders.size(), 1u);
        // The movie is loaded just after the caption is set: wait for the bridge movie, written last.
        for (int i = 0; i < 200 && !fs::exists(*folders.begin() / L"~swd1.swf"); ++i) {
            Sleep(50);
        }
        Sleep(100);
        Bytes expected = movie;
        expected[3] = 8;
        EXPECT_EQ(readWholeFile(*folders.begin() / L"~swd1.dat"), std::optional<Bytes>(expected));
        const Bytes swf = readWholeFile(*folders.begin() / L"~swd1.swf").value_or(Bytes());
        EXPECT_NE(std::search(swf.begin(), swf.end(), std::begin("000000"), std::end("000000") - 1),
                  swf.end());
        EXPECT_EQ(closeMainForm(process, main), 0u);
    }
}

// A bitmap file of `width` x 1 pixels, run-length encoded with 8 bits: black, then white.
Bytes runLengthMask(std::uint8_t width, std::uint8_t black) {
    const std::uint8_t codes[] = {black, 0, static_cast<std::uint8_t>(width - black), 1, 0, 1};
    Bytes file = {'B', 'M'};
    const auto put32 = [&file](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    const std::uint32_t offset = 14 + 40 + 8;
    put32(offset + sizeof codes);
    put32(0);
    put32(offset);
    put32(40);
    put32(width);
    put32(1);
    put32(1 | (8 << 16)); // one plane, 8 bits a pixel
    put32(1);             // BI_RLE8
    put32(sizeof codes);
    put32(0);
    put32(0);
    put32(2); // two colours: black, white
    put32(0);
    put32(0x000000);
    put32(0xFFFFFF);
    file.insert(file.end(), std::begin(codes), std::end(codes));
    return file;
}

// Catches an application that fails to start (exit -1) because a movie that a real player plays
// is refused, or a shaped form's mask as image editors write it: the main form's scripted movie
// is LZMA-compressed and has no End tag; the other forms play a movie made by Haxe, LZMA-
// compressed, with its last tag cut, and shorter than its header says; one of them is shaped by
// a run-length encoded mask. The main movie's exit code says every form was made.
TEST_F(RuntimeProcessTest, RealWorldMoviesAndMasksStartTheApplication) {
    const Bytes haxe = haxeMovieUncompressed();
    ASSERT_FALSE(haxe.empty()) << "the Haxe fixture cannot be read";
    MovieRecipe main;
    main.version = 13;
    main.lzma = true;
    main.endTag = false;
    main.script = "wait 300\nquit 9\n";
    container::ProjectSettings settings = testProject();
    settings.forms[0].movie = container::scrambleMovie(makeMovie(main));
    const auto form = [&](const wchar_t* name, Damage damage, swf::Compression compression) {
        container::FormRecord record = testFormRecord();
        record.name = name;
        record.title = name;
        record.movie =
            container::scrambleMovie(*swf::compressMovie(damaged(haxe, damage), compression).bytes);
        return record;
    };
    settings.forms.push_back(form(L"lzma", Damage::None, swf::Compression::Lzma));
    settings.forms.push_back(form(L"cut", Damage::LastTagPastEnd, swf::Compression::None));
    container::FormRecord shaped = form(L"short", Damage::ShorterThanHeader, swf::Compression::Zlib);
    shaped.windowType = 2;
    shaped.width = 40;
    shaped.height = 1;
    shaped.maskImage =
        *container::packImage(runLengthMask(40, 10), container::addendOf(container::BlockKind::Movie));
    settings.forms.push_back(shaped);

    RuntimeProcess process(packedApp(settings));
    EXPECT_EQ(process.waitForExit(60000), 9u);
    const Transcript log = process.transcript();
    int loaded = 0;
    for (const TranscriptLine& line : log.events("load")) {
        loaded += line["ok"] == "true" ? 1 : 0;
    }
    EXPECT_EQ(loaded, 4) << log.text();
}

// Catches a failed start-up (a form whose movie has no version byte) that leaves its folder.
TEST_F(RuntimeProcessTest, FailedStartUpRemovesTheFolder) {
    container::ProjectSettings settings = testProject();
    settings.forms[0].movie = container::scrambleMovie(Bytes{'F', 'W', 'S'});
    RuntimeProcess process(packedApp(settings));
    EXPECT_EQ(process.waitForExit(), kFailed);
    EXPECT_TRUE(process.runtimeFolders().empty());
}

// Catches the taskbar flag ignored: clear gives the main form an invisible tool-window owner,
// set gives it none.
TEST_F(RuntimeProcessTest, TaskbarFlagDecidesTheMainFormsOwner) {
    for (const bool taskbar : {false, true}) {
        container::ProjectSettings settings = testProject();
        settings.taskbar = taskbar;
        RuntimeProcess process(packedApp(settings, taskbar ? L"withbar" : L"nobar"));
        HWND main = waitForMainForm(process);
        ASSERT_NE(main, nullptr);
        HWND owner = GetWindow(main, GW_OWNER);
        if (taskbar) {
            EXPECT_EQ(owner, nullptr);
        } else {
            ASSERT_NE(owner, nullptr);
            EXPECT_FALSE(IsWindowVisible(owner));
            EXPECT_TRUE(GetWindowLongPtrW(owner, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
            // A close request to the hidden owner (as at log-off) must not take the main form.
            SendMessageW(owner, WM_CLOSE, 0, 0);
            EXPECT_TRUE(IsWindow(main));
            EXPECT_TRUE(process.running());
        }
        EXPECT_EQ(closeMainForm(process, main), 0u);
    }
}

// Catches the password dialog: a right text refused, a wrong one accepted or told without the
// message, Cancel that starts anyway, or an empty password that refuses an empty field.
TEST_F(RuntimeProcessTest, PasswordDialogDecidesTheStart) {
    struct Case {
        const wchar_t* password;
        const wchar_t* typed; // null: press Cancel
        bool starts;
        bool wrongMessage;
    };
    const Case cases[] = {
        {L"s3cret", L"s3cret", true, false},
        {L"s3cret", L"S3cret", false, true},
        {L"s3cret", nullptr, false, false},
        {L"", L"", true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        container::ProjectSettings settings = testProject();
        settings.askPassword = true;
        settings.password = c.password;
        const std::wstring name = L"pw" + std::to_wstring(n++);
        RuntimeProcess process(packedApp(settings, name));
        HWND dialog = process.waitForWindow(kDialogClass, true);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(windowText(dialog), L"Runtime Test");
        EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(dialog, 1000), GWL_STYLE) & ES_PASSWORD);
        if (c.typed) {
            SendMessageW(GetDlgItem(dialog, 1000), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.typed));
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        } else {
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        }
        if (c.wrongMessage) {
            HWND box = process.waitForWindow(kDialogClass, true, 30000, [dialog](HWND w) {
                return w != dialog && childWithText(w, L"Password is incorrect!") != nullptr;
            });
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(windowText(box), L"Runtime Test");
            pressButton(box, IDOK);
        }
        if (c.starts) {
            HWND main = waitForMainForm(process);
            ASSERT_NE(main, nullptr);
            EXPECT_EQ(closeMainForm(process, main), 0u);
        } else {
            EXPECT_EQ(process.waitForExit(), kFailed);
        }
        EXPECT_TRUE(process.runtimeFolders().empty());
    }
}

// Catches a movie's exit code lost on the way out, or the folder kept after a scripted exit; and a
// movie large enough to be read from the executable file as the player reads it that does not
// play (read from the wrong place or unscrambled wrong, it is no movie the player can read).
TEST_F(RuntimeProcessTest, ExitWithCodeBecomesTheProcessExitCode) {
    for (const std::size_t media : {std::size_t{0}, std::size_t{300} * 1024}) {
        SCOPED_TRACE(media);
        container::ProjectSettings settings = testProject();
        settings.forms[0].movie =
            container::scrambleMovie(projectMovie(9, "wait 300\nquit 5\n", Bytes(media, 0x5C)));
        RuntimeProcess process(packedApp(settings, media == 0 ? L"app" : L"large"));
        EXPECT_EQ(process.waitForExit(60000), 5u);
        EXPECT_TRUE(process.runtimeFolders().empty());
    }
}

// Catches a start-up that hangs on a splash that cannot be shown, or never ends a shown one.
TEST_F(RuntimeProcessTest, SplashNeverBlocksStartUp) {
    Bytes bmp(14 + 40 + 16, 0); // 2 x 2 pixels, 24 bits
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[10] = 54;
    bmp[14] = 40;
    bmp[18] = 2;
    bmp[22] = 2;
    bmp[26] = 1;
    bmp[28] = 24;
    const Bytes notBmp = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    int n = 0;
    for (const Bytes& image : {bmp, notBmp}) {
        container::ProjectSettings settings = testProject();
        settings.splash = true;
        settings.splashWidth = 80;
        settings.splashHeight = 60;
        settings.splashTime = 300;
        settings.splashImage = *container::packImage(image, format::kAddendSplash);
        const std::wstring name = L"splash" + std::to_wstring(n++);
        RuntimeProcess process(packedApp(settings, name));
        HWND main = waitForMainForm(process);
        ASSERT_NE(main, nullptr) << n;
        EXPECT_EQ(closeMainForm(process, main), 0u);
    }
}

// Catches a start that fails (-1, no message) because a run that was killed left the folder whose
// name this start computes, and a stale folder that is reused or deleted.
TEST_F(RuntimeProcessTest, StaleFolderOfTheComputedNameStaysAndAnotherIsUsed) {
    container::ProjectSettings settings = testProject();
    settings.forms[0].movie = container::scrambleMovie(projectMovie(9, "wait 300\nquit 5\n"));
    RuntimeProcess process(packedApp(settings), {.workingDirectory = {}, .arguments = {}, .suspended = true});
    ASSERT_TRUE(process.started()) << process.startError();
    // The name mixes the clock's upper 16 bits (a 65.5 s window) with the ids: the folders of
    // this window and the next one cover a start that crosses into it.
    std::set<fs::path> stale;
    const DWORD now = timeGetTime();
    for (const DWORD clock : {now, now + 0x10000u}) {
        const fs::path folder = tempFolderName(process.tempFolder().wstring() + L"\\",
                                               tempFolderValue(clock, process.id(), process.threadId()));
        fs::create_directories(folder);
        ASSERT_TRUE(writeWholeFile(folder / L"left.txt", Bytes{'o', 'l', 'd'}));
        stale.insert(folder);
    }
    process.resume();
    EXPECT_EQ(process.waitForExit(60000), 5u);
    EXPECT_EQ(process.runtimeFolders(), stale);
    for (const fs::path& folder : stale) {
        EXPECT_EQ(readWholeFile(folder / L"left.txt"), (Bytes{'o', 'l', 'd'})) << folder;
    }
}

// Catches a session end (log-off, shutdown) that the runtime ignores: the system ends the process
// and the temporary folder stays with the project's unscrambled files.
TEST_F(RuntimeProcessTest, SessionEndRunsTheCleanUp) {
    container::ProjectSettings settings = testProject();
    settings.pluginModules.push_back(container::makeBlob(Bytes(5000, 0x5A)));
    RuntimeProcess process(packedApp(settings));
    HWND main = waitForMainForm(process);
    ASSERT_NE(main, nullptr);
    const std::set<fs::path> folders = process.runtimeFolders();
    ASSERT_EQ(folders.size(), 1u);
    ASSERT_TRUE(fs::exists(*folders.begin() / L"0.pelkd"));
    // What the system does at log-off: ask every top-level window, then tell each the session ends.
    // A window whose thread takes no messages (a thread of the system's) may not answer at all.
    const std::vector<HWND> windows = windowsOf(process.id(), nullptr, false);
    ASSERT_FALSE(windowsOf(process.id(), L"VzSessionEndWindow", false).empty());
    for (HWND window : windows) {
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 2000,
                                &answer)) {
            EXPECT_TRUE(answer) << "a window of the runtime refused the end of the session";
        }
    }
    for (HWND window : windows) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 2000, &answer);
    }
    EXPECT_EQ(process.waitForExit(20000), 0u);
    EXPECT_FALSE(fs::exists(*folders.begin()));
}

// Catches a cancelled session end taken for a real one.
TEST_F(RuntimeProcessTest, CancelledSessionEndChangesNothing) {
    RuntimeProcess process(packedApp(testProject()));
    HWND main = waitForMainForm(process);
    ASSERT_NE(main, nullptr);
    for (HWND window : windowsOf(process.id(), nullptr, false)) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer);
    }
    Sleep(300);
    EXPECT_TRUE(process.running());
    EXPECT_EQ(process.runtimeFolders().size(), 1u);
    EXPECT_EQ(closeMainForm(process, main), 0u);
}

// A solid green window of the test process, behind what the runtime shows.
class GreenBackdrop {
public:
    GreenBackdrop(int x, int y, int width, int height) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = brush_.get();
        wc.lpszClassName = L"VzTestGreenBackdrop";
        RegisterClassExW(&wc);
        window_.reset(CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, x, y,
                                      width, height, nullptr, nullptr, wc.hInstance, nullptr));
        pump();
    }
    ~GreenBackdrop() {
        window_.reset();
        UnregisterClassW(L"VzTestGreenBackdrop", GetModuleHandleW(nullptr));
    }
    GreenBackdrop(const GreenBackdrop&) = delete;
    GreenBackdrop& operator=(const GreenBackdrop&) = delete;
    // Paints whatever the runtime's windows uncover.
    static void pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }

private:
    UniqueBrush brush_{CreateSolidBrush(RGB(0, 255, 0))};
    UniqueWindow window_;
};

// Catches a transparent form that shows no movie, an opaque layer (the stage's half-covered
// border drawn as solid white, or as the backdrop), or a see-through form window painted over it:
// the screen is read back inside the stage and on its border.
TEST_F(RuntimeProcessTest, TransparentFormShowsTheMoviesOwnAlpha) {
    container::ProjectSettings settings = testProject();
    settings.forms[0].windowType = 3;
    settings.forms[0].x = 60;
    settings.forms[0].y = 50;
    GreenBackdrop backdrop(40, 30, 340, 240);
    RuntimeProcess process(packedApp(settings));
    HWND main = waitForMainForm(process);
    ASSERT_NE(main, nullptr);
    RECT form{};
    GetWindowRect(main, &form);
    // The stage's colour (0x204060) inside, once the player has drawn.
    auto pixel = [](int x, int y) {
        HDC screen = GetDC(nullptr);
        const COLORREF c = GetPixel(screen, x, y);
        ReleaseDC(nullptr, screen);
        return c;
    };
    auto text = [](COLORREF c) {
        return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," +
               std::to_string(GetBValue(c));
    };
    const int cx = (form.left + form.right) / 2;
    const int cy = (form.top + form.bottom) / 2;
    COLORREF centre = 0;
    for (int i = 0; i < 100; ++i) {
        GreenBackdrop::pump();
        centre = pixel(cx, cy);
        if (centre == RGB(0x20, 0x40, 0x60)) {
            break;
        }
        Sleep(50);
    }
    EXPECT_EQ(text(centre), text(RGB(0x20, 0x40, 0x60)));
    // The 8-pixel border is white at half coverage: neither white nor the stage nor the backdrop
    // alone (over the green backdrop when the layer is blended, over black when it is not).
    const COLORREF border = pixel(form.left + 3, form.top + 3);
    EXPECT_GE(GetRValue(border), 90) << text(border);
    EXPECT_LE(GetRValue(border), 170) << text(border);
    EXPECT_GE(GetBValue(border), 90) << text(border);
    EXPECT_LE(GetBValue(border), 170) << text(border);
    EXPECT_GE(GetGValue(border), 90) << text(border);
    EXPECT_EQ(closeMainForm(process, main), 0u);
}

} // namespace
} // namespace vz::test
