# Sources of src/data.
list(APPEND ZEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/code_page_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reverse_table_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_conversion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/variant.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statement_buffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utf8_literal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_literal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_recordset.cpp
)
