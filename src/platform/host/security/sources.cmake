target_sources(winstandin PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/acl_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sid_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/acl_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dacl_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/security_info_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/accounts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/access_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shipped_folders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/token_api.cpp
)
