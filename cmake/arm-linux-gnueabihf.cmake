# 32-bit ARM Linux (hard float), cross-built with Debian's g++-arm-linux-gnueabihf and run through qemu-user.
set(palramp_triple arm-linux-gnueabihf)
set(palramp_processor armv7l)
set(palramp_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
