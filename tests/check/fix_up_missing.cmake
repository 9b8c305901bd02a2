# resources/packaging/fix-up on a package that is not there: a message, a non-zero exit, and no file
# of that name afterwards (msibuild would make an empty database of it).
#   -DSOURCE_DIR=... -DWORK=<scratch folder>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${SOURCE_DIR}/resources/packaging/fix-up missing.msi WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE errors)
if(status EQUAL 0)
  message(FATAL_ERROR "fix-up exited 0 for a missing package:\n${out}${errors}")
endif()
if(NOT errors MATCHES "missing.msi: no such package")
  message(FATAL_ERROR "fix-up does not say the package is missing:\n${out}${errors}")
endif()
if(EXISTS ${WORK}/missing.msi)
  message(FATAL_ERROR "fix-up made missing.msi")
endif()
