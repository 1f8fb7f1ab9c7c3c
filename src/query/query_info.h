// One query (view) of a database: its SQL text and the same statement broken into clauses of
// select items, the tables and queries it reads, the columns it reads, its sub-queries,
// unions, select mode and limit; with the resolution of the written names onto the target's
// names and the check of what it reads.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/ordered_map.h"
#include "model/source_info.h"
#include "query/field_object.h"
#include "query/query_union_info.h"
#include "query/select_item.h"

class CZelDatabaseInfo;

// Select modes of a query.
inline constexpr int32_t kSelectModeNone = 0;
inline constexpr int32_t kSelectModeAll = 1;
inline constexpr int32_t kSelectModeDistinct = 2;
inline constexpr int32_t kSelectModeDistinctRow = 3;

class CZelQueryInfo : public CZelSourceInfo {
 public:
  // Empty lists and maps, no database info, every number 0.
  CZelQueryInfo();
  // Copies the object-info part, the short number, the limit, number A, SelectMode, number B
  // and SQL; every sub-query, named query and union query as its Clone(0); SourceIDs;
  // copies of the column objects; a Clone of every item of the six lists; the WHERE item as
  // a plain SelectItem copy of its base part with cloned children; and the database info
  // link. Tag and number C start at 0. `only_selected` is not used by the query itself.
  CZelQueryInfo(const CZelQueryInfo& other, int only_selected = 0);
  CZelQueryInfo& operator=(const CZelQueryInfo& other) = delete;
  // Deletes every item, sub-query, named query, column object and union it holds.
  ~CZelQueryInfo() override;

  // The check: whether every column and every source the query reads exists and is
  // selected, and its sub-queries are correct. Sets Verified to 1 when it passes (to 0 for
  // an unselected query); a missed source or column may set Correct to 1. Ends on queries
  // that read each other in a cycle.
  ZelTypeErrors GetCorrect() const override;
  // Only the object-info part.
  void UnSerialize(CZelSerializer& serializer, CZelClassFactory& factory) override;
  // A new CZelQueryInfo made by the copy constructor; drivers return their own class.
  CZelQueryInfo* Clone(int only_selected) const override;
  // Queries always compare equal.
  bool operator==(const CZelObjectInfo& other) const override;
  // The negation of the virtual operator==.
  bool operator!=(const CZelObjectInfo& other) const override;

  // A query has no fields of its own: null.
  CZelObjectInfo* GetFieldInfoByID(const ZelString& id) const override;
  CZelObjectInfo* GetFieldInfoByName(const ZelString& name) const override;
  // A field that the query reads under that source name, else a named query of that source
  // name (whose Verified then becomes 1), else null. Ends on queries that read each other.
  CZelObjectInfo* GetFieldInfoBySrcName(const ZelString& src_name) const override;
  // This class's GetCorrect; the argument is not used.
  ZelTypeErrors CheckCorrect(int all_fields) const override;

  // The SELECT text; the base returns an empty text, each target overrides it (and may
  // resolve the names first).
  virtual ZelString BuildQuerySQL();
  // A further text for drivers; the base returns an empty text.
  virtual ZelString GetReservedText() const;
  // Writes the object-info keys only; the int is not used. The database info saves its
  // queries this way.
  virtual void SerializeQuery(CZelSerializer& serializer, int flags) const;
  // Takes over an earlier configuration: CopyFrom.
  virtual void Configure(const CZelQueryInfo& source);
  // Stores the owner (not owned).
  virtual void SetDatabaseInfo(CZelDatabaseInfo* database);

  CZelDatabaseInfo* GetDatabaseInfo() const;
  ZelString GetSQL() const;
  // Every carriage-return and line-feed pair between tokens becomes one blank and trailing
  // white space is removed before the text is stored. Pairs inside string literals and quoted
  // names ('...', "...", `...`, [...]) are kept, as is the pair that ends a "--" comment.
  void SetSQL(const ZelString& sql);
  // Stored only; not copied.
  int32_t GetTag() const;
  void SetTag(int32_t tag);
  int32_t GetSelectMode() const;
  void SetSelectMode(int32_t mode);
  // Values of the host's statement reader: the short number, A and B are copied, C is not.
  int16_t GetShortNumber() const;
  void SetShortNumber(int16_t number);
  int32_t GetNumberA() const;
  void SetNumberA(int32_t number);
  int32_t GetNumberB() const;
  void SetNumberB(int32_t number);
  int32_t GetNumberC() const;
  void SetNumberC(int32_t number);
  // Sets HasLimit to 1 and stores offset and row count.
  void SetLimit(int32_t offset, int32_t count);
  void GetLimit(int32_t& offset, int32_t& count) const;
  int32_t HasLimit() const;

  // Through the database info: the table with that ID (or source name), else the query with
  // it; null if neither or without database info. The result stays owned by the database.
  CZelSourceInfo* FindSourceByID(const ZelString& id) const;
  CZelSourceInfo* FindSourceBySrcName(const ZelString& src_name) const;
  // The field (or, for a named query, the query info) that a table and a column as written
  // stand for, or null; a missed source sets Correct to 1. A lookup that leads back to the
  // same question through queries that read each other answers null there.
  CZelObjectInfo* FindField(const ZelString& table, const ZelString& column) const;
  // Sets the target names of every column reference of every item list (SelectItems,
  // FromItems, OrderByItems, the WhereItem's children, GroupByItems, AuxItems,
  // SubQueryItems). A missed table, query or column sets Correct to 1 and the item keeps
  // its names. Ends on queries that read each other in a cycle.
  void ResolveNames();
  // For each sub-query first, then for each SourceIDs entry: its value becomes the ID of the
  // table, else the query, whose source name is the key; an entry naming neither is kept.
  void UpdateSourceIDs();
  // Gives the query of every sub-query and union item of the six lists and of the WHERE
  // item (through children) this query's database info; inside union queries it goes on.
  void PropagateDatabaseInfo();
  // Sets the database info's property `name` to the number in decimal; nothing without
  // database info.
  void SetDatabaseProperty(const ZelString& name, int number);

  // All lists and maps are owned by the query; whoever fills it appends directly. The maps
  // keep insertion order ("map order").
  // Queries the statement refers to by name, under the lower-cased name.
  CZelOrderedMap<std::unique_ptr<CZelQueryInfo>> NamedQueries;
  // Each table or query the statement reads: its source name mapped to its GetID; the key
  // "*" ends the check.
  CZelOrderedMap<ZelString> SourceIDs;
  // The columns the statement reads, with table and column as written.
  CZelOrderedMap<std::unique_ptr<CFieldObject>> ColumnRefs;
  std::vector<std::unique_ptr<CZelQueryInfo>> SubQueries;
  std::vector<std::unique_ptr<SelectItem>> SelectItems;
  std::vector<std::unique_ptr<SelectItem>> FromItems;
  std::vector<std::unique_ptr<SelectItem>> OrderByItems;
  std::vector<std::unique_ptr<SelectItem>> GroupByItems;
  // Items whose sub-query the database's dependency order follows.
  std::vector<std::unique_ptr<SelectItem>> SubQueryItems;
  // A further clause list that is resolved and copied but not rendered here.
  std::vector<std::unique_ptr<SelectItem>> AuxItems;
  // Root of the WHERE condition; its children are the condition's parts. May be null.
  std::unique_ptr<SelectItem> WhereItem;
  std::vector<std::unique_ptr<CZelQueryUnionInfo>> Unions;

 private:
  int16_t short_number_ = 0;
  CZelDatabaseInfo* database_info_ = nullptr;
  ZelString sql_;
  int32_t tag_ = 0;
  int32_t has_limit_ = 0;
  int32_t number_a_ = 0;
  int32_t limit_offset_ = 0;
  int32_t limit_count_ = 0;
  int32_t select_mode_ = kSelectModeNone;
  int32_t number_b_ = 0;
  int32_t number_c_ = 0;
};
