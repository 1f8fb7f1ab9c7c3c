# Sources of src/script.
list(APPEND ZEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/script_quoting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statement_framing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysqli_compat_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_database_connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_connection_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_database_connection_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_recordset_query.cpp
)
