// Marker search throughput over a 64 MiB file whose marker sits near its end, against one memchr
// pass (for a byte value the file does not hold) over the same bytes in memory:
// - BM_FindMarkerInMappedFile: what the container reader does (map the file, search the view);
// - BM_FindMarkerInMemory: the search alone over bytes already in memory (BM_FindMarkerInMemoryAvx2:
//   with AVX2 at most, to compare on a processor with AVX-512);
// - BM_FindMarkerInFileStream: the stream search used when a file cannot be mapped.
// Prints each throughput as a ratio of the baseline's (target for the mapped file: at least 0.8).
#include "container/marker.h"
#include "platform/mapped_file.h"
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

bool foundWherePut(benchmark::State& state, std::optional<std::uint64_t> found) {
    if (!found || *found != kFileSize - 4096 + 8) {
        state.SkipWithError("marker not found where it was put");
        return false;
    }
    return true;
}

void BM_FindMarkerInMappedFile(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto mapped = vz::MappedFile::open(f.path);
        if (!mapped) {
            state.SkipWithError("cannot map the file");
            return;
        }
        auto found = vz::container::findMarker(mapped->bytes());
        if (!foundWherePut(state, found)) {
            return;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kFileSize));
}
BENCHMARK(BM_FindMarkerInMappedFile)->Unit(benchmark::kMillisecond);

// The search alone over the fixture's bytes, with the vector instructions given.
void searchInMemory(benchmark::State& state, vz::container::MarkerVectors vectors) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto found = vz::container::findMarker(std::span<const std::uint8_t>(f.bytes), vectors);
        if (!foundWherePut(state, found)) {
            return;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kFileSize));
}

void BM_FindMarkerInMemory(benchmark::State& state) {
    searchInMemory(state, vz::container::MarkerVectors::Widest);
}
BENCHMARK(BM_FindMarkerInMemory)->Unit(benchmark::kMillisecond);

// The same search with AVX2 at most (on a processor with AVX-512 the default search uses that).
void BM_FindMarkerInMemoryAvx2(benchmark::State& state) {
    searchInMemory(state, vz::container::MarkerVectors::Avx2);
}
BENCHMARK(BM_FindMarkerInMemoryAvx2)->Unit(benchmark::kMillisecond);

void BM_FindMarkerInFileStream(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        vz::FileHandle file = vz::openFile(f.path, "rb");
        std::setvbuf(file.get(), nullptr, _IONBF, 0);
        auto found = vz::container::findMarker(file.get());
        if (!foundWherePut(state, found)) {
            return;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kFileSize));
}
BENCHMARK(BM_FindMarkerInFileStream)->Unit(benchmark::kMillisecond);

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

// The same memchr pass over the mapped file: what reading the bytes through a mapping costs.
void BM_MemchrOverMappedFile(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto mapped = vz::MappedFile::open(f.path);
        if (!mapped) {
            state.SkipWithError("cannot map the file");
            return;
        }
        const void* hit = std::memchr(mapped->bytes().data(), kAbsentByte, mapped->bytes().size());
        benchmark::DoNotOptimize(hit);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kFileSize));
}
BENCHMARK(BM_MemchrOverMappedFile)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration so the ratio can be printed at the end. Run with
// --benchmark_repetitions=N (the registered test does) it keeps the medians: this machine's
// memory bandwidth moves from run to run, and one run alone may land on either side of a target.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.iterations > 0 && !medians_)) {
                medians_ = medians_ || median;
                seconds_[run.run_name.function_name] = run.GetAdjustedCPUTime();
                wallSeconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    bool medians_ = false;
    std::map<std::string, double> seconds_; // CPU time: the steadier measure on a shared machine
    std::map<std::string, double> wallSeconds_;
};

// Throughput of `name` over that of `baseline` (the inverse of their time ratio); 0 when missing.
double ratio(const std::map<std::string, double>& times, const char* name, const char* baseline) {
    const auto a = times.find(name);
    const auto b = times.find(baseline);
    return a != times.end() && b != times.end() && a->second > 0 ? b->second / a->second : 0.0;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"BM_FindMarkerInMappedFile", "BM_FindMarkerInMemory",
                             "BM_FindMarkerInMemoryAvx2", "BM_FindMarkerInFileStream"}) {
        std::cout << name << ": throughput / memchr baseline throughput, ratio (cpu time) "
                  << ratio(reporter.seconds_, name, "BM_MemchrBaseline") << ", wall time "
                  << ratio(reporter.wallSeconds_, name, "BM_MemchrBaseline") << "\n";
    }
    std::cout << "BM_FindMarkerInMappedFile: throughput / memchr over the mapped file, ratio (cpu time) "
              << ratio(reporter.seconds_, "BM_FindMarkerInMappedFile", "BM_MemchrOverMappedFile")
              << ", wall time "
              << ratio(reporter.wallSeconds_, "BM_FindMarkerInMappedFile", "BM_MemchrOverMappedFile")
              << " (target for the search: at least 0.8)\n";
    benchmark::Shutdown();
    return 0;
}
