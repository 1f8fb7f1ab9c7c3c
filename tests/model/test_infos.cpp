/*
 * Creates the test objects that loading asks for by database kind. Each method returns a new
 * object for its test kind and null for any other, and the caller receives a plain pointer to take
 * over. Infos answer to kTestKind, filters and their items to kTestFilterKind.
 */
#include "test_infos.h"

#include "test_filters.h"

namespace zel_test {

CZelTableInfo* TestClassFactory::CreateTableInfo(DBTypes kind) {
  return kind == kTestKind ? new TestTableInfo() : nullptr;
}
CZelQueryInfo* TestClassFactory::CreateQueryInfo(DBTypes kind) {
  return kind == kTestKind ? new TestQueryInfo() : nullptr;
}
CZelFieldInfo* TestClassFactory::CreateFieldInfo(DBTypes kind) {
  return kind == kTestKind ? new TestFieldInfo() : nullptr;
}
CZelIndexInfo* TestClassFactory::CreateIndexInfo(DBTypes kind) {
  return kind == kTestKind ? new TestIndexInfo() : nullptr;
}
CZelForeignKeyInfo* TestClassFactory::CreateForeignKeyInfo(DBTypes kind) {
  return kind == kTestKind ? new TestForeignKeyInfo() : nullptr;
}
CZelFilterInfo* TestClassFactory::CreateFilterInfo(DBTypes kind) {
  return kind == kTestFilterKind ? new TestFilterInfo() : nullptr;
}
CZelFilterItemInfo* TestClassFactory::CreateFilterItemInfo(DBTypes kind) {
  return kind == kTestFilterKind ? new TestFilterItemInfo() : nullptr;
}

}  // namespace zel_test
