// Test plug-in libraries, one source built several ways (see tests/modules/CMakeLists.txt):
//   VZ_TP_NAME           the modules are pelk.Extensions.<name><index>
//   VZ_TP_COUNT          what GetNumPlugins answers
//   VZ_TP_NO_INSTANCE    GetPluginInstance is not exported
//   VZ_TP_NULL_INSTANCE  GetPluginInstance answers null
//   VZ_TP_FAIL_AT        the module of that index refuses to register
//   VZ_TP_BLOCKING_TICK  tick never returns
// Every export call is appended to the process variable VZ_PLUGIN_LOG ("<name>:count",
// "<name>:instance<i>", "<name>:register<i>"), which the method `log` answers, so a movie sees the
// order in which the runtime asked; `ticks` answers the module's tick count.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sdk/plugin_exports.h"
#include "sdk/result_text.h"
#include "sdk/runtime_module.h"

// The module name part, given bare on the command line (VZ_TP_NAME=Pair).
#define VZ_TP_WIDE_TEXT(x) L## #x
#define VZ_TP_WIDE(x) VZ_TP_WIDE_TEXT(x)
#define VZ_TP_NAME_TEXT VZ_TP_WIDE(VZ_TP_NAME)

#ifndef VZ_TP_FAIL_AT
#define VZ_TP_FAIL_AT -1
#endif

namespace {

void appendLog(const std::wstring& entry) {
    wchar_t buffer[4096] = {};
    const DWORD length = GetEnvironmentVariableW(L"VZ_PLUGIN_LOG", buffer, 4096);
    std::wstring text(buffer, length < 4096 ? length : 0);
    if (!text.empty()) {
        text += L",";
    }
    text += entry;
    SetEnvironmentVariableW(L"VZ_PLUGIN_LOG", text.c_str());
}

std::wstring readLog() {
    wchar_t buffer[4096] = {};
    const DWORD length = GetEnvironmentVariableW(L"VZ_PLUGIN_LOG", buffer, 4096);
    return std::wstring(buffer, length < 4096 ? length : 0);
}

class TestModule;

class LogMethod final : public vz::NamedRuntimeMethod {
public:
    LogMethod() : NamedRuntimeMethod(L"log") {}
    const wchar_t* invoke(vz::FormInterface*, const std::vector<std::wstring>&) override {
        return setResult(vz::result::quoted(readLog()));
    }
};

class TicksMethod final : public vz::NamedRuntimeMethod {
public:
    explicit TicksMethod(const std::atomic<long>& ticks) : NamedRuntimeMethod(L"ticks"), ticks_(ticks) {}
    const wchar_t* invoke(vz::FormInterface*, const std::vector<std::wstring>&) override {
        return setResult(vz::result::number(ticks_.load()));
    }

private:
    const std::atomic<long>& ticks_;
};

class TestModule final : public vz::RuntimeModule {
public:
    explicit TestModule(int index)
        : RuntimeModule(L"tests", L"1.0.0",
                        std::wstring(L"pelk.Extensions.") + VZ_TP_NAME_TEXT + std::to_wstring(index)),
          index_(index) {}

    bool registerMethods() override {
        appendLog(std::wstring(VZ_TP_NAME_TEXT) + L":register" + std::to_wstring(index_));
        addMethod(std::make_unique<LogMethod>());
        addMethod(std::make_unique<TicksMethod>(ticks_));
        return index_ != VZ_TP_FAIL_AT;
    }
    void tick() override {
        ++ticks_;
#ifdef VZ_TP_BLOCKING_TICK
        Sleep(INFINITE);
#endif
    }

private:
    int index_;
    std::atomic<long> ticks_{0};
};

[[maybe_unused]] TestModule modules[VZ_TP_COUNT > 0 ? VZ_TP_COUNT : 1] = {
    TestModule(0),
#if VZ_TP_COUNT > 1
    TestModule(1),
#endif
};

} // namespace

VZ_PLUGIN_EXPORT std::int32_t VZ_PLUGIN_CALL GetNumPlugins() {
    appendLog(std::wstring(VZ_TP_NAME_TEXT) + L":count");
    return VZ_TP_COUNT;
}

#ifndef VZ_TP_NO_INSTANCE
VZ_PLUGIN_EXPORT vz::RuntimeModule* VZ_PLUGIN_CALL GetPluginInstance(std::int32_t index) {
    appendLog(std::wstring(VZ_TP_NAME_TEXT) + L":instance" + std::to_wstring(index));
#ifdef VZ_TP_NULL_INSTANCE
    return nullptr;
#else
    return index >= 0 && index < VZ_TP_COUNT ? &modules[index] : nullptr;
#endif
}
#endif
