# palramp_words(OUTPUT <file> INPUT <palette>)
#
# Adds a custom command that converts the palette file <palette> (any name;
# relative to the current source directory) into <file> (relative to the
# current binary directory): palramp's words and a final newline, ready to be
# included inside a C array initializer. The command runs again when the
# palette or palramp changes, and leaves nothing at <file> when palramp fails.
#
# The palramp that runs is, in this order: PALRAMP_EXECUTABLE if set; in a
# cross build that includes palramp's source, one built for this machine
# (never the one built for the target); otherwise palramp::palramp.
#
# This file is the same in palramp's source and in an installed package.

include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/palramp-host.cmake")

# The palramp to run at build time, as a path or a generator expression,
# and what the conversion must depend on to run again when it changes.
function(_palramp_words_tool command_var depends_var)
  if(PALRAMP_EXECUTABLE)
    if(NOT EXISTS "${PALRAMP_EXECUTABLE}" OR IS_DIRECTORY "${PALRAMP_EXECUTABLE}")
      message(FATAL_ERROR "PALRAMP_EXECUTABLE is ${PALRAMP_EXECUTABLE}, which is not a file")
    endif()
    set(${command_var} "${PALRAMP_EXECUTABLE}" PARENT_SCOPE)
    set(${depends_var} "${PALRAMP_EXECUTABLE}" PARENT_SCOPE)
    return()
  endif()

  get_property(source_dir GLOBAL PROPERTY palramp_source_dir)
  if(source_dir AND CMAKE_CROSSCOMPILING)
    palramp_host_build("${source_dir}" host_palramp)
    set(${command_var} "${host_palramp}" PARENT_SCOPE)
    set(${depends_var} palramp_host "${host_palramp}" PARENT_SCOPE)
    return()
  endif()

  if(NOT TARGET palramp::palramp)
    message(FATAL_ERROR "palramp_words: no palramp to run. Use find_package(palramp) or add palramp's "
      "source with add_subdirectory() first, or set PALRAMP_EXECUTABLE to a palramp that runs on this machine.")
  endif()
  set(${command_var} "$<TARGET_FILE:palramp::palramp>" PARENT_SCOPE)
  set(${depends_var} palramp::palramp "$<TARGET_FILE:palramp::palramp>" PARENT_SCOPE)
endfunction()

function(palramp_words)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "OUTPUT;INPUT" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "palramp_words: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_OUTPUT OR NOT arg_INPUT)
    message(FATAL_ERROR "palramp_words: usage: palramp_words(OUTPUT <file> INPUT <palette>)")
  endif()
  # CMake splits a list at every ";", so a path holding one would reach the
  # build as two.
  foreach(path IN ITEMS "${arg_INPUT}" "${arg_OUTPUT}")
    if(path MATCHES ";")
      message(FATAL_ERROR "palramp_words: the path ${path} holds a semicolon, which CMake takes for a list "
        "separator: rename the file or its directory.")
    endif()
  endforeach()
  get_filename_component(input "${arg_INPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(output "${arg_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  foreach(path IN ITEMS "${input}" "${output}")
    if(path MATCHES ";")
      message(FATAL_ERROR "palramp_words: ${path} holds a semicolon, which CMake takes for a list separator: "
        "move the project to a directory without one.")
    endif()
  endforeach()
  _palramp_words_tool(command depends)
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/palramp-words-run.cmake")
  add_custom_command(OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DPALRAMP=${command}" "-DINPUT=${input}" "-DOUTPUT=${output}" -P "${script}"
    DEPENDS "${input}" ${depends} "${script}"
    COMMENT "Converting ${arg_INPUT} with palramp"
    VERBATIM)
endfunction()
