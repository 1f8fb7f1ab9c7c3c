// A fixed number of background threads that run the tasks given to them, first given first
// begun: work that overlaps the conversion's writing (the data parts' compression).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CZelWorkPool {
 public:
  // Starts `threads` threads (at least 1). Throws CZelHostError when the system cannot start
  // them (none is left running then).
  explicit CZelWorkPool(int threads);
  CZelWorkPool(const CZelWorkPool&) = delete;
  CZelWorkPool& operator=(const CZelWorkPool&) = delete;
  // Drops the tasks not yet begun, waits for the running ones and joins the threads; never
  // throws, so that no thread outlives the pool also while an exception unwinds.
  ~CZelWorkPool();

  // Queues `task`, which may run at once on another thread; what it touches must stay valid
  // until Wait has returned or the pool is destroyed. Once a task has thrown, the tasks not
  // yet begun are dropped, and so are those posted afterwards.
  void Post(std::function<void()> task);
  // Waits until every task posted so far has run or been dropped. Then rethrows what the task
  // posted first among those that threw has thrown, if any (again at every later Wait). What
  // the tasks wrote is visible to the caller once Wait returns.
  void Wait();

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable work_;                                 // a task queued, or the pool stops
  std::condition_variable idle_;                                 // a task done
  std::deque<std::pair<int64_t, std::function<void()>>> queue_;  // with the order posted
  int64_t posted_ = 0;
  int64_t running_ = 0;
  bool stopping_ = false;
  int64_t failed_order_ = -1;  // the order of the first-posted task that threw; -1: none
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;
};
