target_sources(xmldoc PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/standard_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform_file_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parser_reports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_entities.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bounded_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unresolved_grammar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_tree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tree_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_document_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_xml_document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_writer.cpp
)
