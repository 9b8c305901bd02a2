target_sources(fsutil PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/file_path_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_path_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_path_tree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/directory_search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/access_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grant_file_access.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_content.cpp
  ${CMAKE_CURRENT_LIST_DIR}/target_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_file.cpp
)
