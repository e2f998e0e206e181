# The headless demo (first_game.script with --account) ends with an account
# of the run: the screens in order, road level 1 complete, the coins it paid.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${BIN} --headless --data-dir ${WORK}/data --fixed-dt 0.02 --script ${SCRIPT} --account
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the demo failed (exit ${rc}):\n${out}")
endif()
foreach(line
    "screens: Launch, MainMenu, ModeSelection, LevelSelection, Gameplay"
    "Road level 1: complete in "
    "coins: 0 at the start, 275 at the end \\(\\+275\\)")
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "the account lacks '${line}':\n${out}")
  endif()
endforeach()
