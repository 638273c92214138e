// Plug-in libraries end to end: packed projects carrying the sample and the test plug-ins (or
// none, with libraries beside the executable or in the working directory), run as a user runs
// them. The movies' answers come from the player's transcript; "RUNTIME ERROR" boxes are
// dismissed and counted.
#include "tests/support/runtime_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vz::test {
namespace {

using Texts = std::vector<std::string>;

// A private folder holding copies of test plug-ins (or nothing) and, when asked, a copy of a
// packed application beside them; removed afterwards.
class PrivateFolder {
public:
    explicit PrivateFolder(const std::vector<std::wstring>& plugins, const fs::path& application = {}) {
        static int counter = 0;
        path_ = systemTempPath() /
                (L"vzcwd" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(counter++));
        fs::create_directories(path_);
        int index = 0;
        for (const std::wstring& plugin : plugins) {
            fs::copy_file(fs::path(VZ_TEST_PLUGIN_DIR) / plugin,
                          path_ / (std::to_wstring(index++) + L".pelkd"));
        }
        if (!application.empty()) {
            application_ = path_ / application.filename();
            fs::copy_file(application, application_);
        }
    }
    ~PrivateFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const fs::path& path() const { return path_; }
    // The copy of the application; empty when none was asked for.
    const fs::path& application() const { return application_; }

private:
    fs::path path_;
    fs::path application_;
};

struct ProjectRun {
    std::optional<DWORD> code;
    std::vector<BoxSeen> boxes;
    Transcript log;
    bool tempFoldersLeft = true;
    double seconds = 0;
};

// Runs the application (a packed project's executable or a copy of it) from the working
// directory (default: the executable's folder) until it ends, dismissing its error boxes.
ProjectRun runApplication(const fs::path& application, const fs::path& cwd = {}) {
    RuntimeProcess::Options options;
    options.workingDirectory = cwd;
    RuntimeProcess process(application, options);
    ProjectRun run;
    if (!process.started()) {
        ADD_FAILURE() << "could not start " << process.startError();
        return run;
    }
    run.code = process.waitForExitDismissing(kRuntimeErrorCaption, 120000, run.boxes);
    run.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - process.startedAt()).count();
    run.log = process.transcript();
    run.tempFoldersLeft = !process.runtimeFolders().empty();
    return run;
}

ProjectRun runProject(const wchar_t* name, const fs::path& cwd = {}) {
    return runApplication(packedApp(name), cwd);
}

std::string boxTexts(const std::vector<BoxSeen>& boxes) {
    std::string all;
    for (const BoxSeen& box : boxes) {
        for (wchar_t c : box.allText()) {
            all += static_cast<char>(c < 128 ? c : '?');
        }
        all += "\n";
    }
    return all;
}

long numberAnswer(const std::string& answer) {
    const std::string open = "<string>";
    if (answer.rfind(open, 0) != 0) {
        return -1;
    }
    return std::strtol(answer.c_str() + open.size(), nullptr, 10);
}

constexpr char kProbeAnswer[] = "<string>&quot;built-in modules answer&quot;</string>";

TEST(PluginsEndToEnd, TwoLibrariesOfTheTemporaryFolderInOrderAndNoOtherFolderSearched) {
    // Catches libraries loaded out of order, instances asked out of order, the manifest missing
    // the extension modules, or another folder searched although the temporary folder held
    // libraries (the blocking library beside the executable and in the working directory would
    // then register and hang the exit).
    const PrivateFolder beside({L"tp_blocking.pelkd"}, packedApp(L"plugins_pair_e2e"));
    const PrivateFolder cwd({L"tp_blocking.pelkd"});
    const ProjectRun run = runApplication(beside.application(), cwd.path());
    ASSERT_TRUE(run.code.has_value()) << run.log.text();
    EXPECT_EQ(*run.code, 3u);
    EXPECT_TRUE(run.boxes.empty()) << boxTexts(run.boxes);
    const std::string order = "Pair:count,Pair:instance0,Pair:instance1,Pair:register0,Pair:register1,"
                              "Single:count,Single:instance0,Single:register0";
    EXPECT_EQ(run.log.answersFor("pelk.Extensions.Pair0.log"),
              Texts{"<string>&quot;" + order + "&quot;</string>"});
    const Texts manifest = run.log.answersFor("pelk.initialise");
    ASSERT_EQ(manifest.size(), 1u);
    EXPECT_NE(manifest[0].find("Extensions.Pair0&lt;{!!z!!}&gt;&lt;{!z!!}&gt;Extensions.Pair1&lt;{!!z!!}&gt;"
                               "&lt;{!z!!}&gt;Extensions.Single0&lt;{!!z!!}&gt;"),
              std::string::npos)
        << manifest[0];
    EXPECT_EQ(manifest[0].find("Blocking"), std::string::npos);
    EXPECT_EQ(run.log.answersFor("pelk.Application.getGlobalVar"), Texts{kProbeAnswer});
    EXPECT_FALSE(run.tempFoldersLeft);
}

TEST(PluginsEndToEnd, APluginWorksTheFormThroughItsTable) {
    // Catches the form interface broken across the library boundary as a plug-in of this
    // architecture's compiler calls it (a slot, an argument or a returned text passed another way
    // than the runtime's own code expects, on i686 the member functions' calling convention): the
    // plug-in sets the title, the width, the maximise box and a movie variable through the table,
    // reads them back through it, and reads the window the table gave it.
    const ProjectRun run = runProject(L"plugins_pair_e2e");
    ASSERT_TRUE(run.code.has_value()) << run.log.text();
    EXPECT_EQ(*run.code, 3u);
    EXPECT_TRUE(run.boxes.empty()) << boxTexts(run.boxes);
    EXPECT_EQ(run.log.answersFor("pelk.Extensions.Pair1.formCalls"),
              Texts{"<string>&quot;0|Set by a plug-in|333|plug-in value|tried|Set by a plug-in|no maximise "
                    "box&quot;</string>"});
}

TEST(PluginsEndToEnd, WithoutPluginsInTheProjectOnlyTheExecutablesFolderIsSearched) {
    // Catches libraries of the working directory being loaded (an application started from a
    // folder such as Downloads would run whatever library lies there), libraries beside the
    // executable not being found, whichever folder the application is started from, and a run
    // without any library that fails, hangs at exit or loses its built-in modules.
    const std::string singleLog =
        "<string>&quot;Single:count,Single:instance0,Single:register0&quot;</string>";
    struct Case {
        const char* what;
        bool besideExecutable;
        bool inWorkingDirectory;
        bool startedFromItsFolder;
        bool loaded;
    };
    const Case cases[] = {
        {"beside the executable, started from another folder", true, false, false, true},
        {"beside the executable, started from its folder (a double click)", true, false, true, true},
        {"only in the working directory", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PrivateFolder beside(c.besideExecutable ? std::vector<std::wstring>{L"tp_single.pelkd"}
                                                      : std::vector<std::wstring>{},
                                   packedApp(L"plugins_none_e2e"));
        const PrivateFolder elsewhere(c.inWorkingDirectory ? std::vector<std::wstring>{L"tp_single.pelkd"}
                                                           : std::vector<std::wstring>{});
        const ProjectRun run =
            runApplication(beside.application(), c.startedFromItsFolder ? beside.path() : elsewhere.path());
        ASSERT_TRUE(run.code.has_value()) << run.log.text();
        EXPECT_EQ(*run.code, 3u);
        EXPECT_EQ(run.log.answersFor("pelk.Application.getGlobalVar"), Texts{kProbeAnswer});
        const Texts manifest = run.log.answersFor("pelk.initialise");
        ASSERT_EQ(manifest.size(), 1u);
        if (c.loaded) {
            EXPECT_EQ(run.log.answersFor("pelk.Extensions.Single0.log"), Texts{singleLog});
            // Only Pair0.log is missing.
            EXPECT_EQ(run.boxes.size(), 1u) << boxTexts(run.boxes);
            EXPECT_NE(boxTexts(run.boxes).find("pelk.Extensions.Pair0"), std::string::npos);
            EXPECT_NE(manifest[0].find("Extensions.Single0&lt;{!!z!!}&gt;"), std::string::npos)
                << manifest[0];
        } else {
            // Pair0.log, Single0.log and Single0.ticks: none of them is registered.
            EXPECT_EQ(run.boxes.size(), 3u) << boxTexts(run.boxes);
            EXPECT_EQ(manifest[0].rfind("<string>Extensions&lt;{!!z!!}&gt;&lt;{!z!!}&gt;GlobalVariables", 0),
                      0u)
                << manifest[0];
        }
        EXPECT_FALSE(run.tempFoldersLeft);
    }
}

TEST(PluginsEndToEnd, RefusedLibrariesLeaveTheBuiltInModulesRunning) {
    // Catches a refused library crashing the start-up or leaving a module registered, a failed
    // start-up, or the temporary folder left behind.
    for (const wchar_t* project : {L"plugins_refusing_e2e", L"plugins_garbage_e2e"}) {
        SCOPED_TRACE(std::string(project, project + wcslen(project)));
        const PrivateFolder cwd({});
        const ProjectRun run = runProject(project, cwd.path());
        ASSERT_TRUE(run.code.has_value()) << run.log.text();
        EXPECT_EQ(*run.code, 3u);
        // Pair0.log, Single0.log and Single0.ticks: none of them is registered.
        EXPECT_EQ(run.boxes.size(), 3u) << boxTexts(run.boxes);
        EXPECT_EQ(run.log.answersFor("pelk.Application.getGlobalVar"), Texts{kProbeAnswer});
        const Texts manifest = run.log.answersFor("pelk.initialise");
        ASSERT_EQ(manifest.size(), 1u);
        EXPECT_EQ(manifest[0].find("Extensions.Refusing"), std::string::npos) << manifest[0];
        EXPECT_FALSE(run.tempFoldersLeft);
    }
}

TEST(PluginsEndToEnd, TheSampleAnswersTicksAndDeliversOnTheInterfaceThreadWhileAnotherCopyEnds) {
    // Catches the sample's methods broken across the library boundary, ticks that do not
    // arrive, a tick's delivery lost, and a quit event shared between processes (the other
    // copy's exit would stop this one's ticks).
    RuntimeProcess sample(packedApp(L"plugins_sample_e2e"));
    ASSERT_TRUE(sample.started());
    RuntimeProcess other(packedApp(L"plugins_short_e2e"));
    ASSERT_TRUE(other.started());
    std::vector<BoxSeen> otherBoxes;
    const std::optional<DWORD> otherCode =
        other.waitForExitDismissing(kRuntimeErrorCaption, 60000, otherBoxes);
    ASSERT_TRUE(otherCode.has_value());
    EXPECT_EQ(*otherCode, 0u);
    // t2 and t3 must both be read after the other copy ended for their difference to count.
    const bool secondReadPending =
        sample.running() && sample.transcript().calls("pelk.Extensions.Sample.getTicks").size() < 2;

    std::vector<BoxSeen> boxes;
    const std::optional<DWORD> code = sample.waitForExitDismissing(kRuntimeErrorCaption, 120000, boxes);
    const Transcript log = sample.transcript();
    ASSERT_TRUE(code.has_value()) << log.text();
    EXPECT_EQ(*code, 0u) << log.text();
    EXPECT_TRUE(boxes.empty()) << boxTexts(boxes);

    const Texts manifest = log.answersFor("pelk.initialise");
    ASSERT_EQ(manifest.size(), 1u);
    EXPECT_NE(manifest[0].find("Extensions.Sample&lt;{!!z!!}&gt;"), std::string::npos) << manifest[0];
    EXPECT_EQ(log.answersFor("pelk.Extensions.Sample.add"), Texts{"<string>42</string>"});
    EXPECT_EQ(log.answersFor("pelk.Extensions.Sample.split"),
              Texts{"<string>[&quot;a&quot;,&quot;b&quot;,&quot;c&quot;]</string>"});
    const Texts ticks = log.answersFor("pelk.Extensions.Sample.getTicks");
    ASSERT_EQ(ticks.size(), 3u);
    const long t1 = numberAnswer(ticks[0]), t2 = numberAnswer(ticks[1]), t3 = numberAnswer(ticks[2]);
    EXPECT_GT(t2, t1) << "ticks advance while the movie waits";
    if (secondReadPending) {
        EXPECT_GT(t3, t2) << "the other copy's exit stopped this copy's command thread";
    } else {
        ADD_FAILURE() << "the other copy ended too late to tell; t1=" << t1 << " t2=" << t2 << " t3=" << t3;
    }
    EXPECT_EQ(log.answersFor("pelk.Extensions.Sample.notifyOnTick"), Texts{"<string>true</string>"});
    EXPECT_TRUE(log.find("function", "name", "onSampleTick").has_value())
        << "the tick's call reached the movie";
    EXPECT_TRUE(log.contains("\"text\":\"notified ")) << log.text();
}

TEST(PluginsEndToEnd, DeliveriesIntoAVersion9MovieKeepTheirRouteAndOrderAcrossAMessageBox) {
    // Catches a plug-in's event sent to a version-9 movie as a CallFunction of
    // pelk.__dispatchEvent (which no such movie defines: the runtime's own events set the movie
    // variable), and deliveries queued while a handler's message box is open overtaking the rest
    // of the batch that handler belongs to.
    const PrivateFolder cwd({});
    const ProjectRun run = runProject(L"plugins_deliveries_e2e", cwd.path());
    ASSERT_TRUE(run.code.has_value()) << run.log.text();
    EXPECT_EQ(*run.code, 3u) << run.log.text();
    ASSERT_EQ(run.boxes.size(), 1u) << boxTexts(run.boxes);
    EXPECT_NE(boxTexts(run.boxes).find("noSuchMethod"), std::string::npos) << boxTexts(run.boxes);
    EXPECT_EQ(run.log.answersFor("pelk.Extensions.Deliveries0.more"), Texts{"<string>true</string>"});

    // What reached the movie from the plug-in, in the order it arrived.
    Texts arrived;
    for (const TranscriptLine& line : run.log.lines()) {
        const std::string name = line["name"];
        if (line.ev() == "function" && (name == "onFirst" || name == "onDelivery" || name == "onDone")) {
            const std::vector<std::string> args = line.list("args");
            arrived.push_back(name + " " + (args.empty() ? std::string() : args[0]));
        } else if (line.ev() == "op") {
            const std::vector<std::string> args = line.list("args");
            const std::string first = args.empty() ? std::string() : args[0];
            if (line["op"] == "SetVariable" && first == "pelk.__callFunction" && args.size() > 1 &&
                args[1].find("Extensions.Deliveries0") != std::string::npos) {
                arrived.push_back("variable " + args[1]);
            } else if (line["op"] == "CallFunction" &&
                       first.find("pelk.__dispatchEvent") != std::string::npos) {
                arrived.push_back("CallFunction " + first);
            }
        }
    }
    EXPECT_EQ(arrived,
              (Texts{"onFirst 0", "onDelivery 1", "onDelivery 2",
                     "variable pelk.__dispatchEvent!}}v{}!Progress!}}v{}!Extensions.Deliveries0!}}v{}!!}}v{}!"
                     "n<{z}>3",
                     "onDelivery 4", "onDelivery 5", "onDelivery 6", "onDone 7"}));
    EXPECT_FALSE(run.tempFoldersLeft);
}

TEST(PluginsEndToEnd, ABlockingTickIsTerminatedAtExit) {
    // Catches an exit that hangs on a tick that never returns, a lost exit code, or the
    // temporary folder left behind by the forced end.
    const PrivateFolder cwd({});
    const ProjectRun run = runProject(L"plugins_blocking_e2e", cwd.path());
    ASSERT_TRUE(run.code.has_value()) << "the runtime hung at exit\n" << run.log.text();
    EXPECT_EQ(*run.code, 4u);
    EXPECT_GE(run.seconds, 9.5) << "the command thread is given its ten seconds";
    EXPECT_FALSE(run.tempFoldersLeft);
}

} // namespace
} // namespace vz::test
