# The words that PROGRAM prints for the sunset palette must be the text of
# INCLUDE, the include file palramp wrote.
execute_process(COMMAND ${PROGRAM} OUTPUT_VARIABLE printed RESULT_VARIABLE status)
file(READ ${INCLUDE} words)
string(STRIP "${words}" words)
string(REGEX MATCH "sunset: [^\n]*" line "${printed}")
if(NOT status EQUAL 0 OR NOT line STREQUAL "sunset: ${words}")
  message(FATAL_ERROR "the program saw '${line}', palramp wrote 'sunset: ${words}'")
endif()
