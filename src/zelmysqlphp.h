// ZelCoreMySQLPHP: the whole public API. A target driver that writes every change of a MySQL
// database as statements into one PHP script, which the user runs on a web server.
#pragma once

#include "platform/file.h"
#include "platform/guid.h"
#include "platform/host_app.h"
#include "platform/message_catalogue.h"
#include "platform/text.h"

#include "frame/exception.h"
#include "frame/library.h"
#include "frame/message_ids.h"

#include "script/database_connection.h"
#include "script/database_connection_info.h"
#include "script/mysql_database_connection.h"
#include "script/mysql_database_connection_info.h"
#include "script/script_quoting.h"

#include "model/class_factory.h"
#include "model/db_types.h"
#include "model/memory_serializer.h"
#include "model/serializer.h"
#include "model/object_info.h"
#include "model/ordered_map.h"
#include "model/source_info.h"
#include "model/source_fild_info.h"
#include "model/field_info.h"
#include "model/index_field_info.h"
#include "model/index_info.h"
#include "model/foreign_actions.h"
#include "model/foreign_key_field_info.h"
#include "model/foreign_key_info.h"
#include "model/table_info.h"
#include "model/database_info.h"

#include "query/field_object.h"
#include "query/filter_item_info.h"
#include "query/filter_info.h"
#include "query/query_info.h"
#include "query/query_union_info.h"
#include "query/select_item.h"
