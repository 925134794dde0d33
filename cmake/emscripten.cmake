# The web preset's toolchain: Emscripten's own, from Debian's emscripten
# package or from EMSCRIPTEN_ROOT, with a word on what to install when there
# is none.
set(PALRAMP_EMSCRIPTEN_ROOT "$ENV{EMSCRIPTEN_ROOT}")
if(NOT PALRAMP_EMSCRIPTEN_ROOT)
  set(PALRAMP_EMSCRIPTEN_ROOT /usr/share/emscripten)
endif()
set(palramp_emscripten_toolchain "${PALRAMP_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
if(NOT EXISTS "${palramp_emscripten_toolchain}")
  message(FATAL_ERROR "The web preset builds the page with Emscripten, which is not installed: no "
    "${palramp_emscripten_toolchain}. Install it (Debian and Ubuntu: sudo apt-get install emscripten), or set "
    "EMSCRIPTEN_ROOT to an Emscripten that holds cmake/Modules/Platform/Emscripten.cmake. Its tests also "
    "need chromium, nodejs and npm.")
endif()
include("${palramp_emscripten_toolchain}")
# zlib, libpng and giflib, which Debian packages for no Emscripten, where
# packaging/wasm-libpng.sh and packaging/source-giflib.sh put them;
# Emscripten's toolchain finds libraries only under its find roots.
get_filename_component(PALRAMP_WASM_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build-deps/wasm32-emscripten" ABSOLUTE)
list(PREPEND CMAKE_FIND_ROOT_PATH "${PALRAMP_WASM_DEPS}")
