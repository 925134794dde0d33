# palramp_words() takes for FORMAT the kinds that palramp-import reads, and
# AUTO: palramp-import's --help lists its kinds from the reader's own list,
# and palramp_words() must take each of them and, refusing another FORMAT,
# name exactly those as the ones to give.
#
#   cmake "-DIMPORT=[<emulator>;...;]<palramp-import>" -DWORDS=<palramp-words.cmake> -DWORK=<scratch dir>
#         -DGENERATOR=<generator> -P formats.cmake

execute_process(COMMAND ${IMPORT} --help RESULT_VARIABLE status OUTPUT_VARIABLE help ERROR_VARIABLE help)
# Under Wine the lines end in \r\n.
if(NOT status EQUAL 0 OR NOT help MATCHES "--format=KIND +read FILE as KIND: ([^\r\n]+)")
  message(FATAL_ERROR "${IMPORT} --help (status ${status}) has no line '--format=KIND   read FILE as KIND: "
    "<kinds>':\n${help}")
endif()
set(kinds_text "${CMAKE_MATCH_1}")
string(REPLACE ", " ";" kinds "${kinds_text}")
message(STATUS "palramp-import reads ${kinds_text}")

# configure(<what> <FORMAT>...): configures a project that calls
# palramp_words() with each FORMAT, in `status` and `out`.
function(configure what)
  set(calls "")
  foreach(format IN LISTS ARGN)
    string(APPEND calls "palramp_words(OUTPUT ${format}.inc INPUT palette FORMAT ${format})\n")
  endforeach()
  file(REMOVE_RECURSE "${WORK}")
  # Any file will do for the tools: nothing here is built.
  file(WRITE "${WORK}/src/CMakeLists.txt" "cmake_minimum_required(VERSION 3.20)\nproject(formats NONE)\n"
    "set(PALRAMP_EXECUTABLE \"${WORDS}\")\nset(PALRAMP_IMPORT_EXECUTABLE \"${WORDS}\")\n"
    "include(\"${WORDS}\")\n${calls}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK}/src" -B "${WORK}/build" -G "${GENERATOR}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " out "${out}")
  set(status ${status} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  message(STATUS "${what}: status ${status}")
endfunction()

configure("every kind that palramp-import reads, and AUTO" AUTO ${kinds})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "palramp_words() in ${WORDS} refuses a FORMAT that palramp-import reads "
    "(palramp-import reads ${kinds_text}; its list of formats must hold each):\n${out}")
endif()

configure("a FORMAT that no kind has" no-such-kind)
if(status EQUAL 0 OR NOT out MATCHES "FORMAT is 'no-such-kind'; give one of ([A-Za-z0-9_-]+(, [A-Za-z0-9_-]+)*)")
  message(FATAL_ERROR "palramp_words() in ${WORDS} should refuse FORMAT no-such-kind, naming the ones to give; "
    "status ${status}:\n${out}")
endif()
string(REPLACE ", " ";" taken "${CMAKE_MATCH_1}")
if(NOT taken STREQUAL "AUTO;${kinds}")
  string(JOIN ", " got ${taken})
  message(FATAL_ERROR "palramp_words() in ${WORDS} takes FORMAT ${got}; palramp-import reads ${kinds_text}, so "
    "it should take AUTO, ${kinds_text}")
endif()
