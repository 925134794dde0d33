// Colour tables of 772 bytes: 256 records, then a trailer of the count in
// use and a transparent index, which no text has.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "binary.hpp"
#include "record.hpp"

namespace palramp::reading {
namespace {

using namespace std::string_view_literals;

// Recognises and reads a fixed-size colour table whose trailer, in the last four bytes, holds two
// big-endian 16-bit numbers. Detection and reading share one trailer check, so a table that is
// detected also passes the reader's checks.
constexpr std::size_t table_count_at = table_size - 4;
constexpr std::size_t table_transparent_at = table_size - 2;
constexpr unsigned no_transparent = 0xFFFF;
constexpr unsigned table_records = 256;

// Why the 772 bytes of file are no colour table, or nothing when they are.
std::string table_error(std::string_view file)
{
    // Both reads lie at fixed offsets near the end, so callers must check the size first.
    const unsigned count = big_endian16(file, table_count_at);
    const unsigned transparent = big_endian16(file, table_transparent_at);
    if (count == 0 || count > table_records) {
        return "the trailer gives " + std::to_string(count) + " colours, not 1 to 256";
    }
    // 256 to 65534 can index no record and is refused; 65535 means none.
    if (transparent > most_byte && transparent != no_transparent) {
        return "the trailer gives the transparent index " + std::to_string(transparent)
            + ", not 0 to 255 or 65535 for none";
    }
    return {};
}

} // namespace

std::optional<found> table_kind(std::string_view head, std::uint64_t size)
{
    // The trailer comes last, so head must hold the whole file; the size tests run before it is
    // read.
    if (size == table_size && head.size() == table_size && table_error(head).empty()) {
        return found{palette_kind::table, "", ""};
    }
    return std::nullopt;
}

palette_read read_table(std::string_view file)
{
    if (file.size() != table_size) {
        return refusal(palette_kind::table,
            "not a colour table: one is 772 bytes, and this file has " + std::to_string(file.size()));
    }
    std::string error = table_error(file);
    if (!error.empty()) {
        return refusal(palette_kind::table, std::move(error));
    }
    // Only records in use are passed on, so unused ones and the trailer never become colours.
    return colours(
        palette_kind::table, kind_what(palette_kind::table), file.substr(0, table_bytes(file)), 3, {0, 1, 2});
}

std::size_t table_bytes(std::string_view table)
{
    // A count of 16 gives 48 bytes. The count is not checked here; read_table() has already
    // limited it to 256.
    return std::size_t{big_endian16(table, table_count_at)} * record_size;
}

const kind_descriptor table_descriptor{"table", "a colour table with a trailer", table_kind, read_table};

} // namespace palramp::reading
