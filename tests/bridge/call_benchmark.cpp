// A typical call in-process, request text to answer text (cut, decode, dispatch, a method,
// encode), against a baseline that only copies the request text once. BM_CallPath calls a method
// that does nothing (it hands back a text it holds), so it measures the call path alone;
// BM_TypicalCall calls the tests' recording method (which copies its arguments and its answer
// each time). The ratios printed at the end are the time of a call over that of the copy; run with
// --benchmark_repetitions=N --benchmark_enable_random_interleaving=true they compare the medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/registry_environment.h"
#include "bridge/call_execution.h"
#include "modules/module_registry.h"
#include "tests/support/fake_form.h"
#include "tests/support/test_form_directory.h"
#include "tests/support/test_modules.h"

namespace {

const std::wstring kRequest =
    L"<invoke name=\"pelk.Application.getGlobalVar\" returntype=\"xml\"><arguments><string>000003</string>"
    L"<string>&lt;{loam}&gt;&quot;a@co@@dq@b@dq@&quot;</string></arguments></invoke>";

void BM_CopyRequest(benchmark::State& state) {
    for (auto _ : state) {
        std::wstring copy = kRequest;
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

void BM_TypicalCall(benchmark::State& state) {
    vz::ModuleRegistry registry;
    vz::test::FakeForm form{3, L"third"};
    vz::test::TestModule app{L"pelk.Application"};
    app.add(L"getGlobalVar", vz::test::fixed(L"\"C:\\Data\""));
    vz::test::testForms(registry).add(3, &form);
    registry.addModule(app.name, &app);
    vz::RegistryCallEnvironment environment(registry, nullptr, nullptr);
    for (auto _ : state) {
        std::wstring answer = vz::answerCallRequest(kRequest, environment);
        benchmark::DoNotOptimize(answer.data());
    }
}

// A method that costs nothing: its result text is set once.
class ConstantMethod : public vz::NamedRuntimeMethod {
public:
    ConstantMethod() : vz::NamedRuntimeMethod(L"getGlobalVar") { resultText = L"\"C:\\Data\""; }
    const wchar_t* invoke(vz::FormInterface*, const std::vector<std::wstring>& arguments) override {
        benchmark::DoNotOptimize(arguments.data());
        return resultText.c_str();
    }
};

class ConstantModule : public vz::RuntimeModule {
public:
    ConstantModule() : vz::RuntimeModule(L"Tolvane", L"1.0.0", L"pelk.Application") {
        addMethod(std::make_unique<ConstantMethod>());
    }
    bool registerMethods() override { return true; }
    void tick() override {}
};

// A registry with form 3 and the constant module, as the call path sees them.
struct ConstantRegistry {
    ConstantRegistry() {
        vz::test::testForms(registry).add(3, &form);
        registry.addModule(app.name, &app);
    }
    vz::ModuleRegistry registry;
    vz::test::FakeForm form{3, L"third"};
    ConstantModule app;
};

void BM_CallPath(benchmark::State& state) {
    ConstantRegistry fixture;
    vz::RegistryCallEnvironment environment(fixture.registry, nullptr, nullptr);
    for (auto _ : state) {
        std::wstring answer = vz::answerCallRequest(kRequest, environment);
        benchmark::DoNotOptimize(answer.data());
    }
}

// The stages of BM_CallPath alone (their times against the copy show what dominates a call):
// the "pelk." check, the cut into views, the argument decoding into a reused list, the registry's
// dispatch (name cut, look-ups, decoding, the method), the encoding of the result.
void BM_StagePelkCheck(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(vz::mentionsPelk(kRequest));
    }
}

void BM_StageCut(benchmark::State& state) {
    for (auto _ : state) {
        vz::CallRequest call = vz::parseCallRequest(kRequest);
        benchmark::DoNotOptimize(call);
    }
}

void BM_StageDecode(benchmark::State& state) {
    std::vector<std::wstring> list;
    const vz::CallRequest call = vz::parseCallRequest(kRequest);
    for (auto _ : state) {
        vz::decodeArgumentsInto(call.paramText, list);
        benchmark::DoNotOptimize(list.data());
    }
}

// The same decoding of an argument as long as the request's but without tokens: the difference
// from BM_StageDecode is what undoing the tokens costs.
void BM_StageDecodePlain(benchmark::State& state) {
    std::vector<std::wstring> list;
    const std::wstring param = L"&lt;{loam}&gt;&quot;abcoodqqbdqq&quot;";
    for (auto _ : state) {
        vz::decodeArgumentsInto(param, list);
        benchmark::DoNotOptimize(list.data());
    }
}

void BM_StageEncode(benchmark::State& state) {
    for (auto _ : state) {
        std::wstring out;
        out.reserve(64);
        vz::appendEncodedResult(out, L"\"C:\\Data\"", true);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_StageDispatch(benchmark::State& state) {
    ConstantRegistry fixture;
    vz::ModuleRegistry& registry = fixture.registry;
    const vz::CallRequest call = vz::parseCallRequest(kRequest);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            registry.dispatchUncopied(call.name, vz::decimalToInt(call.formIdText), call.paramText).data());
    }
}

} // namespace

BENCHMARK(BM_CopyRequest);
BENCHMARK(BM_CallPath);
BENCHMARK(BM_TypicalCall);
BENCHMARK(BM_StagePelkCheck);
BENCHMARK(BM_StageCut);
BENCHMARK(BM_StageDecode);
BENCHMARK(BM_StageDecodePlain);
BENCHMARK(BM_StageDispatch);
BENCHMARK(BM_StageEncode);

// Prints the console table, then calls per second of each and the ratio of the two, measured in
// the same run so that they compare like with like on this machine at this moment.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions the medians are compared (steadier on a loaded machine).
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.iterations > 0 && !medians_)) {
                medians_ = medians_ || median;
                realNs_[run.run_name.function_name] = run.GetAdjustedRealTime();
                cpuNs_[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // CPU time is the steadier measure on a shared machine; wall time is shown too.
        for (auto* table : {&cpuNs_, &realNs_}) {
            const double copy = (*table)["BM_CopyRequest"];
            for (const char* name :
                 {"BM_CallPath", "BM_TypicalCall", "BM_StagePelkCheck", "BM_StageCut", "BM_StageDecode",
                  "BM_StageDecodePlain", "BM_StageDispatch", "BM_StageEncode"}) {
                const double call = (*table)[name];
                if (copy > 0 && call > 0) {
                    std::printf("%s: %s: copy of the request %.0f per second, call %.0f calls per second, "
                                "ratio (call time / copy time) %.1f%s\n",
                                table == &cpuNs_ ? "cpu time" : "wall time", name, 1e9 / copy, 1e9 / call,
                                call / copy, std::string(name) == "BM_CallPath" ? " (target <= 10)" : "");
                }
            }
        }
    }

private:
    std::map<std::string, double> realNs_;
    std::map<std::string, double> cpuNs_;
    bool medians_ = false;
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
