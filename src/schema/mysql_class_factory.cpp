/*
 * Hands out empty MySQL infos through base-class pointers. The creating methods make the same test
 * of the kind, and a mismatch gives null instead of an exception, so a caller must test the result
 * before using it. The factory holds no state and keeps no reference to what it makes.
 */
#include "schema/mysql_class_factory.h"

#include "mysqltypes/mysql_field_info.h"
#include "mysqltypes/mysql_table_info.h"
#include "schema/mysql_foreign_key_info.h"
#include "schema/mysql_index_info.h"
#include "schema/mysql_query_info.h"

CZelTableInfo* CZelMySQLPHPClassFactory::CreateTableInfo(DBTypes kind) {
  return kind == kDBTypeMySQLPHP ? new CZelMySQLPHPTableInfo() : nullptr;
}

CZelQueryInfo* CZelMySQLPHPClassFactory::CreateQueryInfo(DBTypes kind) {
  return kind == kDBTypeMySQLPHP ? new CZelMySQLPHPQueryInfo() : nullptr;
}

CZelFieldInfo* CZelMySQLPHPClassFactory::CreateFieldInfo(DBTypes kind) {
  return kind == kDBTypeMySQLPHP ? new CZelMySQLPHPFieldInfo() : nullptr;
}

CZelIndexInfo* CZelMySQLPHPClassFactory::CreateIndexInfo(DBTypes kind) {
  return kind == kDBTypeMySQLPHP ? new CZelMySQLPHPIndexInfo() : nullptr;
}

CZelForeignKeyInfo* CZelMySQLPHPClassFactory::CreateForeignKeyInfo(DBTypes kind) {
  return kind == kDBTypeMySQLPHP ? new CZelMySQLPHPForeignKeyInfo() : nullptr;
}

// The kind is ignored: even this driver's own gives null here.
CZelFilterInfo* CZelMySQLPHPClassFactory::CreateFilterInfo(DBTypes kind) {
  (void)kind;
  return nullptr;
}

CZelFilterItemInfo* CZelMySQLPHPClassFactory::CreateFilterItemInfo(DBTypes kind) {
  (void)kind;
  return nullptr;
}
