// A SQLite database made from SQL text, planned and built into its target as a conversion does,
// for the readers that work on a whole target (CHECK constraints, triggers).
#pragma once

#include <memory>
#include <string>

#include "host/plan/conversion_plan.h"
#include "host/plan/target_database.h"
#include "host/source/sqlite_source.h"
#include "host_test_util.h"

namespace zeltest {

class ConvertedTarget {
 public:
  // Makes the database from `sql`, opens it and builds its plan and target.
  explicit ConvertedTarget(const std::string& sql) {
    MakeDatabase(folder_.Path("source.db"), sql);
    source_ = std::make_unique<CZelSQLiteSource>(folder_.Path("source.db"));
    plan_ = PlanConversion(*source_, ZelPlanOptions{});
    ZelTargetOptions options;
    options.database = "shop";
    target_ = BuildTargetDatabase(plan_, options);
  }

  CZelSQLiteSource& Source() { return *source_; }
  const ZelConversionPlan& Plan() const { return plan_; }
  ZelTargetDatabase& Target() { return target_; }

 private:
  TempDir folder_;
  std::unique_ptr<CZelSQLiteSource> source_;
  ZelConversionPlan plan_;
  ZelTargetDatabase target_;
};

}  // namespace zeltest
