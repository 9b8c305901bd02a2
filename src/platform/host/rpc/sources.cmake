target_sources(winstandin PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/uuid.cpp
)
