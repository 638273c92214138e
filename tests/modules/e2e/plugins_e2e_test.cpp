// Plug-in libraries end to end: packed projects carrying the sample and the test plug-ins (or
// none, with libraries in the working directory), run as a user runs them. The movies' answers
// come from the player's transcript; "RUNTIME ERROR" boxes are dismissed and counted.
#include "tests/support/runtime_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vz::test {
namespace {

using Texts = std::vector<std::string>;

// A private working directory holding copies of test plug-ins (or nothing), removed afterwards.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::vector<std::wstring>& plugins) {
        static int counter = 0;
        path_ = systemTempPath() /
                (L"vzcwd" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(counter++));
        fs::create_directories(path_);
        int index = 0;
        for (const std::wstring& plugin : plugins) {
            fs::copy_file(fs::path(VZ_TEST_PLUGIN_DIR) / plugin,
                          path_ / (std::to_wstring(index++) + L".pelkd"));
        }
    }
    ~WorkingDirectory() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct ProjectRun {
    std::optional<DWORD> code;
    std::vector<BoxSeen> boxes;
    Transcript log;
    bool tempFoldersLeft = true;
    double seconds = 0;
};

ProjectRun runProject(const wchar_t* name, const fs::path& cwd = {}) {
    RuntimeProcess::Options options;
    options.workingDirectory = cwd;
    RuntimeProcess process(packedApp(name), options);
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

TEST(PluginsEndToEnd, TwoLibrariesOfTheTemporaryFolderInOrderAndTheWorkingDirectoryNotSearched) {
    // Catches libraries loaded out of order, instances asked out of order, the manifest missing
    // the extension modules, or the working directory searched although the temporary folder
    // held libraries (its blocking library would then register and hang the exit).
    WorkingDirectory cwd({L"tp_blocking.pelkd"});
    const ProjectRun run = runProject(L"plugins_pair_e2e", cwd.path());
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

TEST(PluginsEndToEnd, WorkingDirectoryWhenTheTemporaryFolderHasNone) {
    // Catches the fallback to the working directory missing, or a run without any library that
    // fails, hangs at exit or loses its built-in modules.
    {
        SCOPED_TRACE("a library in the working directory");
        WorkingDirectory cwd({L"tp_single.pelkd"});
        const ProjectRun run = runProject(L"plugins_none_e2e", cwd.path());
        ASSERT_TRUE(run.code.has_value()) << run.log.text();
        EXPECT_EQ(*run.code, 3u);
        EXPECT_EQ(run.log.answersFor("pelk.Extensions.Single0.log"),
                  Texts{"<string>&quot;Single:count,Single:instance0,Single:register0&quot;</string>"});
        ASSERT_EQ(run.boxes.size(), 1u) << boxTexts(run.boxes);
        EXPECT_NE(boxTexts(run.boxes).find("pelk.Extensions.Pair0"), std::string::npos);
        EXPECT_EQ(run.log.answersFor("pelk.Application.getGlobalVar"), Texts{kProbeAnswer});
    }
    {
        SCOPED_TRACE("no library anywhere");
        WorkingDirectory cwd({});
        const ProjectRun run = runProject(L"plugins_none_e2e", cwd.path());
        ASSERT_TRUE(run.code.has_value()) << run.log.text();
        EXPECT_EQ(*run.code, 3u);
        EXPECT_EQ(run.boxes.size(), 3u) << boxTexts(run.boxes);
        EXPECT_EQ(run.log.answersFor("pelk.Application.getGlobalVar"), Texts{kProbeAnswer});
        const Texts manifest = run.log.answersFor("pelk.initialise");
        ASSERT_EQ(manifest.size(), 1u);
        EXPECT_EQ(manifest[0].rfind("<string>Extensions&lt;{!!z!!}&gt;&lt;{!z!!}&gt;GlobalVariables", 0), 0u);
        EXPECT_FALSE(run.tempFoldersLeft);
    }
}

TEST(PluginsEndToEnd, RefusedLibrariesLeaveTheBuiltInModulesRunning) {
    // Catches a refused library crashing the start-up or leaving a module registered, a failed
    // start-up, or the temporary folder left behind.
    for (const wchar_t* project : {L"plugins_refusing_e2e", L"plugins_garbage_e2e"}) {
        SCOPED_TRACE(std::string(project, project + wcslen(project)));
        WorkingDirectory cwd({});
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

TEST(PluginsEndToEnd, ABlockingTickIsTerminatedAtExit) {
    // Catches an exit that hangs on a tick that never returns, a lost exit code, or the
    // temporary folder left behind by the forced end.
    WorkingDirectory cwd({});
    const ProjectRun run = runProject(L"plugins_blocking_e2e", cwd.path());
    ASSERT_TRUE(run.code.has_value()) << "the runtime hung at exit\n" << run.log.text();
    EXPECT_EQ(*run.code, 4u);
    EXPECT_GE(run.seconds, 9.5) << "the command thread is given its ten seconds";
    EXPECT_FALSE(run.tempFoldersLeft);
}

} // namespace
} // namespace vz::test
