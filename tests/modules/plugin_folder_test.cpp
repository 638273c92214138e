// Plug-in libraries loaded by the system's loader from a folder, and the command thread, in this
// process: the test libraries of plugins/ (built beside this test) copied into a private folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "modules/command_thread.h"
#include "modules/module_registry.h"
#include "sdk/runtime_module.h"
#include "tests/support/fake_form.h"
#include "tests/support/test_form_directory.h"

namespace fs = std::filesystem;

namespace vz {
namespace {

fs::path pluginBuildDir() {
    return fs::path(VZ_TEST_PLUGIN_DIR);
}

std::wstring pluginLog() {
    wchar_t buffer[4096] = {};
    const DWORD length = GetEnvironmentVariableW(L"VZ_PLUGIN_LOG", buffer, 4096);
    return std::wstring(buffer, length < 4096 ? length : 0);
}

// A private folder, removed at the end.
class PluginFolder : public ::testing::Test {
protected:
    PluginFolder() {
        static int counter = 0;
        folder = fs::temp_directory_path() /
                 (L"vzplugins" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(counter++));
        fs::create_directories(folder);
        SetEnvironmentVariableW(L"VZ_PLUGIN_LOG", nullptr);
    }
    ~PluginFolder() override {
        registry.shutdown();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void copy(const wchar_t* built, const wchar_t* as) {
        fs::copy_file(pluginBuildDir() / built, folder / as, fs::copy_options::overwrite_existing);
    }
    void write(const wchar_t* as, const std::string& bytes) {
        std::ofstream(folder / as, std::ios::binary) << bytes;
    }
    std::wstring reply(const std::wstring& call) { return registry.dispatch(call, L"000000", L"<{loam}>"); }

    fs::path folder;
    ModuleRegistry registry;
    test::FakeForm form{0};
};

TEST_F(PluginFolder, LoadsEveryLibraryOfTheFolderAndTicksThem) {
    // Catches a library skipped, instances asked out of order, a directory taken for a library,
    // or ticks that never come (or come before start-up has completed).
    copy(L"tp_pair.pelkd", L"0.pelkd");
    copy(L"tp_single.pelkd", L"1.pelkd");
    fs::create_directories(folder / L"dir.pelkd");
    test::testForms(registry).add(0, &form);

    ASSERT_TRUE(registry.start(folder.wstring()));
    EXPECT_TRUE(registry.commandThreadRunning());
    EXPECT_EQ(registry.pluginCount(), 2u);
    EXPECT_EQ(registry.moduleNames(),
              (std::vector<std::wstring>{L"pelk.Extensions.Pair0", L"pelk.Extensions.Pair1",
                                         L"pelk.Extensions.Single0"}));
    // Wine lists a folder in name order, so 0.pelkd comes first.
    EXPECT_EQ(pluginLog(), L"Pair:count,Pair:instance0,Pair:instance1,Pair:register0,Pair:register1,"
                           L"Single:count,Single:instance0,Single:register0");
    Sleep(200);
    EXPECT_EQ(reply(L"pelk.Extensions.Pair0.ticks"), L"0") << "no tick before start-up completes";
    registry.tickEnabled = true;
    Sleep(400);
    EXPECT_GE(std::stol(reply(L"pelk.Extensions.Pair0.ticks")), 3);
    EXPECT_GE(std::stol(reply(L"pelk.Extensions.Single0.ticks")), 3);
    registry.stopCommandThread();
    const std::wstring stopped = reply(L"pelk.Extensions.Single0.ticks");
    Sleep(200);
    EXPECT_EQ(reply(L"pelk.Extensions.Single0.ticks"), stopped) << "ticks after the thread was stopped";
}

TEST_F(PluginFolder, FoldersThatGiveFalse) {
    // Catches an empty folder reported as started, a bad file crashing the loader, a failed
    // library's modules left registered, or the libraries after a failure still loaded.
    EXPECT_FALSE(registry.start(folder.wstring())) << "empty folder";
    EXPECT_FALSE(registry.start((folder / L"missing").wstring())) << "missing folder";
    EXPECT_FALSE(registry.commandThreadRunning());

    const std::string dll = [] {
        std::ifstream in(pluginBuildDir() / L"tp_single.pelkd", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    ASSERT_GT(dll.size(), 4096u);
    struct Case {
        const char* what;
        const wchar_t* builtName; // or null: `bytes` are written
        std::string bytes;
    };
    const Case cases[] = {
        {"not a library", nullptr, "this is no library\r\n"},
        {"truncated library", nullptr, dll.substr(0, dll.size() / 3)},
        {"empty file", nullptr, ""},
        {"no GetPluginInstance", L"tp_no_instance.pelkd", {}},
        {"null instance", L"tp_null_instance.pelkd", {}},
        {"second module refuses to register", L"tp_refusing.pelkd", {}},
#ifdef VZ_HAVE_OTHER_ARCH_PLUGIN
        {"library of the other architecture", L"tp_other_arch.pelkd", {}},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModuleRegistry fresh;
        for (const auto& entry : fs::directory_iterator(folder)) {
            fs::remove_all(entry.path());
        }
        copy(L"tp_single.pelkd", L"0.pelkd");
        if (c.builtName != nullptr) {
            copy(c.builtName, L"1.pelkd");
        } else {
            write(L"1.pelkd", c.bytes);
        }
        copy(L"tp_pair.pelkd", L"2.pelkd");

        EXPECT_FALSE(fresh.start(folder.wstring()));
        EXPECT_FALSE(fresh.commandThreadRunning());
        EXPECT_EQ(fresh.pluginCount(), 1u) << "the library before the failure stays, none after";
        EXPECT_EQ(fresh.moduleNames(), std::vector<std::wstring>{L"pelk.Extensions.Single0"});
        fresh.shutdown();
    }
}

// A module whose tick can be told to block.
class BlockingModule final : public RuntimeModule {
public:
    BlockingModule() : RuntimeModule(L"t", L"1", L"pelk.Extensions.Blocking") {}
    bool registerMethods() override { return true; }
    void tick() override {
        ++ticks;
        if (block.load()) {
            blocked = true;
            Sleep(INFINITE);
        }
    }
    std::atomic<int> ticks{0};
    std::atomic<bool> block{false};
    std::atomic<bool> blocked{false};
};

TEST(CommandThread, StopsItsOwnThreadOnlyAndTerminatesABlockedTick) {
    // Catches a quit event shared between threads (one stop ending the other's ticks, as a named
    // event does between processes), a stop that hangs on a blocked tick, or a second stop that
    // does anything.
    ModuleRegistry firstRegistry, secondRegistry;
    BlockingModule first, second;
    firstRegistry.addModule(first.name, &first);
    secondRegistry.addModule(second.name, &second);
    firstRegistry.tickEnabled = true;
    secondRegistry.tickEnabled = true;
    CommandThread firstThread, secondThread;
    ASSERT_TRUE(firstThread.start(firstRegistry));
    ASSERT_TRUE(secondThread.start(secondRegistry));
    Sleep(200);
    EXPECT_TRUE(firstThread.stop());
    EXPECT_FALSE(firstThread.running());
    const int before = second.ticks.load();
    Sleep(300);
    EXPECT_GT(second.ticks.load(), before) << "stopping one command thread stopped the other";

    second.block = true;
    // The stop must meet a tick that is really blocked, however late the loaded machine runs it.
    for (int waited = 0; !second.blocked.load() && waited < 10000; waited += 10) {
        Sleep(10);
    }
    ASSERT_TRUE(second.blocked.load()) << "the command thread never ran a tick after 10 s";
    EXPECT_FALSE(secondThread.stop(300)) << "a blocked tick is terminated after the wait";
    EXPECT_FALSE(secondThread.running());
    EXPECT_TRUE(secondThread.stop()) << "nothing left to stop";
}

} // namespace
} // namespace vz
