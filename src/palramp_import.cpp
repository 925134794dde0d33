// palramp-import: a palette file of any kind that the reader knows, written
// as the bytes that palramp reads from palramp.raw.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files.hpp"
#include "palette.hpp"
#include "replace_file.hpp"
#include "tool.hpp"

#ifndef PALRAMP_VERSION
#error "PALRAMP_VERSION must be defined: the project version, from CMake"
#endif

namespace {

namespace fs = std::filesystem;
using palramp::close_checked;
using palramp::error_text;
using palramp::file_id;
using palramp::id_of_name;
using palramp::id_of_open;
using palramp::same_file;
using palramp::set_binary;
using palramp::standard_output_is_terminal;

// The shared functions in palramp::tool take the program's name as an argument; the short wrappers
// below bind it, so that other code here passes the text alone.
constexpr const char* program = "palramp-import";
using palramp::tool::read_all;
using palramp::tool::status_failed;
using palramp::tool::status_usage;
using palramp::tool::status_written;
using palramp::tool::take_value;
// The largest value that six bits hold; 64 needs a seventh.
constexpr unsigned most_6_bit = 63;

// Joins the names of readable_kinds with ", ". Both the help text and the message for an unknown
// format are built from it, so the two always list the same kinds.
std::string format_list()
{
    std::string list;
    for (const palramp::palette_kind k : palramp::readable_kinds) {
        // The choice of separator is a plain character pointer, so the name is made a std::string
        // for + to join them. The separator is empty before the first name.
        list += (list.empty() ? "" : ", ") + std::string(palramp::kind_name(k));
    }
    return list;
}

// What the command line asks for. Where done holds a status, the other fields may be half filled
// and input is empty, so import looks at done before anything else.
struct command {
    std::string input;                 // "-" for standard input
    std::optional<std::string> output; // none, or "-", for standard output
    // None lets the file's content decide the kind.
    std::optional<palramp::palette_kind> format;
    bool fix_shifted = false;
    bool fix_5_bit = false;
    bool scale_6_bit = false;
    std::optional<std::uint64_t> offset; // into a file read as bgr555
    // None reads to the end of the file. Like offset, it is refused unless format is bgr555.
    std::optional<std::uint64_t> count;
    bool distinct = false;
    bool verbose = false;
    std::optional<int> done; // the exit status, when the command line alone decided it
};

void say(const std::string& text)
{
    palramp::tool::say(program, text);
}

// For messages only: read_input compares c.input with "-" itself and opens that name, not this
// one.
std::string input_name(const command& c)
{
    return c.input == "-" ? "(standard input)" : c.input;
}

bool to_standard_output(const command& c)
{
    return palramp::tool::to_standard_output(c.output);
}

std::string output_name(const command& c)
{
    return palramp::tool::output_name(c.output);
}

// A warning leaves the exit status alone, and the run goes on after it.
void warn(const command& c, const std::string& text)
{
    say(input_name(c) + ": warning: " + text);
}

// The status returned here travels up through the option functions into command::done, which ends
// the parsing and then the program.
int usage_error(const std::string& text)
{
    return palramp::tool::usage_error(program, text);
}

int help()
{
    // The result of printf is dropped because the closing below tells whether the text got out.
    // The text holds three %s, filled in order by the program's name, the list of formats and the
    // name again; a literal percent sign added to it must be doubled.
    static_cast<void>(
        std::printf("Usage: %s [OPTION]... FILE\n"
                    "Write the colours of the palette FILE to standard output as raw bytes, three\n"
                    "a colour (red, green, blue): the palramp.raw that palramp reads.\n"
                    "With FILE -, read standard input.\n"
                    "\n"
                    "The kind of palette is told from the file's content, never its name. A PNG\n"
                    "or BMP without a colour table is read as a palette image: a grid of square\n"
                    "cells of one colour each, read left to right, top to bottom. 15-bit words,\n"
                    "as palramp prints them, are read back as colours that give the same words;\n"
                    "--format=words reads them in hex or from a C array or assembler listing too,\n"
                    "and --format=bgr555 reads them as little-endian 16-bit values, as a ROM or\n"
                    "colour memory holds them.\n"
                    "\n"
                    "  -o, --output=FILE   write to FILE, replaced only once all of it is written\n"
                    "  -f, --format=KIND   read FILE as KIND: %s\n"
                    "      --offset=N      with --format=bgr555, start N bytes into FILE (decimal, or\n"
                    "                      hex after 0x)\n"
                    "      --count=N       with --format=bgr555, read N words, not all to the end\n"
                    "      --fix-shifted   turn colours saved as k << 3 into k << 3 | 7\n"
                    "      --fix-5-bit     turn 5-bit colours widened as k << 3 | k >> 2 or 255k/31\n"
                    "                      rounded into the bytes whose words keep every field\n"
                    "      --scale-6-bit   scale 6-bit colours (0 to 63) to 8 bits: k << 2 | k >> 4\n"
                    "      --distinct      read an image as its distinct colours, in order of first\n"
                    "                      appearance, not as a palette image or its table\n"
                    "  -v, --verbose       tell what FILE was read as, and how many colours it has\n"
                    "      --help          show this help and exit\n"
                    "      --version       show the version and exit\n"
                    "\n"
                    "Exit status: 0 when the colours were written, 1 when FILE is no palette that\n"
                    "can be read or the output cannot be written, 2 for a wrong command line or\n"
                    "when standard output is a terminal.\n"
                    "\n"
                    "Example: %s sunset.gpl -o palramp.raw && palramp\n",
            program, format_list().c_str(), program));
    return palramp::tool::close_standard_output(program) ? status_written : status_failed;
}

// A number of bytes or words: decimal, or hex after 0x.
std::optional<int> set_number(
    std::optional<std::uint64_t>& to, std::string_view name, const std::string& value)
{
    // A bare "0x" is too short to count as hex, so it is read as decimal and refused at its 'x'.
    // The size test also keeps value[0] and value[1] within the string.
    const bool hex = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
    const std::string_view digits = std::string_view(value).substr(hex ? 2 : 0);
    std::uint64_t n = 0;
    // An empty value, as in "--offset=", must fail here: the loop would not run at all, and 0
    // would pass as the number.
    bool fits = !digits.empty();
    for (const char ch : digits) {
        // Letters are digits only after 0x, so "1f" is refused while "0x1f" is 31. Signs and
        // spaces give -1 and are refused too.
        const int d = ch >= '0' && ch <= '9' ? ch - '0'
            : hex && ch >= 'a' && ch <= 'f'  ? ch - 'a' + 10
            : hex && ch >= 'A' && ch <= 'F'  ? ch - 'A' + 10
                                             : -1;
        const unsigned base = hex ? 16 : 10;
        // Tests for overflow before multiplying, since an unsigned product would wrap unnoticed.
        // In decimal, with n at 1844674407370955161, a digit 5 gives the largest 64-bit value and
        // passes, while for a digit 6 the quotient is one less than n and the number is refused.
        if (d < 0 || n > (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(d)) / base) {
            fits = false;
            break;
        }
        // For "0x1F", n goes from 0 to 1, then to 1 * 16 + 15 = 31.
        n = n * base + static_cast<unsigned>(d);
    }
    if (!fits) {
        return usage_error("option '" + std::string(name)
            + "' wants a number, in decimal or after 0x in hex, not '" + value + "'");
    }
    // Set only once the whole value has been accepted; an option given twice keeps its last value.
    to = n;
    return std::nullopt;
}

std::optional<int> set_format(command& c, const std::string& name)
{
    // An unknown name leaves format empty, which elsewhere means "tell it from the content", so
    // the error has to be returned at once.
    c.format = palramp::kind_of_name(name);
    if (!c.format) {
        return usage_error("unknown format '" + name + "'; the formats are " + format_list());
    }
    return std::nullopt;
}

// The value of one of the long options that take one.
std::optional<int> set_value(command& c, std::string_view name, const std::string& value)
{
    if (name == "--format") {
        return set_format(c, value);
    }
    if (name == "--offset" || name == "--count") {
        // Whether the format is bgr555 is not asked yet, since --format may still follow on the
        // command line; parse_command_line checks it at the end.
        return set_number(name == "--offset" ? c.offset : c.count, name, value);
    }
    // Only --output is left, as long_option calls this for four names and three are handled above.
    // A new option with a value needs its own test before this line, or its value would become the
    // output's name.
    c.output = value;
    return std::nullopt;
}

// The choice that a long option without a value sets, or null.
bool* flag_of(command& c, std::string_view name)
{
    // The table is built anew for each call, with pointers into the caller's command, so a flag
    // set through one lands there directly.
    const std::array<std::pair<std::string_view, bool*>, 5> flags{
        {{"--fix-shifted", &c.fix_shifted}, {"--fix-5-bit", &c.fix_5_bit}, {"--scale-6-bit", &c.scale_6_bit},
            {"--distinct", &c.distinct}, {"--verbose", &c.verbose}}};
    for (const auto& [option, flag] : flags) {
        if (name == option) {
            return flag;
        }
    }
    // Null covers --help and --version as well as unknown names; long_option tells them apart.
    return nullptr;
}

// One long option, "--name" or "--name=value".
std::optional<int> long_option(command& c, int argc, char** argv, int& i)
{
    const std::string_view arg = argv[i];
    // Only the first '=' parts name from value, so "--output=a=b" names the file "a=b". Without
    // one, equals is npos and substr takes the whole argument as the name.
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    std::optional<std::string_view> attached;
    // "--output=" attaches an empty value, which is not the same as attaching none: no value is
    // then missing, and the empty name is refused later.
    if (equals != std::string_view::npos) {
        attached = arg.substr(equals + 1);
    }
    if (name == "--output" || name == "--format" || name == "--offset" || name == "--count") {
        std::string value;
        // i goes by reference, since a value that is not attached is the next argument, which the
        // loop in parse_command_line must then skip. The view in name still points at the option
        // itself, so the message below names the right one.
        if (!take_value(argc, argv, i, attached, value)) {
            return usage_error("option '" + std::string(name) + "' requires an argument");
        }
        return set_value(c, name, value);
    }
    bool* flag = flag_of(c, name);
    // Asked before the attached value is looked at, so "--nonsense=1" is told as unrecognized and
    // "--verbose=1" as taking no argument.
    if (flag == nullptr && name != "--help" && name != "--version") {
        return usage_error("unrecognized option '" + std::string(arg) + "'");
    }
    if (attached) {
        return usage_error("option '" + std::string(name) + "' doesn't allow an argument");
    }
    // With unknown names already refused, a null flag here means --help or --version. Their exit
    // status ends the parsing, so faults later on the command line are not told.
    if (flag == nullptr) {
        return name == "--help" ? help() : palramp::tool::version(program, PALRAMP_VERSION);
    }
    *flag = true;
    return std::nullopt;
}

// A cluster of short options, such as "-v", "-vo FILE" or "-fgimp".
std::optional<int> short_options(command& c, int argc, char** argv, int& i)
{
    const std::string_view arg = argv[i];
    // Starts after the '-'. parse_command_line passes on arguments of two characters or more, so
    // there is at least one letter.
    for (std::size_t at = 1; at < arg.size(); ++at) {
        const char letter = arg[at];
        if (letter == 'v') {
            c.verbose = true;
            continue;
        }
        if (letter != 'o' && letter != 'f') {
            return usage_error(std::string("invalid option -- '") + letter + "'");
        }
        std::optional<std::string_view> attached;
        // Whatever follows 'o' or 'f' in the cluster is its value, even letters that are options
        // themselves: "-ov" writes to a file "v", and "-o=x" to one named "=x".
        if (at + 1 < arg.size()) {
            attached = arg.substr(at + 1);
        }
        std::string value;
        if (!take_value(argc, argv, i, attached, value)) {
            return usage_error(std::string("option requires an argument -- '") + letter + "'");
        }
        if (letter == 'f') {
            return set_format(c, value);
        }
        c.output = value;
        // The value has used up the rest of the cluster; going on would read its characters as
        // options.
        break;
    }
    return std::nullopt;
}

// The first two corrections asked for, where more than one is: each reads
// the colours another way.
std::optional<std::string> two_corrections(const command& c)
{
    std::vector<std::string> asked;
    // The order here, not that of the command line, decides which names are told: with all three
    // given, the message names --fix-shifted and --fix-5-bit.
    for (const auto& [given, name] : {std::pair{c.fix_shifted, "--fix-shifted"},
             std::pair{c.fix_5_bit, "--fix-5-bit"}, std::pair{c.scale_6_bit, "--scale-6-bit"}}) {
        if (given) {
            asked.emplace_back(name);
        }
    }
    if (asked.size() < 2) {
        return std::nullopt;
    }
    return asked[0] + " and " + asked[1];
}

// Options may come before or after FILE, as with GNU tools; "--" ends them.
command parse_command_line(int argc, char** argv)
{
    // Options are taken in one pass, and what concerns several of them together is checked after
    // it, so their order does not matter: "--offset=4 -f bgr555" is as good as the reverse.
    command c;
    std::vector<std::string> operands;
    bool options_ended = false;
    for (int i = 1; i < argc && !c.done; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" is shorter than two characters and so counts as an operand, standing for
        // standard input. An empty argument does too, and is refused below. After "--", everything
        // is an operand, a second "--" included.
        if (options_ended || arg.size() < 2 || arg.front() != '-') {
            operands.emplace_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg.substr(0, 2) == "--") {
            c.done = long_option(c, argc, argv, i);
        } else {
            c.done = short_options(c, argc, argv, i);
        }
    }
    // Returns before the checks on operands, or --help without a FILE would also complain of a
    // missing one.
    if (c.done) {
        return c;
    }
    // The first check that fails sets the status, so one fault is told at a time. c.input is
    // filled only when all have passed.
    if (operands.empty()) {
        c.done = usage_error("missing file operand");
    } else if (operands.size() > 1) {
        c.done = usage_error("extra operand '" + operands[1] + "'");
    } else if (operands[0].empty() || (c.output && c.output->empty())) {
        c.done = usage_error("an empty file name");
    } else if (const std::optional<std::string> both = two_corrections(c)) {
        c.done = usage_error(*both + " cannot be given together");
    } else if ((c.offset || c.count) && c.format != palramp::palette_kind::bgr555) {
        c.done = usage_error(std::string(c.offset ? "--offset" : "--count")
            + " is for --format=bgr555 only, which reads words at an offset into a file");
    } else {
        c.input = operands[0];
    }
    return c;
}

// The bytes as read, and the identity that replaces_input later compares with the output's.
struct input {
    std::vector<char> content; // exactly the file, with no room after it
    std::optional<file_id> id; // when it is a regular file
};

// Of a regular file of `size` bytes, as much as reading it as `format` (or
// as its content shows) needs, which the reader tells as the read grows:
// an indexed PNG's table is in its first few hundred bytes, before pixels
// that may be megabytes. A file that turns out to need all of itself, or
// that is no longer its size, is read to its end as any other file is.
palramp::pixel_colours pixels_of(const command& c)
{
    // Both bytes_needed and read_palette are given this choice. They must agree, or the reader
    // could be handed fewer bytes than its way of reading needs.
    return c.distinct ? palramp::pixel_colours::distinct : palramp::pixel_colours::cells;
}

// On return of true, content holds either the bytes that were needed or the file to its end.
// Throughout the loop its first `have` bytes are the ones read so far.
bool read_needed(std::FILE* f, std::uint64_t size, std::optional<palramp::palette_kind> format,
    palramp::pixel_colours from, std::vector<char>& content)
{
    std::size_t have = 0;
    // Asked first with no content at all, for the number of bytes to start with. A need of the
    // whole size skips the loop and goes straight to read_all.
    std::uint64_t needed = palramp::bytes_needed({}, size, format, from);
    while (needed < size) {
        // Each round at least doubles what is there, up to the file's size, so a need that grows
        // in small steps does not cause many small reads. With 4096 bytes read and 5000 needed,
        // 8192 are asked for. The doubling is done in 64 bits, where a 32-bit size_t could
        // overflow.
        const std::uint64_t want = std::min(size, std::max<std::uint64_t>(needed, 2 * std::uint64_t{have}));
        // Must come before the cast to size_t, which could cut a size too large for memory down to
        // a small one.
        if (want > content.max_size()) {
            break;
        }
        content.resize(static_cast<std::size_t>(want));
        have += std::fread(&content[have], 1, content.size() - have, f);
        // Fewer bytes than asked for means that the file is shorter than its size said, or that
        // reading failed; ferror below tells which.
        if (have < content.size()) {
            break;
        }
        // With more of the file in view, the answer may grow. The loop goes on while it lies
        // between what is there and the whole size.
        needed = palramp::bytes_needed({content.data(), have}, size, format, from);
        if (needed <= have) {
            // Doubling may have read past the need, so the surplus is cut off.
            content.resize(static_cast<std::size_t>(needed));
            content.shrink_to_fit();
            return std::ferror(f) == 0;
        }
    }
    // To its end, from where the reading stopped.
    return std::ferror(f) == 0 && read_all(f, content, have);
}

bool read_input(const command& c, input& in)
{
    bool read = false;
    if (c.input == "-") {
        // Comes before the first read, since a stream in text mode, as on Windows, would change
        // the bytes of a binary palette.
        set_binary(stdin);
        // Standard input redirected from a regular file has an identity too, so writing with -o
        // over that same file is noticed.
        in.id = id_of_open(stdin);
        read = read_all(stdin, in.content);
    } else {
        std::FILE* f = std::fopen(c.input.c_str(), "rb");
        if (f != nullptr) {
            in.id = id_of_open(f);
            // The read is an argument, so it is finished before close_checked closes f. When it
            // failed, close_checked keeps its errno over any from closing, and the message below
            // tells the first cause. A file with no id, such as a pipe, has no size to plan by and
            // is read to its end.
            read = close_checked(f,
                in.id ? read_needed(f, in.id->size, c.format, pixels_of(c), in.content)
                      : read_all(f, in.content));
        }
    }
    if (!read) {
        say(input_name(c) + ": " + error_text());
    }
    return read;
}

// Builds one line from the reader's findings: a line number where there is one (0 means none), the
// error, then an option that would read the file after all, where the reader found that one would.
int not_a_palette(const command& c, const palramp::palette_read& palette)
{
    const bool text = palette.kind == palramp::palette_kind::text;
    say(input_name(c) + (palette.line != 0 ? ":" + std::to_string(palette.line) : "") + ": " + palette.error
        + (palette.distinct_readable ? "; --distinct takes its distinct colours" : "")
        + (!palette.raw_readable ? ""
                : text           ? "; --format=raw reads its bytes as colours anyway"
                                 : "; --format=raw reads them as colours anyway"));
    return status_failed;
}

// --distinct reads only images without a colour table; any other file is
// read as it is without it.
void distinct_unused(const command& c, const palramp::palette_read& palette)
{
    // A palette image is the one kind where --distinct had its effect, so nothing is said of it.
    if (!c.distinct || palette.kind == palramp::palette_kind::palette_image) {
        return;
    }
    // For these three the summary names the table read ("a GIF's global colour
    // table"), not the file.
    const std::string of = palette.kind == palramp::palette_kind::png ? "an indexed PNG"
        : palette.kind == palramp::palette_kind::gif                  ? "a GIF"
        : palette.kind == palramp::palette_kind::bmp                  ? "an indexed BMP"
                                                                      : palette.what;
    // These three kinds are described in the plural, so the sentence needs "are".
    const bool plural = palette.kind == palramp::palette_kind::raw
        || palette.kind == palramp::palette_kind::words || palette.kind == palramp::palette_kind::bgr555;
    warn(c,
        palramp::indexed_image(palette.kind)
            ? of + "'s colours are its table, in index order; --distinct changes nothing"
            : palette.what + (plural ? " are" : " is") + " no image: --distinct changes nothing");
}

// Whether -o names the file being read, by any name, which its colours would
// replace; raw bytes written back as they are change nothing.
bool replaces_input(const command& c, const input& in, const palramp::palette_read& palette)
{
    // With any correction the bytes written differ from those read, so even a raw file then counts
    // as replaced.
    const bool as_it_is
        = palette.kind == palramp::palette_kind::raw && !c.fix_shifted && !c.fix_5_bit && !c.scale_6_bit;
    // The order matters: *c.output may be read only once standard output is ruled out, as c.output
    // may be empty before that. For a raw file, "palramp.raw -o palramp.raw" passes, and adding
    // --fix-shifted makes it refused.
    if (to_standard_output(c) || as_it_is || !same_file(in.id, id_of_name(fs::path(*c.output)))) {
        return false;
    }
    say(output_name(c) + ": is the file being read, which its colours would replace; give -o another FILE");
    return true;
}

// False, with the reason, when the colours cannot take the correction asked
// for.
bool takes_correction(const command& c, const std::vector<unsigned char>& bytes)
{
    // 63 becomes 63 << 2 | 63 >> 4 = 255, the top of a byte, while 64 << 2 is 256 and no longer
    // fits. Unlike the doubts raised in correct, this ends the run before anything is written.
    if (c.scale_6_bit && palramp::bits_used(bytes.data(), bytes.size()) > most_6_bit) {
        say(input_name(c) + ": --scale-6-bit, but a value is over 63, so these are no 6-bit colours");
        return false;
    }
    return true;
}

// The correction asked for, or a warning where one looks needed.
void correct(const command& c, palramp::palette_read& palette)
{
    // A reference, so the corrections change the palette that import then writes.
    std::vector<unsigned char>& bytes = palette.bytes;
    // Both surveys are taken before any correction, since the warnings speak of the bytes as they
    // were read.
    const unsigned bits = palramp::bits_used(bytes.data(), bytes.size());
    palramp::five_bit_survey survey;
    palramp::survey_5_bit(survey, bytes.data(), bytes.size());
    using palramp::correction;
    // At most one of the three is set, because parse_command_line refuses two together, so the
    // order of the tests changes nothing.
    const correction applied = c.fix_shifted ? correction::fix_shifted
        : c.fix_5_bit                        ? correction::fix_5_bit
        : c.scale_6_bit                      ? correction::scale_6_bit
                                             : correction::none;
    // When no correction is asked for, kinds that satisfy reads_words get no hint that one looks
    // needed. A correction that is asked for is checked against the bytes whatever the kind.
    if (applied != correction::none || !palramp::reads_words(palette.kind)) {
        for (const std::string& w : palramp::correction_warnings(
                 applied, bits, survey, {"--fix-shifted", "--fix-5-bit", "--scale-6-bit"})) {
            warn(c, w);
        }
    }
    // Has to pick the same correction as `applied` above. A new one needs a branch in both places,
    // and in two_corrections and summary too.
    if (c.fix_shifted) {
        palramp::fix_shifted(bytes.data(), bytes.size());
    } else if (c.fix_5_bit) {
        palramp::fix_5_bit(bytes.data(), bytes.size());
    } else if (c.scale_6_bit) {
        palramp::scale_6_bit(bytes.data(), bytes.size());
    }
    // Neither case stops the run: an empty palette gives an empty output, and 770 bytes, 256
    // colours and two bytes over, are written as they are.
    if (bytes.empty()) {
        warn(c, "the palette has no colours");
    } else if (bytes.size() % 3 != 0) {
        const std::string size = std::to_string(bytes.size());
        warn(c, size + " bytes are no whole number of colours; palramp completes the last one with zeros");
    }
}

void summary(const command& c, const palramp::palette_read& palette)
{
    if (!c.verbose) {
        return;
    }
    // Rounded up, so that a last, incomplete colour counts: 770 bytes make 772 / 3 = 257 colours,
    // and none make 0.
    const std::size_t colours = (palette.bytes.size() + 2) / 3;
    std::string text = input_name(c) + ": read as " + palette.what + ": " + std::to_string(colours)
        + (colours == 1 ? " colour" : " colours");
    if (c.fix_shifted) {
        text += ", fixed from k << 3";
    } else if (c.fix_5_bit) {
        text += ", mended from 5-bit levels";
    } else if (c.scale_6_bit) {
        text += ", scaled from 6 bits";
    }
    say(text + ", written to " + output_name(c));
}

// Runs the whole import in order: command line, read, interpretation, refusals, warnings,
// correction, writing, summary. Each step that fails returns its status at once, so nothing is
// written unless every check before it has passed.
int import(int argc, char** argv)
{
    palramp::prepare_signals_for_replacing();
    const command c = parse_command_line(argc, argv);
    if (c.done) {
        return *c.done;
    }
    input in;
    if (!read_input(c, in)) {
        return status_failed;
    }
    // A view into in.content, which must stay unchanged while the palette is read from it.
    const std::string_view file(in.content.data(), in.content.size());
    // bgr555 is read by a function of its own because it alone takes an offset and a count;
    // without --offset it starts at byte 0.
    palramp::palette_read palette = c.format == palramp::palette_kind::bgr555
        ? palramp::read_bgr555(file, c.offset.value_or(0), c.count)
        : palramp::read_palette(file, c.format, pixels_of(c));
    if (!palette.ok) {
        return not_a_palette(c, palette);
    }
    if (!takes_correction(c, palette.bytes)) {
        return status_failed;
    }
    // What is wrong with the file comes before what is wrong with where it
    // goes, and no warning comes before a refusal.
    if (to_standard_output(c) && standard_output_is_terminal()) {
        // Told as a usage error, with status 2: the file itself is fine, and another command line
        // would do.
        say("standard output is a terminal, and the colours are binary; redirect it, or give -o FILE");
        return status_usage;
    }
    if (replaces_input(c, in, palette)) {
        return status_failed;
    }
    for (const std::string& w : palette.warnings) {
        warn(c, w);
    }
    distinct_unused(c, palette);
    correct(c, palette);
    // The same vector that correct has just changed in place, so these are the corrected bytes.
    const std::vector<unsigned char>& bytes = palette.bytes;
    if (!palramp::tool::write_output(
            program, c.output, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        return status_failed;
    }
    // Comes after the writing because it says "written to", which is true only once write_output
    // has succeeded.
    summary(c, palette);
    return status_written;
}

} // namespace

int main(int argc, char** argv)
{
    // import is handed over as a function to be called with the arguments. It can throw, for
    // instance std::bad_alloc when a large file does not fit in memory.
    return palramp::tool::run_catching(program, import, argc, argv);
}
