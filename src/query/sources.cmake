# Sources of src/query.
list(APPEND ZEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/filter_info.cpp
)
