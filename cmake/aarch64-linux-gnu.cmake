# 64-bit ARM Linux, cross-built with Debian's g++-aarch64-linux-gnu and run through qemu-user.
set(palramp_triple aarch64-linux-gnu)
set(palramp_processor aarch64)
set(palramp_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
