# After the tests: why each test that was skipped was, since CTest itself
# shows only "Skipped".
#
#   cmake -DREASONS=<dir> -P skip_reasons.cmake
file(GLOB skipped RELATIVE "${REASONS}" "${REASONS}/*")
list(SORT skipped)
foreach(test IN LISTS skipped)
  file(READ "${REASONS}/${test}" reason)
  string(STRIP "${reason}" reason)
  message("Skipped ${test}: ${reason}")
endforeach()
