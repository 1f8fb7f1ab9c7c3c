// The checked step from a framework info to this driver's class of it, for the operations that
// take only this driver's infos.
#pragma once

#include "frame/exception.h"
#include "model/db_types.h"

namespace zel {

// `info` as this driver's class `Mine`. Throws CZelMySQLPHPException kErrMemory (-3) for a
// null `info`, and kErrWrongDatabaseType (2) when it reports another database kind than 4 or
// is not of class `Mine`. The result is `info` itself, still owned by its owner.
template <typename Mine, typename Info>
const Mine& AsDriverInfo(const Info* info) {
  if (info == nullptr) throw CZelMySQLPHPException(kErrMemory);
  const auto* mine = dynamic_cast<const Mine*>(info);
  if (info->GetDBType() != kDBTypeMySQLPHP || mine == nullptr) {
    throw CZelMySQLPHPException(kErrWrongDatabaseType);
  }
  return *mine;
}

}  // namespace zel
