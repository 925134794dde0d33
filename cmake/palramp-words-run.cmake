# Build-time half of palramp_words(): runs PALRAMP on the palette INPUT and
# writes its words and a final newline to OUTPUT.
#
#   cmake -DPALRAMP=<palramp> -DINPUT=<palette> -DOUTPUT=<file> -P palramp-words-run.cmake

# palramp reads only palramp.raw in its working directory, so every output
# gets a directory of its own for the copy, and palettes that share a
# directory can be converted at the same time.
set(dir "${OUTPUT}.palramp")
file(REMOVE_RECURSE "${dir}")
file(MAKE_DIRECTORY "${dir}")
configure_file("${INPUT}" "${dir}/palramp.raw" COPYONLY)

execute_process(COMMAND "${PALRAMP}" WORKING_DIRECTORY "${dir}" OUTPUT_FILE "${OUTPUT}.part"
  RESULT_VARIABLE status)
file(REMOVE_RECURSE "${dir}")
# Whatever palramp printed before it failed must not pass for a palette's words,
# and with no file at OUTPUT the next build tries again.
if(NOT status STREQUAL "0")
  file(REMOVE "${OUTPUT}.part" "${OUTPUT}")
  message(FATAL_ERROR "palramp failed on ${INPUT} (exit status ${status})")
endif()
# Strict C compilers want a newline at the end of an included file, and
# palramp prints none.
file(APPEND "${OUTPUT}.part" "\n")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
