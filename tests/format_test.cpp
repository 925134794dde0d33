// Every kernel this processor can run, each against text built without any of
// them: every word, adjacent words of every pair of lengths, every count of
// records left over after a vector group, and nothing written past the room
// a text buffer keeps for it. A new kernel is tested by adding it to the list
// in format.cpp.

#include "format.hpp"

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#include <cpuid.h>
#endif

#include "expected.hpp"

namespace {

using palramp::kernel;

std::vector<kernel> runnable()
{
    std::vector<kernel> k;
    for (const kernel& each : palramp::kernels()) {
        if (each.supported()) {
            k.push_back(each);
        }
    }
    return k;
}

// The formatters may store past the end of the text they write, but never
// more than text_overhang bytes past it.
std::string format_with(const kernel& k, const std::string& in)
{
    const std::size_t records = in.size() / palramp::record_size;
    const std::size_t room = expected_text(in).size() + palramp::text_overhang;
    constexpr char untouched = '\x5a';
    std::vector<char> text(room + 64, untouched);
    const char* const begin = text.data();
    const char* const end = k.format(reinterpret_cast<const unsigned char*>(in.data()), records, text.data());
    for (std::size_t i = room; i < text.size(); ++i) {
        EXPECT_EQ(text[i], untouched) << k.name << ": written past the room at " << i;
    }
    return std::string(begin, end);
}

TEST(Format, EveryWordComesOutExactly)
{
    const std::string in = every_word();
    const std::string expected = expected_text(in);
    ASSERT_EQ(expected.substr(0, 8), "0,1,2,3,");
    for (const kernel& k : runnable()) {
        EXPECT_TRUE(format_with(k, in) == expected) << k.name;
    }
}

// Every word is in ascending order above, so a short text never follows a
// long one there; here every ordered pair of lengths meets, at every place in
// a vector group.
TEST(Format, AdjacentWordsOfEveryPairOfLengths)
{
    const unsigned of_length[] = {7, 31, 992, 1023, 31744};
    for (const unsigned a : of_length) {
        for (const unsigned b : of_length) {
            std::string in;
            for (int i = 0; i < 24; ++i) {
                in += record_of(a) + record_of(b);
            }
            const std::string expected = expected_text(in);
            for (const kernel& k : runnable()) {
                EXPECT_EQ(format_with(k, in), expected) << k.name << ": " << a << " then " << b;
                EXPECT_EQ(format_with(k, in.substr(3)), expected_text(in.substr(3)))
                    << k.name << ": " << b << " then " << a << ", shifted by one";
            }
        }
    }
}

TEST(Format, AnyNumberOfRecordsLeftOver)
{
    std::mt19937 gen(3);
    for (std::size_t records = 0; records <= 100; ++records) { // past three groups of the widest kernel
        // Random colours, and black, whose short words leave the longest
        // overhang after the last store.
        std::string random(3 * records, '\0');
        for (auto& c : random) {
            c = static_cast<char>(gen());
        }
        for (const std::string& in : {random, std::string(3 * records, '\0')}) {
            const std::string expected = expected_text(in);
            for (const kernel& k : runnable()) {
                EXPECT_EQ(format_with(k, in), expected) << k.name << ", " << records << " records";
            }
        }
    }
}

TEST(Dispatch, PortableKernelComesLastAndRunsAnywhere)
{
    const auto all = palramp::kernels();
    ASSERT_NE(all.begin(), all.end());
    EXPECT_STREQ((all.end() - 1)->name, "portable");
    EXPECT_TRUE((all.end() - 1)->supported());
}

// What the processor itself says it can run, asked with the cpuid
// instruction rather than through the check that the dispatch uses, so that a
// wrong feature name there cannot pass.
bool processor_runs(const std::string& kernel)
{
    if (kernel == "portable") {
        return true;
    }
#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (kernel == "ssse3") {
        constexpr unsigned ssse3_bit = 1U << 9U; // leaf 1, ecx
        return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & ssse3_bit) != 0;
    }
    if (kernel == "avx2") {
        // The processor must have AVX2, and the operating system must save
        // the 256-bit registers on a context switch: XCR0 bits 1 (SSE state)
        // and 2 (the upper halves), which XGETBV reads where OSXSAVE is set.
        constexpr unsigned osxsave_bit = 1U << 27U; // leaf 1, ecx
        constexpr unsigned avx2_bit = 1U << 5U;     // leaf 7, ebx
        constexpr unsigned ymm_state = 0x6;
        if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & osxsave_bit) == 0) {
            return false;
        }
        unsigned xcr0 = 0;
        unsigned xcr0_high = 0;
        __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
        return (xcr0 & ymm_state) == ymm_state && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0
            && (ebx & avx2_bit) != 0;
    }
#endif
    ADD_FAILURE() << "no way to ask the processor about the " << kernel << " kernel";
    return false;
}

// The dispatch must choose the first kernel in the list that the processor
// runs. CI runs this natively and on emulated processors, and there it also
// names the kernel that each processor must get.
TEST(Dispatch, ChoosesTheBestKernelThatThisProcessorRuns)
{
    std::string expected;
    for (const kernel& k : palramp::kernels()) {
        if (processor_runs(k.name)) {
            expected = k.name;
            break;
        }
    }
    EXPECT_EQ(palramp::best_kernel().name, expected);
    EXPECT_EQ(palramp::best_formatter(), palramp::best_kernel().format);
    const char* named = std::getenv("PALRAMP_EXPECTED_KERNEL");
    if (named != nullptr && *named != '\0') {
        EXPECT_EQ(expected, named) << "the processor is not the one the caller expected";
    }
}

} // namespace
