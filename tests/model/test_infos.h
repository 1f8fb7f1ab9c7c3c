// Small concrete infos for testing the framework bases, of their own database kind, with a
// class factory that makes them.
#pragma once

#include <memory>

#include "model/class_factory.h"
#include "model/database_info.h"
#include "model/field_info.h"
#include "model/foreign_key_info.h"
#include "model/index_info.h"
#include "model/object_info.h"
#include "model/table_info.h"

namespace zel_test {

// The kind that the infos below report and that the factory must be given to create them again on
// loading.
inline constexpr DBTypes kTestKind = 7;

// The smallest concrete object info. Its comparisons are constants: it is unequal to everything,
// itself included, and Clone ignores its argument.
class TestObjectInfo : public CZelObjectInfo {
 public:
  TestObjectInfo() = default;
  TestObjectInfo(const TestObjectInfo& other) = default;
  TestObjectInfo* Clone(int) const override { return new TestObjectInfo(*this); }
  bool operator==(const CZelObjectInfo&) const override { return false; }
  bool operator!=(const CZelObjectInfo&) const override { return true; }
};

// A field with mostly fixed properties: names, selection and the like come from the base class,
// while the SQL side is reduced to a type name. Two fields are equal only if they are the same
// object, so a clone never equals its original.
class TestFieldInfo : public CZelFieldInfo {
 public:
  TestFieldInfo() = default;
  explicit TestFieldInfo(const ZelString& name, const ZelString& src_name = ZelString()) {
    SetName(name);
    // Without a source name the target name serves for both, so AddField(u"a") can be found by
    // either.
    SetSrcName(src_name.empty() ? name : src_name);
  }
  // The default argument makes this the copy constructor too, so a plain copy takes the path with
  // only_selected 0.
  TestFieldInfo(const TestFieldInfo& other, int only_selected = 0)
      : CZelFieldInfo(other, only_selected), sql_type_(other.sql_type_) {}

  DBTypes GetDBType() const override { return kTestKind; }
  TestFieldInfo* Clone(int only_selected) const override {
    return new TestFieldInfo(*this, only_selected);
  }
  bool operator==(const CZelObjectInfo& other) const override { return this == &other; }
  bool operator!=(const CZelObjectInfo& other) const override { return this != &other; }
  int HaveLength() const override { return 1; }
  int NeedLength() const override { return 0; }
  int HaveScale() const override { return 0; }
  int HaveDefault() const override { return 1; }
  // The length in the text is fixed, so the initial type reads "CHAR(10)" and changes only with
  // SetSQLType.
  ZelString GetSQLTypeString() const override { return sql_type_ + u"(10)"; }
  ZelString GetSrcTypeString() const override { return src_type_; }
  void SetSrcTypeString(const ZelString& type) override { src_type_ = type; }
  DataTypes GetDataType() const override { return dtString; }
  ZelString GetSQLType() const override { return sql_type_; }
  int32_t GetSQLLength() const override { return 10; }
  int32_t GetSQLScale() const override { return 0; }
  CZelVariant* GetDefault() const override { return nullptr; }
  int GetNULLable() const override { return 1; }
  int GetUnsigned() const override { return 0; }
  int GetAutoIncrement() const override { return 0; }
  void SetSQLType(const ZelString& type) override { sql_type_ = type; }
  // The setters with empty bodies ignore their values, and the matching getters keep returning
  // constants: after SetSQLLength(50) the length is still 10.
  void SetSQLLength(int32_t) override {}
  void SetSQLScale(int32_t) override {}
  void SetDefault(const ZelString&, const ZelString&) override {}
  void SetDefault(const CZelVariant*, const ZelString&) override {}
  void SetNULLable(int) override {}
  void SetUnsigned(int) override {}
  void SetAutoIncrement(int) override {}

 private:
  ZelString sql_type_ = u"CHAR";
  ZelString src_type_;
};

class TestIndexFieldInfo : public CZelIndexFieldInfo {
 public:
  TestIndexFieldInfo() = default;
  explicit TestIndexFieldInfo(const ZelString& field_name) { SetFieldName(field_name); }
  TestIndexFieldInfo* Clone() const override { return new TestIndexFieldInfo(*this); }
  // Columns are the same if their field names match without regard to case; the operator below is
  // its exact opposite, so the two cannot drift apart.
  bool operator==(const CZelIndexFieldInfo& other) const override {
    return zel::EqualsNoCase(GetFieldName(), other.GetFieldName());
  }
  bool operator!=(const CZelIndexFieldInfo& other) const override { return !(*this == other); }
};

// Keeps the primary and unique flags itself, independent of each other: setting one leaves the
// other as it was. Clone ignores its argument, so a deselected index is cloned like any other.
class TestIndexInfo : public CZelIndexInfo {
 public:
  TestIndexInfo() = default;
  TestIndexInfo(const TestIndexInfo& other) = default;
  DBTypes GetDBType() const override { return kTestKind; }
  TestIndexInfo* Clone(int) const override { return new TestIndexInfo(*this); }
  int GetPrimaryKey() const override { return primary_key_; }
  int GetUnique() const override { return unique_; }
  void SetPrimaryKey(int primary_key) override { primary_key_ = primary_key; }
  void SetUnique(int unique) override { unique_ = unique; }

 private:
  int primary_key_ = 0;
  int unique_ = 0;
};

class TestForeignKeyFieldInfo : public CZelForeignKeyFieldInfo {
 public:
  TestForeignKeyFieldInfo() = default;
  TestForeignKeyFieldInfo(const ZelString& field_name, const ZelString& ref_field_name) {
    SetFieldName(field_name);
    SetRefFieldName(ref_field_name);
  }
  TestForeignKeyFieldInfo* Clone() const override { return new TestForeignKeyFieldInfo(*this); }
};

// Holds the two actions as plain values, faNoAction until set. As with the index, Clone does not
// look at the selection argument.
class TestForeignKeyInfo : public CZelForeignKeyInfo {
 public:
  TestForeignKeyInfo() = default;
  TestForeignKeyInfo(const TestForeignKeyInfo& other) = default;
  DBTypes GetDBType() const override { return kTestKind; }
  TestForeignKeyInfo* Clone(int) const override { return new TestForeignKeyInfo(*this); }
  ForeignActions GetActionUpdate() const override { return update_; }
  ForeignActions GetActionDelete() const override { return delete_; }
  void SetActionUpdate(ForeignActions action) override { update_ = action; }
  void SetActionDelete(ForeignActions action) override { delete_ = action; }

 private:
  ForeignActions update_ = faNoAction;
  ForeignActions delete_ = faNoAction;
};

// A table that tests can fill through its Add methods. The table owns the children it creates, and
// the returned pointers stay usable only as long as it holds them.
class TestTableInfo : public CZelTableInfo {
 public:
  TestTableInfo() = default;
  explicit TestTableInfo(const ZelString& name) {
    SetName(name);
    SetSrcName(name);
  }
  // Doubles as the copy constructor through its default argument; choosing and linking the
  // children is left to the base class.
  TestTableInfo(const TestTableInfo& other, int only_selected = 0)
      : CZelTableInfo(other, only_selected) {}
  DBTypes GetDBType() const override { return kTestKind; }
  TestTableInfo* Clone(int only_selected) const override {
    return new TestTableInfo(*this, only_selected);
  }

  // Appends children linked to this table; each returns the new child.
  TestFieldInfo* AddField(const ZelString& name, const ZelString& src_name = ZelString()) {
    auto* field = new TestFieldInfo(name, src_name);
    // The link lets the field reach its table. AddField sets it explicitly, because appending to
    // Fields alone does not.
    field->SetTableInfo(this);
    Fields.emplace_back(field);
    return field;
  }
  TestIndexInfo* AddIndex(const ZelString& name, std::initializer_list<ZelString> fields) {
    auto* index = new TestIndexInfo();
    index->SetName(name);
    index->SetSrcName(name);
    // Each name becomes a new column owned by the index; an empty list gives an index without
    // columns, which still counts as an index of the table.
    for (const auto& field : fields) index->Columns.emplace_back(new TestIndexFieldInfo(field));
    index->SetTableInfo(this);
    Indexes.emplace_back(index);
    // Runs last, when the columns, the table link and the place in the table's list are set.
    index->UpdateLinks();
    return index;
  }
  TestForeignKeyInfo* AddForeignKey(const ZelString& name, const ZelString& ref_table) {
    auto* key = new TestForeignKeyInfo();
    key->SetName(name);
    key->SetSrcName(name);
    // The referenced table is given by name alone and need not exist, so a key can be added before
    // its target or without one.
    key->SetRefTableName(ref_table);
    key->SetTableInfo(this);
    ForeignKeys.emplace_back(key);
    return key;
  }
};

// A query whose sources are set directly through Reads, so tests can lay out dependencies without
// any SQL text.
class TestQueryInfo : public CZelQueryInfo {
 public:
  TestQueryInfo() = default;
  explicit TestQueryInfo(const ZelString& name) {
    SetName(name);
    SetSrcName(name);
  }
  TestQueryInfo(const TestQueryInfo& other, int only_selected = 0)
      : CZelQueryInfo(other, only_selected) {}
  DBTypes GetDBType() const override { return kTestKind; }
  TestQueryInfo* Clone(int only_selected) const override {
    return new TestQueryInfo(*this, only_selected);
  }

  // Records that this query reads `source` (by its source name and ID).
  void Reads(const CZelObjectInfo& source) { SourceIDs.Set(source.GetSrcName(), source.GetID()); }
};

// The root that owns tables and queries. Both Add methods append, so the order of calls is the
// starting order that the sorting and index-based checks rely on.
class TestDatabaseInfo : public CZelDatabaseInfo {
 public:
  TestDatabaseInfo() = default;
  TestDatabaseInfo(const TestDatabaseInfo& other, int only_selected = 0)
      : CZelDatabaseInfo(other, only_selected) {}
  DBTypes GetDBType() const override { return kTestKind; }
  TestDatabaseInfo* Clone(int only_selected) const override {
    return new TestDatabaseInfo(*this, only_selected);
  }

  // Appends a table linked to this database.
  TestTableInfo* AddTable(const ZelString& name) {
    auto* table = new TestTableInfo(name);
    // The link lets the table consult and update its database, for example when the whole database
    // is overwritten.
    table->SetDatabaseInfo(this);
    Tables.emplace_back(table);
    return table;
  }
  // Appends a query linked to this database.
  TestQueryInfo* AddQuery(const ZelString& name) {
    auto* query = new TestQueryInfo(name);
    // Links the query to its owner before the list takes it over; a query built on its own has no
    // such link.
    query->SetDatabaseInfo(this);
    Queries.emplace_back(query);
    return query;
  }
};

// Makes the test infos for kTestKind and null for any other kind.
class TestClassFactory : public CZelClassFactory {
 public:
  // These methods return plain pointers to new objects, so the caller has to take ownership and be
  // ready for null.
  CZelTableInfo* CreateTableInfo(DBTypes kind) override;
  CZelQueryInfo* CreateQueryInfo(DBTypes kind) override;
  CZelFieldInfo* CreateFieldInfo(DBTypes kind) override;
  CZelIndexInfo* CreateIndexInfo(DBTypes kind) override;
  CZelForeignKeyInfo* CreateForeignKeyInfo(DBTypes kind) override;
  CZelFilterInfo* CreateFilterInfo(DBTypes kind) override;
  CZelFilterItemInfo* CreateFilterItemInfo(DBTypes kind) override;
};

}  // namespace zel_test
