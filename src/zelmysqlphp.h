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
