// In-process conversion speed, in input bytes per second, for a palette-sized
// input, a medium one and a large one, read from a real file as the tool reads
// palramp.raw.

#include <cstdio>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "convert.hpp"

namespace {

void convert_random(benchmark::State& state)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(state.range(0)));
    std::mt19937 gen(42);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(gen());
    }
    std::FILE* f = std::tmpfile();
    std::FILE* out = std::fopen("/dev/null", "wb");
    if (f == nullptr || out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        state.SkipWithError("cannot set up the input and output files");
        return;
    }
    for (auto _ : state) {
        std::rewind(f);
        benchmark::DoNotOptimize(palramp::convert(f, out));
    }
    std::fclose(f);
    std::fclose(out);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(convert_random)->Arg(768)->Arg(64 << 10)->Arg(16 << 20);

} // namespace

BENCHMARK_MAIN();
