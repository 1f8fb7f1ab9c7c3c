# Sources of src/mysqltypes.
list(APPEND ZEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/mysql_type_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_field_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_table_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_database_info.cpp
)
