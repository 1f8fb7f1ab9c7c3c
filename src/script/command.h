// The framework's command: hands a raw SQL statement to the target.
#pragma once

#include <cstdint>

#include "platform/text.h"

class CZelDatabaseConnection;

class CZelCommand {
 public:
  virtual ~CZelCommand() = default;

  // Runs the statement on the target; the meaning of the result lies with the driver.
  virtual uint32_t ExecuteSQL(const ZelString& sql) = 0;
  // The connection the command runs on; not owned by the caller.
  virtual CZelDatabaseConnection* GetDatabaseConnection() const = 0;
};
