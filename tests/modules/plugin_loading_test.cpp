// Loading plug-in libraries into the registry, through a loader whose "libraries" are tables
// in this test: export lookup, instance order, refused libraries and what they leave behind,
// release at shutdown, and the command thread's pass over the modules.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "modules/module_registry.h"
#include "modules/plugin_library.h"
#include "sdk/plugin_host.h"
#include "tests/support/fake_form.h"
#include "tests/support/test_form_directory.h"
#include "tests/support/test_modules.h"

namespace vz {
namespace {

using test::fixed;
using test::TestModule;

// What one fake library answers through its exports.
struct FakeLibrary {
    FakeLibrary(std::int32_t answeredCount, std::vector<RuntimeModule*> answeredInstances)
        : count(answeredCount), instances(std::move(answeredInstances)) {}
    std::int32_t count = 0;
    std::vector<RuntimeModule*> instances; // a null entry answers null
    bool hasCount = true;
    bool hasInstance = true;
    std::vector<std::int32_t> asked; // indexes GetPluginInstance was called with
    int loads = 0;
    int unloads = 0;
};

// Exports are plain functions, so each slot of the loader has its own pair.
constexpr std::size_t kSlots = 4;
std::array<FakeLibrary*, kSlots> slotLibrary{};

template <std::size_t Slot> std::int32_t VZ_PLUGIN_CALL fakeCount() {
    return slotLibrary[Slot]->count;
}
template <std::size_t Slot> RuntimeModule* VZ_PLUGIN_CALL fakeInstance(std::int32_t index) {
    FakeLibrary& library = *slotLibrary[Slot];
    library.asked.push_back(index);
    return index >= 0 && static_cast<std::size_t>(index) < library.instances.size() ? library.instances[index]
                                                                                    : nullptr;
}

class FakeLoader final : public LibraryLoader {
public:
    // The library found at `path`; the slot's exports answer from it.
    void add(const std::wstring& path, FakeLibrary& library) {
        const std::size_t slot = byPath_.size();
        slotLibrary[slot] = &library;
        byPath_[path] = slot;
    }

    void* load(const std::wstring& path) override {
        auto it = byPath_.find(path);
        if (it == byPath_.end()) {
            return nullptr;
        }
        ++slotLibrary[it->second]->loads;
        return &slotLibrary[it->second];
    }
    void* findExport(void* handle, const char* name) override {
        const std::size_t slot =
            static_cast<std::size_t>(static_cast<FakeLibrary**>(handle) - slotLibrary.data());
        const FakeLibrary& library = *slotLibrary[slot];
        const std::string exportName(name);
        if (exportName == kGetNumPluginsExport && library.hasCount) {
            return reinterpret_cast<void*>(countExports()[slot]);
        }
        if (exportName == kGetPluginInstanceExport && library.hasInstance) {
            return reinterpret_cast<void*>(instanceExports()[slot]);
        }
        return nullptr;
    }
    bool unload(void* handle) override {
        ++(*static_cast<FakeLibrary**>(handle))->unloads;
        log.push_back(L"unload");
        return true;
    }

    std::vector<std::wstring> log;

private:
    static std::array<GetNumPluginsFunction, kSlots> countExports() {
        return {&fakeCount<0>, &fakeCount<1>, &fakeCount<2>, &fakeCount<3>};
    }
    static std::array<GetPluginInstanceFunction, kSlots> instanceExports() {
        return {&fakeInstance<0>, &fakeInstance<1>, &fakeInstance<2>, &fakeInstance<3>};
    }
    std::map<std::wstring, std::size_t> byPath_;
};

class StubHost final : public PluginHost {
public:
    FormInterface* findForm(std::int32_t) override { return nullptr; }
    bool postMovieCall(std::int32_t, const std::wstring&, const std::wstring&, const std::wstring&) override {
        return false;
    }
    bool postEvent(std::int32_t, const std::wstring&) override { return false; }
};

class PluginLoading : public ::testing::Test {
protected:
    PluginLoading() {
        registry.setLibraryLoader(&loader);
        registry.setPluginHost(&host);
    }
    // The loader and the host outlive the registry, which unloads through the loader. A test
    // that leaves libraries loaded shuts the registry down before its own libraries and modules go.
    FakeLoader loader;
    StubHost host;
    ModuleRegistry registry;
};

TEST_F(PluginLoading, RegistersEveryInstanceInIndexOrderWithTheHost) {
    // Catches instances asked out of order, a module registered without its methods or host,
    // or a library not kept.
    TestModule zip{L"pelk.Extensions.Zip"}, ftp{L"pelk.Extensions.FTP"};
    FakeLibrary library{2, {&zip, &ftp}};
    loader.add(L"a.pelkd", library);

    ASSERT_TRUE(registry.loadPlugin(L"a.pelkd"));
    EXPECT_EQ(library.asked, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(zip.registerCalls, 1);
    EXPECT_EQ(ftp.registerCalls, 1);
    EXPECT_EQ(zip.host, static_cast<PluginHost*>(&host));
    EXPECT_EQ(ftp.host, static_cast<PluginHost*>(&host));
    EXPECT_EQ(registry.moduleNames(),
              (std::vector<std::wstring>{L"pelk.Extensions.FTP", L"pelk.Extensions.Zip"}));
    EXPECT_EQ(registry.pluginCount(), 1u);
    EXPECT_EQ(library.unloads, 0);
    registry.shutdown();
}

TEST_F(PluginLoading, RefusedLibrariesAreUnloadedAndLeaveNothingRegistered) {
    // Catches a refused library left loaded, a null module dereferenced, or a module of a
    // library that failed part-way still reachable after its code was unloaded.
    struct Case {
        const char* what;
        bool hasCount;
        bool hasInstance;
        std::int32_t count;
        bool nullSecond;
        bool secondRefuses;
    };
    const Case cases[] = {
        {"no GetNumPlugins", false, true, 2, false, false},
        {"no GetPluginInstance", true, false, 2, false, false},
        {"negative count", true, true, -1, false, false},
        {"null instance", true, true, 2, true, false},
        {"second module refuses to register", true, true, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLoader caseLoader;
        TestModule earlier{L"pelk.Extensions.Earlier"};
        FakeLibrary good{1, {&earlier}};
        TestModule first{L"pelk.Extensions.First"}, second{L"pelk.Extensions.Second", !c.secondRefuses};
        first.add(L"run", fixed(L"1"));
        FakeLibrary bad{c.count, {&first, c.nullSecond ? nullptr : &second}};
        bad.hasCount = c.hasCount;
        bad.hasInstance = c.hasInstance;
        // Declared last, so it goes first: it unloads the good library through the loader.
        ModuleRegistry fresh;
        fresh.setLibraryLoader(&caseLoader);
        caseLoader.add(L"good.pelkd", good);
        ASSERT_TRUE(fresh.loadPlugin(L"good.pelkd"));
        caseLoader.add(L"bad.pelkd", bad);

        EXPECT_FALSE(fresh.loadPlugin(L"bad.pelkd"));
        EXPECT_EQ(bad.loads, 1);
        EXPECT_EQ(bad.unloads, 1);
        EXPECT_EQ(fresh.moduleNames(), std::vector<std::wstring>{L"pelk.Extensions.Earlier"});
        EXPECT_EQ(fresh.pluginCount(), 1u);
        EXPECT_EQ(good.unloads, 0);
        if (c.secondRefuses) {
            EXPECT_TRUE(first.methods.empty()) << "methods of an unloaded library must be gone";
            EXPECT_EQ(first.host, nullptr);
        }
    }
}

TEST_F(PluginLoading, EdgeCountsAndNames) {
    // Catches a library of zero modules refused or unloaded, a missing file reported as loaded,
    // and a plug-in module that takes a name from an earlier one.
    FakeLibrary empty{0, {}};
    loader.add(L"empty.pelkd", empty);
    EXPECT_TRUE(registry.loadPlugin(L"empty.pelkd"));
    EXPECT_EQ(empty.unloads, 0);
    EXPECT_TRUE(registry.modules().empty());

    EXPECT_FALSE(registry.loadPlugin(L"missing.pelkd"));

    TestModule original{L"pelk.Application"}, imposter{L"pelk.Application"};
    registry.addModule(original.name, &original);
    FakeLibrary same{1, {&imposter}};
    loader.add(L"same.pelkd", same);
    EXPECT_TRUE(registry.loadPlugin(L"same.pelkd"));
    EXPECT_EQ(registry.findModule(L"pelk.Application").value_or(nullptr), &original);
    EXPECT_EQ(registry.pluginCount(), 2u);
    registry.shutdown();
}

TEST_F(PluginLoading, ShutdownReleasesInLoadOrderAndLeavesBuiltInsAlone) {
    // Catches plug-in methods outliving their library, a wrong unload order, a command thread
    // left running, or built-in modules touched.
    TestModule zip{L"pelk.Extensions.Zip"}, ftp{L"pelk.Extensions.FTP"}, builtIn{L"pelk.Application"};
    builtIn.add(L"exit", fixed(L"1"));
    FakeLibrary first{1, {&zip}}, second{1, {&ftp}};
    loader.add(L"first.pelkd", first);
    loader.add(L"second.pelkd", second);
    ASSERT_TRUE(registry.loadPlugin(L"first.pelkd"));
    ASSERT_TRUE(registry.loadPlugin(L"second.pelkd"));
    registry.addModule(builtIn.name, &builtIn);
    zip.add(L"open", fixed(L"1"));
    test::FakeForm form{0};
    test::testForms(registry).add(0, &form);
    int stops = 0;
    registry.setCommandThreadStopper([&] {
        ++stops;
        loader.log.push_back(L"stop thread");
    });
    registry.tickEnabled = true;

    registry.shutdown();
    EXPECT_EQ(loader.log, (std::vector<std::wstring>{L"stop thread", L"unload", L"unload"}));
    EXPECT_EQ(first.unloads, 1);
    EXPECT_EQ(second.unloads, 1);
    EXPECT_EQ(zip.releaseCalls, 1);
    EXPECT_TRUE(zip.methods.empty());
    EXPECT_EQ(ftp.releaseCalls, 1);
    EXPECT_EQ(builtIn.releaseCalls, 0);
    EXPECT_EQ(builtIn.methods.size(), 1u);
    EXPECT_TRUE(registry.modules().empty());
    EXPECT_EQ(registry.pluginCount(), 0u);
    EXPECT_TRUE(registry.forms().empty());
    EXPECT_FALSE(registry.tickEnabled);
    registry.shutdown();
    EXPECT_EQ(stops, 1);
}

TEST_F(PluginLoading, ShutdownInsideAMethodWaitsForTheOutermostCall) {
    // Catches a shutdown asked for under a running method (the main window destroyed by the
    // method's form, or inside its modal loop) releasing that method and unloading its library
    // while the method still runs: its result, and the code it returns into, would be gone.
    TestModule zip{L"pelk.Extensions.Zip"};
    FakeLibrary library{1, {&zip}};
    loader.add(L"zip.pelkd", library);
    ASSERT_TRUE(registry.loadPlugin(L"zip.pelkd"));
    test::FakeForm form{0};
    test::testForms(registry).add(0, &form);
    struct Seen {
        int unloads = -1;
        int releases = -1;
        std::wstring nested;
    };
    Seen inner, outer;
    auto look = [&](Seen& seen) {
        seen.unloads = library.unloads;
        seen.releases = zip.releaseCalls;
    };
    // The inner call shuts the registry down; the outer one made the inner call and goes on.
    zip.add(L"close", [&](const std::vector<std::wstring>& arguments) {
        registry.shutdown();
        look(inner);
        return L"closed " + arguments.at(0);
    });
    zip.add(L"run", [&](const std::vector<std::wstring>& arguments) {
        outer.nested = registry.dispatch(L"pelk.Extensions.Zip.close", L"0", L"<{loam}>inner");
        look(outer);
        return L"ran " + arguments.at(0);
    });

    EXPECT_EQ(registry.dispatch(L"pelk.Extensions.Zip.run", L"0", L"<{loam}>outer"), L"ran outer");
    EXPECT_EQ(outer.nested, L"closed inner");
    EXPECT_EQ(inner.unloads, 0);
    EXPECT_EQ(inner.releases, 0);
    EXPECT_EQ(outer.unloads, 0);
    EXPECT_EQ(outer.releases, 0);
    // Carried out once the outermost call had returned.
    EXPECT_EQ(library.unloads, 1);
    EXPECT_EQ(zip.releaseCalls, 1);
    EXPECT_TRUE(registry.modules().empty());
    EXPECT_TRUE(registry.forms().empty());
    // Nothing is left to do at the application's own shutdown.
    registry.shutdown();
    EXPECT_EQ(library.unloads, 1);
    EXPECT_EQ(zip.releaseCalls, 1);
}

// A module that counts its ticks.
class CountingModule final : public RuntimeModule {
public:
    explicit CountingModule(std::wstring name) : RuntimeModule(L"t", L"1", std::move(name)) {}
    bool registerMethods() override { return true; }
    void tick() override { ++ticks; }
    int ticks = 0;
};

TEST(TickPass, TicksEveryModuleOnlyOnceStartUpIsComplete) {
    // Catches ticks before start-up has completed or a null module entry dereferenced.
    ModuleRegistry registry;
    CountingModule a{L"pelk.A"}, b{L"pelk.B"};
    registry.addModule(a.name, &a);
    registry.addModule(b.name, &b);
    registry.addModule(L"pelk.Nothing", nullptr);
    registry.tickModules();
    EXPECT_EQ(a.ticks + b.ticks, 0);
    registry.tickEnabled = true;
    registry.tickModules();
    registry.tickModules();
    EXPECT_EQ(a.ticks, 2);
    EXPECT_EQ(b.ticks, 2);
}

} // namespace
} // namespace vz
