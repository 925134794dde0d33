# 64-bit Windows, cross-built with Debian's MinGW-w64 and run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
# libpng and giflib, which Debian packages for no MinGW, where
# packaging/mingw-libpng.sh and packaging/source-giflib.sh put them.
get_filename_component(palramp_mingw_deps "${CMAKE_CURRENT_LIST_DIR}/../build-deps/x86_64-w64-mingw32" ABSOLUTE)
if(EXISTS "${palramp_mingw_deps}/include/png.h" OR EXISTS "${palramp_mingw_deps}/include/gif_lib.h")
  list(APPEND CMAKE_FIND_ROOT_PATH "${palramp_mingw_deps}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The C++ runtime linked in, so that palramp.exe needs no DLL that Windows
# lacks.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# Debian keeps wine64 out of PATH, in /usr/lib/wine.
find_program(PALRAMP_WINE64 NAMES wine64 PATHS /usr/lib/wine)
if(PALRAMP_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all ${PALRAMP_WINE64})
endif()
