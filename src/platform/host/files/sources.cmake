target_sources(winstandin PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/path_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handle_info_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/links.cpp
  ${CMAKE_CURRENT_LIST_DIR}/share_mode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/take_over.cpp
)
