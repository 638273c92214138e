// Marker search throughput: findMarker over a 64 MiB file whose marker sits near its end, against
// one memchr pass (for a byte value the file does not hold) over the same bytes in memory.
// Prints the ratio of the two throughputs at the end (target: at least 0.5).
#include "container/marker.h"
#include "platform/read_file.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>

namespace {

constexpr std::size_t kFileSize = std::size_t{64} << 20;
constexpr std::uint8_t kAbsentByte = 0xFE;

struct Fixture {
    std::vector<std::uint8_t> bytes;
    std::filesystem::path path;

    Fixture() {
        // Random bytes without kAbsentByte; the marker bytes occur at random like any others.
        std::mt19937_64 rng(42);
        bytes.resize(kFileSize);
        for (std::size_t i = 0; i < bytes.size(); i += 8) {
            std::uint64_t v = rng();
            for (std::size_t k = 0; k < 8; ++k) {
                auto b = static_cast<std::uint8_t>(v >> (8 * k));
                bytes[i + k] = b == kAbsentByte ? 0 : b;
            }
        }
        const auto marker = vz::container::containerMarker();
        std::memcpy(bytes.data() + bytes.size() - 4096, marker.data(), marker.size());
        path = std::filesystem::temp_directory_path() / ("vz-marker-bench-" + std::to_string(rng()) + ".bin");
        if (!vz::writeWholeFile(path, bytes)) {
            std::cerr << "cannot write " << path << "\n";
            std::exit(1);
        }
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_FindMarkerInFile(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        vz::FileHandle file = vz::openFile(f.path, "rb");
        std::setvbuf(file.get(), nullptr, _IONBF, 0);
        auto found = vz::container::findMarker(file.get());
        if (!found || *found != kFileSize - 4096 + 8) {
            state.SkipWithError("marker not found where it was put");
            return;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kFileSize));
}
BENCHMARK(BM_FindMarkerInFile)->Unit(benchmark::kMillisecond);

void BM_MemchrBaseline(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const void* hit = std::memchr(f.bytes.data(), kAbsentByte, f.bytes.size());
        benchmark::DoNotOptimize(hit);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kFileSize));
}
BENCHMARK(BM_MemchrBaseline)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto search = reporter.seconds_.find("BM_FindMarkerInFile");
    const auto base = reporter.seconds_.find("BM_MemchrBaseline");
    if (search != reporter.seconds_.end() && base != reporter.seconds_.end() && search->second > 0) {
        const double ratio = base->second / search->second; // throughput ratio = inverse time ratio
        std::cout << "marker search throughput / memchr baseline throughput = " << ratio
                  << " (target >= 0.5)\n";
    }
    benchmark::Shutdown();
    return 0;
}
