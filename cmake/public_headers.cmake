# The installed headers, as paths under src/: the umbrella header zelmysqlphp.h and every header
# it includes, directly or through another, so that a program compiles against the installed
# headers alone. A header the umbrella header comes to reach belongs here; the others (the
# library's own helpers) stay out. The list, to compare:
#   g++ -std=c++20 -MM -Isrc src/zelmysqlphp.h
set(ZEL_PUBLIC_HEADERS
  zelmysqlphp.h

  data/byte_buffer.h
  data/encoding.h
  data/mysql_recordset.h
  data/recordset.h
  data/sql_literal.h
  data/statement_buffer.h
  data/utf8_literal.h
  data/variant.h

  frame/exception.h
  frame/library.h
  frame/message_ids.h

  model/class_factory.h
  model/database_info.h
  model/date_time_text.h
  model/db_types.h
  model/field_info.h
  model/foreign_actions.h
  model/foreign_key_field_info.h
  model/foreign_key_info.h
  model/index_field_info.h
  model/index_info.h
  model/memory_serializer.h
  model/object_info.h
  model/ordered_map.h
  model/serializer.h
  model/source_fild_info.h
  model/source_info.h
  model/table_info.h

  mysqltypes/mysql_database_info.h
  mysqltypes/mysql_field_info.h
  mysqltypes/mysql_table_info.h
  mysqltypes/mysql_type_text.h

  platform/date_reader.h
  platform/file.h
  platform/guid.h
  platform/host_app.h
  platform/message_catalogue.h
  platform/ole_date.h
  platform/text.h

  query/field_object.h
  query/filter_info.h
  query/filter_item_info.h
  query/query_info.h
  query/query_union_info.h
  query/select_item.h

  schema/column_definition.h
  schema/field.h
  schema/foreign_key.h
  schema/index.h
  schema/mysql_class_factory.h
  schema/mysql_field.h
  schema/mysql_foreign_key.h
  schema/mysql_foreign_key_field_info.h
  schema/mysql_foreign_key_info.h
  schema/mysql_index.h
  schema/mysql_index_field_info.h
  schema/mysql_index_info.h
  schema/mysql_query.h
  schema/mysql_query_info.h
  schema/mysql_table.h
  schema/mysql_table_set.h
  schema/query.h
  schema/table.h
  schema/table_set.h

  script/command.h
  script/database_connection.h
  script/database_connection_info.h
  script/mysql_command.h
  script/mysql_database_connection.h
  script/mysql_database_connection_info.h
  script/mysql_recordset_query.h
  script/mysqli_compat_block.h
  script/recordset_query.h
  script/script_quoting.h
)
