# Build-time half of palramp_words(): runs PALRAMP on the palette INPUT and
# writes its words and a final newline to OUTPUT. With IMPORT, palramp-import
# first reads INPUT as FORMAT (a kind, or AUTO) into the raw bytes palramp
# reads, with the options in CHOICES (comma-separated, such as --distinct or
# --offset=0x200).
#
#   cmake -DPALRAMP=<palramp> [-DIMPORT=<palramp-import> -DFORMAT=<kind>|AUTO [-DCHOICES=<options>]]
#         -DINPUT=<palette> -DOUTPUT=<file> -P palramp-words-run.cmake
#
# When either tool fails, this says why and leaves nothing at OUTPUT, but
# exits as it does on success: a CMake error would put its own message, which
# points into this file, after the palette's. palramp_words()'s command then
# fails on the missing OUTPUT, without a word.

# palramp-import's messages, with each option it names written as the keyword
# of palramp_words() that gives it; the palette's name is left as it is.
function(_palramp_words_say text)
  string(ASCII 1 mark)
  string(REPLACE "${INPUT}" "${mark}" text "${text}")
  foreach(option FIX_SHIFTED FIX_5_BIT SCALE_6_BIT DISTINCT OFFSET COUNT)
    string(TOLOWER "--${option}" name)
    string(REPLACE "_" "-" name "${name}")
    string(REPLACE "${name}" "${option}" text "${text}")
  endforeach()
  string(REGEX REPLACE "--format=([A-Za-z0-9-]+)" "FORMAT \\1" text "${text}")
  string(REPLACE "${mark}" "${INPUT}" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  message(NOTICE "${text}")
endfunction()

# palramp reads only palramp.raw in its working directory, so every output
# gets a directory of its own for the copy, and palettes that share a
# directory can be converted at the same time.
set(dir "${OUTPUT}.palramp")
file(REMOVE_RECURSE "${dir}")
file(MAKE_DIRECTORY "${dir}")
if(DEFINED IMPORT)
  set(format)
  if(NOT FORMAT STREQUAL "AUTO")
    set(format "--format=${FORMAT}")
  endif()
  # Its warnings reach the build's log; its message on a palette that it
  # cannot read, which names the file and the line, is the reason the build
  # stops, and the last word.
  string(REPLACE "," ";" choices "${CHOICES}")
  execute_process(COMMAND "${IMPORT}" ${format} ${choices} -o "${dir}/palramp.raw" "${INPUT}" RESULT_VARIABLE status
    ERROR_VARIABLE said)
  if(NOT said STREQUAL "")
    _palramp_words_say("${said}")
  endif()
  if(NOT status STREQUAL "0")
    file(REMOVE_RECURSE "${dir}")
    file(REMOVE "${OUTPUT}")
    if(said STREQUAL "")
      message(NOTICE "palramp-import could not read ${INPUT} (exit status ${status})")
    endif()
    return()
  endif()
else()
  configure_file("${INPUT}" "${dir}/palramp.raw" COPYONLY)
endif()

execute_process(COMMAND "${PALRAMP}" WORKING_DIRECTORY "${dir}" OUTPUT_FILE "${OUTPUT}.part"
  RESULT_VARIABLE status)
file(REMOVE_RECURSE "${dir}")
# Whatever palramp printed before it failed must not pass for a palette's words,
# and with no file at OUTPUT the next build tries again.
if(NOT status STREQUAL "0")
  file(REMOVE "${OUTPUT}.part" "${OUTPUT}")
  message(NOTICE "palramp failed on ${INPUT} (exit status ${status})")
  return()
endif()
# Strict C compilers want a newline at the end of an included file, and
# palramp prints none.
file(APPEND "${OUTPUT}.part" "\n")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
