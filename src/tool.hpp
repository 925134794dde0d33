#ifndef PALRAMP_TOOL_HPP
#define PALRAMP_TOOL_HPP

// What palramp-import and palramp-export share as commands: their messages,
// exit statuses and options' values, reading a stream whole, and writing
// their output to standard output or to a file replaced only once all of it
// is written.

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace palramp::tool {

inline constexpr int status_written = 0;
inline constexpr int status_failed = 1;
inline constexpr int status_usage = 2;

// "program: text" on standard error; if that fails there is nowhere left to
// tell.
void say(const char* program, const std::string& text);

// say(), then where to look for help; the usage status.
int usage_error(const char* program, const std::string& text);

// Closing standard output is where a full disk or a lost pipe shows: false,
// said, when it failed.
bool close_standard_output(const char* program);

// "program (palramp) version", and the status.
int version(const char* program, const char* version);

// The value of an option, attached to it ("-oFILE", "--output=FILE") or the
// next argument ("-o FILE", "--output FILE"). False when there is none.
bool take_value(int argc, char** argv, int& i, std::optional<std::string_view> attached, std::string& value);

// The rest of f after the first `size` bytes of content, which were read
// before, into a buffer of exactly the file's size, so that a read past its
// end is past the allocation, where the sanitizers see it.
bool read_all(std::FILE* f, std::vector<char>& content, std::size_t size = 0);

// bytes to standard output, in binary, or to the file `output` names; a
// failure said, naming output_name.
bool write_output(const char* program, const std::optional<std::string>& output, std::string_view bytes);

// Standard output where no -o or -o - is given.
inline bool to_standard_output(const std::optional<std::string>& output)
{
    return !output || *output == "-";
}

inline std::string output_name(const std::optional<std::string>& output)
{
    return to_standard_output(output) ? "standard output" : *output;
}

// run(argc, argv), whose status it returns, with any exception it throws
// said and failed.
int run_catching(const char* program, int (*run)(int, char**), int argc, char** argv);

} // namespace palramp::tool

#endif
