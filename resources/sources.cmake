# The two IniFile descriptions travel inside the library: through the resource compiler in the
# Windows build, through a generated source that registers them with the stand-in in the host build.
set(embedded_descriptions
  "101|XML_RESOURCE|${CMAKE_CURRENT_LIST_DIR}/inifile_full.xml"
  "102|XML_RESOURCE|${CMAKE_CURRENT_LIST_DIR}/inifile_engine.xml")

if(WIN32)
  enable_language(RC)
  # The version resource: the project version, and the names the vendor ships under. The copyright
  # year follows SOURCE_DATE_EPOCH when it is set, as scripts/windows/build does, so that a rebuild
  # of an old commit gives its bytes again.
  set(CUSTOM_COMPANY_NAME "Maker" CACHE STRING "CompanyName in custom.dll's version resource")
  set(CUSTOM_PRODUCT_NAME "Pelmo" CACHE STRING "ProductName in custom.dll's version resource")
  set(CUSTOM_FILE_DESCRIPTION "Pelmo installer custom actions" CACHE STRING
      "FileDescription in custom.dll's version resource")
  string(TIMESTAMP CUSTOM_COPYRIGHT_YEAR "%Y" UTC)
  set(version_rc ${CMAKE_CURRENT_BINARY_DIR}/generated/version.rc)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in ${version_rc} @ONLY)
  target_sources(custom PRIVATE ${CMAKE_CURRENT_LIST_DIR}/custom.rc ${version_rc})
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/custom.rc PROPERTIES
    OBJECT_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/inifile_full.xml;${CMAKE_CURRENT_LIST_DIR}/inifile_engine.xml")
else()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/embedded_descriptions.cpp)
  set(inputs "")
  foreach(resource IN LISTS embedded_descriptions)
    string(REGEX REPLACE "^.*\\|" "" file "${resource}")
    list(APPEND inputs ${file})
  endforeach()
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${generated} "-DRESOURCES=${embedded_descriptions}"
            -P ${CMAKE_CURRENT_LIST_DIR}/embed_resources.cmake
    DEPENDS ${inputs} ${CMAKE_CURRENT_LIST_DIR}/embed_resources.cmake
    COMMENT "Embedding the IniFile descriptions"
    VERBATIM)
  # Build glue rather than library code: it speaks to the stand-in's control API, which the floors
  # do not see, and goes into every link of the library whole, as nothing calls it.
  add_library(embedded_descriptions STATIC ${generated})
  target_link_libraries(embedded_descriptions PRIVATE winstandin)
  target_link_libraries(custom_lib INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,embedded_descriptions>")
endif()
