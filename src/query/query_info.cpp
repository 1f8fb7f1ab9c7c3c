/*
 * Copies and maintains a query's own state: clause lists, SQL text, limit, numbers and the link to
 * the database info. Source lookups go through that link, which is not owned, and answer null
 * without it. The methods that walk into further queries open with a CZelQueryVisit and return
 * when it was not entered, so queries that reach each other do not recurse forever.
 */
#include "query/query_info.h"

#include "model/database_info.h"
#include "query/query_visit.h"

namespace {

using ItemList = std::vector<std::unique_ptr<SelectItem>>;

void CloneItems(const ItemList& from, ItemList& to) {
  to.reserve(from.size());
  for (const auto& item : from) to.emplace_back(item->Clone());
}

}  // namespace

CZelQueryInfo::CZelQueryInfo() = default;

CZelQueryInfo::CZelQueryInfo(const CZelQueryInfo& other, int /*only_selected*/)
    : CZelSourceInfo(other),
      short_number_(other.short_number_),
      database_info_(other.database_info_),
      sql_(other.sql_),
      has_limit_(other.has_limit_),
      number_a_(other.number_a_),
      limit_offset_(other.limit_offset_),
      limit_count_(other.limit_count_),
      select_mode_(other.select_mode_),
      number_b_(other.number_b_) {
  SubQueries.reserve(other.SubQueries.size());
  for (const auto& sub : other.SubQueries) SubQueries.emplace_back(sub->Clone(0));
  for (const auto& [key, id] : other.SourceIDs) SourceIDs.Set(key, id);
  for (const auto& [key, query] : other.NamedQueries) {
    // A null named query keeps its key in the copy, again with a null value, so the map order
    // stays the same.
    NamedQueries.Set(key, std::unique_ptr<CZelQueryInfo>(query ? query->Clone(0) : nullptr));
  }
  for (const auto& [key, column] : other.ColumnRefs) {
    ColumnRefs.Set(key, column ? std::make_unique<CFieldObject>(*column) : nullptr);
  }
  CloneItems(other.SelectItems, SelectItems);
  CloneItems(other.FromItems, FromItems);
  CloneItems(other.OrderByItems, OrderByItems);
  CloneItems(other.GroupByItems, GroupByItems);
  CloneItems(other.SubQueryItems, SubQueryItems);
  CloneItems(other.AuxItems, AuxItems);
  // The WHERE root is copied as a plain item: only its base part and its (cloned) children.
  if (other.WhereItem) {
    WhereItem = std::make_unique<SelectItem>(static_cast<const SelectItem&>(*other.WhereItem));
  }
  Unions.reserve(other.Unions.size());
  for (const auto& u : other.Unions) Unions.push_back(std::make_unique<CZelQueryUnionInfo>(*u));
}

CZelQueryInfo::~CZelQueryInfo() = default;

void CZelQueryInfo::UnSerialize(CZelSerializer& serializer, CZelClassFactory& factory) {
  CZelObjectInfo::UnSerialize(serializer, factory);
}

// The result is a raw pointer that the caller must take over, as the copy constructor does by
// putting it straight into a unique_ptr.
CZelQueryInfo* CZelQueryInfo::Clone(int only_selected) const {
  return new CZelQueryInfo(*this, only_selected);
}

bool CZelQueryInfo::operator==(const CZelObjectInfo& /*other*/) const { return true; }

bool CZelQueryInfo::operator!=(const CZelObjectInfo& other) const { return !(*this == other); }

CZelObjectInfo* CZelQueryInfo::GetFieldInfoByID(const ZelString& /*id*/) const { return nullptr; }

CZelObjectInfo* CZelQueryInfo::GetFieldInfoByName(const ZelString& /*name*/) const {
  return nullptr;
}

// The qualified name fixes the call to this class's check, even when a derived class overrides
// GetCorrect.
ZelTypeErrors CZelQueryInfo::CheckCorrect(int /*all_fields*/) const {
  return CZelQueryInfo::GetCorrect();
}

ZelString CZelQueryInfo::BuildQuerySQL() { return ZelString(); }

ZelString CZelQueryInfo::GetReservedText() const { return ZelString(); }

void CZelQueryInfo::SerializeQuery(CZelSerializer& serializer, int /*flags*/) const {
  CZelObjectInfo::Serialize(serializer);
}

void CZelQueryInfo::Configure(const CZelQueryInfo& source) { CopyFrom(source); }

void CZelQueryInfo::SetDatabaseInfo(CZelDatabaseInfo* database) { database_info_ = database; }

CZelDatabaseInfo* CZelQueryInfo::GetDatabaseInfo() const { return database_info_; }

ZelString CZelQueryInfo::GetSQL() const { return sql_; }

namespace {

// The text with each CR LF pair between tokens made one blank. Literals and quoted names
// ('...', "...", `...`, [...], a doubled quote standing for one) keep theirs, since there the
// pair is part of the value; so does the pair that ends a "--" comment, which would otherwise
// run on over the rest of the statement.
ZelString JoinLinesBetweenTokens(const ZelString& sql) {
  ZelString joined;
  joined.reserve(sql.size());
  size_t i = 0;
  while (i < sql.size()) {
    const char16_t c = sql[i];
    // Only the complete pair is replaced; a lone CR or a lone LF is copied like other characters.
    if (c == u'\r' && i + 1 < sql.size() && sql[i + 1] == u'\n') {
      joined += u' ';
      i += 2;
      continue;
    }
    // The character that ends the quoted piece starting here, or 0 when none starts.
    char16_t close = 0;
    if (c == u'\'' || c == u'"' || c == u'`') close = c;
    if (c == u'[') close = u']';
    if (close != 0) {
      // Up to the closing quote; a doubled quote stays inside. Unclosed: to the end.
      size_t end = i + 1;
      while (end < sql.size()) {
        if (sql[end] == close) {
          // For 'it''s' the opening quote is at 0, the pair at 3 and 4 is stepped over, and the
          // quote at 6 closes. End is then 7, so all seven characters are copied unchanged.
          if (close != u']' && end + 1 < sql.size() && sql[end + 1] == close) {
            end += 2;
            continue;
          }
          ++end;
          break;
        }
        ++end;
      }
      joined.append(sql, i, end - i);
      // Going on behind the whole piece keeps a "--" inside a literal from being taken for a
      // comment.
      i = end;
      continue;
    }
    // The comment is copied as a whole, so an apostrophe in it, as in "-- don't", does not open a
    // literal that would swallow the following lines.
    if (c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') {
      size_t end = sql.find(u'\n', i);
      // The line feed belongs to the copied part, hence the + 1. A comment on the last line has
      // none and runs to the end of the text; npos has to be handled first, since adding 1 to it
      // would wrap to 0.
      end = end == ZelString::npos ? sql.size() : end + 1;
      joined.append(sql, i, end - i);
      i = end;
      continue;
    }
    joined += c;
    ++i;
  }
  return joined;
}

}  // namespace

// Trimming follows joining, so blanks made from line ends at the end of the text go too: "SELECT
// a", CR LF, "FROM t", CR LF first becomes "SELECT a FROM t " and is stored without the last
// blank.
void CZelQueryInfo::SetSQL(const ZelString& sql) {
  sql_ = zel::TrimRight(JoinLinesBetweenTokens(sql));
}

int32_t CZelQueryInfo::GetTag() const { return tag_; }
void CZelQueryInfo::SetTag(int32_t tag) { tag_ = tag; }
int32_t CZelQueryInfo::GetSelectMode() const { return select_mode_; }
void CZelQueryInfo::SetSelectMode(int32_t mode) { select_mode_ = mode; }
int16_t CZelQueryInfo::GetShortNumber() const { return short_number_; }
void CZelQueryInfo::SetShortNumber(int16_t number) { short_number_ = number; }
int32_t CZelQueryInfo::GetNumberA() const { return number_a_; }
void CZelQueryInfo::SetNumberA(int32_t number) { number_a_ = number; }
int32_t CZelQueryInfo::GetNumberB() const { return number_b_; }
void CZelQueryInfo::SetNumberB(int32_t number) { number_b_ = number; }
int32_t CZelQueryInfo::GetNumberC() const { return number_c_; }
void CZelQueryInfo::SetNumberC(int32_t number) { number_c_ = number; }

// The flag tells a stored limit of 0, 0 from no limit at all; GetLimit returns 0, 0 in both cases,
// so ask HasLimit first.
void CZelQueryInfo::SetLimit(int32_t offset, int32_t count) {
  has_limit_ = 1;
  limit_offset_ = offset;
  limit_count_ = count;
}

void CZelQueryInfo::GetLimit(int32_t& offset, int32_t& count) const {
  offset = limit_offset_;
  count = limit_count_;
}

int32_t CZelQueryInfo::HasLimit() const { return has_limit_; }

CZelSourceInfo* CZelQueryInfo::FindSourceByID(const ZelString& id) const {
  if (database_info_ == nullptr) return nullptr;
  if (CZelTableInfo* table = database_info_->FindTableInfoByID(id)) return table;
  return database_info_->FindQueryInfoByID(id);
}

CZelSourceInfo* CZelQueryInfo::FindSourceBySrcName(const ZelString& src_name) const {
  if (database_info_ == nullptr) return nullptr;
  if (CZelTableInfo* table = database_info_->FindTableInfoBySrcName(src_name)) return table;
  return database_info_->FindQueryInfoBySrcName(src_name);
}

void CZelQueryInfo::UpdateSourceIDs() {
  CZelQueryVisit visit(this, ZelQueryWalk::kUpdateSourceIDs);
  if (!visit.Entered()) return;
  // Sub-queries come before the test of this query's link because each uses its own database info;
  // they are updated even when this query has none.
  for (const auto& sub : SubQueries) {
    if (sub) sub->UpdateSourceIDs();
  }
  if (database_info_ == nullptr) return;
  // The entry is bound by reference, so the new ID is written into the map itself. FindField
  // without a table and GetCorrect look sources up by this value, so an outdated ID can make an
  // existing source count as missing.
  for (auto& [src_name, id] : SourceIDs) {
    if (CZelTableInfo* table = database_info_->FindTableInfoBySrcName(src_name)) {
      id = table->GetID();
    } else if (CZelQueryInfo* query = database_info_->FindQueryInfoBySrcName(src_name)) {
      id = query->GetID();
    }
  }
}

namespace {

// Gives the queries of sub-query and union items (kinds 6 and 8) in `items` and their
// children the database info; union queries pass it on inside.
void PropagateInto(const ItemList& items, CZelDatabaseInfo* database) {
  for (const auto& item : items) {
    if (!item) continue;
    if (item->GetKind() == kSelectItemSubQuery) {
      // The kind alone does not prove the class; an item of another class, or one without a query,
      // is passed over and only its children are visited.
      if (auto* sub = dynamic_cast<SelectItemSubQuery*>(item.get()); sub && sub->GetQuery()) {
        sub->GetQuery()->SetDatabaseInfo(database);
      }
    } else if (item->GetKind() == kSelectItemUnion) {
      if (auto* u = dynamic_cast<SelectItemUnion*>(item.get()); u && u->GetQuery()) {
        // The link must be set first, because PropagateDatabaseInfo hands down the query's own
        // link; in the reverse order the deeper queries would get the previous one.
        u->GetQuery()->SetDatabaseInfo(database);
        u->GetQuery()->PropagateDatabaseInfo();
      }
    }
    // Children are visited whatever the item's kind, so a sub-query nested inside an expression is
    // reached as well.
    PropagateInto(item->Children, database);
  }
}

}  // namespace

// SetDatabaseInfo only stores the link, so this has to be called after it, and again after items
// with queries are added. A null link is handed down like any other.
void CZelQueryInfo::PropagateDatabaseInfo() {
  CZelQueryVisit visit(this, ZelQueryWalk::kPropagate);
  if (!visit.Entered()) return;
  for (const ItemList* list :
       {&SelectItems, &FromItems, &OrderByItems, &GroupByItems, &SubQueryItems, &AuxItems}) {
    PropagateInto(*list, database_info_);
  }
  // The WHERE root only holds the parts of the condition, so the walk starts at its children.
  if (WhereItem) PropagateInto(WhereItem->Children, database_info_);
}

// The property is stored as text: 12 becomes "12".
void CZelQueryInfo::SetDatabaseProperty(const ZelString& name, int number) {
  if (database_info_ == nullptr) return;
  database_info_->Properties.Set(name, zel::Format(u"%d", {number}));
}
