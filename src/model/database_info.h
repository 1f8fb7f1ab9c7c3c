// One whole database of a conversion project: the project-wide copy options, the ordered
// table and query (view) infos it owns, selection and overwrite choices pushed down to the
// tables, the take-over of an earlier configuration and saving with everything it owns.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "model/object_info.h"
#include "model/ordered_map.h"
#include "model/table_info.h"
#include "query/query_info.h"

class CZelDatabaseInfo : public CZelObjectInfo {
 public:
  // Options clear except BulkInsert, UseHistoryCopyData and CleanHistoryAfterUse (1),
  // MaxThreads 1 and MaxQuant 100; no tables, queries or properties.
  CZelDatabaseInfo();
  // Copies the object-info part, every option, AuxText, Version, GarbageSymbols and
  // GarbageReplace (SchemaName starts empty); clones each table and query (with nonzero
  // `only_selected` only the selected ones, cloned with the same flag) and links the clones
  // and their union queries to this database info; copies the properties.
  CZelDatabaseInfo(const CZelDatabaseInfo& other, int only_selected = 0);
  CZelDatabaseInfo& operator=(const CZelDatabaseInfo& other) = delete;
  // Deletes every table and query info.
  ~CZelDatabaseInfo() override;

  // Nothing if unchanged; otherwise every table gets the value, then the flag is stored.
  void SetSelected(int selected) override;
  // The object-info keys, the options into "Options", the four texts into "Common", then
  // "Queries"/"Query%d" (each query's SerializeQuery) and "Tables"/"Table%d".
  void Serialize(CZelSerializer& serializer) const override;
  // Reads what Serialize writes (with this class's read defaults for missing keys). The
  // tables and queries held before are deleted; new ones are made by the factory with this
  // info's GetDBType (a kind it does not know, null, is skipped). Loaded infos get no owner
  // link.
  void UnSerialize(CZelSerializer& serializer, CZelClassFactory& factory) override;
  CZelDatabaseInfo* Clone(int only_selected) const override = 0;
  // Database infos always compare equal.
  bool operator==(const CZelObjectInfo& other) const override;
  // The negation of this class's operator== (so always false).
  bool operator!=(const CZelObjectInfo& other) const override;

  // Selected becomes 1 when at least one table is selected, else 0. Ignored while the
  // database itself pushes a selection down to its tables.
  virtual void UpdateSelected();
  // Reserved slots for drivers: the base answers false, 0 and 0; nothing in this library
  // overrides or calls them.
  virtual bool ReservedFlag() const;
  virtual int ReservedOperation1();
  virtual int ReservedOperation2();
  // Each table's UpdateLinks (its indexes and foreign keys re-resolve their IDs).
  virtual void UpdateLinks();
  // Takes over an earlier configuration `source`: its options; each own query the source's
  // query of that source name configures (by the query's GetName), a query it lacks is
  // deselected; each own table the source's table of the same source name configures with
  // `kind`, a table it lacks follows AutoStructureUpdate; the source's properties are added.
  virtual void Configure(const CZelDatabaseInfo& source, DBTypes kind);

  ZelString GetSchemaName() const;
  void SetSchemaName(const ZelString& name);
  int32_t GetOverwriteDatabase() const;
  // Setting it while it is clear sets every table's OverwriteTable first; clearing it does
  // not touch the tables.
  void SetOverwriteDatabase(int32_t overwrite);
  int32_t GetOverwriteTables() const;
  void SetOverwriteTables(int32_t overwrite);
  int32_t GetAutoStructureUpdate() const;
  void SetAutoStructureUpdate(int32_t update);
  int32_t GetHandleSelectedObjects() const;
  void SetHandleSelectedObjects(int32_t handle);
  int32_t GetCreateLogsEnabled() const;
  void SetCreateLogsEnabled(int32_t enabled);
  int32_t GetCreateDiff() const;
  void SetCreateDiff(int32_t create);
  int32_t GetCreateUndiff() const;
  void SetCreateUndiff(int32_t create);
  int32_t GetBulkInsert() const;
  void SetBulkInsert(int32_t bulk);
  int32_t GetQuant() const;
  void SetQuant(int32_t quant);
  int32_t GetCloseExistingConnections() const;
  void SetCloseExistingConnections(int32_t close);
  int16_t GetCaseState() const;
  void SetCaseState(int16_t state);
  // Characters that object names on this database may not contain, and their replacement.
  ZelString GetGarbageSymbols() const;
  void SetGarbageSymbols(const ZelString& symbols);
  ZelString GetGarbageReplace() const;
  void SetGarbageReplace(const ZelString& replace);
  // Carried by copies; never saved.
  ZelString GetAuxText() const;
  void SetAuxText(const ZelString& text);
  ZelString GetVersion() const;
  void SetVersion(const ZelString& version);
  uint8_t GetMaxThreads() const;
  void SetMaxThreads(uint8_t threads);
  int32_t GetMaxQuant() const;
  void SetMaxQuant(int32_t quant);
  int32_t GetWithTriggers() const;
  void SetWithTriggers(int32_t with);
  int32_t GetWithBidirectional() const;
  void SetWithBidirectional(int32_t with);
  int32_t GetUseHistoryCopyData() const;
  void SetUseHistoryCopyData(int32_t use);
  int32_t GetBidirectionalSync() const;
  void SetBidirectionalSync(int32_t sync);
  int32_t GetCleanHistoryAfterUse() const;
  void SetCleanHistoryAfterUse(int32_t clean);

  // The first table or query in list order whose GetID, GetName (case mode applied) or
  // GetSrcName equals the text without regard to case; null if none. The result stays owned
  // by the database info.
  CZelTableInfo* FindTableInfoByID(const ZelString& id) const;
  CZelTableInfo* FindTableInfoByName(const ZelString& name) const;
  CZelTableInfo* FindTableInfoBySrcName(const ZelString& src_name) const;
  CZelQueryInfo* FindQueryInfoByID(const ZelString& id) const;
  CZelQueryInfo* FindQueryInfoBySrcName(const ZelString& src_name) const;
  // Sets every table's done mark, each under that table's own lock. The list itself must
  // not change meanwhile.
  void SetTablesDone(int done);
  // Puts the queries into dependency order, so that each stands after the queries it reads
  // (stable for queries that do not read each other). Queries that read each other in a
  // cycle are not ordered against each other; the sort always ends.
  void SortQueryInfos();
  // True when `a` reads `b`: an entry of a's SourceIDs holds b's GetID (case ignored), or,
  // when a reads anything, the query of one of a's sub-query items reads b. Ends on cyclic
  // input.
  bool QueryDependsOn(const CZelQueryInfo& a, const CZelQueryInfo& b) const;

  // A stretch of work on the database that looks its tables and queries up often and changes
  // none of them (the writing of every view, whose name resolution looks up the views each one
  // reads, and those below them). While the scope lives, the lookups above answer from maps
  // made when it began, rather than by a search of the lists, and the name resolution of the
  // queries (CZelQueryInfo::ResolveNames) resolves each select item once: an item it has
  // resolved keeps its names when a later query's resolution meets it again. The answers are
  // those of the searches as long as the requirement holds.
  // REQUIRES: while it lives, no table or query is added to, removed from or moved within the
  // lists, no ID, name, source name or case mode of one of them changes, and nothing but the
  // name resolution changes the queries' items. One scope of a database at a time, on the
  // thread that uses the database.
  class LookupScope {
   public:
    explicit LookupScope(CZelDatabaseInfo& database);
    LookupScope(const LookupScope&) = delete;
    LookupScope& operator=(const LookupScope&) = delete;
    ~LookupScope();

   private:
    CZelDatabaseInfo& database_;
  };
  // Within a lookup scope: whether the foreign key of `table` to the table of ID `ref_id`
  // closes a cycle, when the key and `table` are selected: the referenced table is selected,
  // not `table` itself, and leads back to `table` along selected keys through selected tables
  // (as CZelForeignKeyInfo::HaveCycle searches). Answered from the cycles of the selected
  // tables, found once in the scope. None when no scope is open.
  // REQUIRES (besides the scope's): no selection changes while the scope lives.
  std::optional<bool> ClosesCycle(const CZelTableInfo& table, const ZelString& ref_id) const;
  // Whether a lookup scope is open and the name resolution has resolved `item`, an item of
  // `query`, within it. Only the items of the queries in Queries count: those of a copy (the
  // writer of a view renders a copy) may be freed within the scope, and their places taken.
  bool ResolvedInScope(const CZelQueryInfo& query, const SelectItem* item) const;
  // Notes that the name resolution has resolved `item`, an item of `query`, when a lookup scope
  // is open and `query` is in Queries.
  void MarkResolvedInScope(const CZelQueryInfo& query, const SelectItem* item) const;

  // Owned infos in list order; users append directly and set the owner (SetDatabaseInfo).
  std::vector<std::unique_ptr<CZelTableInfo>> Tables;
  std::vector<std::unique_ptr<CZelQueryInfo>> Queries;
  // Name-value pairs carried by copies and Configure; never saved. Insertion order.
  CZelOrderedMap<ZelString> Properties;

 private:
  struct Lookups;  // the maps of an open LookupScope

  // Null while no LookupScope is open; never copied.
  std::unique_ptr<Lookups> lookups_;
  ZelString schema_name_;
  int32_t guard_ = 0;
  int32_t overwrite_database_ = 0;
  int32_t overwrite_tables_ = 0;
  int32_t auto_structure_update_ = 0;
  int32_t handle_selected_objects_ = 0;
  int32_t create_logs_enabled_ = 0;
  int32_t create_diff_ = 0;
  int32_t create_undiff_ = 0;
  int32_t bulk_insert_ = 1;
  int32_t quant_ = 0;
  int32_t close_existing_connections_ = 0;
  int16_t case_state_ = 0;
  ZelString garbage_symbols_;
  ZelString garbage_replace_;
  ZelString aux_text_;
  ZelString version_;
  uint8_t max_threads_ = 1;
  int32_t max_quant_ = 100;
  int32_t with_triggers_ = 0;
  int32_t with_bidirectional_ = 0;
  int32_t use_history_copy_data_ = 1;
  int32_t bidirectional_sync_ = 0;
  int32_t clean_history_after_use_ = 1;
};
