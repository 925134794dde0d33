#include "format.hpp"

#include <array>

#include "colour_word.hpp"
#include "kernels.hpp"

namespace palramp {
namespace {

bool always()
{
    return true;
}

constexpr std::array all{
#ifdef PALRAMP_HAVE_AVX2
    kernel{"avx2", format_records_avx2, avx2_supported},
#endif
#ifdef PALRAMP_HAVE_SSSE3
    kernel{"ssse3", format_records_ssse3, ssse3_supported},
#endif
    kernel{"portable", format_records_portable, always},
};

} // namespace

// A missing component is read as -1, which scales to the same zero field as a
// 0 byte, so zero bytes complete a record exactly.
static_assert(scale_component(-1) == scale_component(0));

std::size_t complete_last_record(unsigned char* in, std::size_t bytes)
{
    while (bytes % record_size != 0) {
        in[bytes++] = 0;
    }
    return bytes / record_size;
}

kernel_list kernels()
{
    return {all.data(), all.data() + all.size()};
}

const kernel& best_kernel()
{
    for (const kernel& k : all) {
        if (k.supported()) {
            return k;
        }
    }
    return all.back();
}

} // namespace palramp
