# A seeded soak: writes a random script with GEN (sw_make_soak SEED FRAMES)
# and plays it headless against a fresh data directory. It fails when the
# run fails or when the log holds any error line.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${GEN} ${SEED} ${FRAMES} ${WORK}/soak.script RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sw_make_soak ${SEED} ${FRAMES} failed (exit ${rc})")
endif()
execute_process(
  COMMAND ${BIN} --headless --data-dir ${WORK}/data --log ${WORK}/log.txt --script ${WORK}/soak.script
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "soak seed ${SEED} failed (exit ${rc}); log in ${WORK}/log.txt")
endif()
file(STRINGS ${WORK}/log.txt errors REGEX "^ERROR ")
if(errors)
  list(LENGTH errors count)
  list(GET errors 0 first)
  message(FATAL_ERROR "soak seed ${SEED}: ${count} error lines in ${WORK}/log.txt, the first: ${first}")
endif()
