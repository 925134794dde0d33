// Files of kinds that hold no palette, told by their signatures so that
// none is taken for raw colours: archives and compressed files, documents,
// programs, audio and video, fonts, compiled message catalogues and image
// editors' own files. A signature decides only where it is specific, four
// bytes or more, or a shorter one confirmed by what follows it: a real raw
// palette may start with any two or three bytes. Signatures that read as
// text are confirmed by bytes that no text has, since these are told
// before the text kinds.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "binary.hpp"

namespace palramp::reading {
namespace {

using namespace std::string_view_literals;

using confirmation = bool (*)(std::string_view head, std::uint64_t size);

bool is_gzip(std::string_view head, std::uint64_t /*size*/)
{
    // Deflate is the only method, and the top three flag bits are reserved.
    return head.size() >= 10 && (byte_at(head, 3) & 0xE0U) == 0;
}

bool is_bzip2(std::string_view head, std::uint64_t /*size*/)
{
    return head.size() >= 10 && byte_at(head, 3) >= '1' && byte_at(head, 3) <= '9'
        && head.substr(4, 6) == "1AY&SY"sv;
}

// The header that an MZ program's DOS header points to, as far as head holds it.
std::string_view new_header(std::string_view head)
{
    constexpr std::size_t pointer_at = 0x3C;
    if (head.size() < pointer_at + 4) {
        return {};
    }
    const std::uint32_t at = little_endian32(head, pointer_at);
    return at < head.size() ? head.substr(at, 4) : std::string_view{};
}

bool is_pe(std::string_view head, std::uint64_t /*size*/)
{
    return new_header(head) == "PE\0\0"sv;
}

// A 16-bit Windows program or library; a .fon font is one of them.
bool is_ne(std::string_view head, std::uint64_t /*size*/)
{
    return new_header(head).substr(0, 2) == "NE"sv;
}

bool is_psd(std::string_view head, std::uint64_t /*size*/)
{
    return head.size() >= 26 && (big_endian16(head, 4) == 1 || big_endian16(head, 4) == 2)
        && head.substr(6, 6) == "\0\0\0\0\0\0"sv;
}

// A box size, then "ftyp" and a brand: MP4, QuickTime, 3GP, HEIF, AVIF.
bool is_iso_media(std::string_view head, std::uint64_t /*size*/)
{
    return head.size() >= 12 && head.substr(4, 4) == "ftyp" && big_endian32(head, 0) >= 8
        && printable(head.substr(8, 4));
}

// A TrueType font's table directory: records of tags in ascending order,
// each table within the file. Its search fields, which follow from its count
// of tables, confirm it too where they are right; many fonts get them wrong.
bool is_truetype(std::string_view head, std::uint64_t size)
{
    constexpr std::size_t directory = 12;
    constexpr std::size_t record = 16;
    if (head.size() < directory) {
        return false;
    }
    const unsigned tables = big_endian16(head, 4);
    unsigned power = 1;
    unsigned log = 0;
    while (power * 2 <= tables) {
        power *= 2;
        ++log;
    }
    if (tables != 0 && big_endian16(head, 6) == power * 16 && big_endian16(head, 8) == log
        && big_endian16(head, 10) == tables * 16 - power * 16) {
        return true;
    }
    if (tables == 0 || directory + std::size_t{tables} * record > head.size()) {
        return false;
    }
    std::string_view last;
    for (std::size_t at = directory; at < directory + std::size_t{tables} * record; at += record) {
        const std::string_view tag = head.substr(at, 4);
        const std::uint64_t end = std::uint64_t{big_endian32(head, at + 8)} + big_endian32(head, at + 12);
        if (!printable(tag) || tag <= last || end > size) {
            return false;
        }
        last = tag;
    }
    return true;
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
bool is_mp3(std::string_view head, std::uint64_t /*size*/)
{
    if (head.size() >= 10 && starts_with(head, "ID3") && byte_at(head, 3) >= 2 && byte_at(head, 3) <= 4
        && byte_at(head, 4) == 0) {
        return std::all_of(head.begin() + 6, head.begin() + 10, [](char c) { return (c & 0x80) == 0; });
    }
    const std::size_t length = mp3_frame(head, 0);
    return length != 0 && mp3_frame(head, length) != 0;
}

// A version byte, then three zeros.
bool is_elc(std::string_view head, std::uint64_t /*size*/)
{
    return head.size() >= 8 && head.substr(5, 3) == "\0\0\0"sv;
}

// Version 1 ('\0'), 2, 3 or 4, then 15 reserved zeros.
bool is_tzif(std::string_view head, std::uint64_t /*size*/)
{
    constexpr std::size_t header = 44;
    if (head.size() < header) {
        return false;
    }
    const unsigned version = byte_at(head, 4);
    return (version == 0 || (version >= '2' && version <= '4'))
        && head.substr(5, 15) == std::string_view("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 15);
}

// A Type 1 font's first segment: its length, and the font's own first line.
bool is_pfb(std::string_view head, std::uint64_t size)
{
    constexpr std::size_t segment_at = 6;
    return head.size() > segment_at && little_endian32(head, 2) != 0
        && little_endian32(head, 2) <= size - segment_at
        && (starts_with(head.substr(segment_at), "%!PS-AdobeFont")
            || starts_with(head.substr(segment_at), "%!FontType1"));
}

// Embedded OpenType: a version, and the magic number 0x504C at byte 34.
bool is_eot(std::string_view head, std::uint64_t /*size*/)
{
    constexpr std::size_t magic_at = 34;
    if (head.size() < magic_at + 2 || little_endian16(head, magic_at) != 0x504C) {
        return false;
    }
    const std::uint32_t version = little_endian32(head, 8);
    return version == 0x00010000 || version == 0x00020001 || version == 0x00020002;
}

// The tags at byte 1080 that name a MOD's channels.
bool mod_tag(std::string_view tag)
{
    constexpr std::array<std::string_view, 8> tags{
        "M.K.", "M!K!", "M&K!", "N.T.", "FLT4", "FLT8", "CD81", "OKTA"};
    const auto digit = [&](std::size_t i) { return tag[i] >= '0' && tag[i] <= '9'; };
    return std::find(tags.begin(), tags.end(), tag) != tags.end() || (digit(0) && tag.substr(1) == "CHN")
        || (digit(0) && digit(1) && (tag.substr(2) == "CH" || tag.substr(2) == "CN"));
}

// A Protracker module: its tag, confirmed by a song of 1 to 128 positions
// in a table of patterns numbered below 128.
bool is_mod(std::string_view head, std::uint64_t /*size*/)
{
    constexpr std::size_t song_at = 950;
    constexpr std::size_t table_at = 952;
    constexpr std::size_t tag_at = 1080;
    if (head.size() < tag_at + 4 || !mod_tag(head.substr(tag_at, 4))) {
        return false;
    }
    const std::string_view table = head.substr(table_at, tag_at - table_at);
    return byte_at(head, song_at) >= 1 && byte_at(head, song_at) <= 128
        && std::all_of(table.begin(), table.end(), [](char c) { return (c & 0x80) == 0; });
}

// Scream Tracker 3: "SCRM" at byte 44, after the byte 0x1A and the type 16.
bool is_s3m(std::string_view head, std::uint64_t /*size*/)
{
    return head.size() >= 48 && head.substr(44, 4) == "SCRM" && byte_at(head, 28) == 0x1A
        && byte_at(head, 29) == 16;
}

// Impulse Tracker: 64 channel volumes of at most 64, in a header that is
// not text.
bool is_it(std::string_view head, std::uint64_t /*size*/)
{
    constexpr std::size_t volumes_at = 0x80;
    constexpr std::size_t header = 0xC0;
    constexpr unsigned most_volume = 64;
    if (head.size() < header || text_bytes(head.substr(0, header))) {
        return false;
    }
    const std::string_view volumes = head.substr(volumes_at, header - volumes_at);
    return std::all_of(
        volumes.begin(), volumes.end(), [](char c) { return static_cast<unsigned char>(c) <= most_volume; });
}

// Sun audio: the offset of its data past the 24 bytes of header, and an
// encoding that it defines.
bool is_sun_audio(std::string_view head, std::uint64_t size)
{
    constexpr std::uint32_t header = 24;
    constexpr std::uint32_t encodings = 27;
    return head.size() >= header && big_endian32(head, 4) >= header && big_endian32(head, 4) <= size
        && big_endian32(head, 12) >= 1 && big_endian32(head, 12) <= encodings;
}

// "ustar" at byte 257, as POSIX or GNU tar writes it.
bool is_tar(std::string_view head, std::uint64_t /*size*/)
{
    constexpr std::size_t magic_at = 257;
    const std::string_view magic = head.substr(std::min(head.size(), magic_at), 8);
    return magic == "ustar\0\x30\x30"sv || magic == "ustar  \0"sv;
}

bool is_mpeg_pack(std::string_view head, std::uint64_t /*size*/)
{
    // The marker bits between the clock's fields, in MPEG-1's layout or MPEG-2's.
    if (head.size() < 14) {
        return false;
    }
    const auto b = [&](std::size_t at) { return byte_at(head, at); };
    const bool mpeg1 = (b(4) & 0xF1U) == 0x21U && (b(6) & 1U) != 0 && (b(8) & 1U) != 0 && (b(9) & 0x80U) != 0
        && (b(11) & 1U) != 0;
    const bool mpeg2 = (b(4) & 0xC4U) == 0x44U && (b(6) & 4U) != 0 && (b(8) & 4U) != 0 && (b(9) & 1U) != 0
        && (b(12) & 3U) == 3U;
    return mpeg1 || mpeg2;
}

// A sequence header: a size, an aspect ratio and a frame rate that MPEG
// defines, and the marker bit after the bit rate.
bool is_mpeg_sequence(std::string_view head, std::uint64_t /*size*/)
{
    if (head.size() < 12) {
        return false;
    }
    const unsigned width = byte_at(head, 4) << 4U | byte_at(head, 5) >> 4U;
    const unsigned height = (byte_at(head, 5) & 0x0FU) << 8U | byte_at(head, 6);
    const unsigned aspect = byte_at(head, 7) >> 4U;
    const unsigned rate = byte_at(head, 7) & 0x0FU;
    return width != 0 && height != 0 && aspect >= 1 && aspect <= 14 && rate >= 1 && rate <= 8
        && (byte_at(head, 10) & 0x20U) != 0;
}

// A directory of lumps of 16 bytes, after the header and within the file.
bool is_wad(std::string_view head, std::uint64_t size)
{
    constexpr std::uint64_t header = 12;
    constexpr std::uint64_t lump = 16;
    if (head.size() < header) {
        return false;
    }
    const std::uint64_t at = little_endian32(head, 8);
    return at >= header && at + lump * little_endian32(head, 4) <= size;
}

// The numerator of TeX's unit, 25400000, which every DVI writer gives.
bool is_dvi(std::string_view head, std::uint64_t /*size*/)
{
    constexpr std::uint32_t numerator = 25400000;
    return head.size() >= 14 && big_endian32(head, 2) == numerator && big_endian32(head, 6) != 0;
}

// Flags whose reserved bits are zero, and the header's size, 9.
bool is_flv(std::string_view head, std::uint64_t /*size*/)
{
    return head.size() >= 9 && (byte_at(head, 4) & 0xFAU) == 0 && head.substr(5, 4) == "\0\0\0\x09"sv;
}

// A compiled terminfo entry: after its magic, five counts that account for
// no more than the file, and its names, printable and ended by a NUL.
bool is_terminfo(std::string_view head, std::uint64_t size)
{
    constexpr std::size_t header = 12;
    if (head.size() < header) {
        return false;
    }
    const std::size_t number_bytes = byte_at(head, 0) == 0x1E ? 4 : 2; // the 32-bit format
    const std::uint64_t names = little_endian16(head, 2);
    const std::uint64_t booleans = little_endian16(head, 4);
    const std::uint64_t numbers = little_endian16(head, 6);
    const std::uint64_t strings = little_endian16(head, 8);
    const std::uint64_t table = little_endian16(head, 10);
    const std::uint64_t padding = (names + booleans) % 2;
    if (names < 2 || header + names + booleans + padding + numbers * number_bytes + strings * 2 + table > size
        || header + names > head.size()) {
        return false;
    }
    const std::string_view name = head.substr(header, static_cast<std::size_t>(names));
    return name.back() == '\0' && printable(name.substr(0, name.size() - 1));
}

struct signature {
    std::string_view start; // the fixed bytes that the file starts with
    confirmation confirmed; // what must follow them, or nothing when they are enough
    const char* what;
};

// The files that hold no palette, each told by its start or its test.
constexpr std::array<signature, 71> signatures{{
    {"PK\x03\x04"sv, nullptr, "a zip archive"},
    {"PK\x05\x06"sv, nullptr, "a zip archive"},
    {"PK\x07\x08"sv, nullptr, "a zip archive"},
    {"\xFD"
     "7zXZ\0"sv,
        nullptr, "an xz file"},
    {"\x28\xB5\x2F\xFD"sv, nullptr, "a Zstandard file"},
    {"\x04\x22\x4D\x18"sv, nullptr, "an LZ4 file"},
    {"\x1F\x8B\x08"sv, is_gzip, "a gzip file"},
    {"BZh"sv, is_bzip2, "a bzip2 file"},
    {"7z\xBC\xAF\x27\x1C"sv, nullptr, "a 7z archive"},
    {"Rar!\x1A\x07"sv, nullptr, "a RAR archive"},
    {"MSCF\0\0\0\0"sv, nullptr, "a Windows cabinet archive"},
    {"!<arch>\ndebian-binary"sv, nullptr, "a Debian package"},
    {"!<arch>\n"sv, nullptr, "an ar archive or static library"},
    {"!<thin>\n"sv, nullptr, "an ar archive or static library"},
    {""sv, is_tar, "a tar archive"},
    {"%PDF-"sv, nullptr, "a PDF document"},
    {"%!PS-AdobeFont"sv, nullptr, "a Type 1 font"},
    {"%!FontType1"sv, nullptr, "a Type 1 font"},
    {"%!PS"sv, nullptr, "a PostScript document"},
    {"\xF7\x02"sv, is_dvi, "a TeX DVI document"},
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, nullptr,
        "an OLE compound document (an old Office file or an installer)"},
    {"\x7F"
     "ELF"sv,
        nullptr, "an ELF program or library"},
    {"\xFE\xED\xFA\xCE"sv, nullptr, "a Mach-O program or library"},
    {"\xFE\xED\xFA\xCF"sv, nullptr, "a Mach-O program or library"},
    {"\xCE\xFA\xED\xFE"sv, nullptr, "a Mach-O program or library"},
    {"\xCF\xFA\xED\xFE"sv, nullptr, "a Mach-O program or library"},
    {"\xCA\xFE\xBA\xBE"sv, nullptr, "a Mach-O program or a Java class"},
    {"MZ"sv, is_pe, "a Windows program or library"},
    {"MZ"sv, is_ne, "a 16-bit Windows program or font"},
    {"\0\0\0\0\x20\0\0\0\xFF\xFF\0\0\xFF\xFF\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"sv, nullptr,
        "a Windows resource file"},
    {"\0asm"sv, nullptr, "a WebAssembly module"},
    {";ELC"sv, is_elc, "an Emacs compiled Lisp file"},
    {"SQLite format 3\0"sv, nullptr, "an SQLite database"},
    {"TZif"sv, is_tzif, "a time zone file (TZif)"},
    {"\x3C\xB8\x64\x18\xCA\xEF\x9C\x95\xCD\x21\x1C\xBF\x60\xA1\xBD\xDD"sv, nullptr,
        "a compiled Qt translation"},
    {"\xDE\x12\x04\x95"sv, nullptr, "a compiled message catalogue"},
    {"\x95\x04\x12\xDE"sv, nullptr, "a compiled message catalogue"},
    {"OggS\0"sv, nullptr, "an Ogg audio or video file"},
    {"fLaC"sv, nullptr, "a FLAC audio file"},
    {""sv, is_mp3, "an MP3 audio file"},
    {".snd"sv, is_sun_audio, "a Sun audio file"},
    {"MThd\0\0\0\x06"sv, nullptr, "a MIDI file"},
    {""sv, is_mod, "a tracker module (MOD)"},
    {""sv, is_s3m, "a tracker module (S3M)"},
    {"Extended Module: "sv, nullptr, "a tracker module (XM)"},
    {"IMPM"sv, is_it, "a tracker module (IT)"},
    {""sv, is_iso_media, "an MP4 or other ISO media file"},
    {"\x1A\x45\xDF\xA3"sv, nullptr, "a Matroska or WebM video"},
    {"\0\0\x01\xBA"sv, is_mpeg_pack, "an MPEG video"},
    {"\0\0\x01\xB3"sv, is_mpeg_sequence, "an MPEG video"},
    {"FLV\x01"sv, is_flv, "a Flash video (FLV)"},
    {"OTTO"sv, nullptr, "an OpenType font"},
    {"\0\x01\0\0"sv, is_truetype, "a TrueType font"},
    {"true"sv, is_truetype, "a TrueType font"},
    {"ttcf"sv, nullptr, "a TrueType font collection"},
    {"wOFF"sv, nullptr, "a WOFF font"},
    {"wOF2"sv, nullptr, "a WOFF2 font"},
    {""sv, is_eot, "an Embedded OpenType font"},
    {"\x01"
     "fcp"sv,
        nullptr, "an X11 bitmap font (PCF)"},
    {"\x80\x01"sv, is_pfb, "a Type 1 font"},
    {"\x1A\x01"sv, is_terminfo, "a compiled terminfo entry"},
    {"\x1E\x02"sv, is_terminfo, "a compiled terminfo entry"},
    {"GF1PATCH1"sv, nullptr, "a Gravis UltraSound patch"},
    {"IWAD"sv, is_wad, "a WAD game data file"},
    {"PWAD"sv, is_wad, "a WAD game data file"},
    {"gimp xcf "sv, nullptr, "a GIMP image (XCF)"},
    {"8BPS"sv, is_psd, "a Photoshop image (PSD)"},
    {"DDS |"sv, nullptr, "a DDS texture"},
    {"\xABKTX 11\xBB\r\n\x1A\n"sv, nullptr, "a KTX texture"},
    {"\xABKTX 20\xBB\r\n\x1A\n"sv, nullptr, "a KTX texture"},
    {"\x76\x2F\x31\x01"sv, nullptr, "an OpenEXR image"},
}};

// Every row tells something: a start of four bytes or more, or a test.
constexpr bool each_signature_specific()
{
    int vague = 0;
    for (const signature& s : signatures) {
        vague += s.what == nullptr || (s.confirmed == nullptr && s.start.size() < 4) ? 1 : 0;
    }
    return vague == 0;
}
static_assert(each_signature_specific(), "four fixed bytes or a test in every row");

// A container of chunks whose form is named by four printable bytes at
// byte 8, after a size that is not text: "RIFF" or IFF's "FORM". The forms
// that palramp reads are told first, by their own kinds.
std::optional<std::string_view> form_of(std::string_view head, std::string_view id)
{
    if (head.size() < 12 || !starts_with(head, id) || text_bytes(head.substr(4, 4))
        || !printable(head.substr(8, 4))) {
        return std::nullopt;
    }
    return head.substr(8, 4);
}

std::optional<std::string> container_form(std::string_view head)
{
    if (const auto form = form_of(head, "RIFF")) {
        if (*form == "WAVE") {
            return "a WAV audio file";
        }
        if (*form == "AVI ") {
            return "an AVI video";
        }
        return "a RIFF file of the form " + quoted(*form);
    }
    if (const auto form = form_of(head, "FORM")) {
        return "an IFF file of type " + std::string(trimmed(*form));
    }
    return std::nullopt;
}

std::optional<std::string> known_file(std::string_view head, std::uint64_t size)
{
    for (const signature& s : signatures) {
        if (starts_with(head, s.start) && (s.confirmed == nullptr || s.confirmed(head, size))) {
            return s.what;
        }
    }
    return container_form(head);
}

} // namespace

std::optional<found> known_kind(std::string_view head, std::uint64_t size)
{
    const std::optional<std::string> what = known_file(head, size);
    if (!what) {
        return std::nullopt;
    }
    return found{palette_kind::no_palette, *what, *what + " holds no palette that palramp reads"};
}

} // namespace palramp::reading
