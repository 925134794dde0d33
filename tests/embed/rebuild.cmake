# palramp_words() in a build that changes: two palettes in one directory, one
# of them not named .raw; each output is made again when its palette changes,
# and when palramp changes; a palramp that fails leaves no output behind, and
# the next build makes it.
#
#   cmake -DPREFIX=<installed palramp> -DWORK=<scratch dir> -DGENERATOR=<generator> -P rebuild.cmake

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/src/CMakeLists.txt" [[
cmake_minimum_required(VERSION 3.20)
project(rebuild NONE)
find_package(palramp 1.0 REQUIRED)
palramp_words(OUTPUT a.inc INPUT a.raw)
palramp_words(OUTPUT b.inc INPUT b.palette)
add_custom_target(words ALL DEPENDS a.inc b.inc)
]])
# Palettes of printable bytes, since CMake's strings cannot hold the others.
file(WRITE "${WORK}/src/a.raw" "~~~")
file(WRITE "${WORK}/src/b.palette" "ABCD")
file(WRITE "${WORK}/fake/palramp" "#!/bin/sh\nprintf '1,2,'\nexit 7\n")
file(CHMOD "${WORK}/fake/palramp" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(build "${WORK}/build")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(status ${status} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  message(STATUS "${what}: status ${status}")
endfunction()

function(expect file want)
  if(NOT EXISTS "${build}/${file}")
    message(FATAL_ERROR "${file} is missing; want '${want}'")
  endif()
  file(READ "${build}/${file}" got)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${file} holds '${got}'; want '${want}'")
  endif()
endfunction()

function(build_ok what)
  run("${what}" "${CMAKE_COMMAND}" --build "${build}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed:\n${out}")
  endif()
endfunction()

run("configure" "${CMAKE_COMMAND}" -S "${WORK}/src" -B "${build}" -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${PREFIX}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring failed:\n${out}")
endif()
build_ok("first build")
expect(a.inc "15855,\n")
expect(b.inc "8455,8,\n")

file(WRITE "${WORK}/src/a.raw" "@@@")
build_ok("build after a palette changed")
expect(a.inc "7399,\n")
expect(b.inc "8455,8,\n")

run("configure with a palramp that fails" "${CMAKE_COMMAND}" "-DPALRAMP_EXECUTABLE=${WORK}/fake/palramp" "${build}")
run("build with it" "${CMAKE_COMMAND}" --build "${build}")
if(status EQUAL 0)
  message(FATAL_ERROR "the build passed although palramp failed:\n${out}")
endif()
file(GLOB left "${build}/*.inc" "${build}/*.part")
if(left)
  message(FATAL_ERROR "a failed palramp left ${left}")
endif()

run("configure with the installed palramp again" "${CMAKE_COMMAND}" -UPALRAMP_EXECUTABLE "${build}")
build_ok("build after the failure")
expect(a.inc "7399,\n")
expect(b.inc "8455,8,\n")
