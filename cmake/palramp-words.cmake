# palramp_words(OUTPUT <file> INPUT <palette> [FORMAT <kind>|AUTO]
#               [FIX_SHIFTED | FIX_5_BIT | SCALE_6_BIT] [DISTINCT]
#               [OFFSET <bytes>] [COUNT <words>])
#
# Adds a custom command that converts the palette file <palette> (any name
# without a ";"; relative to the current source directory) into <file>
# (relative to the current binary directory): palramp's words and a final
# newline, ready to be included inside a C array initializer. The command
# runs again when the palette, palramp or palramp-import changes, and leaves
# nothing at <file> when either fails.
#
# Without FORMAT the palette is raw bytes, three a colour, as palramp reads
# them, whatever they look like. With FORMAT, palramp-import first reads it
# as that kind (any that its --format takes: `formats` in palramp_words()
# below), or as the kind its content shows (AUTO), and a palette it cannot
# read fails the build with its message, which names the file and the line,
# last. Its warnings and messages name the keywords below (FIX_SHIFTED,
# FORMAT raw) where it would name its options.
#
# FIX_SHIFTED, FIX_5_BIT, SCALE_6_BIT and DISTINCT each give palramp-import
# its option of that name (--fix-shifted, --fix-5-bit, --scale-6-bit,
# --distinct): colours saved as k << 3 made k << 3 | 7, 5-bit colours widened
# as k << 3 | k >> 2 or 255k/31 rounded made the bytes that keep every
# field, 6-bit colours scaled to 8 bits, an image without a colour table read
# as its distinct colours rather than its cells. At most one of the first
# three. Without FORMAT, palramp-import then reads the palette as raw bytes.
#
# OFFSET and COUNT, with FORMAT bgr555 only, give --offset and --count: the
# little-endian words start <bytes> into the file (decimal, or hex after 0x)
# and are <words> many, rather than all to its end.
#
# The palramp that runs is, in this order: PALRAMP_EXECUTABLE if set; in a
# cross build that includes palramp's source, one built for this machine
# (never the one built for the target); otherwise palramp::palramp. The same
# goes for palramp-import, with PALRAMP_IMPORT_EXECUTABLE (by default the
# palramp-import beside PALRAMP_EXECUTABLE) and palramp::palramp-import.
#
# This file is the same in palramp's source and in an installed package.

include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/palramp-host.cmake")

# The tool (palramp or palramp-import) to run at build time, as a path or a
# generator expression, and what the conversion must depend on to run again
# when it changes.
function(_palramp_words_tool tool command_var depends_var)
  set(suffix "")
  if(CMAKE_HOST_WIN32)
    set(suffix .exe)
  endif()
  if(tool STREQUAL "palramp")
    set(given "${PALRAMP_EXECUTABLE}")
    set(setting PALRAMP_EXECUTABLE)
  else()
    set(given "${PALRAMP_IMPORT_EXECUTABLE}")
    set(setting PALRAMP_IMPORT_EXECUTABLE)
    if(NOT given AND PALRAMP_EXECUTABLE)
      get_filename_component(dir "${PALRAMP_EXECUTABLE}" DIRECTORY)
      set(given "${dir}/palramp-import${suffix}")
      set(setting "PALRAMP_IMPORT_EXECUTABLE (by default beside PALRAMP_EXECUTABLE)")
    endif()
  endif()
  if(given)
    if(NOT EXISTS "${given}" OR IS_DIRECTORY "${given}")
      message(FATAL_ERROR "palramp_words: ${setting} is ${given}, which is not a file")
    endif()
    set(${command_var} "${given}" PARENT_SCOPE)
    set(${depends_var} "${given}" PARENT_SCOPE)
    return()
  endif()

  get_property(source_dir GLOBAL PROPERTY palramp_source_dir)
  if(source_dir AND CMAKE_CROSSCOMPILING)
    palramp_host_build("${source_dir}" host_palramp)
    get_filename_component(dir "${host_palramp}" DIRECTORY)
    set(${command_var} "${dir}/${tool}${suffix}" PARENT_SCOPE)
    set(${depends_var} palramp_host "${dir}/${tool}${suffix}" PARENT_SCOPE)
    return()
  endif()

  if(NOT TARGET palramp::${tool})
    message(FATAL_ERROR "palramp_words: no ${tool} to run. Use find_package(palramp) or add palramp's "
      "source with add_subdirectory() first, or set ${setting} to a ${tool} that runs on this machine.")
  endif()
  set(${command_var} "$<TARGET_FILE:palramp::${tool}>" PARENT_SCOPE)
  set(${depends_var} palramp::${tool} "$<TARGET_FILE:palramp::${tool}>" PARENT_SCOPE)
endfunction()

function(palramp_words)
  cmake_parse_arguments(PARSE_ARGV 0 arg "FIX_SHIFTED;FIX_5_BIT;SCALE_6_BIT;DISTINCT"
    "OUTPUT;INPUT;FORMAT;OFFSET;COUNT" "")
  string(CONCAT usage "palramp_words(OUTPUT <file> INPUT <palette> [FORMAT <kind>|AUTO] "
    "[FIX_SHIFTED | FIX_5_BIT | SCALE_6_BIT] [DISTINCT] [OFFSET <bytes>] [COUNT <words>])")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "palramp_words: unknown arguments ${arg_UNPARSED_ARGUMENTS}; usage: ${usage}")
  endif()
  if(NOT arg_OUTPUT OR NOT arg_INPUT)
    message(FATAL_ERROR "palramp_words: usage: ${usage}")
  endif()
  # The kinds that palramp-import reads, as FORMAT takes them; a test checks
  # them against the ones that palramp-import lists.
  set(formats AUTO raw gimp jasc hex lines table riff png gif bmp tiff ico xpm ase aco aseprite pcx tga iff
    palette-image words bgr555)
  if("FORMAT" IN_LIST arg_KEYWORDS_MISSING_VALUES
      OR (DEFINED arg_FORMAT AND NOT arg_FORMAT IN_LIST formats))
    string(JOIN ", " kinds ${formats})
    message(FATAL_ERROR "palramp_words: FORMAT is '${arg_FORMAT}'; give one of ${kinds}")
  endif()
  # Each correction reads the colours another way, so palramp-import takes
  # at most one.
  set(corrections)
  foreach(correction FIX_SHIFTED FIX_5_BIT SCALE_6_BIT)
    if(arg_${correction})
      list(APPEND corrections ${correction})
    endif()
  endforeach()
  list(LENGTH corrections given)
  if(given GREATER 1)
    list(GET corrections 0 first)
    list(GET corrections 1 second)
    message(FATAL_ERROR "palramp_words: ${first} and ${second} cannot be given together")
  endif()
  # Each of palramp-import's choices, which then reads the palette; without
  # FORMAT, as raw bytes.
  set(choices)
  foreach(choice FIX_SHIFTED FIX_5_BIT SCALE_6_BIT DISTINCT)
    if(arg_${choice})
      string(TOLOWER "--${choice}" option)
      string(REPLACE "_" "-" option "${option}")
      list(APPEND choices "${option}")
    endif()
  endforeach()
  if(choices AND NOT DEFINED arg_FORMAT)
    set(arg_FORMAT raw)
  endif()
  # Where the words are in a file read as bgr555: palramp-import refuses
  # them for any other kind, and so does this, when configuring rather than
  # halfway through a build.
  foreach(place OFFSET COUNT)
    if(NOT "${place}" IN_LIST arg_KEYWORDS_MISSING_VALUES AND NOT DEFINED arg_${place})
      continue()
    endif()
    if(NOT arg_FORMAT STREQUAL "bgr555")
      message(FATAL_ERROR "palramp_words: ${place} is for FORMAT bgr555 only, which reads words at an offset "
        "into a file")
    endif()
    if(NOT arg_${place} MATCHES "^(0[xX][0-9A-Fa-f]+|[0-9]+)$")
      message(FATAL_ERROR "palramp_words: ${place} is '${arg_${place}}': give a number, in decimal or after 0x "
        "in hex")
    endif()
    string(TOLOWER "${place}" option)
    list(APPEND choices "--${option}=${arg_${place}}")
  endforeach()
  get_filename_component(input "${arg_INPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(output "${arg_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  # CMake splits a list at every ";", so a path holding one would reach the
  # build as two.
  foreach(path IN ITEMS "${input}" "${output}")
    if(path MATCHES ";")
      message(FATAL_ERROR "palramp_words: ${path} holds a semicolon, which CMake takes for a list separator: "
        "rename the file, or the directory that holds it.")
    endif()
  endforeach()
  _palramp_words_tool(palramp command depends)
  set(import_args)
  set(comment "Converting ${arg_INPUT} with palramp")
  if(DEFINED arg_FORMAT)
    _palramp_words_tool(palramp-import import import_depends)
    list(APPEND depends ${import_depends})
    # Commas, since CMake would split the list at its semicolons.
    string(JOIN "," choices ${choices})
    set(import_args "-DIMPORT=${import}" "-DFORMAT=${arg_FORMAT}" "-DCHOICES=${choices}")
    set(comment "Reading ${arg_INPUT} with palramp-import and converting it with palramp")
  endif()
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/palramp-words-run.cmake")
  # The script says why a palette fails and leaves no output; comparing the
  # output with itself then fails the build without another word.
  add_custom_command(OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DPALRAMP=${command}" ${import_args} "-DINPUT=${input}" "-DOUTPUT=${output}"
      -P "${script}"
    COMMAND "${CMAKE_COMMAND}" -E compare_files "${output}" "${output}"
    DEPENDS "${input}" ${depends} "${script}"
    COMMENT "${comment}"
    VERBATIM)
endfunction()
