// In-process speed, in input bytes per second: each formatting kernel that
// this processor runs, on one file-sized chunk of random records in memory, and the
// whole conversion for a palette-sized input, a medium one and a large one,
// read from a real file as the tool reads palramp.raw.

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "convert.hpp"
#include "format.hpp"
#include "word_text.hpp"

namespace {

std::vector<unsigned char> random_bytes(std::size_t n)
{
    std::vector<unsigned char> bytes(n);
    std::mt19937 gen(42);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(gen());
    }
    return bytes;
}

void format_chunk(benchmark::State& state, const palramp::kernel& k)
{
    constexpr std::size_t records = palramp::chunk_records(palramp::sink::file);
    const std::vector<unsigned char> in = random_bytes(records * palramp::record_size);
    std::vector<char> text(records * palramp::word_text_max + palramp::text_overhang);
    for (auto _ : state) {
        benchmark::DoNotOptimize(k.format(in.data(), records, text.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

const bool registered = [] {
    for (const palramp::kernel& k : palramp::kernels()) {
        if (k.supported()) {
            benchmark::RegisterBenchmark((std::string("format/") + k.name).c_str(), format_chunk, k);
        }
    }
    return true;
}();

void convert_random(benchmark::State& state)
{
    const std::vector<unsigned char> bytes = random_bytes(static_cast<std::size_t>(state.range(0)));
    std::FILE* f = std::tmpfile();
    std::FILE* out = std::fopen("/dev/null", "wb");
    if (f == nullptr || out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        state.SkipWithError("cannot set up the input and output files");
        return;
    }
    for (auto _ : state) {
        std::rewind(f);
        benchmark::DoNotOptimize(palramp::convert(f, out, palramp::sink::file));
    }
    std::fclose(f);
    std::fclose(out);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(convert_random)->Arg(768)->Arg(64 << 10)->Arg(16 << 20);

} // namespace

BENCHMARK_MAIN();
