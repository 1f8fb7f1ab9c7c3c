// The background threads of the data parts: every task run before Wait returns, and the
// failure reported being the first-posted task's, whatever finished first.
#include "host/runner/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>

namespace {

// What Wait throws, or "" when it returns.
std::string WaitFailure(CZelWorkPool& pool) {
  try {
    pool.Wait();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

TEST(WorkPoolTest, WaitReturnsOnceEveryTaskHasRun) {
  for (int threads : {1, 4}) {
    CZelWorkPool pool(threads);
    std::atomic<int> done{0};
    for (int i = 0; i < 100; ++i) pool.Post([&done] { ++done; });
    EXPECT_EQ(WaitFailure(pool), "");
    EXPECT_EQ(done.load(), 100);
    pool.Post([&done] { ++done; });
    EXPECT_EQ(WaitFailure(pool), "");
    EXPECT_EQ(done.load(), 101);
  }
}

TEST(WorkPoolTest, TheFirstPostedFailureIsReportedAndLaterTasksAreDropped) {
  CZelWorkPool pool(2);
  std::promise<void> second_failed;
  std::future<void> second_failure = second_failed.get_future();
  // The first task fails only after the second has.
  pool.Post([&second_failure] {
    second_failure.wait();
    throw std::runtime_error("first");
  });
  pool.Post([&second_failed] {
    second_failed.set_value();
    throw std::runtime_error("second");
  });
  EXPECT_EQ(WaitFailure(pool), "first");
  bool ran = false;
  pool.Post([&ran] { ran = true; });
  EXPECT_EQ(WaitFailure(pool), "first");
  EXPECT_FALSE(ran);
}

}  // namespace
