// The movie library's script API table against the runtime, so that the library cannot drift from
// it: every module's properties as the runtime's class manifest declares them, and (Windows trees,
// where the built-in modules build) every module's method names as its method table holds them.
#include "bridge/handshake.h"
#include "bridge/wire_format.h"
#include "platform/text_conversion.h"
#include "tests/sdk/movie/script_api_table.h"

#ifdef VZ_CHECK_METHOD_TABLES
#include "modules/builtin/built_in_modules.h"
#include "modules/builtin/kiosk_module.h"
#include "sdk/runtime_module.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vz::test {
namespace {

const char kTable[] =
#include "script_api_table.inc"
    ;

std::vector<ApiModule> table() {
    std::vector<std::string> errors;
    std::vector<ApiModule> modules = parseScriptApiTable(kTable, errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    return modules;
}

std::string narrow(const std::wstring& text) {
    return wideToUtf8(text);
}

// The manifest's classes: name -> "name type access" per property, in order.
std::map<std::wstring, std::vector<std::wstring>> manifestClasses() {
    ManifestValues values;
    values.exeFolder = L"C:\\app\\";
    values.exeFile = L"app.exe";
    values.tempPath = L"C:\\temp\\";
    std::map<std::wstring, std::vector<std::wstring>> classes;
    for (const std::wstring& entry : splitText(buildClassManifest({}, values), L"<{!z!!}>")) {
        const std::vector<std::wstring> parts = splitText(entry, L"<{!!z!!}>");
        if (parts[0].empty()) {
            continue;
        }
        std::vector<std::wstring>& properties = classes[parts[0]];
        if (parts.size() < 2) {
            continue;
        }
        for (const std::wstring& property : splitText(parts[1], L"<{!z!}>")) {
            const std::vector<std::wstring> field = splitText(property, L"<{z}>");
            if (field.size() >= 3) {
                properties.push_back(field[0] + L" " + field[1] + L" " + field[2]);
            }
        }
    }
    return classes;
}

// A table that lost a property, changed its access or named a class the runtime does not
// declare would give the library accessors the runtime does not answer.
TEST(ScriptApiTable, PropertiesAreTheManifestsOwn) {
    const auto classes = manifestClasses();
    for (const ApiModule& module : table()) {
        SCOPED_TRACE(narrow(module.name));
        const auto found = classes.find(module.manifestClass);
        ASSERT_NE(found, classes.end()) << "the manifest has no class " << narrow(module.manifestClass);
        std::vector<std::wstring> listed;
        for (const ApiProperty& p : module.properties) {
            listed.push_back(p.name + L" " + p.type + L" " + p.access);
        }
        EXPECT_EQ(listed, found->second);
    }
}

// The library reads a property through get<name> and writes it through set<name>: a property the
// manifest lets movies write must have its setter among the module's methods, one they can only
// read its getter.
TEST(ScriptApiTable, AccessorsOfPropertiesAreMethods) {
    for (const ApiModule& module : table()) {
        const std::set<std::wstring> methods(module.methods.begin(), module.methods.end());
        for (const ApiProperty& p : module.properties) {
            SCOPED_TRACE(narrow(module.name + L" " + p.name));
            std::wstring access = p.access;
            if (!access.empty() && access[0] == L'@') {
                access.erase(0, 1);
            }
            if (access == L"set" || access == L"getset") {
                EXPECT_EQ(methods.count(L"set" + p.name), 1u);
            }
            if (access == L"get") {
                EXPECT_EQ(methods.count(L"get" + p.name), 1u);
            }
        }
    }
}

TEST(ScriptApiTable, ModulesAndMethodsAreListedOnce) {
    std::set<std::wstring> modules;
    for (const ApiModule& module : table()) {
        EXPECT_TRUE(modules.insert(module.name).second) << narrow(module.name);
        std::set<std::wstring> methods;
        for (const std::wstring& method : module.methods) {
            EXPECT_TRUE(methods.insert(method).second) << narrow(module.name + L"." + method);
        }
    }
    EXPECT_GE(modules.size(), 9u);
}

#ifdef VZ_CHECK_METHOD_TABLES

int WINAPI noKey(int, int, int, int) {
    return 1;
}
int WINAPI noItem(int, int) {
    return 1;
}
int WINAPI noGina() {
    return 0;
}
int WINAPI noGinaOption(int) {
    return 1;
}
const KioskLockCalls kNoLock{noKey, noItem, noGina, noGinaOption, noGinaOption, nullptr};

// Every built-in module of every run mode with exactly the table's methods: a command the
// runtime gains is missing from the library, one it loses would be offered and never answered.
TEST(ScriptApiTable, MethodsAreTheBuiltInModulesOwn) {
    KioskModule::instance().setBinder([] {
        return std::optional<KioskLockBinding>(KioskLockBinding{&kNoLock, L"C:\\"});
    });
    std::map<std::wstring, std::set<std::wstring>> runtime;
    for (RuntimeModule* module : builtInModules(true, true)) {
        ASSERT_TRUE(module->registerMethods()) << narrow(module->name);
        for (const auto& [name, method] : module->methods) {
            runtime[module->name].insert(name);
        }
        module->releaseMethods();
    }
    std::map<std::wstring, std::set<std::wstring>> library;
    for (const ApiModule& module : table()) {
        library[module.name] = std::set<std::wstring>(module.methods.begin(), module.methods.end());
    }
    for (const auto& [name, methods] : runtime) {
        SCOPED_TRACE(narrow(name));
        ASSERT_EQ(library.count(name), 1u) << "the library has no class for this module";
        std::vector<std::wstring> onlyRuntime, onlyLibrary;
        std::set_difference(methods.begin(), methods.end(), library[name].begin(), library[name].end(),
                            std::back_inserter(onlyRuntime));
        std::set_difference(library[name].begin(), library[name].end(), methods.begin(), methods.end(),
                            std::back_inserter(onlyLibrary));
        EXPECT_EQ(onlyRuntime, std::vector<std::wstring>()) << "methods the library lacks";
        EXPECT_EQ(onlyLibrary, std::vector<std::wstring>()) << "methods the runtime lacks";
    }
    for (const auto& [name, methods] : library) {
        EXPECT_EQ(runtime.count(name), 1u) << "a library class without a built-in module: " << narrow(name);
    }
}

#endif

} // namespace
} // namespace vz::test
