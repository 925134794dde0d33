// The page's palette reader on any bytes: it must not crash or read past its
// input, must give whole colours and a line that exists (or the one after the
// last), and the colours it reads, written out again in each text format, must
// be read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "palette.hpp"

namespace {

using palramp::palette_kind;

std::string written_as(palette_kind kind, const std::vector<unsigned char>& bytes)
{
    std::string text;
    const std::size_t colours = bytes.size() / 3;
    if (kind == palette_kind::gimp) {
        text = "GIMP Palette\nName: fuzz\n# colours\n";
    } else if (kind == palette_kind::jasc) {
        text = "JASC-PAL\r\n0100\r\n" + std::to_string(colours) + "\r\n";
    } else {
        text = "; colours\n";
    }
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        char line[32];
        if (kind == palette_kind::hex) {
            std::snprintf(
                line, sizeof line, "#%02x%02X%02x ; %zu\n", bytes[i], bytes[i + 1], bytes[i + 2], i);
        } else if (kind == palette_kind::gimp) {
            std::snprintf(line, sizeof line, "%3u %3u\t%u name\r\n", bytes[i], bytes[i + 1], bytes[i + 2]);
        } else {
            std::snprintf(line, sizeof line, "%u %u %u\r\n", bytes[i], bytes[i + 1], bytes[i + 2]);
        }
        text += line;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const palette_kind kind = palramp::identify(in.substr(0, palramp::head_size), size);
    if (kind == palette_kind::table && palramp::table_bytes(in) > 768) {
        std::abort();
    }
    // A line that is missing, such as a JASC palette's second, may be named
    // just past the last.
    std::size_t lines = 2;
    for (const char c : in) {
        lines += c == '\n' ? 1 : 0;
    }
    for (const palette_kind text_kind : {palette_kind::gimp, palette_kind::jasc, palette_kind::hex}) {
        const palramp::parsed_palette p = palramp::parse_text_palette(text_kind, in);
        if (p.bytes.size() % 3 != 0 || p.error_line > lines || (p.error_line == 0) != p.error.empty()) {
            std::abort();
        }
        // JASC declares a count of at least one colour.
        if (p.error_line != 0 || (text_kind == palette_kind::jasc && p.bytes.empty())) {
            continue;
        }
        for (const palette_kind out_kind : {palette_kind::gimp, palette_kind::jasc, palette_kind::hex}) {
            if (out_kind == palette_kind::jasc && p.bytes.empty()) {
                continue;
            }
            const std::string text = written_as(out_kind, p.bytes);
            const palramp::parsed_palette again = palramp::parse_text_palette(out_kind, text);
            if (again.error_line != 0 || again.bytes != p.bytes
                || (!p.bytes.empty()
                    && palramp::identify(text.substr(0, palramp::head_size), text.size()) != out_kind)) {
                std::abort();
            }
        }
    }
    return 0;
}
