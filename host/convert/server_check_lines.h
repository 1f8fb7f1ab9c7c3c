// The single script's check of the server, before its first change: the server's version against
// the oldest MySQL and MariaDB the conversion planned for, so that a script planned for newer
// servers stops with a sentence instead of half-way at the first statement the server refuses.
// (The runner makes the same check among its checks before the first write.)
#pragma once

#include "host/mapping/server_floor.h"
#include "script/mysql_database_connection.h"

// Writes the PHP lines of the check into the open single script, after its header (which has
// connected) and before anything that changes the server.
void WriteServerCheck(CZelMySQLPHPDatabaseConnection& connection, const ZelServerFloor& floor);
