/*
 * Worker threads take tasks from the front of one queue under a mutex, run them with it released,
 * and book the result under it again. Post feeds that queue, and Wait sleeps until it is empty
 * with nothing running. The first failure empties the queue and stays stored, so later posts are
 * dropped.
 */
#include "host/runner/work_pool.h"

#include <algorithm>
#include <system_error>

#include "host/base/host_error.h"

CZelWorkPool::CZelWorkPool(int threads) {
  try {
    for (int i = 0; i < std::max(threads, 1); ++i) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error& error) {
    {
      // A constructor that throws gets no destructor call, and destroying a joinable std::thread
      // terminates the process, so the threads already started are stopped and joined here.
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    throw CZelHostError(std::string("The background threads cannot be started: ") + error.what() +
                        ".");
  }
}

CZelWorkPool::~CZelWorkPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void CZelWorkPool::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t order = posted_++;
    if (failure_) return;
    queue_.emplace_back(order, std::move(task));
  }
  work_.notify_one();
}

void CZelWorkPool::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
  if (failure_) std::rethrow_exception(failure_);
}

void CZelWorkPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    auto [order, task] = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    std::exception_ptr thrown;
    try {
      task();
    } catch (...) {
      thrown = std::current_exception();
    }
    // The task's captures go before the caller can learn that it is done.
    task = nullptr;
    lock.lock();
    --running_;
    // Tasks can fail in another order than posted: if 5 throws first and 3, begun earlier, throws
    // after it, 3 replaces it.
    if (thrown && (failed_order_ < 0 || order < failed_order_)) {
      failed_order_ = order;
      failure_ = thrown;
    }
    if (failure_) queue_.clear();
    if (queue_.empty() && running_ == 0) idle_.notify_all();
  }
}
