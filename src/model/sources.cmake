# Sources of src/model.
list(APPEND ZEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/memory_serializer.cpp
)
