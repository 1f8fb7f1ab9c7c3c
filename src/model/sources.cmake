# Sources of src/model.
list(APPEND ZEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/memory_serializer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_time_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/index_field_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/index_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/foreign_key_field_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/foreign_key_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_query_order.cpp
)
