# Runs `msisim check` and compares its exit code and its whole output with the expected ones.
#   -DMSISIM=... -DARGUMENTS=<arguments separated by "|"> -DEXPECTED=<file> -DSOURCE_DIR=...
# The expected file's first line is "exit: N"; the rest is the output, byte for byte. With the
# environment variable MSISIM_UPDATE_EXPECTED=1 the expected file is rewritten instead.
string(REPLACE "|" ";" arguments "${ARGUMENTS}")
execute_process(COMMAND ${MSISIM} ${arguments}
  WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
set(actual "exit: ${status}\n${output}${errors}")

if("$ENV{MSISIM_UPDATE_EXPECTED}" STREQUAL "1")
  file(WRITE ${EXPECTED} "${actual}")
  message(STATUS "rewrote ${EXPECTED}")
  return()
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "msisim ${ARGUMENTS}\nexpected:\n${expected}\nactual:\n${actual}")
endif()
