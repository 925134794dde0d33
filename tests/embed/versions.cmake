# find_package(palramp V) takes any 1.x palramp for V of major version 1,
# with its three commands as imported targets, and refuses every other major
# version.
#
#   cmake -DPREFIX=<installed palramp> -DWORK=<scratch dir> -DGENERATOR=<generator> -DVERSION=<palramp's> -P versions.cmake

foreach(want 1 1.0 2.0 0.9)
  set(dir "${WORK}/${want}")
  file(REMOVE_RECURSE "${dir}")
  file(WRITE "${dir}/src/CMakeLists.txt" "cmake_minimum_required(VERSION 3.20)
project(versions NONE)
find_package(palramp ${want} REQUIRED)
foreach(command palramp palramp-import palramp-export)
  get_target_property(at palramp::\${command} LOCATION)
  if(NOT EXISTS \"\${at}\")
    message(FATAL_ERROR \"palramp::\${command} names no file: \${at}\")
  endif()
endforeach()
message(STATUS \"found palramp \${palramp_VERSION}\")
")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${dir}/src" -B "${dir}/build" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${PREFIX}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX MATCH "found palramp [0-9.]+" found "${out}")
  if(want MATCHES "^1")
    if(NOT status EQUAL 0 OR NOT found STREQUAL "found palramp ${VERSION}")
      message(FATAL_ERROR "find_package(palramp ${want}) should find ${VERSION}:\n${out}")
    endif()
  elseif(status EQUAL 0 OR NOT out MATCHES "not compatible|version")
    message(FATAL_ERROR "find_package(palramp ${want}) should be refused:\n${out}")
  else()
    set(found refused)
  endif()
  message(STATUS "find_package(palramp ${want}): ${found}")
endforeach()
