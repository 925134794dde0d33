# Tests that need what a machine may lack (an emulator, a compiler, a browser)
# are reported as skipped, with the reason, rather than left out without a
# word; and the reason is decided when the test runs, so that installing the
# tool is enough to have the test run. CTest shows only "Skipped" for such a
# test, so every reason is printed again after the tests.
include_guard(GLOBAL)

set(PALRAMP_SKIP_REASONS ${CMAKE_BINARY_DIR}/skipped-tests)
set(palramp_run_if_present ${CMAKE_CURRENT_LIST_DIR}/run_if_present.cmake)
file(WRITE ${CMAKE_BINARY_DIR}/CTestCustom.cmake
  "set(CTEST_CUSTOM_PRE_TEST \"\\\"${CMAKE_COMMAND}\\\" -E rm -rf \\\"${PALRAMP_SKIP_REASONS}\\\"\")\n"
  "set(CTEST_CUSTOM_POST_TEST \"\\\"${CMAKE_COMMAND}\\\" -DREASONS=${PALRAMP_SKIP_REASONS} "
  "-P \\\"${CMAKE_CURRENT_LIST_DIR}/skip_reasons.cmake\\\"\")\n")

# A test that cannot run on this machine, for a reason known when configuring.
function(palramp_skipped_test name reason)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DREASONS=${PALRAMP_SKIP_REASONS} -DTEST=${name}
    -DSKIP=${reason} -P ${palramp_run_if_present})
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: ")
endfunction()

# palramp_test_if_present(<name> [NEED <name> <what to install> <candidates>]...
#                         [ENV <variable>=<value>]... COMMAND <command>...)
# A test that runs when each NEED is found then: an absolute path that
# exists, or a program on the PATH (candidates separated by commas). The
# command and the ENV values name what was found as @name@.
function(palramp_test_if_present name)
  # add_test() takes a second COMMAND for a keyword of its own.
  set(args ${ARGN})
  list(FIND args COMMAND at)
  list(REMOVE_AT args ${at})
  list(INSERT args ${at} --)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DREASONS=${PALRAMP_SKIP_REASONS} -DTEST=${name}
    -P ${palramp_run_if_present} ${args})
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: ")
endfunction()
