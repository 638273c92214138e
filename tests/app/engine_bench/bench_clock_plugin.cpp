// The clock of the engine call benchmark: a plug-in module whose `mark` notes the performance
// counter each time a movie calls it, so the time between two marks is one whole call from the
// movie through the runtime and back, measured to the microsecond on both routes (the movies'
// own clocks count whole milliseconds). `report` writes the intervals in microseconds, one a
// line, to the file VZ_BENCH_CLOCK_FILE names, and answers how many it wrote (-1 when it could
// not write them).
#include "sdk/plugin_exports.h"
#include "sdk/result_text.h"
#include "sdk/runtime_module.h"

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using vz::FormInterface;
using vz::NamedRuntimeMethod;
using vz::RuntimeModule;

std::vector<std::int64_t>& marks() {
    static std::vector<std::int64_t> counts;
    return counts;
}

class MarkMethod final : public NamedRuntimeMethod {
public:
    MarkMethod() : NamedRuntimeMethod(L"mark") {}
    const wchar_t* invoke(FormInterface*, const std::vector<std::wstring>&) override {
        LARGE_INTEGER now;
        ::QueryPerformanceCounter(&now);
        marks().push_back(now.QuadPart);
        return setResult(vz::result::number(static_cast<std::int64_t>(marks().size())));
    }
};

class ReportMethod final : public NamedRuntimeMethod {
public:
    ReportMethod() : NamedRuntimeMethod(L"report") {}
    const wchar_t* invoke(FormInterface*, const std::vector<std::wstring>&) override {
        wchar_t path[MAX_PATH + 1] = L"";
        const DWORD length = ::GetEnvironmentVariableW(L"VZ_BENCH_CLOCK_FILE", path, MAX_PATH + 1);
        if (length == 0 || length > MAX_PATH) {
            return setResult(vz::result::number(-1));
        }
        LARGE_INTEGER frequency;
        ::QueryPerformanceFrequency(&frequency);
        std::ofstream out(std::filesystem::path(path), std::ios::trunc);
        const std::vector<std::int64_t>& counts = marks();
        for (std::size_t i = 1; i < counts.size(); ++i) {
            out << static_cast<double>(counts[i] - counts[i - 1]) * 1e6 /
                       static_cast<double>(frequency.QuadPart)
                << '\n';
        }
        out.close();
        const std::int64_t written = counts.empty() ? 0 : static_cast<std::int64_t>(counts.size() - 1);
        return setResult(vz::result::number(out ? written : -1));
    }
};

class BenchClockModule final : public RuntimeModule {
public:
    BenchClockModule() : RuntimeModule(L"VerudevIZ", L"1.0.0", L"pelk.Extensions.BenchClock") {}
    bool registerMethods() override {
        addMethod(std::make_unique<MarkMethod>());
        addMethod(std::make_unique<ReportMethod>());
        return true;
    }
    void tick() override {} // nothing periodic
};

// Lives as long as the library; the runtime never deletes it.
BenchClockModule benchClockModule;

} // namespace

VZ_PLUGIN_EXPORT std::int32_t VZ_PLUGIN_CALL GetNumPlugins() {
    return 1;
}

VZ_PLUGIN_EXPORT vz::RuntimeModule* VZ_PLUGIN_CALL GetPluginInstance(std::int32_t index) {
    return index == 0 ? &benchClockModule : nullptr;
}
