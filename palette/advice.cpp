/*
 * Puts into words what a palette's values say about how they were saved: with a correction chosen,
 * whether they fit it; with none, which correction would suit them. It works from the bits and the
 * survey alone, changes no colours, and takes the corrections' names from the caller.
 */
#include <string>
#include <vector>

#include "palette.hpp"
#include "reading.hpp"

namespace palramp {

// The mask tests need bits to be the OR of the palette's bytes: 8 | 24 leaves the low three bits
// clear, 8 | 9 does not.
std::vector<std::string> correction_warnings(
    correction applied, unsigned bits, const five_bit_survey& survey, const correction_names& names)
{
    std::vector<std::string> said;
    switch (applied) {
    case correction::fix_shifted:
        if (bits == 0 || (bits & 7U) != 0) {
            said.push_back("not every value is a multiple of 8, as in colours saved as k << 3; "
                + names.fix_shifted + " turns them into k << 3 | 7 all the same");
        }
        return said;
    case correction::fix_5_bit:
        if (!survey.all_widened) {
            said.push_back("not every value is a 5-bit level widened to 8 bits; " + names.fix_5_bit
                + " mends only those that are");
        }
        return said;
    case correction::scale_6_bit:
        if (!saved_as_6_bit(bits)) {
            said.push_back("no value is over 31, as in 6-bit colours; " + names.scale_6_bit
                + " scales them all the same");
        }
        return said;
    // Only this case reaches the suggestions below; a chosen correction returns with at most one
    // warning.
    case correction::none:
        break;
    }
    const bool five = saved_as_5_bit(survey, bits);
    const bool six = saved_as_6_bit(bits);
    const std::string lowered = reading::counted(survey.lowered, "colour", "colours");
    // Both can hold: 41 fits in 6 bits and is also level 5 widened, 5 << 3 | 5 >> 2. The values
    // cannot settle it, so this test must precede the single ones.
    if (five && six) {
        said.push_back(
            "no value is over 63, as in 6-bit colours, and every value is a 5-bit level widened to 8 "
            "bits, of which palramp gives "
            + lowered + " back a field lower: " + names.scale_6_bit + " scales them from 6 bits, "
            + names.fix_5_bit + " mends them as 5-bit; give the one they are");
    } else if (five) {
        said.push_back(
            "every value is a 5-bit level widened to 8 bits (as k << 3 | k >> 2, or 255k/31 rounded), "
            "and palramp gives "
            + lowered + " back a field lower; " + names.fix_5_bit + " mends them");
    } else if (six) {
        said.push_back(
            "no value is over 63, as in 6-bit colours; " + names.scale_6_bit + " scales them to 8 bits");
    }
    // Outside the chain above, so this advice is added to any already given.
    if (saved_as_shifted(bits)) {
        said.push_back("every value is a multiple of 8, as in colours saved as k << 3 from 5-bit values; "
            + names.fix_shifted + " corrects them");
    }
    return said;
}

} // namespace palramp
