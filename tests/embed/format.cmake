# palramp_words()'s FORMAT reaches palramp-import and decides how the palette
# is read, even against what its content shows: a GIMP palette given FORMAT
# raw gives the words of its text's bytes, as with no FORMAT at all, and with
# AUTO or gimp its colour's; text or raw bytes given FORMAT hex, or that are
# no palette, fail the build with palramp-import's message, which names the
# file and its line, last (no CMake error after it), naming FORMAT raw
# rather than --format=raw, and leave no output.
#
#   cmake -DPREFIX=<installed palramp> -DPALRAMP=<palramp> -DWORK=<scratch dir> -DGENERATOR=<generator>
#         -P format.cmake

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/src/dusk.gpl" "GIMP Palette\n128 64 255\n")
file(WRITE "${WORK}/src/ramp.txt" "10 20 30\n")
file(WRITE "${WORK}/src/notes.txt" "Some notes\nabout colours\n")
# A control byte, which no text has, makes the file raw bytes by its content.
string(ASCII 1 control)
file(WRITE "${WORK}/src/binary.raw" "${control}@@@")

# output | palette | FORMAT, or - for none | its words, or RAW for the words palramp prints for the file's bytes
set(builds
  "auto.inc|dusk.gpl|AUTO|31983,"
  "gimp.inc|dusk.gpl|gimp|31983,"
  "raw.inc|dusk.gpl|raw|RAW"
  "none.inc|dusk.gpl|-|RAW"
  "lines.inc|ramp.txt|AUTO|3137,"
  "lines-raw.inc|ramp.txt|raw|RAW")
# output | palette | FORMAT | what palramp-import must say when the build fails, a ; written as <semicolon>,
# since CMake would split the row there
set(refusals
  "binary-hex.inc|binary.raw|hex|binary.raw:1: expected a colour as six hex digits"
  "lines-hex.inc|ramp.txt|hex|ramp.txt:1: expected a colour as six hex digits, RRGGBB, found \"10 20 30\""
  "notes.inc|notes.txt|AUTO|notes.txt:1: the text fits no palette layout: expected a colour as hex digits, RRGGBB, \
or as three numbers from 0 to 255, found \"Some notes\"<semicolon> FORMAT raw reads its bytes as colours anyway"
  "binary-auto.inc|binary.raw|AUTO|binary.raw: 4 bytes are no whole number of colours, so no raw palette<semicolon> \
FORMAT raw reads them as colours anyway")

set(project "cmake_minimum_required(VERSION 3.20)\nproject(format NONE)\nfind_package(palramp 1.0 REQUIRED)\n")
set(outputs "")
foreach(row IN LISTS builds refusals)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 output)
  list(GET row 1 palette)
  list(GET row 2 format)
  set(call "palramp_words(OUTPUT ${output} INPUT ${palette}")
  if(NOT format STREQUAL "-")
    string(APPEND call " FORMAT ${format}")
  endif()
  string(APPEND project "${call})\nadd_custom_target(${output}-target DEPENDS ${output})\n")
endforeach()
file(WRITE "${WORK}/src/CMakeLists.txt" "${project}")

set(build "${WORK}/build")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK}/src" -B "${build}" -G "${GENERATOR}"
  "-DCMAKE_PREFIX_PATH=${PREFIX}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring failed:\n${out}")
endif()

set(failures "")
foreach(row IN LISTS builds)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 output)
  list(GET row 1 palette)
  list(GET row 2 format)
  list(GET row 3 want)
  set(given "FORMAT ${format}")
  if(format STREQUAL "-")
    set(given "no FORMAT")
  endif()
  if(want STREQUAL "RAW")
    set(dir "${WORK}/palramp-itself/${output}")
    file(MAKE_DIRECTORY "${dir}")
    configure_file("${WORK}/src/${palette}" "${dir}/palramp.raw" COPYONLY)
    execute_process(COMMAND "${PALRAMP}" WORKING_DIRECTORY "${dir}" RESULT_VARIABLE status OUTPUT_VARIABLE want)
    if(NOT status EQUAL 0 OR want STREQUAL "")
      message(FATAL_ERROR "${PALRAMP} failed on ${palette} (${status})")
    endif()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" --target ${output}-target
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(got "(none)")
  if(EXISTS "${build}/${output}")
    file(READ "${build}/${output}" got)
  endif()
  if(NOT status EQUAL 0 OR NOT got STREQUAL "${want}\n")
    string(APPEND failures "${palette} with ${given}: status ${status}, ${output} holds '${got}'; "
      "want '${want}\n'\n${out}\n")
  else()
    string(STRIP "${got}" got)
    message(STATUS "${palette} with ${given}: ${got}")
  endif()
endforeach()

foreach(row IN LISTS refusals)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 output)
  list(GET row 1 palette)
  list(GET row 2 format)
  list(GET row 3 message)
  string(REPLACE "<semicolon>" ";" message "${message}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" --target ${output}-target
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(FIND "${out}" "${message}" at)
  # After the message's line only the build tool's own may come.
  set(after "")
  if(NOT at EQUAL -1)
    string(SUBSTRING "${out}" ${at} -1 after)
    string(FIND "${after}" "\n" end)
    string(SUBSTRING "${after}" ${end} -1 after)
  endif()
  if(status EQUAL 0 OR at EQUAL -1 OR EXISTS "${build}/${output}"
      OR after MATCHES "CMake Error|Call Stack|palramp-words-run|\\.cmake:[0-9]")
    string(APPEND failures "${palette} with FORMAT ${format} must fail the build saying '${message}' last and "
      "leave no ${output}; status ${status}:\n${out}\n")
  else()
    message(STATUS "${palette} with FORMAT ${format}: the build fails, saying ${message}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
