# Sources of src/query.
list(APPEND ZEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/filter_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filter_item_info.cpp
)
