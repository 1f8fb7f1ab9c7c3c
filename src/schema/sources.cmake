# Sources of src/schema.
list(APPEND ZEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/mysql_query_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_query.cpp
)
