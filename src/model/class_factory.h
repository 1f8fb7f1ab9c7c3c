// Makes empty info objects of a database kind for the loaders. Supplied by the host (this
// library brings one for its own kind, DBTypes 4); every result belongs to the caller.
#pragma once

#include "model/db_types.h"

class CZelTableInfo;
class CZelQueryInfo;
class CZelFieldInfo;
class CZelIndexInfo;
class CZelForeignKeyInfo;
class CZelFilterInfo;
class CZelFilterItemInfo;

class CZelClassFactory {
 public:
  virtual ~CZelClassFactory() = default;
  // Each returns a new empty object of the kind, or null for a kind it does not know.
  virtual CZelTableInfo* CreateTableInfo(DBTypes kind) = 0;
  virtual CZelQueryInfo* CreateQueryInfo(DBTypes kind) = 0;
  virtual CZelFieldInfo* CreateFieldInfo(DBTypes kind) = 0;
  virtual CZelIndexInfo* CreateIndexInfo(DBTypes kind) = 0;
  virtual CZelForeignKeyInfo* CreateForeignKeyInfo(DBTypes kind) = 0;
  virtual CZelFilterInfo* CreateFilterInfo(DBTypes kind) = 0;
  virtual CZelFilterItemInfo* CreateFilterItemInfo(DBTypes kind) = 0;
};
