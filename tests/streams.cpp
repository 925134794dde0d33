#include "streams.hpp"

#include "colour_word.hpp"

namespace streams {

std::string expected_text(const std::string& bytes)
{
    const auto at
        = [&](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : -1; };
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        text += std::to_string(palramp::pack_colour_word(at(i), at(i + 1), at(i + 2))) + ',';
    }
    return text;
}

outcome run_over(source& in, sink& out, run_function run)
{
    FILE* o = open_sink(out);
    const int status = run(open_source(in), o);
    std::fclose(o);
    return {out.text, status};
}

} // namespace streams
