# Sources of src/query.
list(APPEND ZEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/filter_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filter_item_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/select_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/query_union_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/query_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/query_resolution.cpp
  ${CMAKE_CURRENT_LIST_DIR}/query_visit.cpp
)
