# What every Linux cross build run through qemu-user shares. The including
# toolchain file sets palramp_triple (Debian's name for the target, as in
# g++-<triple>), palramp_processor and palramp_qemu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${palramp_processor})
set(CMAKE_CXX_COMPILER ${palramp_triple}-g++)
# C, for builds that include palramp; a C compiler given on the command line
# (clang with CMAKE_C_COMPILER_TARGET, say) is kept.
if(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER ${palramp_triple}-gcc)
endif()
# Debian's multiarch packages for the target (libgtest-dev:arm64 and so on)
# live under /usr/lib/<triple>.
set(CMAKE_LIBRARY_ARCHITECTURE ${palramp_triple})
# Debian's libpng, zlib and giflib for the target, unpacked by
# packaging/cross-libpng.sh rather than installed beside the cross toolchain.
get_filename_component(palramp_cross_deps "${CMAKE_CURRENT_LIST_DIR}/../build-deps/${palramp_triple}" ABSOLUTE)
set(palramp_guest_env)
if(EXISTS "${palramp_cross_deps}/include/png.h")
  list(APPEND CMAKE_PREFIX_PATH "${palramp_cross_deps}")
  # Where an installed system's loader would find them by default: a
  # program's run path does not reach libpng's own libz.so.1.
  set(palramp_guest_env -E "LD_LIBRARY_PATH=${palramp_cross_deps}/lib/${palramp_triple}")
  # So the build tree's programs need no run path to them either; one would
  # put this checkout's path into the binaries, whose installed bytes then
  # differ between checkouts (installing removes the run path, not its text).
  set(CMAKE_SKIP_BUILD_RPATH ON)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# -L: the target's own C and C++ libraries, from the cross compiler's packages.
set(CMAKE_CROSSCOMPILING_EMULATOR ${palramp_qemu} -L /usr/${palramp_triple} ${palramp_guest_env})
