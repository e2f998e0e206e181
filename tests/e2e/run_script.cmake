# Runs one scripted-play file against a fresh data directory.
# A script's first lines may hold "#! ARGS..." with extra command-line options,
# and "#!before FILE" lines: those scripts (in the same folder, each with its
# own "#! " options) play first, in order, on the same data directory, as
# earlier launches of the game.
function(play script log)
  file(STRINGS ${script} header REGEX "^#! ")
  set(extra "")
  foreach(line ${header})
    string(SUBSTRING "${line}" 3 -1 args)
    separate_arguments(args UNIX_COMMAND "${args}")
    list(APPEND extra ${args})
  endforeach()
  execute_process(
    COMMAND ${BIN} --headless --data-dir ${WORK}/data --log ${log} --script ${script} ${extra}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${script} failed (exit ${rc}); log in ${log}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(folder ${SCRIPT} DIRECTORY)
file(STRINGS ${SCRIPT} earlier REGEX "^#!before ")
set(n 0)
foreach(line ${earlier})
  string(SUBSTRING "${line}" 9 -1 name)
  string(STRIP "${name}" name)
  math(EXPR n "${n} + 1")
  play(${folder}/${name} ${WORK}/log.before${n}.txt)
endforeach()
play(${SCRIPT} ${WORK}/log.txt)
