# Runs one scripted-play file against a fresh data directory.
# A script's first lines may hold "#! ARGS..." with extra command-line options.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(STRINGS ${SCRIPT} header REGEX "^#! ")
set(extra "")
foreach(line ${header})
  string(SUBSTRING "${line}" 3 -1 args)
  separate_arguments(args UNIX_COMMAND "${args}")
  list(APPEND extra ${args})
endforeach()
execute_process(
  COMMAND ${BIN} --headless --data-dir ${WORK}/data --log ${WORK}/log.txt --script ${SCRIPT} ${extra}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} failed (exit ${rc}); log in ${WORK}/log.txt")
endif()
