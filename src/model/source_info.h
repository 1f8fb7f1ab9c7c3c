// The common base of the infos that own or read fields: tables and queries. It adds the
// field lookups and the check that other infos reach through CheckCorrect.
#pragma once

#include "model/object_info.h"

class CZelSourceInfo : public CZelObjectInfo {
 public:
  CZelSourceInfo() = default;
  CZelSourceInfo(const CZelSourceInfo& other) = default;

  CZelSourceInfo* Clone(int only_selected) const override = 0;

  // The first field whose GetID equals `id` without regard to case, or null. A query answers
  // null. The result stays owned by its table.
  virtual CZelObjectInfo* GetFieldInfoByID(const ZelString& id) const = 0;
  // The same with GetName (case mode applied).
  virtual CZelObjectInfo* GetFieldInfoByName(const ZelString& name) const = 0;
  // The same with GetSrcName. A query answers with a field it reads, or with one of its
  // named queries (then a query info).
  virtual CZelObjectInfo* GetFieldInfoBySrcName(const ZelString& src_name) const = 0;
  // The verdict of the object and, for a table, of its children; nonzero `all_fields` makes a
  // table report an unselected field as teSourceMissing.
  virtual ZelTypeErrors CheckCorrect(int all_fields) const = 0;
};
