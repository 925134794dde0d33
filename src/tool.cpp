/*
 * Gives command-line tools their messages, option values, whole-stream reads and output writing,
 * reporting failures on standard error and handing them back as false or an exit status. Output
 * goes one of two ways: standard output is written and then closed, while a named file goes
 * through a replacement that is opened, filled, and then committed or abandoned. Since both
 * standard output paths close the stream, they must be the last use of it.
 */
#include "tool.hpp"

#include <exception>
#include <new>

#include "files.hpp"
#include "replace_file.hpp"

namespace palramp::tool {

void say(const char* program, const std::string& text)
{
    static_cast<void>(std::fprintf(stderr, "%s: %s\n", program, text.c_str()));
}

int usage_error(const char* program, const std::string& text)
{
    say(program, text);
    static_cast<void>(std::fprintf(stderr, "Try '%s --help' for more information.\n", program));
    return status_usage;
}

bool close_standard_output(const char* program)
{
    // The error flag is checked besides the flush because an earlier printf may have failed, and
    // its result was dropped.
    if (!close_checked(stdout, std::fflush(stdout) == 0 && std::ferror(stdout) == 0)) {
        say(program, "standard output: " + error_text());
        return false;
    }
    return true;
}

int version(const char* program, const char* version)
{
    static_cast<void>(std::printf("%s (palramp) %s\n", program, version));
    return close_standard_output(program) ? status_written : status_failed;
}

bool take_value(int argc, char** argv, int& i, std::optional<std::string_view> attached, std::string& value)
{
    if (attached) {
        value = std::string(*attached);
        return true;
    }
    if (i + 1 >= argc) {
        return false;
    }
    // Moving i onto the value lets a loop over argv pass over it: with argc 3 and i 1, i becomes
    // 2. Without a value, i stays put.
    value = argv[++i];
    return true;
}

bool read_all(std::FILE* f, std::vector<char>& content, std::size_t size)
{
    constexpr std::size_t block = std::size_t{1} << 16U;
    for (;;) {
        // fread comes up short only at the end or on an error, so a file of exactly 65536 bytes
        // takes a second pass that reads 0.
        content.resize(size + block);
        const std::size_t n = std::fread(&content[size], 1, block, f);
        size += n;
        if (n < block) {
            break;
        }
    }
    content.resize(size);
    content.shrink_to_fit();
    return std::ferror(f) == 0;
}

namespace {

// An empty view's data() may be null, which fwrite must not be given.
bool write_all(std::FILE* f, std::string_view bytes)
{
    return (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size())
        && std::fflush(f) == 0 && std::ferror(f) == 0;
}

bool write_standard_output(const char* program, std::string_view bytes)
{
    set_binary(stdout);
    if (!close_checked(stdout, write_all(stdout, bytes))) {
        say(program, "standard output: " + error_text());
        return false;
    }
    return true;
}

// The file gets the bytes only once all of them are written; until then,
// and after any failure, it is as it was.
bool write_file(const char* program, const std::string& name, std::string_view bytes)
{
    replacement out;
    // Each step runs only while failed is empty, so the first failure is the one reported.
    replace_failure failed = out.open(name);
    if (!failed && !write_all(out.file(), bytes)) {
        failed = error_text();
        out.abandon();
    }
    if (!failed) {
        failed = out.commit();
    }
    if (failed) {
        say(program, name + ": " + *failed);
        return false;
    }
    return true;
}

} // namespace

bool write_output(const char* program, const std::optional<std::string>& output, std::string_view bytes)
{
    return to_standard_output(output) ? write_standard_output(program, bytes)
                                      : write_file(program, *output, bytes);
}

int run_catching(const char* program, int (*run)(int, char**), int argc, char** argv)
{
    try {
        // bad_alloc derives from std::exception, so its handler has to come first.
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        say(program, "out of memory");
        return status_failed;
    } catch (const std::exception& e) {
        say(program, e.what());
        return status_failed;
    }
}

} // namespace palramp::tool
