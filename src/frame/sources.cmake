# Sources of src/frame.
list(APPEND ZEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exception.cpp
)
