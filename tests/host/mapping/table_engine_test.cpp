/*
 * Checks that EngineProblem takes InnoDB in any letter case and answers the same end of a sentence
 * for anything else.
 */
#include "host/mapping/table_engine.h"

#include <gtest/gtest.h>

namespace {

TEST(TableEngineTest, TakesInnoDBAlone) {
  for (const char* engine : {"InnoDB", "innodb", "INNODB", "iNnOdB"}) {
    EXPECT_EQ(EngineProblem(engine), "") << engine;
  }
  // The whole text must match: a blank, an option or a semicolon after the name is refused.
  for (const char* engine :
       {"", "MyISAM", "MEMORY", "InnoDB ", "InnoDB ROW_FORMAT=COMPRESSED", "Aria", "InnoDB;"}) {
    EXPECT_EQ(EngineProblem(engine),
              "is not InnoDB, the one engine that tables are written with (InnoDB alone keeps "
              "the foreign keys)")
        << engine;
  }
  EXPECT_EQ(kTableEngine, "InnoDB");
}

}  // namespace
