// The project file of a conversion: the connection settings and the database info (tables,
// fields, indexes, foreign keys, queries) saved through the JSON project store, so that a
// later run takes over the choices made in it (selections, table options, names).
//
//   "Connection": the CZelMySQLPHPDatabaseConnectionInfo (its password sealed: it is saved
//                 with the protect flag)
//   "Database":   the CZelMySQLPHPDatabaseInfo with everything it holds
#pragma once

#include <memory>
#include <string>

#include "mysqltypes/mysql_database_info.h"
#include "script/mysql_database_connection_info.h"

struct ZelProject {
  std::unique_ptr<CZelMySQLPHPDatabaseConnectionInfo> connection;
  std::unique_ptr<CZelMySQLPHPDatabaseInfo> database;
};

// Writes the project file at `path` (through a temporary file that replaces it when it is
// complete). `key_path` is the key file of protected values (empty: the default one). Throws
// CZelHostError naming the file.
void SaveProject(const std::string& path, const std::string& key_path,
                 const CZelMySQLPHPDatabaseConnectionInfo& connection,
                 const CZelMySQLPHPDatabaseInfo& database);

// Reads the project file at `path`: both parts, the database's infos made by the library's
// class factory and linked to their owners. Throws CZelHostError naming the file when it
// cannot be read, is no project file (CZelJsonProjectStore::Load), holds a sealed value that
// cannot be opened, or holds the connection password in the clear. The values are not judged
// here: the conversion checks those it takes over (run_settings.h, project_takeover.h).
ZelProject LoadProject(const std::string& path, const std::string& key_path);
