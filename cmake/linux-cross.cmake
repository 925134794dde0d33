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
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# -L: the target's own C and C++ libraries, from the cross compiler's packages.
set(CMAKE_CROSSCOMPILING_EMULATOR ${palramp_qemu} -L /usr/${palramp_triple})
