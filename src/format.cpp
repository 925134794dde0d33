#include "format.hpp"

#include <array>

#include "kernels.hpp"

namespace palramp {
namespace {

bool always()
{
    return true;
}

constexpr std::array all{
#ifdef PALRAMP_HAVE_SSSE3
    kernel{"ssse3", format_records_ssse3, ssse3_supported},
#endif
    kernel{"portable", format_records_portable, always},
};

} // namespace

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
