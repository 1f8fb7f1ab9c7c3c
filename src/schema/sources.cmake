# Sources of src/schema.
list(APPEND ZEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/mysql_query_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_query.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_index_field_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_index_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_foreign_key_field_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_foreign_key_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_class_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/column_definition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_table_set.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_index.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_foreign_key.cpp
)
