# What `cmake --install` writes: the tool, its CMake package, the manual page
# and the documentation files; and the Debian package of the same. The
# version is the project's, written into the page and the changelog here.

include(GNUInstallDirs)
install(TARGETS palramp palramp-import palramp-export EXPORT palramp-targets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The package is found from the tool's prefix whatever the build machine's
# library directory is called, since nothing in it is a library.
set(PALRAMP_CMAKE_DIR ${CMAKE_INSTALL_DATADIR}/cmake/palramp)
install(EXPORT palramp-targets NAMESPACE palramp:: FILE palramp-targets.cmake DESTINATION ${PALRAMP_CMAKE_DIR})
# Where the package finds the tool it installed, to try it.
file(RELATIVE_PATH PALRAMP_TOOL_FROM_PACKAGE /prefix/${PALRAMP_CMAKE_DIR}
  /prefix/${CMAKE_INSTALL_BINDIR}/palramp${CMAKE_EXECUTABLE_SUFFIX})
configure_file(${PROJECT_SOURCE_DIR}/cmake/palramp-config.cmake.in ${PROJECT_BINARY_DIR}/palramp-config.cmake @ONLY)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/palramp-config-version.cmake
  COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/palramp-config.cmake ${PROJECT_BINARY_DIR}/palramp-config-version.cmake
  ${PROJECT_SOURCE_DIR}/cmake/palramp-words.cmake ${PROJECT_SOURCE_DIR}/cmake/palramp-words-run.cmake
  ${PROJECT_SOURCE_DIR}/cmake/palramp-host.cmake
  DESTINATION ${PALRAMP_CMAKE_DIR})

set(PALRAMP_MAINTAINER "The palramp authors <palramp@example.org>"
  CACHE STRING "Maintainer named in the package and its changelog")

# The browser page, built by the web preset, goes into the package when it is
# given, and the manual page then names it.
set(PALRAMP_PAGE "" CACHE FILEPATH "The browser page (build-web/palramp.html) to install beside the tool")
set(PALRAMP_SEE_ALSO_PAGE "")
if(PALRAMP_PAGE)
  install(FILES ${PALRAMP_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/palramp RENAME palramp.html)
  set(PALRAMP_SEE_ALSO_PAGE ".PP
The same conversion in a web browser, for a palette file of any name:
.IR ${CMAKE_INSTALL_FULL_DATADIR}/palramp/palramp.html .")
endif()
configure_file(${PROJECT_SOURCE_DIR}/palramp.1.in ${PROJECT_BINARY_DIR}/palramp.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/palramp-import.1.in ${PROJECT_BINARY_DIR}/palramp-import.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/palramp-export.1.in ${PROJECT_BINARY_DIR}/palramp-export.1 @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)

# Debian wants both compressed with gzip -9n: no name or time in the header,
# so that the same sources give the same package.
find_program(PALRAMP_GZIP gzip)
if(PALRAMP_GZIP)
  foreach(file palramp.1 palramp-import.1 palramp-export.1 changelog)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${file}.gz
      COMMAND ${PALRAMP_GZIP} -9nc ${file} > ${file}.gz
      DEPENDS ${PROJECT_BINARY_DIR}/${file}
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  endforeach()
  add_custom_target(palramp_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/palramp.1.gz
    ${PROJECT_BINARY_DIR}/palramp-import.1.gz ${PROJECT_BINARY_DIR}/palramp-export.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/palramp.1.gz ${PROJECT_BINARY_DIR}/palramp-import.1.gz
    ${PROJECT_BINARY_DIR}/palramp-export.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${PROJECT_BINARY_DIR}/palramp.1 ${PROJECT_BINARY_DIR}/palramp-import.1
    ${PROJECT_BINARY_DIR}/palramp-export.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME palramp)
endif()

set(CPACK_PACKAGE_NAME palramp)
set(CPACK_PACKAGE_VENDOR "The palramp authors")
set(CPACK_PACKAGE_CONTACT "${PALRAMP_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert 24-bit colour tables to 15-bit colour words")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Reads palramp.raw, a file of colours of three bytes each (red, green, blue),
from the current directory and prints each colour as a 15-bit colour word
(5 bits each of red, green and blue) in decimal, each followed by a comma,
on one line, ready to be included in a C array initializer. Meant for
building palettes for 15-bit-colour hardware. Every failure shows in the
exit status.
.
palramp-import reads the palette files artists save (GIMP and JASC
palettes, hex lists, indexed PNG, GIF and BMP images, RIFF palettes and
others, told by their content) and writes their colours as palramp.raw;
palramp-export writes palramp.raw back as such a file, to be edited.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Debian's name for the architecture; a cross build must not be labelled with
# the build machine's.
set(debian_architectures x86_64=amd64 AMD64=amd64 aarch64=arm64 armv7l=armhf i686=i386 s390x=s390x)
foreach(pair IN LISTS debian_architectures)
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 processor)
  if(processor STREQUAL CMAKE_SYSTEM_PROCESSOR)
    list(GET pair 1 CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  endif()
endforeach()
# dpkg-shlibdeps reads the build machine's package database, so in a cross
# build it names the cross toolchain's packages (libc6-arm64-cross) or
# foreign ones (libc6:arm64). There the dependency on the C library is read
# off the binary when packaging instead.
if(CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/depends.cmake.in ${PROJECT_BINARY_DIR}/palramp-cpack-depends.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/palramp-cpack-depends.cmake)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
