// The done mark of each table is the one state that several threads touch: worker threads
// read and set their table's mark while the database info sets all of them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "test_infos.h"

namespace {

using zel_test::TestDatabaseInfo;

TEST(DoneMarkTest, WorkersAndSetTablesDoneShareTheMarks) {
  TestDatabaseInfo db;
  for (int i = 0; i < 4; ++i) db.AddTable(zel::Format(u"t%d", {i}));

  constexpr int kRounds = 2000;
  std::atomic<int> seen_other{0};
  std::vector<std::thread> workers;
  for (size_t w = 0; w < db.Tables.size(); ++w) {
    CZelTableInfo* table = db.Tables[w].get();
    workers.emplace_back([table, &seen_other] {
      for (int round = 0; round < kRounds; ++round) {
        const int done = table->GetDone();
        if (done != 0 && done != 1 && done != 2) seen_other.fetch_add(1);
        table->SetDone(2);
      }
    });
  }
  for (int round = 0; round < kRounds; ++round) db.SetTablesDone(round % 2);
  for (auto& worker : workers) worker.join();

  EXPECT_EQ(seen_other.load(), 0);
  db.SetTablesDone(5);
  for (const auto& table : db.Tables) EXPECT_EQ(table->GetDone(), 5);
}

}  // namespace
