// Files of kinds that hold no palette, told by their signatures so that
// none is taken for raw colours: archives and compressed files, documents,
// programs, audio and video, fonts, compiled message catalogues and image
// editors' own files. A signature decides only where it is specific, four
// bytes or more, or a shorter one confirmed by what follows it: a real raw
// palette may start with any two or three bytes.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "binary.hpp"

namespace palramp::reading {
namespace {

using namespace std::string_view_literals;

struct magic {
    std::string_view bytes;
    const char* what;
};

// Fixed bytes that start the file, each four bytes or more.
constexpr std::array<magic, 30> magics{{
    {"PK\x03\x04"sv, "a zip archive"},
    {"PK\x05\x06"sv, "a zip archive"},
    {"PK\x07\x08"sv, "a zip archive"},
    {"\xFD"
     "7zXZ\0"sv,
        "an xz file"},
    {"\x28\xB5\x2F\xFD"sv, "a Zstandard file"},
    {"7z\xBC\xAF\x27\x1C"sv, "a 7z archive"},
    {"Rar!\x1A\x07"sv, "a RAR archive"},
    {"%PDF-"sv, "a PDF document"},
    {"%!PS"sv, "a PostScript document"},
    {"\x7F"
     "ELF"sv,
        "an ELF program or library"},
    {"\xFE\xED\xFA\xCE"sv, "a Mach-O program or library"},
    {"\xFE\xED\xFA\xCF"sv, "a Mach-O program or library"},
    {"\xCE\xFA\xED\xFE"sv, "a Mach-O program or library"},
    {"\xCF\xFA\xED\xFE"sv, "a Mach-O program or library"},
    {"\xCA\xFE\xBA\xBE"sv, "a Mach-O program or a Java class"},
    {"\0asm"sv, "a WebAssembly module"},
    {"SQLite format 3\0"sv, "an SQLite database"},
    {"OggS\0"sv, "an Ogg audio or video file"},
    {"fLaC"sv, "a FLAC audio file"},
    {"OTTO"sv, "an OpenType font"},
    {"ttcf"sv, "a TrueType font collection"},
    {"wOFF"sv, "a WOFF font"},
    {"wOF2"sv, "a WOFF2 font"},
    {"\xDE\x12\x04\x95"sv, "a compiled message catalogue"},
    {"\x95\x04\x12\xDE"sv, "a compiled message catalogue"},
    {"gimp xcf "sv, "a GIMP image (XCF)"},
    {"DDS |"sv, "a DDS texture"},
    {"\xABKTX 11\xBB\r\n\x1A\n"sv, "a KTX texture"},
    {"\xABKTX 20\xBB\r\n\x1A\n"sv, "a KTX texture"},
    {"\x76\x2F\x31\x01"sv, "an OpenEXR image"},
}};

bool is_gzip(std::string_view head)
{
    // Deflate is the only method, and the top three flag bits are reserved.
    return head.size() >= 10 && starts_with(head, "\x1F\x8B\x08"sv) && (byte_at(head, 3) & 0xE0U) == 0;
}

bool is_bzip2(std::string_view head)
{
    return head.size() >= 10 && starts_with(head, "BZh") && byte_at(head, 3) >= '1' && byte_at(head, 3) <= '9'
        && head.substr(4, 6) == "1AY&SY"sv;
}

// "MZ", and the PE header where the DOS header points.
bool is_pe(std::string_view head)
{
    constexpr std::size_t pe_pointer_at = 0x3C;
    if (head.size() < pe_pointer_at + 4 || !starts_with(head, "MZ")) {
        return false;
    }
    const std::uint32_t at = little_endian32(head, pe_pointer_at);
    return at <= head.size() - 4 && head.substr(at, 4) == "PE\0\0"sv;
}

bool is_psd(std::string_view head)
{
    return head.size() >= 26 && starts_with(head, "8BPS")
        && (big_endian16(head, 4) == 1 || big_endian16(head, 4) == 2)
        && head.substr(6, 6) == "\0\0\0\0\0\0"sv;
}

// The RIFF forms other than palettes and WebP, which their own readers tell.
std::optional<std::string> riff_form(std::string_view head)
{
    if (head.size() < 12 || !starts_with(head, "RIFF") || !printable(head.substr(8, 4))) {
        return std::nullopt;
    }
    const std::string_view form = head.substr(8, 4);
    if (form == "WAVE") {
        return "a WAV audio file";
    }
    if (form == "AVI ") {
        return "an AVI video";
    }
    return "a RIFF file of the form " + quoted(form);
}

// A box size, then "ftyp" and a brand: MP4, QuickTime, 3GP, HEIF, AVIF.
bool is_iso_media(std::string_view head)
{
    return head.size() >= 12 && head.substr(4, 4) == "ftyp" && big_endian32(head, 0) >= 8
        && printable(head.substr(8, 4));
}

// A TrueType font's table directory: its search fields follow from its
// count of tables, which raw colours starting 00 01 00 00 have no reason to.
bool is_truetype(std::string_view head)
{
    if (head.size() < 12 || (!starts_with(head, "\0\x01\0\0"sv) && !starts_with(head, "true"))) {
        return false;
    }
    const unsigned tables = big_endian16(head, 4);
    unsigned power = 1;
    unsigned log = 0;
    while (power * 2 <= tables) {
        power *= 2;
        ++log;
    }
    return tables != 0 && big_endian16(head, 6) == power * 16 && big_endian16(head, 8) == log
        && big_endian16(head, 10) == tables * 16 - power * 16;
}

// The length of the MPEG audio frame (Layer III) whose header is at `at`,
// or 0 where there is none.
std::size_t mp3_frame(std::string_view head, std::size_t at)
{
    if (head.size() < at + 4 || byte_at(head, at) != 0xFF || (byte_at(head, at + 1) & 0xE6U) != 0xE2U) {
        return 0;
    }
    constexpr std::array<unsigned, 16> mpeg1_kbits{
        0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    constexpr std::array<unsigned, 16> mpeg2_kbits{
        0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    constexpr std::array<unsigned, 3> mpeg1_rates{44100, 48000, 32000};
    const unsigned version = (byte_at(head, at + 1) >> 3U) & 3U; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const unsigned bitrate = byte_at(head, at + 2) >> 4U;
    const unsigned rate = (byte_at(head, at + 2) >> 2U) & 3U;
    if (version == 1 || rate == 3) {
        return 0;
    }
    const bool mpeg1 = version == 3;
    const unsigned kbits = (mpeg1 ? mpeg1_kbits : mpeg2_kbits).at(bitrate);
    const unsigned hertz = mpeg1_rates.at(rate) >> (mpeg1 ? 0U : version == 2 ? 1U : 2U);
    const unsigned padding = (byte_at(head, at + 2) >> 1U) & 1U;
    if (kbits == 0) {
        return 0;
    }
    return (mpeg1 ? 144000U : 72000U) * kbits / hertz + padding;
}

// An ID3 tag, or a frame header confirmed by the next one.
bool is_mp3(std::string_view head)
{
    if (head.size() >= 10 && starts_with(head, "ID3") && byte_at(head, 3) >= 2 && byte_at(head, 3) <= 4
        && byte_at(head, 4) == 0) {
        return std::all_of(head.begin() + 6, head.begin() + 10, [](char c) { return (c & 0x80) == 0; });
    }
    const std::size_t length = mp3_frame(head, 0);
    return length != 0 && mp3_frame(head, length) != 0;
}

std::optional<std::string> known_file(std::string_view head)
{
    for (const magic& m : magics) {
        if (starts_with(head, m.bytes)) {
            return m.what;
        }
    }
    const std::array<std::pair<bool (*)(std::string_view), const char*>, 7> confirmed{{
        {is_gzip, "a gzip file"},
        {is_bzip2, "a bzip2 file"},
        {is_pe, "a Windows program or library"},
        {is_psd, "a Photoshop image (PSD)"},
        {is_iso_media, "an MP4 or other ISO media file"},
        {is_truetype, "a TrueType font"},
        {is_mp3, "an MP3 audio file"},
    }};
    for (const auto& [test, what] : confirmed) {
        if (test(head)) {
            return what;
        }
    }
    return riff_form(head);
}

} // namespace

std::optional<found> known_kind(std::string_view head, std::uint64_t /*size*/)
{
    const std::optional<std::string> what = known_file(head);
    if (!what) {
        return std::nullopt;
    }
    return found{palette_kind::image, *what, *what + " holds no palette that palramp reads"};
}

} // namespace palramp::reading
