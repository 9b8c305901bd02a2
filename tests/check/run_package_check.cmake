# Builds a package with wixl from a source of tests/check/packages and the fragments, puts it right
# with resources/packaging/fix-up, changes it with msibuild queries (the mistake under test), then
# runs `msisim check --package` on it as run_check.cmake runs `msisim check`.
#   -DMSISIM=... -DSOURCE_DIR=... -DWORK=<folder of this case> -DWXS=<source> -DFIXUP=ON|OFF
#   -DQUERIES=<queries separated by "|"> -DARGUMENTS=<more arguments separated by "|"> -DEXPECTED=<file>
#   [-DCARRIED=<description of tests/check/packages the package carries as its inifile.xml>]
#   [-DBESIDE=<description of tests/check/packages that lies beside the package as inifile.xml>]
# The package otherwise stands alone in its folder, as one copied from the build. With -DWXS=none
# the package is the empty database msibuild makes of a name that is not there.
set(packages ${SOURCE_DIR}/tests/check/packages)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# The check reads no action's code: any bytes stand for the library.
file(WRITE ${WORK}/custom.dll "custom.dll")
file(GLOB descriptions ${packages}/*.xml)
file(COPY ${descriptions} DESTINATION ${WORK})
if(NOT WXS STREQUAL "none")
  file(COPY ${packages}/${WXS} DESTINATION ${WORK})
endif()
if(CARRIED)
  configure_file(${packages}/${CARRIED} ${WORK}/inifile.xml COPYONLY)
endif()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed:\n${out}")
  endif()
endfunction()

get_filename_component(name ${WXS} NAME_WE)
if(WXS STREQUAL "none")
  # msibuild refuses the query on a database without tables, after making the database.
  execute_process(COMMAND msibuild ${name}.msi -q "SELECT `Action` FROM `CustomAction`" WORKING_DIRECTORY ${WORK}
    OUTPUT_QUIET ERROR_QUIET)
else()
  run(wixl -a x64 -I ${SOURCE_DIR}/resources/packaging -o ${name}.msi ${WXS})
endif()
if(FIXUP)
  run(${SOURCE_DIR}/resources/packaging/fix-up ${name}.msi)
endif()
if(QUERIES)
  string(REPLACE "|" ";" queries "${QUERIES}")
  foreach(query IN LISTS queries)
    run(msibuild ${name}.msi -q "${query}")
  endforeach()
endif()

file(REMOVE ${WORK}/inifile.xml)
if(BESIDE)
  configure_file(${packages}/${BESIDE} ${WORK}/inifile.xml COPYONLY)
endif()

string(REPLACE "|" ";" arguments "${ARGUMENTS}")
execute_process(COMMAND ${MSISIM} check --package ${name}.msi ${arguments}
  WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
set(actual "exit: ${status}\n${output}${errors}")

if("$ENV{MSISIM_UPDATE_EXPECTED}" STREQUAL "1")
  file(WRITE ${EXPECTED} "${actual}")
  message(STATUS "rewrote ${EXPECTED}")
  return()
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "msisim check --package ${name}.msi ${arguments}\nexpected:\n${expected}\nactual:\n${actual}")
endif()
