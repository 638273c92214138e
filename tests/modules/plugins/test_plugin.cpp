// Test plug-in libraries, one source built several ways (see tests/modules/CMakeLists.txt):
//   VZ_TP_NAME           the modules are pelk.Extensions.<name><index>
//   VZ_TP_COUNT          what GetNumPlugins answers
//   VZ_TP_NO_INSTANCE    GetPluginInstance is not exported
//   VZ_TP_NULL_INSTANCE  GetPluginInstance answers null
//   VZ_TP_FAIL_AT        the module of that index refuses to register
//   VZ_TP_BLOCKING_TICK  tick never returns
//   VZ_TP_DELIVERIES     the module delivers into the movie through its host: `start` makes the
//                        next tick post onFirst("0"), onDelivery("1"), onDelivery("2") and the
//                        event Progress with n = 3; `more` posts, from a thread of its own that
//                        it waits for, onDelivery("4") to onDelivery("6") and onDone("7")
// Every export call is appended to the process variable VZ_PLUGIN_LOG ("<name>:count",
// "<name>:instance<i>", "<name>:register<i>"), which the method `log` answers, so a movie sees the
// order in which the runtime asked; `ticks` answers the module's tick count; `formCalls` works the
// calling form through its table (as a plug-in of this architecture's compiler calls it) and
// answers what it read back, from the table and from the form's window.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sdk/form_interface.h"
#include "sdk/plugin_exports.h"
#include "sdk/plugin_host.h"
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

// formCalls(title, value): texts, numbers, a bool and a window handle across the form's table, each
// in both directions where the interface allows. Answers "id|title|width|variable|tried|caption|
// maximise box", where the caption and the maximise box are read from the window itself.
class FormCallsMethod final : public vz::NamedRuntimeMethod {
public:
    FormCallsMethod() : NamedRuntimeMethod(L"formCalls") {}
    const wchar_t* invoke(vz::FormInterface* form, const std::vector<std::wstring>& arguments) override {
        if (!form || arguments.size() < 2) {
            return setResult(vz::result::quoted(L"no form or arguments"));
        }
        form->setTitle(arguments[0]);
        form->setWidth(L"333");
        form->showMaxButton(false);
        form->setMovieVariable(L"tpVariable", arguments[1]);
        const bool tried = form->trySetMovieVariable(L"tpTried", L"yes");
        const HWND window = form->getWindow();
        wchar_t caption[256] = {};
        GetWindowTextW(window, caption, 256);
        const bool maxBox = (GetWindowLongPtrW(window, GWL_STYLE) & WS_MAXIMIZEBOX) != 0;
        const std::wstring text = std::to_wstring(form->getId()) + L"|" + form->getTitle() + L"|" +
                                  std::to_wstring(form->getWidth()) + L"|" +
                                  form->getMovieVariable(L"tpVariable") + L"|" +
                                  (tried ? L"tried" : L"not tried") + L"|" + caption + L"|" +
                                  (maxBox ? L"maximise box" : L"no maximise box");
        return setResult(vz::result::quoted(text));
    }
};

#ifdef VZ_TP_DELIVERIES
// What `start` and `more` share with the tick.
struct Deliveries {
    std::atomic<bool> armed{false};
    std::atomic<std::int32_t> formId{0};
    // Set once the tick has queued its whole batch.
    std::atomic<bool> batchQueued{false};
};

class StartMethod final : public vz::NamedRuntimeMethod {
public:
    explicit StartMethod(Deliveries& deliveries) : NamedRuntimeMethod(L"start"), deliveries_(deliveries) {}
    const wchar_t* invoke(vz::FormInterface* form, const std::vector<std::wstring>&) override {
        deliveries_.formId = form->getId();
        deliveries_.armed = true;
        return setResult(vz::result::boolean(true));
    }

private:
    Deliveries& deliveries_;
};

class MoreMethod final : public vz::NamedRuntimeMethod {
public:
    MoreMethod(vz::RuntimeModule& module, Deliveries& deliveries)
        : NamedRuntimeMethod(L"more"), module_(module), deliveries_(deliveries) {}
    const wchar_t* invoke(vz::FormInterface*, const std::vector<std::wstring>&) override {
        vz::PluginHost* host = module_.host;
        const std::int32_t formId = deliveries_.formId;
        // The first delivery may reach the movie while the tick still queues the rest of its
        // batch; what this queues must come after that batch, so it waits for it (5 s at most).
        for (int waited = 0; !deliveries_.batchQueued && waited < 5000; ++waited) {
            Sleep(1);
        }
        bool posted = host != nullptr && deliveries_.batchQueued;
        std::thread poster([&] {
            for (int i = 4; posted && i <= 6; ++i) {
                posted = host->postMovieCall(formId, L"onDelivery", std::to_wstring(i), L",");
            }
            posted = posted && host->postMovieCall(formId, L"onDone", L"7", L",");
        });
        poster.join();
        return setResult(vz::result::boolean(posted));
    }

private:
    vz::RuntimeModule& module_;
    Deliveries& deliveries_;
};
#endif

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
        addMethod(std::make_unique<FormCallsMethod>());
#ifdef VZ_TP_DELIVERIES
        addMethod(std::make_unique<StartMethod>(deliveries_));
        addMethod(std::make_unique<MoreMethod>(*this, deliveries_));
#endif
        return index_ != VZ_TP_FAIL_AT;
    }
    void tick() override {
        ++ticks_;
#ifdef VZ_TP_BLOCKING_TICK
        Sleep(INFINITE);
#endif
#ifdef VZ_TP_DELIVERIES
        // One batch, queued on the command thread within one tick.
        if (deliveries_.armed.exchange(false) && host != nullptr) {
            const std::int32_t formId = deliveries_.formId;
            host->postMovieCall(formId, L"onFirst", L"0", L",");
            host->postMovieCall(formId, L"onDelivery", L"1", L",");
            host->postMovieCall(formId, L"onDelivery", L"2", L",");
            host->postEvent(formId, L"Progress{}Extensions.Deliveries0{}{}n<{z}>3");
            deliveries_.batchQueued = true;
        }
#endif
    }

private:
    int index_;
    std::atomic<long> ticks_{0};
#ifdef VZ_TP_DELIVERIES
    Deliveries deliveries_;
#endif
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
