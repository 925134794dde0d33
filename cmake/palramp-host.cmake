# palramp_host_build(<source dir> <palramp var>)
#
# Builds palramp from <source dir> a second time, for the machine the build
# runs on, in <binary dir>/palramp-host, and sets <palramp var> to the tool
# built there; palramp-import and palramp-export are built beside it. The
# target palramp_host builds them. A cross build's own palramp runs only on
# its target, and a build that runs palramp needs one that runs here.
#
# It is built with this machine's C++ compiler (PALRAMP_HOST_CXX, found on the
# PATH as c++ by default) and nothing of the cross toolchain: neither the
# toolchain file nor the compilers and flags that a cross SDK's environment
# script sets (CMAKE_TOOLCHAIN_FILE, CC, CXX, CFLAGS, CXXFLAGS, LDFLAGS, ...),
# which CMake would otherwise read for the inner build too.

include_guard(GLOBAL)

function(palramp_host_build source_dir path_var)
  set(binary_dir "${CMAKE_BINARY_DIR}/palramp-host")
  set(suffix "")
  if(CMAKE_HOST_WIN32)
    set(suffix .exe)
  endif()
  set(${path_var} "${binary_dir}/palramp${suffix}" PARENT_SCOPE)
  if(TARGET palramp_host)
    return()
  endif()
  find_program(PALRAMP_HOST_CXX NAMES c++ g++ clang++ cl NO_CMAKE_FIND_ROOT_PATH
    DOC "The C++ compiler that builds palramp for this machine in a cross build")
  if(NOT PALRAMP_HOST_CXX)
    message(FATAL_ERROR "palramp_words: this is a cross build, so palramp must be built for this machine, "
      "and no C++ compiler for this machine was found. Set PALRAMP_HOST_CXX to one, or PALRAMP_EXECUTABLE "
      "to an installed palramp that runs on this machine.")
  endif()
  set(unset)
  foreach(variable CMAKE_TOOLCHAIN_FILE CC CXX CPP CFLAGS CXXFLAGS CPPFLAGS LDFLAGS CMAKE_CXX_COMPILER_LAUNCHER
      CMAKE_GENERATOR_PLATFORM CMAKE_GENERATOR_TOOLSET CMAKE_OSX_ARCHITECTURES)
    list(APPEND unset --unset=${variable})
  endforeach()
  set(generator -G "${CMAKE_GENERATOR}")
  if(CMAKE_MAKE_PROGRAM)
    list(APPEND generator "-DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}")
  endif()
  include(ExternalProject)
  ExternalProject_Add(palramp_host
    SOURCE_DIR "${source_dir}"
    BINARY_DIR "${binary_dir}"
    CONFIGURE_COMMAND "${CMAKE_COMMAND}" -E env ${unset} "${CMAKE_COMMAND}" ${generator}
      -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "-DCMAKE_CXX_COMPILER=${PALRAMP_HOST_CXX}"
      -S <SOURCE_DIR> -B <BINARY_DIR>
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS "${binary_dir}/palramp${suffix}" "${binary_dir}/palramp-import${suffix}"
      "${binary_dir}/palramp-export${suffix}")
endfunction()
