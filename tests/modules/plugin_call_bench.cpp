// A call into a plug-in method (the sample plug-in, loaded by the system's loader) against the
// same call into a method compiled into this program, both through the registry's dispatch, in
// the same run; and the command thread's pass over the modules. Prints per-call times and the
// ratio plug-in / built-in; asserts nothing about speed.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

#include "modules/module_registry.h"
#include "sdk/result_text.h"
#include "tests/support/fake_form.h"
#include "tests/support/test_form_directory.h"

namespace {

// The sample's `add`, compiled into this program.
class BuiltInAdd final : public vz::NamedRuntimeMethod {
public:
    BuiltInAdd() : NamedRuntimeMethod(L"add") {}
    const wchar_t* invoke(vz::FormInterface*, const std::vector<std::wstring>& arguments) override {
        std::int64_t sum = 0;
        for (const std::wstring& argument : arguments) {
            sum += std::wcstol(argument.c_str(), nullptr, 10);
        }
        return setResult(vz::result::number(sum));
    }
};

class BuiltInModule final : public vz::RuntimeModule {
public:
    explicit BuiltInModule(std::wstring name) : RuntimeModule(L"Tolvane", L"1.0.0", std::move(name)) {}
    bool registerMethods() override { return addMethod(std::make_unique<BuiltInAdd>()); }
    void tick() override {}
};

double now() {
    LARGE_INTEGER counter{}, frequency{};
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The best of several rounds, in nanoseconds per call.
template <typename Call> double nanosecondsPerCall(int calls, Call call) {
    double best = 1e30;
    for (int round = 0; round < 7; ++round) {
        const double start = now();
        for (int i = 0; i < calls; ++i) {
            call();
        }
        best = std::min(best, (now() - start) * 1e9 / calls);
    }
    return best;
}

} // namespace

int main() {
    vz::ModuleRegistry registry;
    vz::test::FakeForm form{0};
    vz::test::testForms(registry).add(0, &form);
    if (!registry.loadPlugin(L"" VZ_SAMPLE_PLUGIN)) {
        std::fprintf(stderr, "the sample plug-in did not load\n");
        return 1;
    }
    BuiltInModule builtIn{L"pelk.Application"};
    const wchar_t* names[] = {L"pelk.Application.Kiosk", L"pelk.Application.Library",
                              L"pelk.Application.Screensaver", L"pelk.Application.Timer"};
    BuiltInModule others[] = {BuiltInModule(names[0]), BuiltInModule(names[1]), BuiltInModule(names[2]),
                              BuiltInModule(names[3])};
    registry.registerModules({&builtIn, &others[0], &others[1], &others[2], &others[3]});

    const std::wstring params = L"<{loam}>1,2,39";
    std::size_t sink = 0;
    const int calls = 200000;
    const double builtInNs = nanosecondsPerCall(
        calls, [&] { sink += registry.dispatch(L"pelk.Application.add", L"000000", params).size(); });
    const double pluginNs = nanosecondsPerCall(
        calls, [&] { sink += registry.dispatch(L"pelk.Extensions.Sample.add", L"000000", params).size(); });
    registry.tickEnabled = true;
    const double passNs = nanosecondsPerCall(calls, [&] { registry.tickModules(); });

    std::printf("built-in call   %8.1f ns\n", builtInNs);
    std::printf("plug-in call    %8.1f ns\n", pluginNs);
    std::printf("ratio plug-in / built-in %.3f\n", pluginNs / builtInNs);
    std::printf("tick pass over %zu modules %8.1f ns (period 40 ms + the pass)\n", registry.modules().size(),
                passNs);
    std::printf("(%zu)\n", sink % 10);
    registry.shutdown();
    return 0;
}
