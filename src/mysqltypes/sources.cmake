# Sources of src/mysqltypes.
list(APPEND ZEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/mysql_type_text.cpp
)
