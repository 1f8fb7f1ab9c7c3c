/*
 * Keeps the settings of one database together with its tables and queries, and copies, stores,
 * reloads and reconfigures them as a unit. Selection runs both ways: SetSelected pushes a value
 * down to the tables, UpdateSelected derives the database's own flag from them, and guard_ stops
 * the second while the first runs. The finders scan the lists unless a LookupScope is alive, when
 * they answer from the maps in lookups_. That scope also holds the marks of resolved select items
 * and the table groups behind ClosesCycle, so the lists must stay unchanged while it lives.
 */
#include "model/database_info.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/info_lookup.h"
#include "model/serialized_list.h"
#include "model/strong_components.h"

CZelDatabaseInfo::CZelDatabaseInfo() = default;

// Copies deeply, through Clone. A non-zero only_selected leaves out unselected tables and queries
// and is handed on to each Clone, so the same choice can apply further down. The lookup maps are
// not taken over, as they point at the objects of the source.
CZelDatabaseInfo::CZelDatabaseInfo(const CZelDatabaseInfo& other, int only_selected)
    : CZelObjectInfo(other),
      overwrite_database_(other.overwrite_database_),
      overwrite_tables_(other.overwrite_tables_),
      auto_structure_update_(other.auto_structure_update_),
      handle_selected_objects_(other.handle_selected_objects_),
      create_logs_enabled_(other.create_logs_enabled_),
      create_diff_(other.create_diff_),
      create_undiff_(other.create_undiff_),
      bulk_insert_(other.bulk_insert_),
      quant_(other.quant_),
      close_existing_connections_(other.close_existing_connections_),
      case_state_(other.case_state_),
      garbage_symbols_(other.garbage_symbols_),
      garbage_replace_(other.garbage_replace_),
      aux_text_(other.aux_text_),
      version_(other.version_),
      max_threads_(other.max_threads_),
      max_quant_(other.max_quant_),
      with_triggers_(other.with_triggers_),
      with_bidirectional_(other.with_bidirectional_),
      use_history_copy_data_(other.use_history_copy_data_),
      bidirectional_sync_(other.bidirectional_sync_),
      clean_history_after_use_(other.clean_history_after_use_) {
  for (const auto& table : other.Tables) {
    if (only_selected != 0 && table->GetSelected() == 0) continue;
    std::unique_ptr<CZelTableInfo> copy(table->Clone(only_selected));
    // The clone has to name the new database as its owner: CycleComponents compares this link with
    // the database it works for and gives up on the whole graph if a table with a selected key
    // points elsewhere.
    copy->SetDatabaseInfo(this);
    Tables.push_back(std::move(copy));
  }
  for (const auto& query : other.Queries) {
    if (only_selected != 0 && query->GetSelected() == 0) continue;
    std::unique_ptr<CZelQueryInfo> copy(query->Clone(only_selected));
    copy->SetDatabaseInfo(this);
    // The queries inside a union are objects of their own, so setting the link on the outer query
    // is not relied on to reach them. A union entry may have no query.
    for (const auto& united : copy->Unions)
      if (united->Query != nullptr) united->Query->SetDatabaseInfo(this);
    Queries.push_back(std::move(copy));
  }
  for (const auto& property : other.Properties) Properties.Set(property.first, property.second);
}

CZelDatabaseInfo::~CZelDatabaseInfo() = default;

// Does nothing when the database already has the value, even if single tables differ from it.
// Otherwise the tables change first and the own flag last, through the base class.
void CZelDatabaseInfo::SetSelected(int selected) {
  if (selected == GetSelected()) return;
  // While guard_ is non-zero UpdateSelected returns at once. Without it, deselecting three
  // selected tables could set the database flag back to 1 after the first, because two are still
  // selected. It is a counter so that guarded sections can nest.
  ++guard_;
  for (auto& table : Tables) table->SetSelected(selected);
  CZelObjectInfo::SetSelected(selected);
  --guard_;
}

// The entry names here and in UnSerialize must stay the same pairwise, since a value is found
// again only by its section and name. The base part comes first in both.
void CZelDatabaseInfo::Serialize(CZelSerializer& serializer) const {
  CZelObjectInfo::Serialize(serializer);

  serializer.OpenSection(u"Options", 0);
  serializer.WriteInt(u"OverwriteDatabase", overwrite_database_);
  serializer.WriteInt(u"CloseExistingConnections", close_existing_connections_);
  serializer.WriteInt(u"OverwriteTables", overwrite_tables_);
  serializer.WriteInt(u"AutoStructureUpdate", auto_structure_update_);
  serializer.WriteInt(u"CreateLogsEnabled", create_logs_enabled_);
  serializer.WriteInt(u"CreateDiff", create_diff_);
  serializer.WriteInt(u"CreateUndiff", create_undiff_);
  serializer.WriteInt(u"BulkInsert", bulk_insert_);
  serializer.WriteInt(u"Quant", quant_);
  serializer.WriteInt(u"CaseState", case_state_);
  serializer.WriteInt(u"MaxThreads", max_threads_);
  serializer.WriteInt(u"MaxQuant", max_quant_);
  serializer.WriteInt(u"UseHistoryCopyData", use_history_copy_data_);
  serializer.WriteInt(u"BidirectionalSync", bidirectional_sync_);
  serializer.WriteInt(u"CleanHistoryAfterUse", clean_history_after_use_);
  serializer.WriteInt(u"WithTriggers", with_triggers_);
  serializer.WriteInt(u"WithBidirectional", with_bidirectional_);
  serializer.WriteInt(u"HandleSelectedObjects", handle_selected_objects_);
  serializer.CloseSection();

  serializer.OpenSection(u"Common", 0);
  serializer.WriteString(u"GarbageSymbols", garbage_symbols_, 0);
  serializer.WriteString(u"GarbageReplace", garbage_replace_, 0);
  serializer.WriteString(u"Version", version_, 0);
  serializer.WriteString(u"SchemaName", schema_name_, 0);
  serializer.CloseSection();

  serializer.OpenSection(u"Queries", 1);
  // Queries are written through SerializeQuery with their own argument, so they need this lambda,
  // whereas the tables below use the list helper's default way of writing.
  zel::SaveSectionList(serializer, Queries, u"Query%d", [&serializer](const CZelQueryInfo& query) {
    query.SerializeQuery(serializer, 0);
  });
  serializer.CloseSection();

  serializer.OpenSection(u"Tables", 1);
  zel::SaveSectionList(serializer, Tables, u"Table%d");
  serializer.CloseSection();
}

// Replaces the whole state with the stored one. The second argument of each read is the value for
// an entry that is not there: overwriting the database, automatic structure update, one thread and
// a MaxQuant of 1 are the defaults that are not zero or empty.
void CZelDatabaseInfo::UnSerialize(CZelSerializer& serializer, CZelClassFactory& factory) {
  CZelObjectInfo::UnSerialize(serializer, factory);

  serializer.OpenSection(u"Options", 0);
  overwrite_database_ = serializer.ReadInt(u"OverwriteDatabase", 1);
  close_existing_connections_ = serializer.ReadInt(u"CloseExistingConnections", 0);
  overwrite_tables_ = serializer.ReadInt(u"OverwriteTables", 0);
  auto_structure_update_ = serializer.ReadInt(u"AutoStructureUpdate", 1);
  create_logs_enabled_ = serializer.ReadInt(u"CreateLogsEnabled", 0);
  create_diff_ = serializer.ReadInt(u"CreateDiff", 0);
  create_undiff_ = serializer.ReadInt(u"CreateUndiff", 0);
  bulk_insert_ = serializer.ReadInt(u"BulkInsert", 0);
  quant_ = serializer.ReadInt(u"Quant", 0);
  case_state_ = static_cast<int16_t>(serializer.ReadInt(u"CaseState", 0));
  // The field has 8 bits, so 0 to 255 come through unchanged and a stored 300 would become 300 -
  // 256 = 44.
  max_threads_ = static_cast<uint8_t>(serializer.ReadInt(u"MaxThreads", 1));
  max_quant_ = serializer.ReadInt(u"MaxQuant", 1);
  use_history_copy_data_ = serializer.ReadInt(u"UseHistoryCopyData", 0);
  bidirectional_sync_ = serializer.ReadInt(u"BidirectionalSync", 0);
  clean_history_after_use_ = serializer.ReadInt(u"CleanHistoryAfterUse", 0);
  with_triggers_ = serializer.ReadInt(u"WithTriggers", 0);
  with_bidirectional_ = serializer.ReadInt(u"WithBidirectional", 0);
  handle_selected_objects_ = serializer.ReadInt(u"HandleSelectedObjects", 0);
  serializer.CloseSection();

  serializer.OpenSection(u"Common", 0);
  garbage_symbols_ = serializer.ReadString(u"GarbageSymbols", u"", 0);
  garbage_replace_ = serializer.ReadString(u"GarbageReplace", u"", 0);
  version_ = serializer.ReadString(u"Version", u"", 0);
  schema_name_ = serializer.ReadString(u"SchemaName", u"", 0);
  serializer.CloseSection();

  // The kind is passed to the factory for each query and table, so that the objects made match
  // this database.
  const DBTypes kind = GetDBType();
  serializer.OpenSection(u"Queries", 1);
  // Emptied first, so that loading into a database already in use replaces its queries instead of
  // adding to them. This destroys the old objects, and pointers to them held elsewhere become
  // invalid. The same goes for Tables below.
  Queries.clear();
  zel::LoadSectionList(serializer, factory, Queries, [&] { return factory.CreateQueryInfo(kind); });
  serializer.CloseSection();

  serializer.OpenSection(u"Tables", 0);
  Tables.clear();
  zel::LoadSectionList(serializer, factory, Tables, [&] { return factory.CreateTableInfo(kind); });
  serializer.CloseSection();
}

bool CZelDatabaseInfo::operator==(const CZelObjectInfo& other) const {
  (void)other;
  return true;
}

bool CZelDatabaseInfo::operator!=(const CZelObjectInfo& other) const {
  return !CZelDatabaseInfo::operator==(other);
}

// Derives the database flag from the tables alone: one selected table is enough, an empty list
// gives 0, and queries do not count.
void CZelDatabaseInfo::UpdateSelected() {
  if (guard_ != 0) return;
  const bool any = std::any_of(Tables.begin(), Tables.end(),
                               [](const auto& table) { return table->GetSelected() != 0; });
  // The base method is called on purpose. The override of this class would push the value down
  // again, so with tables at 0, 1, 0 the derived 1 would select the other two as well.
  CZelObjectInfo::SetSelected(any ? 1 : 0);
}

bool CZelDatabaseInfo::ReservedFlag() const { return false; }
int CZelDatabaseInfo::ReservedOperation1() { return 0; }
int CZelDatabaseInfo::ReservedOperation2() { return 0; }

void CZelDatabaseInfo::UpdateLinks() {
  for (auto& table : Tables) table->UpdateLinks();
}

// Carries the settings of an earlier configuration over to this database, whose lists may have
// changed since. Objects found in both take over their settings from the source; the rest are
// treated as new. The options are copied before the lists, because the handling of new tables
// below reads auto_structure_update_ and overwrite_tables_ from this object.
void CZelDatabaseInfo::Configure(const CZelDatabaseInfo& source, DBTypes kind) {
  overwrite_database_ = source.overwrite_database_;
  close_existing_connections_ = source.close_existing_connections_;
  overwrite_tables_ = source.overwrite_tables_;
  auto_structure_update_ = source.auto_structure_update_;
  create_logs_enabled_ = source.create_logs_enabled_;
  create_diff_ = source.create_diff_;
  create_undiff_ = source.create_undiff_;
  bulk_insert_ = source.bulk_insert_;
  garbage_symbols_ = source.garbage_symbols_;
  garbage_replace_ = source.garbage_replace_;
  version_ = source.version_;
  quant_ = source.quant_;
  case_state_ = source.case_state_;
  max_threads_ = source.max_threads_;
  max_quant_ = source.max_quant_;
  use_history_copy_data_ = source.use_history_copy_data_;
  clean_history_after_use_ = source.clean_history_after_use_;
  bidirectional_sync_ = source.bidirectional_sync_;
  with_triggers_ = source.with_triggers_;
  with_bidirectional_ = source.with_bidirectional_;
  handle_selected_objects_ = source.handle_selected_objects_;

  for (auto& query : Queries) {
    // The query's current name is looked up among the source names of the other side. A query
    // without a match is deselected, whatever auto_structure_update_ says, unlike a table.
    if (const CZelQueryInfo* found = source.FindQueryInfoBySrcName(query->GetName())) {
      query->Configure(*found);
    } else {
      query->SetSelected(0);
    }
  }

  if (!Tables.empty()) {
    // Sums up what the selected source tables copy, as the pattern for new tables. If one of them
    // copies only data and another only structure, both flags become true and a new table gets
    // both. Deselected source tables have no say.
    bool any_copy_data = false;
    bool any_copy_structure = false;
    for (const auto& table : source.Tables) {
      if (table->GetSelected() == 0) continue;
      any_copy_data = any_copy_data || table->GetCopyData() != 0;
      any_copy_structure = any_copy_structure || table->GetCopyStructure() != 0;
    }
    for (auto& table : Tables) {
      if (const CZelTableInfo* found = source.FindTableInfoBySrcName(table->GetSrcName())) {
        table->Configure(*found, kind);
        continue;
      }
      // A table unknown to the source is selected only when automatic structure update is on. With
      // it off, the table is deselected and its copy flags stay as they were.
      table->SetSelected(auto_structure_update_);
      if (auto_structure_update_ != 0) {
        table->SetCopyData(any_copy_data ? 1 : 0);
        table->SetCopyStructure(any_copy_structure ? 1 : 0);
      }
      // This can only switch overwriting on for a new table; a flag already set is left alone, and
      // none is cleared here.
      if (overwrite_tables_ != 0 && auto_structure_update_ != 0 &&
          table->GetOverwriteTable() == 0) {
        table->SetOverwriteTable(1);
      }
    }
  }

  // Nothing is cleared beforehand, so properties that only this database has are kept.
  for (const auto& property : source.Properties) Properties.Set(property.first, property.second);
}

ZelString CZelDatabaseInfo::GetSchemaName() const { return schema_name_; }
void CZelDatabaseInfo::SetSchemaName(const ZelString& name) { schema_name_ = name; }
int32_t CZelDatabaseInfo::GetOverwriteDatabase() const { return overwrite_database_; }

// Reaches the tables only on the change from zero to non-zero. After such a change a single table
// may be set back to 0, and a repeated call with 1 leaves it so; a call with 0 followed by 1 sets
// all of them again. Switching off leaves the table flags untouched. Configure and UnSerialize
// assign the field directly and so do not trigger this.
void CZelDatabaseInfo::SetOverwriteDatabase(int32_t overwrite) {
  if (overwrite != 0 && overwrite_database_ == 0) {
    ++guard_;
    for (auto& table : Tables) table->SetOverwriteTable(overwrite);
    --guard_;
  }
  overwrite_database_ = overwrite;
}

int32_t CZelDatabaseInfo::GetOverwriteTables() const { return overwrite_tables_; }
// Only stores the value. Unlike SetOverwriteDatabase it does not touch existing tables; Configure
// uses it later for new ones.
void CZelDatabaseInfo::SetOverwriteTables(int32_t overwrite) { overwrite_tables_ = overwrite; }
int32_t CZelDatabaseInfo::GetAutoStructureUpdate() const { return auto_structure_update_; }
void CZelDatabaseInfo::SetAutoStructureUpdate(int32_t update) { auto_structure_update_ = update; }
int32_t CZelDatabaseInfo::GetHandleSelectedObjects() const { return handle_selected_objects_; }
void CZelDatabaseInfo::SetHandleSelectedObjects(int32_t handle) {
  handle_selected_objects_ = handle;
}
int32_t CZelDatabaseInfo::GetCreateLogsEnabled() const { return create_logs_enabled_; }
void CZelDatabaseInfo::SetCreateLogsEnabled(int32_t enabled) { create_logs_enabled_ = enabled; }
int32_t CZelDatabaseInfo::GetCreateDiff() const { return create_diff_; }
void CZelDatabaseInfo::SetCreateDiff(int32_t create) { create_diff_ = create; }
int32_t CZelDatabaseInfo::GetCreateUndiff() const { return create_undiff_; }
void CZelDatabaseInfo::SetCreateUndiff(int32_t create) { create_undiff_ = create; }
int32_t CZelDatabaseInfo::GetBulkInsert() const { return bulk_insert_; }
void CZelDatabaseInfo::SetBulkInsert(int32_t bulk) { bulk_insert_ = bulk; }
int32_t CZelDatabaseInfo::GetQuant() const { return quant_; }
void CZelDatabaseInfo::SetQuant(int32_t quant) { quant_ = quant; }
int32_t CZelDatabaseInfo::GetCloseExistingConnections() const {
  return close_existing_connections_;
}
void CZelDatabaseInfo::SetCloseExistingConnections(int32_t close) {
  close_existing_connections_ = close;
}
int16_t CZelDatabaseInfo::GetCaseState() const { return case_state_; }
void CZelDatabaseInfo::SetCaseState(int16_t state) { case_state_ = state; }
ZelString CZelDatabaseInfo::GetGarbageSymbols() const { return garbage_symbols_; }
void CZelDatabaseInfo::SetGarbageSymbols(const ZelString& symbols) { garbage_symbols_ = symbols; }
ZelString CZelDatabaseInfo::GetGarbageReplace() const { return garbage_replace_; }
void CZelDatabaseInfo::SetGarbageReplace(const ZelString& replace) { garbage_replace_ = replace; }
ZelString CZelDatabaseInfo::GetAuxText() const { return aux_text_; }
void CZelDatabaseInfo::SetAuxText(const ZelString& text) { aux_text_ = text; }
ZelString CZelDatabaseInfo::GetVersion() const { return version_; }
void CZelDatabaseInfo::SetVersion(const ZelString& version) { version_ = version; }
uint8_t CZelDatabaseInfo::GetMaxThreads() const { return max_threads_; }
void CZelDatabaseInfo::SetMaxThreads(uint8_t threads) { max_threads_ = threads; }
int32_t CZelDatabaseInfo::GetMaxQuant() const { return max_quant_; }
void CZelDatabaseInfo::SetMaxQuant(int32_t quant) { max_quant_ = quant; }
int32_t CZelDatabaseInfo::GetWithTriggers() const { return with_triggers_; }
void CZelDatabaseInfo::SetWithTriggers(int32_t with) { with_triggers_ = with; }
int32_t CZelDatabaseInfo::GetWithBidirectional() const { return with_bidirectional_; }
void CZelDatabaseInfo::SetWithBidirectional(int32_t with) { with_bidirectional_ = with; }
int32_t CZelDatabaseInfo::GetUseHistoryCopyData() const { return use_history_copy_data_; }
void CZelDatabaseInfo::SetUseHistoryCopyData(int32_t use) { use_history_copy_data_ = use; }
int32_t CZelDatabaseInfo::GetBidirectionalSync() const { return bidirectional_sync_; }
void CZelDatabaseInfo::SetBidirectionalSync(int32_t sync) { bidirectional_sync_ = sync; }
int32_t CZelDatabaseInfo::GetCleanHistoryAfterUse() const { return clean_history_after_use_; }
void CZelDatabaseInfo::SetCleanHistoryAfterUse(int32_t clean) { clean_history_after_use_ = clean; }

namespace {

// The infos of `list` by the upper-case text of `reader`, the first of a text winning: what a
// search in list order without regard to case finds.
template <typename T>
std::unordered_map<ZelString, T*> MapBy(const std::vector<std::unique_ptr<T>>& list,
                                        ZelString (CZelObjectInfo::*reader)() const) {
  std::unordered_map<ZelString, T*> map;
  map.reserve(list.size());
  // emplace keeps an entry that is already there, which is what lets the first win: with "Orders"
  // before "ORDERS" both have the key "ORDERS", and the map holds the first. Assigning through []
  // would keep the last.
  for (const auto& item : list) map.emplace(zel::ToUpper(((*item).*reader)()), item.get());
  return map;
}

template <typename T>
T* Lookup(const std::unordered_map<ZelString, T*>& map, const ZelString& text) {
  // The text must be folded exactly as MapBy folds its keys, or entries would be missed. Null
  // means that there is no match.
  auto found = map.find(zel::ToUpper(text));
  return found == map.end() ? nullptr : found->second;
}

}  // namespace

// Holds everything that lives as long as a LookupScope. The pointers do not own: removing a table
// or query during the scope would leave them dangling, and added or renamed ones would not be
// found under their new text. Const methods fill resolved and components, so even const calls from
// two threads need outside locking during a scope.
struct CZelDatabaseInfo::Lookups {
  std::unordered_map<ZelString, CZelTableInfo*> tables_by_id;
  std::unordered_map<ZelString, CZelTableInfo*> tables_by_name;
  std::unordered_map<ZelString, CZelTableInfo*> tables_by_src_name;
  std::unordered_map<ZelString, CZelQueryInfo*> queries_by_id;
  std::unordered_map<ZelString, CZelQueryInfo*> queries_by_src_name;
  std::unordered_set<const CZelQueryInfo*> queries;  // those of Queries
  // Items marked through MarkResolvedInScope, known by address only, so a marked item must not be
  // destroyed while the scope lives.
  std::unordered_set<const SelectItem*> resolved;
  // The strongly connected part of each selected table in the graph of the selected keys
  // between selected tables; made at the first question. Empty when a selected key is not
  // linked to the table that lists it, or that table not to this database: the search alone
  // then answers, as it follows the links.
  std::optional<std::unordered_map<const CZelTableInfo*, size_t>> components;
};

// Builds the maps in a local object and installs them in the last step, so an exception on the way
// leaves the database as it was. Each list is walked once per map, after which a search costs one
// hash lookup instead of a scan.
CZelDatabaseInfo::LookupScope::LookupScope(CZelDatabaseInfo& database) : database_(database) {
  auto lookups = std::make_unique<Lookups>();
  lookups->tables_by_id = MapBy(database.Tables, &CZelObjectInfo::GetID);
  lookups->tables_by_name = MapBy(database.Tables, &CZelObjectInfo::GetName);
  lookups->tables_by_src_name = MapBy(database.Tables, &CZelObjectInfo::GetSrcName);
  lookups->queries_by_id = MapBy(database.Queries, &CZelObjectInfo::GetID);
  lookups->queries_by_src_name = MapBy(database.Queries, &CZelObjectInfo::GetSrcName);
  for (const auto& query : database.Queries) lookups->queries.insert(query.get());
  database.lookups_ = std::move(lookups);
}

// Drops maps, marks and cycle parts together; later searches scan the lists again. The database
// must outlive the scope. When scopes on one database are nested, the end of the inner one also
// ends the maps for the outer one, whose searches then scan.
CZelDatabaseInfo::LookupScope::~LookupScope() { database_.lookups_.reset(); }

namespace {

// The strongly connected parts of the graph whose nodes are the selected `tables` and whose
// edges are their selected foreign keys to other selected tables.
template <typename FindByID>
std::unordered_map<const CZelTableInfo*, size_t> CycleComponents(
    const CZelDatabaseInfo& database, const std::vector<std::unique_ptr<CZelTableInfo>>& tables,
    const FindByID& find_by_id) {
  // nodes and number are inverse to each other: nodes[v] is a table and number gives its v back,
  // which lets the graph algorithm work on plain indices.
  std::vector<const CZelTableInfo*> nodes;
  std::unordered_map<const CZelTableInfo*, size_t> number;
  for (const auto& table : tables) {
    if (table->GetSelected() == 0 || number.count(table.get())) continue;
    number.emplace(table.get(), nodes.size());
    nodes.push_back(table.get());
  }
  std::vector<std::vector<size_t>> edges(nodes.size());
  for (size_t v = 0; v < nodes.size(); ++v) {
    for (const auto& key : nodes[v]->ForeignKeys) {
      if (key == nullptr || key->GetSelected() == 0) continue;
      // One selected key with a foreign link makes the whole result empty, not just this edge.
      // ClosesCycle then finds neither table in the map and returns no answer, so its caller has
      // to search.
      if (key->GetTableInfo() != nodes[v] || nodes[v]->GetDatabaseInfo() != &database) return {};
      const CZelTableInfo* referenced = find_by_id(key->GetRefTableID());
      // A reference to a table that is not in the database cannot be part of a cycle, and a
      // table's reference to itself is not counted as one, in line with the early false in
      // ClosesCycle.
      if (referenced == nullptr || referenced == nodes[v]) continue;
      // Only selected tables have a number, so a key to a deselected table adds no edge.
      auto found = number.find(referenced);
      if (found != number.end()) edges[v].push_back(found->second);
    }
  }
  // With keys A to B, B to C, C to A and D to A, the tables A, B and C share one component number
  // and D has another, because nothing leads back to D.
  const std::vector<size_t> component = zel::StronglyConnectedComponents(edges);
  std::unordered_map<const CZelTableInfo*, size_t> result;
  for (size_t v = 0; v < nodes.size(); ++v) result.emplace(nodes[v], component[v]);
  return result;
}

}  // namespace

// Tells whether a selected key from `table` to the table with `ref_id` lies on a cycle of selected
// keys. No value means that this cannot be told from here, either because no scope is alive or
// because the parts do not cover the tables, and must not be read as false.
std::optional<bool> CZelDatabaseInfo::ClosesCycle(const CZelTableInfo& table,
                                                  const ZelString& ref_id) const {
  if (lookups_ == nullptr) return std::nullopt;
  const CZelTableInfo* referenced = Lookup(lookups_->tables_by_id, ref_id);
  // These cases need no graph: an unknown or deselected table is not a node, and a key of a table
  // to itself does not count.
  if (referenced == nullptr || referenced == &table || referenced->GetSelected() == 0) {
    return false;
  }
  // Computed once per scope and then kept, so changes to selections or keys after the first
  // question do not reach the parts. Make them before the scope opens.
  if (!lookups_->components) {
    lookups_->components = CycleComponents(
        *this, Tables, [this](const ZelString& id) { return Lookup(lookups_->tables_by_id, id); });
  }
  auto own = lookups_->components->find(&table);
  auto other = lookups_->components->find(referenced);
  if (own == lookups_->components->end() || other == lookups_->components->end()) {
    return std::nullopt;  // a table outside the list, or links the parts do not follow
  }
  // Two tables share a part exactly when each can be reached from the other. So if the key leads
  // from A to B and both have the same number, some path leads from B back to A and the key closes
  // it.
  return own->second == other->second;
}

// False means only that nothing is known: it is also the answer without a scope and for a query
// that is not directly in Queries, such as one inside a union.
bool CZelDatabaseInfo::ResolvedInScope(const CZelQueryInfo& query, const SelectItem* item) const {
  return lookups_ != nullptr && lookups_->queries.count(&query) != 0 &&
         lookups_->resolved.count(item) != 0;
}

// Does nothing in the cases where ResolvedInScope cannot answer true, so callers need not check
// for a scope. A mark stays until the scope ends, so set it only once the item is resolved.
void CZelDatabaseInfo::MarkResolvedInScope(const CZelQueryInfo& query,
                                           const SelectItem* item) const {
  if (lookups_ != nullptr && lookups_->queries.count(&query) != 0) lookups_->resolved.insert(item);
}

// Both ways must agree: case is ignored, the first match in list order wins, and null means none.
// The table still belongs to Tables, and the result is not const although the method is.
CZelTableInfo* CZelDatabaseInfo::FindTableInfoByID(const ZelString& id) const {
  if (lookups_ != nullptr) return Lookup(lookups_->tables_by_id, id);
  return zel::FindInfoBy(Tables, id, &CZelObjectInfo::GetID);
}
CZelTableInfo* CZelDatabaseInfo::FindTableInfoByName(const ZelString& name) const {
  if (lookups_ != nullptr) return Lookup(lookups_->tables_by_name, name);
  return zel::FindInfoBy(Tables, name, &CZelObjectInfo::GetName);
}
// Configure calls this on its source once for each table, so a LookupScope on the source spares it
// a scan of the list every time.
CZelTableInfo* CZelDatabaseInfo::FindTableInfoBySrcName(const ZelString& src_name) const {
  if (lookups_ != nullptr) return Lookup(lookups_->tables_by_src_name, src_name);
  return zel::FindInfoBy(Tables, src_name, &CZelObjectInfo::GetSrcName);
}
CZelQueryInfo* CZelDatabaseInfo::FindQueryInfoByID(const ZelString& id) const {
  if (lookups_ != nullptr) return Lookup(lookups_->queries_by_id, id);
  return zel::FindInfoBy(Queries, id, &CZelObjectInfo::GetID);
}
// Searches only the direct entries of Queries, not the queries inside their unions.
CZelQueryInfo* CZelDatabaseInfo::FindQueryInfoBySrcName(const ZelString& src_name) const {
  if (lookups_ != nullptr) return Lookup(lookups_->queries_by_src_name, src_name);
  return zel::FindInfoBy(Queries, src_name, &CZelObjectInfo::GetSrcName);
}

// Passes the value to every table, selected or not; queries are not touched.
void CZelDatabaseInfo::SetTablesDone(int done) {
  for (auto& table : Tables) table->SetDone(done);
}
