target_sources(winstandin PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ansi_code_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/atomic_replace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code_page_1252.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code_page_1252_best_fit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_reads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_writes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/read_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/write_api.cpp
)
target_link_libraries(winstandin PRIVATE inifile text)
