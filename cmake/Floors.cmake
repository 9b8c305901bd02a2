# The library is built in floors, each a library target that links the floors below it PUBLIC
# (docs/architecture.md draws them). A floor's include path holds, per floor it may see, one folder
# of the build tree with a single link in it named after that floor's source folder; the PUBLIC
# links carry these folders upwards and never down. A header of a floor above therefore does not
# resolve, and an include that goes up fails the build (tests/layering shows both directions).
#
# custom_floor_headers(TARGET FOLDER [ONLY header...]): gives TARGET (and what links it) the headers
# of src/FOLDER, as "FOLDER/name.h"; with ONLY, just the headers named.
function(custom_floor_headers target folder)
  cmake_parse_arguments(PARSE_ARGV 2 floor "" "" "ONLY")
  set(root ${PROJECT_BINARY_DIR}/floors/${folder})
  if(floor_ONLY)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header IN LISTS floor_ONLY)
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
  else()
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
