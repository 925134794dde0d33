#include <cstdio>

#include "convert.hpp"
#include "sink.hpp"

int main()
{
    std::FILE* f = std::fopen("palramp.raw", "rb");
    if (f == nullptr) {
        return palramp::status_failed;
    }
    // The words go out in large chunks already; stdio's own small buffer would
    // only split each chunk into more writes, each waking a pipe's reader. If
    // this fails, the default buffering is merely slower.
    static_cast<void>(std::setvbuf(stdout, nullptr, _IONBF, 0));
    return palramp::run(f, stdout, palramp::sink_of(fileno(stdout)));
}
