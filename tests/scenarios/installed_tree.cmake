# Installs the simulator into a fresh prefix, moves the whole tree elsewhere and previews a shipped
# description with the moved msisim: it must find the stand-in and custom.so beside itself, through
# RUNPATHs that name nothing but $ORIGIN, never the build tree (which would let it pass here and
# fail on another machine).
#   -DBUILD_DIR=<build folder> -DWORK=<scratch folder> -DSOURCE_DIR=...
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/installed
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()
file(RENAME ${WORK}/installed ${WORK}/moved)

foreach(file bin/msisim lib/custom.so lib/libwinstandin.so)
  if(NOT EXISTS ${WORK}/moved/${file})
    message(FATAL_ERROR "the installed tree has no ${file}")
  endif()
  execute_process(COMMAND readelf -d ${WORK}/moved/${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf cannot read ${file}")
  endif()
  string(REGEX MATCHALL "\\((RPATH|RUNPATH)\\)[^\n]*" paths "${dynamic}")
  foreach(path IN LISTS paths)
    string(REGEX REPLACE ".*\\[(.*)\\].*" "\\1" entries "${path}")
    string(REPLACE ":" ";" entries "${entries}")
    foreach(entry IN LISTS entries)
      if(NOT entry MATCHES "^\\$ORIGIN")
        message(FATAL_ERROR "${file} looks for libraries in ${entry}, which the moved tree does not carry")
      endif()
    endforeach()
  endforeach()
endforeach()

execute_process(COMMAND ${WORK}/moved/bin/msisim preview ${SOURCE_DIR}/tests/scenarios/preview/inifile.xml --quiet
  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT report MATCHES "created C:\\\\Users\\\\ann\\\\AppData\\\\Roaming\\\\Maker\\\\Pelmo 2027\\\\Pelmo.ini")
  message(FATAL_ERROR "the moved msisim previews nothing (exit ${status}):\n${report}${errors}")
endif()
file(REMOVE_RECURSE ${WORK})
