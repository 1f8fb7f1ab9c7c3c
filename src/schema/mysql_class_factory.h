// The class factory of this library's kind (DBTypes 4): makes the empty MySQL infos that the
// loaders fill. Every other kind belongs to the host's own factories.
#pragma once

#include "model/class_factory.h"

class CZelMySQLPHPClassFactory : public CZelClassFactory {
 public:
  // Each returns a new empty MySQL info owned by the caller for kind 4, and null for any
  // other kind.
  CZelTableInfo* CreateTableInfo(DBTypes kind) override;
  CZelQueryInfo* CreateQueryInfo(DBTypes kind) override;
  CZelFieldInfo* CreateFieldInfo(DBTypes kind) override;
  CZelIndexInfo* CreateIndexInfo(DBTypes kind) override;
  CZelForeignKeyInfo* CreateForeignKeyInfo(DBTypes kind) override;
  // Null: a script target reads no rows, so this library has no filter classes.
  CZelFilterInfo* CreateFilterInfo(DBTypes kind) override;
  CZelFilterItemInfo* CreateFilterItemInfo(DBTypes kind) override;
};
