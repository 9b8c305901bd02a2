# The nine exported actions, in export order (ordinals 1 to 9), from resources/exports.txt: the one
# list from which the Windows export table, the host's version script, the export checks and the
# simulator's table of action names are made.
set(custom_exports_file ${CMAKE_CURRENT_LIST_DIR}/exports.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${custom_exports_file})
file(STRINGS ${custom_exports_file} custom_exports)
list(LENGTH custom_exports custom_export_count)

set(custom_exports_dir ${PROJECT_BINARY_DIR}/generated/exports)
set(def_rows "")
set(map_rows "")
set(name_rows "")
set(ordinal 1)
foreach(name IN LISTS custom_exports)
  string(APPEND def_rows "  ${name} @${ordinal}\n")
  string(APPEND map_rows "    ${name};\n")
  string(APPEND name_rows "    \"${name}\",\n")
  math(EXPR ordinal "${ordinal} + 1")
endforeach()

# Rewritten only when the text changes, so that a configure run relinks nothing.
function(custom_exports_write file text)
  file(WRITE ${custom_exports_dir}/${file}.new "${text}")
  configure_file(${custom_exports_dir}/${file}.new ${custom_exports_dir}/${file} COPYONLY)
endfunction()

custom_exports_write(custom.def "LIBRARY custom.dll\nEXPORTS\n${def_rows}")
custom_exports_write(custom.map
  "/* The host build's export table: exactly the custom actions, nothing else. */\n{\n  global:\n${map_rows}  local:\n    *;\n};\n")
custom_exports_write(export_names.h
  "// The library's exported actions, in export order (made from resources/exports.txt).\n#pragma once\n\n#include <array>\n#include <string_view>\n\ninline constexpr std::array<std::string_view, ${custom_export_count}> kCustomExportNames{\n${name_rows}};\n")
