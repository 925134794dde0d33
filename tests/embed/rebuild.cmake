# palramp_words() in a build that changes: two palettes in one directory, one
# of them not named .raw; each output is made again when its palette changes,
# and when palramp changes; a palramp that fails or is killed leaves no output
# behind, and the next build makes it; a path with a ";" is refused. With
# FORMAT, palramp-import reads the palette first, and one it cannot read fails
# the build with its message; without, a palette is raw bytes even when it
# looks like text.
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
set(build "${WORK}/build")

# A stand-in for palramp: a shell script that runs these lines.
function(fake name body)
  file(WRITE "${WORK}/fake/${name}" "#!/bin/sh\n${body}\n")
  file(CHMOD "${WORK}/fake/${name}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()
fake(fails "printf '1,2,'\nexit 7")
fake(killed "printf '1,2,'\nkill -KILL $$")
fake(changes "printf '1,'")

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

# A palramp that is replaced: the words are made again with the new one.
run("configure with another palramp" "${CMAKE_COMMAND}" "-DPALRAMP_EXECUTABLE=${WORK}/fake/changes" "${build}")
build_ok("build with it")
expect(a.inc "1,\n")
fake(changes "printf '2,'")
build_ok("build after that palramp changed")
expect(a.inc "2,\n")
expect(b.inc "2,\n")

# A palramp that fails, by its exit status or by a signal, leaves nothing,
# and the build says so, naming the palette, with no CMake error after it.
foreach(bad fails killed)
  run("configure with a palramp that ${bad}" "${CMAKE_COMMAND}" "-DPALRAMP_EXECUTABLE=${WORK}/fake/${bad}" "${build}")
  run("build with it" "${CMAKE_COMMAND}" --build "${build}")
  if(status EQUAL 0)
    message(FATAL_ERROR "the build passed although palramp ${bad}:\n${out}")
  endif()
  if(NOT out MATCHES "palramp failed on [^\n]*(a\\.raw|b\\.palette) \\(exit status " OR out MATCHES "CMake Error")
    message(FATAL_ERROR "a palramp that ${bad} must fail the build saying so, without a CMake error:\n${out}")
  endif()
  file(GLOB left "${build}/*.inc" "${build}/*.part")
  if(left)
    message(FATAL_ERROR "a palramp that ${bad} left ${left}")
  endif()
endforeach()

run("configure with the installed palramp again" "${CMAKE_COMMAND}" -UPALRAMP_EXECUTABLE "${build}")
build_ok("build after the failure")
expect(a.inc "7399,\n")
expect(b.inc "8455,8,\n")

# CMake takes a ";" in a path for a list separator, so palramp_words() must
# refuse such a path when configuring, naming it, rather than fail later.
file(WRITE "${WORK}/semicolon/CMakeLists.txt" [[
cmake_minimum_required(VERSION 3.20)
project(semicolon NONE)
find_package(palramp 1.0 REQUIRED)
palramp_words(OUTPUT a.inc INPUT "one;two.raw")
]])
run("configure a palette with a ; in its name" "${CMAKE_COMMAND}" -S "${WORK}/semicolon" -B "${WORK}/semicolon/build"
  -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${PREFIX}")
string(REGEX REPLACE "[ \n]+" " " flat "${out}")
if(status EQUAL 0 OR NOT flat MATCHES "one;two.raw holds a semicolon")
  message(FATAL_ERROR "a palette named one;two.raw should be refused when configuring:\n${out}")
endif()

file(WRITE "${WORK}/format/CMakeLists.txt" [[
cmake_minimum_required(VERSION 3.20)
project(format NONE)
find_package(palramp 1.0 REQUIRED)
palramp_words(OUTPUT gimp.inc INPUT sunset.gpl FORMAT gimp)
palramp_words(OUTPUT auto.inc INPUT white.txt FORMAT AUTO)
palramp_words(OUTPUT raw.inc INPUT white.txt)
add_custom_target(words ALL DEPENDS gimp.inc auto.inc raw.inc)
]])
file(WRITE "${WORK}/format/sunset.gpl" "GIMP Palette\n128 64 255 dusk\n")
file(WRITE "${WORK}/format/white.txt" "#FFFFFF\n")
set(build "${WORK}/format/build")
run("configure palettes read by palramp-import" "${CMAKE_COMMAND}" -S "${WORK}/format" -B "${build}"
  -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${PREFIX}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring failed:\n${out}")
endif()
build_ok("build palettes read by palramp-import")
expect(gimp.inc "31983,\n")
expect(auto.inc "32767,\n")
# "#FF", "FFF" and "F\n": a raw palette is never read as text.
expect(raw.inc "8452,8456,40,\n")

file(WRITE "${WORK}/format/sunset.gpl" "GIMP Palette\n128 64 255 dusk\n1 2\n")
run("build a GIMP palette with an error" "${CMAKE_COMMAND}" --build "${build}")
if(status EQUAL 0 OR NOT out MATCHES "sunset.gpl:3" OR EXISTS "${build}/gimp.inc")
  message(FATAL_ERROR "a GIMP palette with an error on line 3 must fail the build with palramp-import's "
    "message and leave no gimp.inc (status ${status}):\n${out}")
endif()

file(WRITE "${WORK}/format/CMakeLists.txt" [[
cmake_minimum_required(VERSION 3.20)
project(format NONE)
find_package(palramp 1.0 REQUIRED)
palramp_words(OUTPUT gimp.inc INPUT sunset.gpl FORMAT paint)
]])
run("configure an unknown FORMAT" "${CMAKE_COMMAND}" "${build}")
string(REGEX REPLACE "[ \n]+" " " flat "${out}")
if(status EQUAL 0 OR NOT flat MATCHES "FORMAT is 'paint'; give one of AUTO, raw, gimp")
  message(FATAL_ERROR "FORMAT paint should be refused when configuring:\n${out}")
endif()
