target_sources(inideploy PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/backup_manifest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_set.cpp
  ${CMAKE_CURRENT_LIST_DIR}/commit_action.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deployment_ini.cpp
  ${CMAKE_CURRENT_LIST_DIR}/description_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/description_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_guard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/package_wiring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prepare_action.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resolution.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rollback_action.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trusted_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/write_action.cpp
  ${CMAKE_CURRENT_LIST_DIR}/write_ini_action_data.cpp
)
