// Files that hold no palette: images without a table, the text images SVG
// and PNM, and files of other kinds, each told by its signature and named,
// never taken for colours; and files that start as one of them without what
// confirms it, which are not. Every fixture is written here, byte by byte,
// from each format's published layout.

#include "palette.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "palette_files.hpp"

namespace {

using namespace palette_files;

using palramp::palette_kind;
using namespace std::string_literals;
using bytes = std::vector<unsigned char>;

// Building by count gives n bytes though all are NUL; a plain literal of NULs would end at the
// first. The fixtures rely on this for gaps whose exact length puts the next field at its offset.
std::string zeros(std::size_t n)
{
    std::string s(n, '\0');
    return s;
}

// A TrueType table directory of these tags, each table 4 bytes after it,
// with search fields of zero, as some fonts have them.
std::string truetype(const std::string& version, const std::vector<std::string>& tags)
{
    // Table data starts right after the 12-byte head and the 16-byte records. With two tags that
    // is 12 + 32 = 44, so the tables lie at 44 and 48 and the file has 52 bytes; cut to 48, as one
    // test does, it leaves the second table past the end.
    const std::size_t data_at = 12 + 16 * tags.size();
    // Version, table count and three 16-bit search fields make up the 12 bytes counted above, so
    // the version has to be four bytes long.
    std::string directory = version + be16(static_cast<unsigned>(tags.size())) + zeros(6);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        // A record is tag, checksum, offset and length, 4 bytes each. The tags go in as given,
        // which lets a test pass them out of order or unprintable.
        directory += tags[i] + be32(0) + be32(static_cast<std::uint32_t>(data_at + 4 * i)) + be32(4);
    }
    return directory + zeros(4 * tags.size());
}

// A TrueType directory of `tables` records of zeros, whose search fields are
// those of a directory of `power` tables (a power of two, 2^log): the records
// alone confirm nothing, so only the search fields can.
std::string truetype_searched(unsigned tables, unsigned power, unsigned log)
{
    // The search fields are the power times 16, its logarithm, and the rest of the records' size:
    // 15 tables with a power of 8 give 128, 3 and 240 - 128 = 112, which agree. With a power of
    // 16, more than the 15 tables, the last subtraction wraps as unsigned; a near miss below uses
    // that.
    return "\0\x01\0\0"s + be16(tables) + be16(power * 16) + be16(log) + be16(tables * 16 - power * 16)
        + zeros(std::size_t{16} * tables) + std::string(64, '\x11');
}

// An MPEG audio frame (Layer III) of `length` bytes: its header, of these
// second and third bytes, then filler.
std::string mp3_frame(char second, char third, std::size_t length)
{
    // The length counts the 4-byte header, so it must be at least 4, or the unsigned subtraction
    // wraps. The filler holds no 0xFF, the byte a frame header starts with, so the next header in
    // a fixture is the one put after the frame.
    return "\xFF"s + second + third + '\0' + std::string(length - 4, '\x55');
}

// A Protracker module of one pattern: 31 empty samples, a song of `length`
// positions, then the tag at byte 1080.
std::string mod(unsigned length, const std::string& tag, char pattern = '\0')
{
    // The parts add up to the tag's place: a 20-byte title, 31 x 30 = 930 bytes of samples, 2
    // bytes, then 128 positions, 1080 in all. The first position is the caller's, so '\x80' there
    // names pattern 128. The 1024 bytes at the end are 64 rows of 4 channels at 4 bytes a note.
    return "song" + zeros(16) + zeros(std::size_t{31} * 30) + static_cast<char>(length) + '\x7F' + pattern
        + zeros(127) + tag + zeros(1024);
}

// An Impulse Tracker header: channels panned to the middle, at these volumes.
std::string impulse(char volume)
{
    std::string h = "IMPMsong" + zeros(22) + le16(0x1004) + le16(2) + le16(0) + le16(0) + le16(1)
        + le16(0x0214) + le16(0x0200) + le16(9) + le16(0) + "\x80\x30\x06\x7D\x80\0"s + le16(0) + le32(0)
        + le32(0);
    // The header's fields fill 64 bytes, and the two channel tables bring the file to 192. A
    // volume runs from 0 to 64, so 0x40 is the highest that fits and 0x41 the first that does not.
    return h + std::string(64, '\x20') + std::string(64, volume);
}

// The magic is passed with its version bytes, since the two dialects differ there: "ustar", NUL,
// "00" for POSIX, and "ustar", two spaces, NUL for GNU.
std::string tar(const std::string& magic)
{
    std::string header = with(zeros(512), 0, "palette.txt");
    // The 1024 zeros are the two empty blocks that end an archive. The header's checksum stays
    // zero, so the rows that expect a tar archive ask for recognition without a valid sum.
    return with(header, 257, magic) + zeros(1024);
}

// An Embedded OpenType header as far as its magic number.
std::string eot(std::uint32_t version)
{
    // The magic number 0x504C lands at byte 34, after 16 + 10 + 2 + 4 + 2 bytes. The 84 zeros
    // behind it bring the whole to 120 bytes, the size that the first field states, so the version
    // is what tells the good fixture from the bad one.
    return le32(120) + le32(80) + le32(version) + le32(0) + zeros(10) + "\x01\0"s + le32(400) + le16(0)
        + le16(0x504C) + zeros(84);
}

std::string form(const std::string& type, const std::string& chunks)
{
    // The size counts the type as well as the chunks, but not the 8 bytes before the type: the
    // 8SVX row has one chunk of 8 + 20 bytes, so its size is 4 + 28 = 32.
    return "FORM" + be32(static_cast<std::uint32_t>(4 + chunks.size())) + type + chunks;
}

// A JPEG XL codestream of 8 x 8 pixels whose metadata is all default,
// then the bits up to its first byte, and then a frame.
std::string jxl(char padding_bits)
{
    // Bits from the lowest: small size 1, height / 8 - 1 = 0 (5 bits), ratio
    // 1 (3 bits), metadata all default 1, transform all default 1.
    return "\xFF\x0A\x41"s + static_cast<char>(0x06U | static_cast<unsigned>(padding_bits) << 3U)
        + "\x12\x88\x02\x00\x49\x01"s;
}

TEST(PaletteNoPalette, ToldByTheirSignatures)
{
    // The raw rows copy a signature and break what comes next: 0x10 where a JPEG has a marker, 7
    // channels in a QOI instead of 3 or 4, a control byte where a PPM needs whitespace. Their
    // lengths, 6, 15 and 6 bytes, are whole numbers of three-byte colours. Literals with a NUL
    // inside carry the s suffix, without which they would be cut there.
    const std::vector<kind_case> cases{
        {"JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, palette_kind::no_palette},
        {"colours that start as a JPEG does", "\xFF\xD8\xFF\x10\x20\x30", palette_kind::raw},
        {"WebP", "RIFF" + le32(4) + "WEBPVP8 ", palette_kind::no_palette},
        {"QOI", "qoif" + be32(1) + be32(1) + "\3\0"s + std::string(8, '\0'), palette_kind::no_palette},
        {"colours that start as a QOI does", "qoif" + be32(1) + be32(1) + "\7\0\0"s, palette_kind::raw},
        {"SVG", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n",
            palette_kind::no_palette},
        {"XML", "<?xml version=\"1.0\"?>\n<colours/>\n", palette_kind::no_palette},
        {"PPM", "P6\n# by hand\n1 1\n255\n\x01\x02\x03", palette_kind::no_palette},
        {"PBM", "P1 2 1 0 1\n", palette_kind::no_palette},
        {"PAM", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nENDHDR\n\1\2\3", palette_kind::no_palette},
        {"colours that start as a PPM does", "P6\x01\x02\x03\x04", palette_kind::raw},
    };
    check_kinds(cases);
}

TEST(PaletteNoPalette, ImagesWithoutATableAreRefusedByName)
{
    // The third value is the kind the caller asks for; std::nullopt leaves it to the content. The
    // last two texts are the name of what was found and wording of the error, in some rows a whole
    // sentence and in others a part. The SVG here starts with a newline and has no XML
    // declaration, unlike the one above, so both forms are covered.
    const std::vector<refusal_case> cases{
        {"JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF\0"s, std::nullopt, palette_kind::no_palette, "a JPEG image",
            "a JPEG image holds no palette"},
        {"WebP", "RIFF" + le32(4) + "WEBPVP8 ", std::nullopt, palette_kind::no_palette, "a WebP image",
            "holds no palette"},
        {"QOI", "qoif" + be32(1) + be32(1) + "\4\1" + std::string(8, '\0'), std::nullopt,
            palette_kind::no_palette, "a QOI image", "holds no palette"},
        {"SVG", "\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n", std::nullopt, palette_kind::no_palette,
            "an SVG image", "an SVG image holds no palette"},
        {"XML", "<?xml version=\"1.0\"?>\n<swatches/>\n", std::nullopt, palette_kind::no_palette,
            "an XML file", "an XML file holds no palette that palramp reads"},
        {"PGM", "P5 1 1 255\n\x80", std::nullopt, palette_kind::no_palette, "a PGM image",
            "holds no palette"},
    };
    check_refusals(cases);
}

// Files of other kinds are named, never taken for colours; a signature
// too short to be sure of, unconfirmed, leaves raw colours raw.
TEST(PaletteNoPalette, NamesFilesOfKnownKinds)
{
    // Filler after a signature. 0x11 is neither NUL, nor printable, nor 0xFF, so it cannot pass
    // for reserved zeros, a text tag or the start of an MP3 frame header.
    const std::string pad(64, '\x11');
    // A PE file keeps the place of its second signature at offset 0x3C. "MZ" and 0x3A zeros reach
    // that offset, and the 4-byte value stored there ends at 0x40, the very place it names.
    std::string pe = "MZ" + std::string(0x3A, '\0') + le32(0x40) + "PE\0\0"s + pad;
    // One MPEG-1 Layer III frame at 128 kbit/s and 44100 Hz: 144 x 128000 / 44100 is 417 whole
    // bytes, 4 of header and 413 of filler. Two in a row put a second header where the first one's
    // length says; one alone does not, so it also stands among the raw rows. In this test the name
    // hides the helper function.
    std::string mp3_frame = "\xFF\xFB\x90\x00"s + std::string(413, '\x55');
    // Nine tables with matching search fields: the largest power of two is 8, so 8 x 16 = 128,
    // logarithm 3, and 9 x 16 - 128 = 16. The 64 bytes after them are too few for nine records,
    // which take 144, so the records cannot confirm it.
    const std::string truetype = "\0\x01\0\0"s + be16(9) + be16(128) + be16(3) + be16(16) + pad;
    struct row {
        std::string content;
        const char* what; // or nothing for raw bytes
    };
    // A hex escape takes in as many hex digits as follow it, so "\xFD" and "7zXZ", or "\x7F" and
    // "ELF", are written as two literals; in one, the 7 or the E would join the escape. The raw
    // rows at the end share a start with a row above but lack its confirmation: gzip's flags are
    // 0xFF instead of 0, for instance.
    const std::vector<row> cases{
        {"PK\x03\x04"s + pad, "a zip archive"},
        {"\x1F\x8B\x08\0"s + pad, "a gzip file"},
        {"BZh91AY&SY"s + pad, "a bzip2 file"},
        {"\xFD"
         "7zXZ\0"s
                + pad,
            "an xz file"},
        {"\x28\xB5\x2F\xFD"s + pad, "a Zstandard file"},
        {"7z\xBC\xAF\x27\x1C"s + pad, "a 7z archive"},
        {"Rar!\x1A\x07\x01"s + pad, "a RAR archive"},
        {"%PDF-1.7\n" + pad, "a PDF document"},
        {"%!PS-Adobe-3.0\n" + pad, "a PostScript document"},
        {"\x7F"
         "ELF\x02\x01"s
                + pad,
            "an ELF program or library"},
        {pe, "a Windows program or library"},
        {"\xCF\xFA\xED\xFE"s + pad, "a Mach-O program or library"},
        {"\0asm\x01\0\0\0"s + pad, "a WebAssembly module"},
        {"SQLite format 3\0"s + pad, "an SQLite database"},
        {"OggS\0\x02"s + pad, "an Ogg audio or video file"},
        {"fLaC\0"s + pad, "a FLAC audio file"},
        {"RIFF" + le32(100) + "WAVEfmt " + pad, "a WAV audio file"},
        {"RIFF" + le32(100) + "AVI LIST" + pad, "an AVI video"},
        {"RIFF" + le32(100) + "ACON" + pad, "a RIFF file of the form \"ACON\""},
        {"ID3\x03\0\0\0\0\x10\x7F"s + pad, "an MP3 audio file"},
        {mp3_frame + mp3_frame, "an MP3 audio file"},
        {be32(24) + "ftypisom" + pad, "an MP4 or other ISO media file"},
        {truetype, "a TrueType font"},
        {"OTTO\0\x0A"s + pad, "an OpenType font"},
        {"wOF2"s + pad, "a WOFF2 font"},
        {"\xDE\x12\x04\x95"s + pad, "a compiled message catalogue"},
        {"gimp xcf v011\0"s + pad, "a GIMP image (XCF)"},
        {"8BPS\0\x01\0\0\0\0\0\0"s + pad, "a Photoshop image (PSD)"},
        {"DDS |\0\0\0"s + pad, "a DDS texture"},
        {"\xABKTX 11\xBB\r\n\x1A\n"s + pad, "a KTX texture"},
        {"\x76\x2F\x31\x01\x02"s + pad, "an OpenEXR image"},
        // Raw colours that start as one of them does, unconfirmed.
        {"\x1F\x8B\x08\xFF"s + pad, nullptr},
        {"BZh9\x10\x20\x30\x40\x50\x60"s + pad, nullptr},
        {"MZ"s + pad, nullptr},
        {mp3_frame, nullptr},
        {"\0\x01\0\0"s + pad, nullptr},
        {"8BPS\0\x03"s + pad, nullptr},
        {"RIFF" + le32(100) + "\x01\x02\x03\x04" + pad, nullptr},
        {be32(24) + "ftyp\x01\x02\x03\x04" + pad, nullptr},
    };
    for (const auto& c : cases) {
        const palramp::palette_read r = read(c.content);
        // The expected name may be null, and a std::string cannot be made from a null pointer, so
        // the label for messages is chosen first.
        const std::string shown = c.what == nullptr ? "raw bytes" : c.what;
        if (c.what == nullptr) {
            // As a whole number of colours, which raw bytes must be.
            std::string colours = c.content;
            // Rounds up to a multiple of three: the 68 bytes of the gzip row become (68 + 2) / 3 *
            // 3 = 69, while the 417 of the single MP3 frame stay 417. Padding the end leaves the
            // misleading start untouched.
            colours.resize((colours.size() + 2) / 3 * 3, '\x11');
            // This second read, of the padded bytes, decides the raw rows; the first one, of the
            // bytes as they were, is not looked at for them.
            const palramp::palette_read as_raw = read(colours);
            EXPECT_EQ(as_raw.kind, palette_kind::raw) << shown << ": " << as_raw.what;
            EXPECT_TRUE(as_raw.ok) << shown;
            continue;
        }
        EXPECT_EQ(r.kind, palette_kind::no_palette) << shown;
        EXPECT_FALSE(r.ok) << shown;
        EXPECT_EQ(r.what, c.what);
        // The whole sentence is compared, so a change of its wording in the library has to be made
        // here too.
        EXPECT_EQ(r.error, std::string(c.what) + " holds no palette that palramp reads");
        // The same answer must come from the first head_size bytes with the full size given beside
        // them, as for a file not yet read whole. For a shorter file substr stops at its end.
        EXPECT_EQ(identify(std::string_view(c.content).substr(0, palramp::head_size), c.content.size()),
            palette_kind::no_palette)
            << shown;
        // Raw bytes can still be asked for.
        EXPECT_TRUE(read(c.content, palette_kind::raw).ok) << shown;
    }
}

// Rows with an expected name must be refused under it; the rows after them hold similar starts
// with a confirming detail wrong or absent, and must not be refused that way.
TEST(PaletteNoPalette, NamesFilesThatHoldNoneAndNotTheirNearMisses)
{
    // The filler also serves as counted content: the Apple icon's size is 8 + 8 + 64 = 80 and its
    // one entry's 8 + 64 = 72, so another length here would make those sizes wrong.
    const std::string pad(64, '\x11');
    struct row {
        const char* name;
        // Sizes and offsets have to agree within a row. In the IWAD rows two 16-byte entries at
        // offset 12 need 12 + 32 = 44 bytes: with zeros(32) the directory just fits, with
        // zeros(16) the file ends at 28.
        std::string content;
        const char* what; // nothing when the file is not this kind
    };
    // The first terminfo row has 7 bytes of names, 2 flags, 1 number, 1 string offset and a 4-byte
    // string table. Names and flags make 9 bytes, so a zero byte pads them to an even offset
    // before the number. Its near miss claims 90 strings, 180 bytes of offsets that the file
    // lacks. The MP3 rows depend on frame lengths: 72000 x 64 / 16000 = 288 for MPEG-2, 576 at
    // 8000 Hz, and at 11025 Hz 417 plus a padding byte.
    const std::vector<row> cases{
        {"Emacs compiled Lisp", ";ELC\x1B\0\0\0\n;;; Compiled\n"s, "an Emacs compiled Lisp file"},
        {"time zone, version 1", "TZif" + zeros(40) + pad, "a time zone file (TZif)"},
        {"time zone, version 2", "TZif2" + zeros(39) + pad, "a time zone file (TZif)"},
        {"Windows resource file", "\0\0\0\0\x20\0\0\0\xFF\xFF\0\0\xFF\xFF\0\0"s + zeros(16) + pad,
            "a Windows resource file"},
        {"PCF font",
            "\x01"
            "fcp"s
                + le32(9) + pad,
            "an X11 bitmap font (PCF)"},
        {"Type 1 font, Adobe's first line",
            "\x80\x01"s + le32(40) + "%!PS-AdobeFont-1.0: Sample 001.000\n" + pad, "a Type 1 font"},
        {"Type 1 font as text", "%!PS-AdobeFont-1.0: Sample 001.000\n%%CreationDate: 1999\n",
            "a Type 1 font"},
        {"Type 1 font, FontType1", "\x80\x01"s + le32(40) + "%!FontType1-1.0: Sample\n" + pad,
            "a Type 1 font"},
        {"NE program or font", "MZ" + zeros(0x3A) + le32(0x80) + zeros(0x40) + "NE\x05\x0A" + pad,
            "a 16-bit Windows program or font"},
        {"Embedded OpenType", eot(0x00020001), "an Embedded OpenType font"},
        {"TrueType, search fields wrong", truetype("\0\x01\0\0"s, {"OS/2", "cmap", "glyf", "head"}),
            "a TrueType font"},
        {"TrueType, Apple's version", truetype("true", {"cmap", "head"}), "a TrueType font"},
        {"TrueType of 16 tables, told by its search fields", truetype_searched(16, 16, 4), "a TrueType font"},
        {"TrueType of 15 tables, told by its search fields", truetype_searched(15, 8, 3), "a TrueType font"},
        {"bzip2 of block size 1", "BZh11AY&SY"s + pad, "a bzip2 file"},
        // 72000 * 64 kbit/s / 22050 Hz: frames of 208 bytes; the second
        // header is the file's last 4 bytes.
        {"MP3, MPEG-2 at 22050 Hz", mp3_frame('\xF3', '\x80', 208) + "\xFF\xF3\x80\0"s, "an MP3 audio file"},
        {"MP3, MPEG-2 at 16000 Hz", mp3_frame('\xF3', '\x88', 288) + "\xFF\xF3\x88\0"s, "an MP3 audio file"},
        // MPEG-2.5: 72000 * 64 / 8000, and at 11025 Hz a frame padded by a byte.
        {"MP3, MPEG-2.5 at 8000 Hz", mp3_frame('\xE3', '\x88', 576) + "\xFF\xE3\x88\0"s, "an MP3 audio file"},
        {"MP3, MPEG-2.5 at 11025 Hz, padded", mp3_frame('\xE3', '\x82', 418) + "\xFF\xE3\x82\0"s,
            "an MP3 audio file"},
        {"MOD", mod(1, "M.K."), "a tracker module (MOD)"},
        {"MOD of 8 channels", mod(128, "8CHN"), "a tracker module (MOD)"},
        {"MOD of 16 channels", mod(2, "16CH"), "a tracker module (MOD)"},
        {"S3M", "song" + zeros(24) + "\x1A\x10"s + zeros(14) + "SCRM" + pad, "a tracker module (S3M)"},
        {"XM", "Extended Module: song                \x1A"s + pad, "a tracker module (XM)"},
        {"IT", impulse('\x40'), "a tracker module (IT)"},
        {"MIDI", "MThd\0\0\0\x06\0\x01\0\x02\x01\xE0"s + pad, "a MIDI file"},
        {"compiled terminfo",
            "\x1A\x01"s + le16(7) + le16(2) + le16(1) + le16(1) + le16(4) + "vt|x y\0"s + "\1\0\0"s + le16(80)
                + le16(0) + "\x1B[H\0"s,
            "a compiled terminfo entry"},
        {"compiled terminfo, 32-bit numbers",
            "\x1E\x02"s + le16(3) + le16(0) + le16(1) + le16(0) + le16(0) + "vt\0"s + "\0"s + le32(80),
            "a compiled terminfo entry"},
        {"Gravis UltraSound patch", "GF1PATCH110\0ID#000002\0"s + pad, "a Gravis UltraSound patch"},
        {"Sun audio", ".snd" + be32(24) + be32(64) + be32(3) + be32(8000) + be32(1) + pad,
            "a Sun audio file"},
        {"ar archive", "!<arch>\npalette.o/      0           0     0     644     64        `\n" + pad,
            "an ar archive or static library"},
        {"Debian package",
            "!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n2.0\n" + pad,
            "a Debian package"},
        {"POSIX tar",
            tar("ustar\0"
                "00"s),
            "a tar archive"},
        {"GNU tar", tar("ustar  \0"s), "a tar archive"},
        {"Qt translation", "\x3C\xB8\x64\x18\xCA\xEF\x9C\x95\xCD\x21\x1C\xBF\x60\xA1\xBD\xDD\x42"s + pad,
            "a compiled Qt translation"},
        {"MPEG-2 program stream", "\0\0\x01\xBA\x44\0\x04\0\x04\x01\x01\x89\xC3\xF8"s + pad, "an MPEG video"},
        {"MPEG-1 system stream", "\0\0\x01\xBA\x21\0\x01\0\x01\x80\x1B\x91\0\0"s + pad, "an MPEG video"},
        {"MPEG video, 352 x 240", "\0\0\x01\xB3\x16\0\xF0\x13\xFF\xFF\xE0\x18"s + pad, "an MPEG video"},
        {"IWAD", "IWAD" + le32(2) + le32(12) + zeros(32), "a WAD game data file"},
        {"PWAD", "PWAD" + le32(1) + le32(16) + zeros(4) + "\x10\0\0\0\0\0\0\0MAP01\0\0\0"s,
            "a WAD game data file"},
        {"DVI", "\xF7\x02"s + be32(25400000) + be32(473628672) + be32(1000) + "\x1B TeX output" + pad,
            "a TeX DVI document"},
        {"OLE compound document", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s + zeros(16) + "\x3E\0\x03\0"s + pad,
            "an OLE compound document (an old Office file or an installer)"},
        {"AIFF",
            form("AIFF", "COMM" + be32(18) + be16(1) + be32(0) + be16(8) + "\x40\x0B\xAC\x44"s + zeros(6)),
            "an IFF file of type AIFF"},
        {"8SVX", form("8SVX", "VHDR" + be32(20) + zeros(20)), "an IFF file of type 8SVX"},
        {"Matroska", "\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01"s + pad, "a Matroska or WebM video"},
        {"JPEG 2000", "\0\0\0\x0CjP  \r\n\x87\n"s + be32(20) + "ftypjp2 " + pad, "a JPEG 2000 image"},
        {"JPEG 2000 codestream", "\xFF\x4F\xFF\x51\0\x2F\0\0"s + pad, "a JPEG 2000 image"},
        {"JPEG XL", "\0\0\0\x0CJXL \r\n\x87\n"s + be32(20) + "ftypjxl " + pad, "a JPEG XL image"},
        {"JPEG XL codestream", jxl(0), "a JPEG XL image"},
        {"FLV", "FLV\x01\x05\0\0\0\x09\0\0\0\0"s + pad, "a Flash video (FLV)"},
        {"LZ4", "\x04\x22\x4D\x18\x64\x40\xA7"s + pad, "an LZ4 file"},
        {"cabinet", "MSCF\0\0\0\0"s + le32(200) + pad, "a Windows cabinet archive"},
        {"Apple icon", "icns" + be32(8 + 8 + 64) + "ic07" + be32(8 + 64) + pad, "an Apple icon (ICNS)"},

        // Their starts, without what confirms them.
        {"';ELC' in text", ";ELCOME\n;ELSE\n"s, nullptr},
        {"TZif of version 5", "TZif5" + zeros(39) + pad, nullptr},
        {"TZif without its reserved zeros", "TZif2" + pad, nullptr},
        {"a Type 1 segment of something else", "\x80\x01"s + le32(40) + "%!PS-Adobe-3.0\n" + pad, nullptr},
        {"MZ pointing at nothing", "MZ" + zeros(0x3A) + le32(0x80) + zeros(0x40) + "XY" + pad, nullptr},
        {"EOT of an unknown version", eot(0x00030000), nullptr},
        {"TrueType tags out of order", truetype("\0\x01\0\0"s, {"head", "cmap"}), nullptr},
        {"TrueType tags not printable", truetype("\0\x01\0\0"s, {"\x01\x02\x03\x04", "cmap"}), nullptr},
        {"TrueType of 16 tables, the search fields of 8", truetype_searched(16, 8, 3), nullptr},
        {"TrueType of 15 tables, the search fields of 16", truetype_searched(15, 16, 4), nullptr},
        {"bzip2 of block size 0", "BZh01AY&SY"s + pad, nullptr},
        {"bzip2 of block size past 9", "BZh:1AY&SY"s + pad, nullptr},
        {"MP3, the second header a byte short of the end", mp3_frame('\xF3', '\x80', 208) + "\xFF\xF3\x80"s,
            nullptr},
        {"MP3, the second header a byte late", mp3_frame('\xF3', '\x80', 209) + "\xFF\xF3\x80\0"s, nullptr},
        {"MP3, MPEG-2 frames the length of MPEG-2.5's", mp3_frame('\xF3', '\x88', 576) + "\xFF\xF3\x88\0"s,
            nullptr},
        {"MP3 of the reserved rate", mp3_frame('\xF3', '\x8C', 208) + "\xFF\xF3\x8C\0"s, nullptr},
        {"TrueType table past the end", truetype("\0\x01\0\0"s, {"cmap", "head"}).substr(0, 48), nullptr},
        {"MOD of no positions", mod(0, "M.K."), nullptr},
        {"terminfo whose counts run past the file",
            "\x1A\x01"s + le16(7) + le16(2) + le16(1) + le16(90) + le16(4) + "vt|x y\0"s, nullptr},
        {"terminfo whose names are no text", "\x1A\x01"s + le16(3) + zeros(8) + "\x01\x02\0"s + pad, nullptr},
        {"MOD of a pattern past 127", mod(1, "M.K.", '\x80'), nullptr},
        {"MOD of an unknown tag", mod(1, "M.X."), nullptr},
        {"S3M without its end-of-text byte", "song" + zeros(26) + zeros(14) + "SCRM" + pad, nullptr},
        {"IT, volumes past 64", impulse('\x41'), nullptr},
        {"IT in text", "IMPM" + std::string(188, 'a'), nullptr},
        {"'.snd' in text", ".snd files are sounds\n", nullptr},
        {"Sun audio of an unknown encoding",
            ".snd" + be32(24) + be32(64) + be32(99) + be32(8000) + be32(1) + pad, nullptr},
        {"MPEG pack without its marker bits", "\0\0\x01\xBA\0\0\0\0\0\0\0\0\0\0"s + pad, nullptr},
        {"MPEG sequence of frame rate 0", "\0\0\x01\xB3\x16\0\xF0\x10\xFF\xFF\xE0\x18"s + pad, nullptr},
        {"WAD whose directory is past the end", "IWAD" + le32(2) + le32(12) + zeros(16), nullptr},
        {"DVI of another numerator", "\xF7\x02"s + be32(1000) + be32(473628672) + be32(1000) + pad, nullptr},
        {"text that starts with FORM", "FORMAT (1X, 3I4)\n", nullptr},
        {"FORM and a size without a type", "FORM" + be32(100) + "\x01\x02\x03\x04" + pad, nullptr},
        {"FF 0A, 4 bytes", "\xFF\x0A\x12\x34"s, nullptr},
        {"FF 0A, padding bits set", jxl(1), nullptr},
        {"FLV with reserved flags", "FLV\x01\x08\0\0\0\x09\0\0\0\0"s + pad, nullptr},
        {"icns of another size", "icns" + be32(4096) + pad, nullptr},
    };
    for (const auto& c : cases) {
        const palramp::palette_read r = read(c.content);
        if (c.what == nullptr) {
            // A near miss need not read as colours, as its length may be no multiple of three, so
            // neither success nor kind is checked. What must not happen is a refusal that takes it
            // for a file without a palette.
            EXPECT_EQ(r.error.find("holds no palette"), std::string::npos) << c.name << ": " << r.error;
            continue;
        }
        EXPECT_EQ(r.kind, palette_kind::no_palette) << c.name;
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.what, c.what) << c.name;
        // rfind with position 0 can match at the start and nowhere else, so 0 means that the error
        // begins with this text. What follows it is left open, unlike in the test above, which
        // compares the sentence to its end.
        EXPECT_EQ(r.error.rfind(std::string(c.what) + " holds no palette", 0), 0U)
            << c.name << ": " << r.error;
        EXPECT_EQ(identify(c.content), palette_kind::no_palette) << c.name;
    }
}

} // namespace
