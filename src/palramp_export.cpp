// palramp-export: the raw colours that palramp reads, written as a palette
// file that other programs open: the way back from palramp-import.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files.hpp"
#include "record.hpp"
#include "replace_file.hpp"
#include "tool.hpp"
#include "writers.hpp"

#ifndef PALRAMP_VERSION
#error "PALRAMP_VERSION must be defined: the project version, from CMake"
#endif

namespace {

namespace fs = std::filesystem;
using palramp::close_checked;
using palramp::error_text;
using palramp::export_kind;

// Passed to the palramp::tool helpers that report to the user, and printed by help() in both the
// usage line and the example, so the messages and the help agree on the name.
constexpr const char* program = "palramp-export";
using palramp::tool::read_all;
using palramp::tool::status_failed;
using palramp::tool::status_usage;
using palramp::tool::status_written;
using palramp::tool::take_value;

// Built from the export_extensions table, so the message in choose_kind follows the table when an
// entry is added.
std::string extension_list()
{
    std::string list;
    for (const auto& extension : palramp::export_extensions) {
        // The separator goes before each item but the first, when list is still empty. The
        // explicit std::string makes the + a string concatenation.
        list += (list.empty() ? "" : ", ") + std::string(extension.first);
    }
    return list;
}

std::string kind_list()
{
    std::string list;
    for (const export_kind k : palramp::export_kinds) {
        list += (list.empty() ? "" : ", ") + std::string(palramp::export_name(k));
    }
    return list;
}

// What the command line asked for. An empty optional means "not given", which lets options_of_kind
// refuse an option that doesn't suit the kind, and options_of fall back on defaults. When
// parse_command_line returns with done empty, to holds a value, and export_palette dereferences it
// on that ground.
struct command {
    std::string input = "palramp.raw"; // "-" for standard input
    std::optional<std::string> output; // none, or "-", for standard output
    std::optional<export_kind> to;
    std::optional<std::string> name;
    std::optional<unsigned> cell;
    std::optional<unsigned> columns;
    bool pad = false;
    std::optional<int> done; // the exit status, when the command line alone decided it
};

void say(const std::string& text)
{
    palramp::tool::say(program, text);
}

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

// The status returned is what the option parsers pass back as their result, so that it ends up in
// command::done and stops the run.
int usage_error(const std::string& text)
{
    return palramp::tool::usage_error(program, text);
}

int help()
{
    // The five conversions take their arguments in order: program, the kinds, most_cell,
    // most_columns, program again. The string behind c_str() is a temporary that lasts until
    // printf has returned.
    static_cast<void>(
        std::printf("Usage: %s [OPTION]... [FILE]\n"
                    "Write the raw colours of FILE, three bytes a colour (red, green, blue), as a\n"
                    "palette file, to standard output. Without FILE, read palramp.raw, as palramp\n"
                    "does; with FILE -, read standard input.\n"
                    "\n"
                    "  -o, --output=FILE   write to FILE, replaced only once all of it is written\n"
                    "      --to=KIND       write KIND: %s;\n"
                    "                      without it, the kind that -o's extension gives: .gpl,\n"
                    "                      .pal (jasc), .hex, .png, .ase, .act, .txt (words),\n"
                    "                      .gbapal or .bin (bgr555)\n"
                    "      --name=NAME     with gpl, the palette's name (by default FILE's, without\n"
                    "                      its directory and extension)\n"
                    "      --cell=N        with png, the side of a colour's square cell, 1 to %u\n"
                    "                      pixels (default 8)\n"
                    "      --columns=N     with png, the cells a row, 1 to %u (default 16)\n"
                    "      --pad           complete a last colour cut short with zeros, as palramp\n"
                    "                      does, instead of refusing the file\n"
                    "      --help          show this help and exit\n"
                    "      --version       show the version and exit\n"
                    "\n"
                    "gpl, jasc and hex are text palettes; png draws colour k as cell k, reading\n"
                    "order, with its table in the same order; ase and act are Adobe's swatches and\n"
                    "colour table; words is what palramp prints, and bgr555 those words as\n"
                    "little-endian 16-bit values. palramp-import reads each back to the same colours\n"
                    "(words and bgr555 to the same words).\n"
                    "\n"
                    "Exit status: 0 when the palette was written, 1 when FILE cannot be read or\n"
                    "written as KIND or the output cannot be written, 2 for a wrong command line or\n"
                    "when a binary KIND would go to a terminal.\n"
                    "\n"
                    "Example: %s -o sunset.gpl\n",
            program, kind_list().c_str(), palramp::most_cell, palramp::most_columns, program));
    // printf's own result is dropped because buffered output may fail only when it is flushed; the
    // status depends on the closing instead.
    return palramp::tool::close_standard_output(program) ? status_written : status_failed;
}

// A whole number from 1 to most, in decimal.
std::optional<int> set_number(
    std::optional<unsigned>& to, std::string_view name, const std::string& value, unsigned most)
{
    unsigned n = 0;
    bool fits = !value.empty();
    for (const char ch : value) {
        // n is compared before the next digit is added, so it never grows past 10 * most + 9
        // however long the value is. With most 64, "9999" gives 9, then 99, and stops at the third
        // digit.
        if (ch < '0' || ch > '9' || n > most) {
            fits = false;
            break;
        }
        n = n * 10 + static_cast<unsigned>(ch - '0');
    }
    // The loop tests n only ahead of a further digit, so a last digit that takes it over most is
    // caught here. "0" and "000" are refused too, while leading zeros are not: "007" is 7.
    if (!fits || n == 0 || n > most) {
        return usage_error("option '" + std::string(name) + "' wants a whole number from 1 to "
            + std::to_string(most) + ", not '" + value + "'");
    }
    to = n;
    return std::nullopt;
}

// The value of one of the long options that take one.
std::optional<int> set_value(command& c, std::string_view name, const std::string& value)
{
    if (name == "--to") {
        c.to = palramp::export_kind_of_name(value);
        if (!c.to) {
            return usage_error("unknown kind '" + value + "'; the kinds are " + kind_list());
        }
    } else if (name == "--name") {
        if (value.find_first_of("\r\n") != std::string::npos) {
            return usage_error(
                "a --name of more than one line, which a GIMP palette's Name: line cannot hold");
        }
        c.name = value;
    } else if (name == "--cell" || name == "--columns") {
        return name == "--cell" ? set_number(c.cell, name, value, palramp::most_cell)
                                : set_number(c.columns, name, value, palramp::most_columns);
    } else {
        // Only --output is left here, because long_option passes on just five names. A new option
        // with a value needs a branch of its own above, or it would set the output file.
        c.output = value;
    }
    return std::nullopt;
}

// One long option, "--name" or "--name=value".
std::optional<int> long_option(command& c, int argc, char** argv, int& i)
{
    const std::string_view arg = argv[i];
    const std::size_t equals = arg.find('=');
    // Without '=', equals is npos and substr gives the whole argument. Only the first '=' splits:
    // "--name=a=b" has the name "--name" and the value "a=b".
    const std::string_view name = arg.substr(0, equals);
    // Kept apart from an empty value: "--name=" attaches an empty string, whereas "--name"
    // attaches nothing and its value has to come from the next argument.
    std::optional<std::string_view> attached;
    if (equals != std::string_view::npos) {
        attached = arg.substr(equals + 1);
    }
    if (name == "--output" || name == "--to" || name == "--name" || name == "--cell" || name == "--columns") {
        std::string value;
        if (!take_value(argc, argv, i, attached, value)) {
            return usage_error("option '" + std::string(name) + "' requires an argument");
        }
        return set_value(c, name, value);
    }
    // Tested before the attached value, so that "--foo=1" is reported as unrecognized rather than
    // as an option that takes no argument. Past this point name is one of these three.
    if (name != "--pad" && name != "--help" && name != "--version") {
        return usage_error("unrecognized option '" + std::string(arg) + "'");
    }
    if (attached) {
        return usage_error("option '" + std::string(name) + "' doesn't allow an argument");
    }
    if (name == "--pad") {
        c.pad = true;
        return std::nullopt;
    }
    // Both give an exit status, which ends the parsing loop: nothing is read or written after the
    // help or the version.
    return name == "--help" ? help() : palramp::tool::version(program, PALRAMP_VERSION);
}

// "-o FILE" or "-oFILE", the only short option.
std::optional<int> short_option(command& c, int argc, char** argv, int& i)
{
    const std::string_view arg = argv[i];
    // arg[1] exists: parse_command_line sends only arguments of two characters or more here, with
    // '-' first and something other than "--" at the start.
    if (arg[1] != 'o') {
        return usage_error(std::string("invalid option -- '") + arg[1] + "'");
    }
    std::optional<std::string_view> attached;
    // "-oout.gpl" attaches "out.gpl"; a bare "-o" attaches nothing. No '=' is skipped, so "-o=x"
    // names the file "=x".
    if (arg.size() > 2) {
        attached = arg.substr(2);
    }
    std::string value;
    if (!take_value(argc, argv, i, attached, value)) {
        return usage_error("option requires an argument -- 'o'");
    }
    c.output = value;
    return std::nullopt;
}

// The kind asked for, or the one that -o's name gives.
std::optional<int> choose_kind(command& c)
{
    // --to wins over the extension: "--to=gpl -o x.png" writes a gpl palette into x.png.
    if (c.to) {
        return std::nullopt;
    }
    // Has to come before the extension is looked up, since c.output may be empty until this test
    // has ruled standard output out.
    if (to_standard_output(c)) {
        return usage_error(
            "no --to=KIND, and no -o FILE whose extension gives one; the kinds are " + kind_list());
    }
    c.to = palramp::export_kind_of_file(*c.output);
    if (!c.to) {
        return usage_error("no --to=KIND, and the extension of '" + *c.output + "' gives none ("
            + extension_list() + "); the kinds are " + kind_list());
    }
    return std::nullopt;
}

// An option that only one kind has, given for another.
std::optional<int> options_of_kind(const command& c)
{
    // *c.to holds a value here because parse_command_line calls this only after choose_kind has
    // returned no status.
    if (c.name && *c.to != export_kind::gpl) {
        return usage_error("--name is for gpl only, whose Name: line it sets");
    }
    if ((c.cell || c.columns) && *c.to != export_kind::png) {
        return usage_error(
            std::string(c.cell ? "--cell" : "--columns") + " is for png only, which draws cells");
    }
    return std::nullopt;
}

// Options may come before or after FILE, as with GNU tools; "--" ends them.
command parse_command_line(int argc, char** argv)
{
    command c;
    std::vector<std::string> operands;
    bool options_ended = false;
    // Stops at the first option that settles the outcome, so "--help --bogus" shows the help and
    // "--bogus --help" is an error.
    for (int i = 1; i < argc && !c.done; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" is shorter than two characters and so is an operand, meaning standard input.
        // An empty argument also lands here and is refused below. After "--", even "-x" is a file
        // name.
        if (options_ended || arg.size() < 2 || arg.front() != '-') {
            operands.emplace_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg.substr(0, 2) == "--") {
            c.done = long_option(c, argc, argv, i);
        } else {
            c.done = short_option(c, argc, argv, i);
        }
    }
    // Returning before the operands are checked lets "a b --help" show the help instead of
    // complaining about the extra operand.
    if (c.done) {
        return c;
    }
    if (operands.size() > 1) {
        c.done = usage_error("extra operand '" + operands[1] + "'");
    } else if ((!operands.empty() && operands[0].empty()) || (c.output && c.output->empty())) {
        c.done = usage_error("an empty file name");
    } else {
        c.done = choose_kind(c);
        if (!c.done) {
            c.done = options_of_kind(c);
        }
    }
    if (!operands.empty()) {
        c.input = operands[0];
    }
    return c;
}

palramp::export_options options_of(const command& c)
{
    palramp::export_options o;
    if (c.name) {
        o.name = *c.name;
    } else if (c.input != "-") {
        // Only the last part of the path is handed on: for "art/sunset.raw" that is "sunset.raw".
        // With standard input there is no file to name the palette after, so o.name keeps its
        // default.
        o.name = palramp::palette_name_of_file(fs::path(c.input).filename().string());
    }
    // o already holds the defaults, so an option not given leaves its value as it was.
    o.cell = c.cell.value_or(o.cell);
    o.columns = c.columns.value_or(o.columns);
    return o;
}

struct input {
    std::vector<char> content;
    std::optional<palramp::file_id> id; // when it is a regular file
};

bool read_input(const command& c, input& in)
{
    bool read = false;
    if (c.input == "-") {
        // The colours are raw bytes; a stream in text mode, as on Windows, would turn a 0x0D 0x0A
        // pair into one byte and shift all colours after it.
        palramp::set_binary(stdin);
        in.id = palramp::id_of_open(stdin);
        read = read_all(stdin, in.content);
    } else {
        std::FILE* f = std::fopen(c.input.c_str(), "rb");
        if (f != nullptr) {
            in.id = palramp::id_of_open(f);
            // read_all runs first, being an argument of close_checked, so the closing is reached
            // whether or not the reading worked. If fopen failed, read is still false and the
            // message below covers that case too.
            read = close_checked(f, read_all(f, in.content));
        }
    }
    if (!read) {
        say(input_name(c) + ": " + error_text());
    }
    return read;
}

// A last colour cut short is completed as palramp completes it, where asked.
bool whole_colours(const command& c, std::vector<char>& colours)
{
    // Empty input has remainder 0 and passes, leaving write_palette to judge a palette without
    // colours.
    const std::size_t part = colours.size() % palramp::record_size;
    if (part == 0) {
        return true;
    }
    if (!c.pad) {
        say(input_name(c) + ": " + std::to_string(colours.size())
            + " bytes are no whole number of colours of 3 bytes; --pad completes the last one with zeros, as "
              "palramp does");
        return false;
    }
    // With 10 bytes part is 1, and the size becomes 10 + 3 - 1 = 12: the last colour keeps its red
    // and gets zero for green and blue.
    colours.resize(colours.size() + palramp::record_size - part, '\0');
    return true;
}

// Whether -o names the file being read, by any name, which the palette would
// replace.
bool replaces_input(const command& c, const input& in)
{
    // The test for standard output comes first because *c.output may be dereferenced only when a
    // file was named.
    if (to_standard_output(c) || !palramp::same_file(in.id, palramp::id_of_name(fs::path(*c.output)))) {
        return false;
    }
    say(output_name(c) + ": is the file being read, which the palette would replace; give -o another FILE");
    return true;
}

// The palette is built whole in memory before the destination is touched, so unreadable input, a
// colour cut short or an error from write_palette leaves an existing output file as it was.
int export_palette(int argc, char** argv)
{
    palramp::prepare_signals_for_replacing();
    const command c = parse_command_line(argc, argv);
    if (c.done) {
        return *c.done;
    }
    input in;
    if (!read_input(c, in) || !whole_colours(c, in.content)) {
        return status_failed;
    }
    // The view points into in.content, which must stay unchanged during the call. palette.bytes is
    // used only if palette.error is empty.
    const palramp::palette_written palette = palramp::write_palette(
        *c.to, std::string_view(in.content.data(), in.content.size()), options_of(c));
    if (!palette.error.empty()) {
        say(input_name(c) + ": " + palette.error);
        return status_failed;
    }
    // What is wrong with the colours comes before what is wrong with where
    // they go.
    if (to_standard_output(c) && !palramp::export_is_text(*c.to) && palramp::standard_output_is_terminal()) {
        say("standard output is a terminal, and " + std::string(palramp::export_name(*c.to))
            + " is binary; redirect it, or give -o FILE");
        // The usage status, not the failure one: the colours were fine, and another command line
        // would succeed in sending them elsewhere.
        return status_usage;
    }
    // The order matters: replaces_input must refuse before write_output runs, since afterwards the
    // raw colours would already have been replaced by the palette.
    if (replaces_input(c, in) || !palramp::tool::write_output(program, c.output, palette.bytes)) {
        return status_failed;
    }
    return status_written;
}

} // namespace

int main(int argc, char** argv)
{
    // export_palette is handed over rather than called here, so that what it throws, such as
    // std::bad_alloc while a large file is read, is raised inside run_catching.
    return palramp::tool::run_catching(program, export_palette, argc, argv);
}
