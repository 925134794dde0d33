// What every kind of palette/kinds.def shares, each checked over that one
// list, so that a kind added there is checked with the rest: its name, which
// names it again, and --format's place for it.

#include "palette.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "palette_files.hpp"

namespace {

using palramp::palette_kind;

struct listed_kind {
    const char* id;
    palette_kind kind;
    int listed; // its place in --format's list, 0 for none
};

constexpr std::array every_kind{
#define PALRAMP_KIND(id, listed) listed_kind{#id, palette_kind::id, listed},
#include "kinds.def"
#undef PALRAMP_KIND
};

// kind_of_name() gives the kind back for the name of a kind --format takes,
// in its place in --format's list, and refuses that of any other.
void named_again(const listed_kind& k, const std::string& name)
{
    const std::optional<palette_kind> named = palramp::kind_of_name(name);
    if (k.listed == 0) {
        EXPECT_FALSE(named) << k.id << ": " << name;
        return;
    }
    ASSERT_EQ(named, k.kind) << k.id << ": " << name;
    EXPECT_STREQ(palramp::kind_name(*named), name.c_str()) << k.id;
    ASSERT_LE(static_cast<std::size_t>(k.listed), palramp::readable_kinds.size()) << k.id;
    EXPECT_EQ(palramp::readable_kinds.at(static_cast<std::size_t>(k.listed) - 1), k.kind) << k.id;
}

// name -> kind -> name for every kind that --format takes; the kinds that
// only name a refusal have names of their own, which --format refuses.
TEST(PaletteKinds, EachKindsNameNamesItAgain)
{
    std::set<std::string> names;
    for (const listed_kind& k : every_kind) {
        const std::string name = palramp::kind_name(k.kind);
        EXPECT_FALSE(name.empty()) << k.id;
        EXPECT_TRUE(names.insert(name).second) << k.id << ": " << name << " names another kind too";
        EXPECT_NE(std::string(palramp::kind_what(k.kind)), "") << k.id;
        named_again(k, name);
    }
    EXPECT_EQ(names.size(), every_kind.size());
}

// The kinds that only name a refusal, and names of no kind, are no format.
TEST(PaletteKinds, NamesOfNoFormatAreRefused)
{
    EXPECT_STREQ(palramp::kind_name(palette_kind::text), "text");
    EXPECT_STREQ(palramp::kind_name(palette_kind::no_palette), "no-palette");
    EXPECT_STREQ(palramp::kind_name(palette_kind::palette_image), "palette-image");
    for (const char* name : {"text", "no-palette", "image", "jpeg", "", "PNG", "hex "}) {
        EXPECT_FALSE(palramp::kind_of_name(name)) << name;
    }
}

// The names that scripts and builds give --format and FORMAT, in the order
// that --help lists them: a name that changes breaks them.
TEST(PaletteKinds, TheFormatsACommandTakesKeepTheirNames)
{
    const std::vector<std::string> names
        = {"raw", "gimp", "jasc", "hex", "lines", "table", "riff", "png", "gif", "bmp", "tiff", "ico", "xpm",
            "ase", "aco", "aseprite", "pcx", "tga", "iff", "palette-image", "words", "bgr555"};
    std::vector<std::string> listed;
    listed.reserve(palramp::readable_kinds.size());
    for (const palette_kind k : palramp::readable_kinds) {
        listed.emplace_back(palramp::kind_name(k));
    }
    EXPECT_EQ(listed, names);
}

// Forced as any kind that --format takes but raw, bytes of none is that
// kind's refusal.
TEST(PaletteKinds, ForcedAsAKindBytesOfNoneAreItsRefusal)
{
    for (const listed_kind& k : every_kind) {
        if (k.listed == 0 || k.kind == palette_kind::raw) {
            continue;
        }
        const palramp::palette_read r = palette_files::read("\x10\x20\x30", k.kind);
        EXPECT_FALSE(r.ok) << k.id;
        EXPECT_EQ(r.kind, k.kind) << k.id;
    }
}

} // namespace
