// The sample plug-in: one module, pelk.Extensions.Sample, built from the SDK headers alone.
//
//   add(a, b, ...)            the sum of its arguments (decimal texts) as a number
//   split(text, separator)    the pieces of the text as an array of strings
//   getTicks()                how many times the command thread has ticked the module
//   notifyOnTick(function)    on the next tick, calls that movie function in the calling form
//                             with the tick count (delivered on the user-interface thread)
//
// `tick` runs on the command thread while the methods run on the user-interface thread: what
// both touch is atomic or guarded by the mutex.
#include <atomic>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/form_interface.h"
#include "sdk/plugin_exports.h"
#include "sdk/plugin_host.h"
#include "sdk/result_text.h"
#include "sdk/runtime_module.h"

namespace {

using vz::FormInterface;
using vz::NamedRuntimeMethod;
using vz::RuntimeModule;

class SampleModule;

class AddMethod final : public NamedRuntimeMethod {
public:
    AddMethod() : NamedRuntimeMethod(L"add") {}
    const wchar_t* invoke(FormInterface*, const std::vector<std::wstring>& arguments) override {
        std::int64_t sum = 0;
        for (const std::wstring& argument : arguments) {
            sum += std::wcstol(argument.c_str(), nullptr, 10);
        }
        return setResult(vz::result::number(sum));
    }
};

class SplitMethod final : public NamedRuntimeMethod {
public:
    SplitMethod() : NamedRuntimeMethod(L"split") {}
    const wchar_t* invoke(FormInterface*, const std::vector<std::wstring>& arguments) override {
        std::vector<std::wstring> pieces;
        if (!arguments.empty()) {
            const std::wstring& text = arguments[0];
            const std::wstring separator =
                arguments.size() > 1 && !arguments[1].empty() ? arguments[1] : L",";
            std::size_t from = 0;
            for (;;) {
                const std::size_t at = text.find(separator, from);
                pieces.push_back(text.substr(from, at - from));
                if (at == std::wstring::npos) {
                    break;
                }
                from = at + separator.size();
            }
        }
        return setResult(vz::result::array(pieces));
    }
};

class SampleModule final : public RuntimeModule {
public:
    SampleModule() : RuntimeModule(L"VerudevIZ", L"1.0.0", L"pelk.Extensions.Sample") {}

    bool registerMethods() override;
    void tick() override {
        const std::int64_t count = ++ticks_;
        std::lock_guard<std::mutex> lock(mutex_);
        // The tick never touches a form: the host delivers on the user-interface thread.
        if (!pendingFunction_.empty() && host != nullptr) {
            host->postMovieCall(pendingForm_, pendingFunction_, std::to_wstring(count), L":@:{}@:@{}");
            pendingFunction_.clear();
        }
    }

    std::int64_t ticks() const { return ticks_.load(); }
    void notifyOnTick(std::int32_t formId, std::wstring function) {
        std::lock_guard<std::mutex> lock(mutex_);
        pendingForm_ = formId;
        pendingFunction_ = std::move(function);
    }

private:
    std::atomic<std::int64_t> ticks_{0};
    std::mutex mutex_;
    std::int32_t pendingForm_ = 0;
    std::wstring pendingFunction_;
};

class GetTicksMethod final : public NamedRuntimeMethod {
public:
    explicit GetTicksMethod(SampleModule& module) : NamedRuntimeMethod(L"getTicks"), module_(module) {}
    const wchar_t* invoke(FormInterface*, const std::vector<std::wstring>&) override {
        return setResult(vz::result::number(module_.ticks()));
    }

private:
    SampleModule& module_;
};

class NotifyOnTickMethod final : public NamedRuntimeMethod {
public:
    explicit NotifyOnTickMethod(SampleModule& module)
        : NamedRuntimeMethod(L"notifyOnTick"), module_(module) {}
    const wchar_t* invoke(FormInterface* form, const std::vector<std::wstring>& arguments) override {
        if (arguments.empty() || arguments[0].empty()) {
            return setResult(vz::result::boolean(false));
        }
        module_.notifyOnTick(form->getId(), arguments[0]);
        return setResult(vz::result::boolean(true));
    }

private:
    SampleModule& module_;
};

bool SampleModule::registerMethods() {
    addMethod(std::make_unique<AddMethod>());
    addMethod(std::make_unique<SplitMethod>());
    addMethod(std::make_unique<GetTicksMethod>(*this));
    addMethod(std::make_unique<NotifyOnTickMethod>(*this));
    return true;
}

// Lives as long as the library; the runtime never deletes it.
SampleModule sampleModule;

} // namespace

VZ_PLUGIN_EXPORT std::int32_t VZ_PLUGIN_CALL GetNumPlugins() {
    return 1;
}

VZ_PLUGIN_EXPORT vz::RuntimeModule* VZ_PLUGIN_CALL GetPluginInstance(std::int32_t index) {
    return index == 0 ? &sampleModule : nullptr;
}
