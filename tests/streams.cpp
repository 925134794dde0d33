/*
 * Passes both streams to run, which closes them before out.text is copied.
 */
#include "streams.hpp"

namespace streams {

outcome run_over(source& in, sink& out, run_function run)
{
    const int status = run(open_source(in), open_sink(out));
    return {out.text, status};
}

} // namespace streams
