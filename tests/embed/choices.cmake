# palramp_words()'s FIX_SHIFTED, FIX_5_BIT, SCALE_6_BIT and DISTINCT reach
# palramp-import as its options, and OFFSET and COUNT with FORMAT bgr555 as
# --offset and --count: each build's words must be those of the colours that
# the option gives, built from a hex list of them; an image that is no
# palette image fails the build without DISTINCT, and gives its distinct
# colours with it. Two corrections at once, and OFFSET or COUNT for another
# kind or that is no number, are refused when configuring. Where
# palramp-import's warnings and messages name an option, the build's log
# names palramp_words()'s keyword for it instead.
#
#   cmake -DPREFIX=<installed palramp> -DPYTHON=<python3> -DWORK=<scratch dir> -DGENERATOR=<generator>
#         -P choices.cmake

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/src/shifted.gpl" "GIMP Palette\n248 0 8\n16 128 64\n")
file(WRITE "${WORK}/src/shifted-fixed.hex" "FF070F\n178747\n")
file(WRITE "${WORK}/src/vga.gpl" "GIMP Palette\n63 0 32\n1 17 40\n")
file(WRITE "${WORK}/src/my--fix-shifted.gpl" "GIMP Palette\n248 0 8\n16 128 64\n")
file(WRITE "${WORK}/src/vga-scaled.hex" "FF0082\n0444A2\n")
file(WRITE "${WORK}/src/picture-distinct.hex" "C80A0A\n0AC80A\n0A0AC8\n")
# 5-bit levels widened by repeating their bits, rounding 255k/31 and taking
# its floor, a colour each; every colour has a field that palramp lowers.
file(WRITE "${WORK}/src/widened.gpl" "GIMP Palette\n255 8 41\n197 58 230\n131 16 246\n")
file(WRITE "${WORK}/src/widened-fixed.hex" "FF092A\nC63AE7\n8411F7\n")
file(WRITE "${WORK}/src/dump-words.hex" "FF007C\n0984F7\n2AC611\n")
# A 24-bit BMP of 2 x 2 pixels, A B above B C: no cells larger than a pixel.
# And a dump of 6 bytes before three little-endian words (0x3C1F, 0x7A01 and
# 0x0B05: dump-words.hex) and an odd 3 after them, so that it reads only from
# OFFSET and for COUNT. CMake writes no zero bytes, so Python writes them.
execute_process(COMMAND "${PYTHON}" -c [[
import struct, sys
a, b, c = b"\x0a\x0a\xc8", b"\x0a\xc8\x0a", b"\xc8\x0a\x0a"  # blue, green, red
rows = b"\0\0".join([b + c, a + b]) + b"\0\0"  # bottom-up, each padded to 8 bytes
info = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + info + rows)
open(sys.argv[2], "wb").write(b"PAL\0\1\2" + struct.pack("<3H", 0x3C1F, 0x7A01, 0x0B05) + b"\xff\0\xff")
]] "${WORK}/src/picture.bmp" "${WORK}/src/dump.bin" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PYTHON} could not write picture.bmp and dump.bin")
endif()

# output | palette | the keywords | the hex list whose words it must hold
set(builds
  "fixed.inc|shifted.gpl|FORMAT AUTO FIX_SHIFTED|shifted-fixed.hex"
  "scaled.inc|vga.gpl|FORMAT gimp SCALE_6_BIT|vga-scaled.hex"
  "mended.inc|widened.gpl|FORMAT AUTO FIX_5_BIT|widened-fixed.hex"
  "dump.inc|dump.bin|FORMAT bgr555 OFFSET 0x6 COUNT 3|dump-words.hex"
  "distinct.inc|picture.bmp|FORMAT AUTO DISTINCT|picture-distinct.hex"
  "distinct-as-image.inc|picture.bmp|FORMAT palette-image DISTINCT|picture-distinct.hex")
set(project "cmake_minimum_required(VERSION 3.20)\nproject(choices NONE)\nfind_package(palramp 1.0 REQUIRED)\n")
foreach(row IN LISTS builds)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 output)
  list(GET row 1 palette)
  list(GET row 2 keywords)
  list(GET row 3 hex)
  string(APPEND project "palramp_words(OUTPUT ${output} INPUT ${palette} ${keywords})\n"
    "palramp_words(OUTPUT ${hex}.inc INPUT ${hex} FORMAT hex)\n"
    "add_custom_target(${output}-target DEPENDS ${output} ${hex}.inc)\n")
endforeach()
string(APPEND project "palramp_words(OUTPUT cells.inc INPUT picture.bmp FORMAT AUTO)\n"
  "add_custom_target(cells.inc-target DEPENDS cells.inc)\n")
# output | palette | the keywords | what the build's log must say, a ; written as <semicolon> and a | as <bar>,
# since the row would be split there | whether the build fails
set(warned
  "shifted-warned.inc|shifted.gpl|FORMAT AUTO|shifted.gpl: warning: every value is a multiple of 8, as in colours \
saved as k << 3 from 5-bit values<semicolon> FIX_SHIFTED corrects them|0"
  "named-warned.inc|my--fix-shifted.gpl|FORMAT AUTO|my--fix-shifted.gpl: warning: every value is a multiple of 8, \
as in colours saved as k << 3 from 5-bit values<semicolon> FIX_SHIFTED corrects them|0"
  "vga-warned.inc|vga.gpl|FORMAT gimp|vga.gpl: warning: no value is over 63, as in 6-bit colours<semicolon> \
SCALE_6_BIT scales them to 8 bits|0"
  "widened-warned.inc|widened.gpl|FORMAT AUTO|widened.gpl: warning: every value is a 5-bit level widened to 8 \
bits (as k << 3 <bar> k >> 2, or 255k/31 rounded), and palramp gives 3 colours back a field lower<semicolon> FIX_5_BIT \
mends them|0"
  "vga-distinct.inc|vga.gpl|FORMAT AUTO DISTINCT|vga.gpl: warning: a GIMP palette is no image: DISTINCT changes \
nothing|0"
  "vga-shifted.inc|vga.gpl|FORMAT AUTO FIX_SHIFTED|vga.gpl: warning: not every value is a multiple of 8, as in \
colours saved as k << 3<semicolon> FIX_SHIFTED turns them into k << 3 <bar> 7 all the same|0"
  "vga-mended.inc|vga.gpl|FIX_5_BIT|vga.gpl: warning: not every value is a 5-bit level widened to 8 bits<semicolon> \
FIX_5_BIT mends only those that are|0"
  "over-63.inc|shifted.gpl|FORMAT AUTO SCALE_6_BIT|shifted.gpl: SCALE_6_BIT, but a value is over 63, so these are \
no 6-bit colours|1")
foreach(row IN LISTS warned)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 output)
  list(GET row 1 palette)
  list(GET row 2 keywords)
  string(APPEND project "palramp_words(OUTPUT ${output} INPUT ${palette} ${keywords})\n"
    "add_custom_target(${output}-target DEPENDS ${output})\n")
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
  list(GET row 2 keywords)
  list(GET row 3 hex)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" --target ${output}-target
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(got "(none)")
  set(want "(none)")
  if(EXISTS "${build}/${output}" AND EXISTS "${build}/${hex}.inc")
    file(READ "${build}/${output}" got)
    file(READ "${build}/${hex}.inc" want)
  endif()
  if(NOT status EQUAL 0 OR NOT got STREQUAL want OR got STREQUAL "(none)")
    string(APPEND failures "${palette} with ${keywords}: status ${status}, ${output} holds '${got}'; want '${want}' "
      "(the words of ${hex})\n${out}\n")
  else()
    string(STRIP "${got}" got)
    message(STATUS "${palette} with ${keywords}: ${got}, the words of ${hex}")
  endif()
endforeach()

set(message "is no palette image (a grid of one-colour squares); DISTINCT takes its distinct colours")
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" --target cells.inc-target
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(FIND "${out}" "${message}" at)
if(status EQUAL 0 OR at EQUAL -1 OR EXISTS "${build}/cells.inc")
  string(APPEND failures "picture.bmp without DISTINCT must fail the build saying '${message}'; status ${status}:\n${out}\n")
else()
  message(STATUS "picture.bmp without DISTINCT: the build fails, saying it ${message}")
endif()

foreach(row IN LISTS warned)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 output)
  list(GET row 1 palette)
  list(GET row 2 keywords)
  list(GET row 3 message)
  list(GET row 4 fails)
  string(REPLACE "<semicolon>" ";" message "${message}")
  string(REPLACE "<bar>" "|" message "${message}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" --target ${output}-target
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(failed 0)
  if(NOT status EQUAL 0)
    set(failed 1)
  endif()
  # A line of palramp-import's that names an option, its palette's name
  # aside.
  string(REPLACE "${palette}" "" unnamed "${out}")
  string(REGEX MATCH "(^|\n)palramp-import: [^\n]*--[a-z][^\n]*" option_named "${unnamed}")
  string(FIND "${out}" "${message}" at)
  if(NOT failed EQUAL fails OR at EQUAL -1 OR option_named)
    string(APPEND failures "${palette} with ${keywords}: the build must say '${message}' and name no option; "
      "status ${status}:\n${out}\n")
  else()
    message(STATUS "${palette} with ${keywords}: the build says ${message}")
  endif()
endforeach()

# the keywords | what palramp_words() must say when configuring
set(refusals
  "FORMAT AUTO FIX_5_BIT FIX_SHIFTED|FIX_SHIFTED and FIX_5_BIT cannot be given together"
  "FIX_5_BIT SCALE_6_BIT|FIX_5_BIT and SCALE_6_BIT cannot be given together"
  "FORMAT words OFFSET 2|OFFSET is for FORMAT bgr555 only"
  "COUNT 16|COUNT is for FORMAT bgr555 only"
  "FORMAT bgr555 OFFSET 12ab|OFFSET is '12ab': give a number, in decimal or after 0x in hex"
  "FORMAT bgr555 COUNT|COUNT is '': give a number")
set(index 0)
foreach(row IN LISTS refusals)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 keywords)
  list(GET row 1 message)
  set(dir "${WORK}/refused-${index}")
  math(EXPR index "${index} + 1")
  file(WRITE "${dir}/src/CMakeLists.txt" "cmake_minimum_required(VERSION 3.20)\nproject(refused NONE)\n"
    "find_package(palramp 1.0 REQUIRED)\npalramp_words(OUTPUT refused.inc INPUT palette ${keywords})\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${dir}/src" -B "${dir}/build" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${PREFIX}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # CMake wraps a long message over lines.
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")
  string(FIND "${flat}" "palramp_words: ${message}" at)
  if(status EQUAL 0 OR at EQUAL -1)
    string(APPEND failures "${keywords}: configuring must fail saying '${message}'; status ${status}:\n${out}\n")
  else()
    message(STATUS "${keywords}: refused when configuring: ${message}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
