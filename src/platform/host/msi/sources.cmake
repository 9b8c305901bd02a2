target_sources(winstandin PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/condition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/condition_lexer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/condition_operand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_case.cpp
  ${CMAKE_CURRENT_LIST_DIR}/format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/format_reference.cpp
  ${CMAKE_CURRENT_LIST_DIR}/condition_format_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database.cpp
)
