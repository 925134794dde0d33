# Configures, builds and runs a project that uses palramp_words() as a user's
# would, from scratch: the C program must print the words that palramp itself
# prints for the palette, and pass its own check of the field rule.
#
#   cmake -DSOURCE=<project> -DBINARY=<build dir> -DGENERATOR=<generator>
#         [-DARGS=<configure arguments>] [-DRUN=<emulator command>]
#         -DPROGRAM=<program, relative to BINARY> -DPALRAMP=<native palramp> -DPALETTE=<palette>
#         [-DFAILS=<regex>] [-DINSTALLS_NOTHING=ON] -P check.cmake
#
# With FAILS, configuring must fail with a message that matches it instead.
# With INSTALLS_NOTHING, installing the project must write no file: a project
# with no install rules of its own that takes palramp's source in must not get
# palramp's.

file(REMOVE_RECURSE "${BINARY}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -G "${GENERATOR}" ${ARGS}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(DEFINED FAILS)
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")
  if(status EQUAL 0 OR NOT flat MATCHES "${FAILS}")
    message(FATAL_ERROR "configuring should have failed with '${FAILS}'; status ${status}:\n${out}")
  endif()
  message(STATUS "configuring failed as it should:\n${out}")
  return()
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring failed:\n${out}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY}" RESULT_VARIABLE status OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building failed:\n${out}")
endif()

if(INSTALLS_NOTHING)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BINARY}" --prefix "${BINARY}/installed"
    OUTPUT_QUIET ERROR_QUIET)
  file(GLOB_RECURSE installed "${BINARY}/installed/*")
  if(installed)
    message(FATAL_ERROR "installing the including build wrote ${installed}")
  endif()
endif()

execute_process(COMMAND ${RUN} "${BINARY}/${PROGRAM}" RESULT_VARIABLE status OUTPUT_VARIABLE printed
  ERROR_VARIABLE printed)
message(STATUS "${PROGRAM} printed:\n${printed}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${status})")
endif()

set(dir "${BINARY}/palramp-itself")
file(MAKE_DIRECTORY "${dir}")
configure_file("${PALETTE}" "${dir}/palramp.raw" COPYONLY)
execute_process(COMMAND "${PALRAMP}" WORKING_DIRECTORY "${dir}" RESULT_VARIABLE status OUTPUT_VARIABLE words)
if(NOT status EQUAL 0 OR words STREQUAL "")
  message(FATAL_ERROR "${PALRAMP} failed on ${PALETTE} (${status})")
endif()
string(REGEX MATCH "sunset: [^\n]*" line "${printed}")
if(NOT line STREQUAL "sunset: ${words}")
  message(FATAL_ERROR "the program saw '${line}', palramp prints 'sunset: ${words}'")
endif()
