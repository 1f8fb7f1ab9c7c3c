// A row filter of one table: an ordered list of conditions and a free SQL condition text
// with a flag that says whether that text is used. Rendering belongs to the database's own
// filter classes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/class_factory.h"
#include "model/db_types.h"
#include "model/serializer.h"
#include "platform/text.h"
#include "query/filter_item_info.h"

class CZelFilterInfo {
 public:
  // No conditions, empty SQLQuery, UseSQLQuery 0.
  CZelFilterInfo() = default;
  // Appends a Clone of each condition of `other` in order and copies SQLQuery and
  // UseSQLQuery.
  CZelFilterInfo(const CZelFilterInfo& other);
  CZelFilterInfo& operator=(const CZelFilterInfo& other) = delete;
  // Deletes every condition.
  virtual ~CZelFilterInfo();

  // The filter's database kind; its owner saves it as "DBType".
  virtual DBTypes GetDBType() const = 0;
  // The filter as statement text, supplied by each database's filter class.
  virtual ZelString BuildFilterSQL() const = 0;
  // Writes "SQLQuery", "UseSQLQuery" and one section "Condition%d" (1, 2, ...) per
  // condition, inside the section that the owner opened for the filter.
  virtual void Serialize(CZelSerializer& serializer) const;
  // Deletes the conditions held, reads the two keys, then takes every sub-section as a
  // condition made by the factory's CreateFilterItemInfo with GetDBType(); a kind the
  // factory does not know (null) is skipped.
  virtual void UnSerialize(CZelSerializer& serializer, CZelClassFactory& factory);
  // A new filter of the same class; the caller owns it.
  virtual CZelFilterInfo* Clone() const = 0;

  // Deletes every condition and empties the list.
  void RemoveAll();
  ZelString GetSQLQuery() const;
  void SetSQLQuery(const ZelString& sql);
  int32_t GetUseSQLQuery() const;
  void SetUseSQLQuery(int32_t use);

  // The conditions in order, owned; users walk and append to it directly.
  std::vector<std::unique_ptr<CZelFilterItemInfo>> Conditions;

 private:
  ZelString sql_query_;
  int32_t use_sql_query_ = 0;
};
