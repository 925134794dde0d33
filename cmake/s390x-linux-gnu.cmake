# IBM Z Linux, big-endian, cross-built with Debian's g++-s390x-linux-gnu and run through qemu-user.
set(palramp_triple s390x-linux-gnu)
set(palramp_processor s390x)
set(palramp_qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
