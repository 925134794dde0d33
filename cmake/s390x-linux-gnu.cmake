# IBM Z Linux, big-endian, cross-built with Debian's g++-s390x-linux-gnu and run through qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
# Debian's multiarch packages for this architecture (libgtest-dev:s390x) live
# under /usr/lib/s390x-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# -L: the target's own C and C++ libraries, from the cross compiler's packages.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/s390x-linux-gnu)
