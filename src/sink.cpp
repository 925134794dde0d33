/*
 * Classifies a descriptor by the file type fstat reports.
 */
#include "sink.hpp"

#include <sys/stat.h>

namespace palramp {

sink sink_of(int fd)
{
    struct stat st { };
    if (fstat(fd, &st) != 0) {
        return sink::pipe;
    }
    // Terminals are character devices, so they count as file.
    return S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? sink::file : sink::pipe;
}

} // namespace palramp
