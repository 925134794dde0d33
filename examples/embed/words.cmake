# Runs palramp in DIR and writes its words to OUTPUT with a final newline,
# which strict C compilers want at the end of an included file. A failed
# conversion leaves nothing at OUTPUT, so the next build tries again.
execute_process(COMMAND ${PALRAMP} WORKING_DIRECTORY ${DIR} OUTPUT_FILE ${OUTPUT}.part RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.part ${OUTPUT})
  message(FATAL_ERROR "palramp failed in ${DIR} (status ${status})")
endif()
file(APPEND ${OUTPUT}.part "\n")
file(RENAME ${OUTPUT}.part ${OUTPUT})
