// Thread pool: see ref_thread_pool.h.
#include "platform/ref/ref_thread_pool.h"

#include <time.h>

namespace kv {
namespace ref {

// Runs index ranges on worker threads and the calling thread. Begin publishes a batch under the
// mutex and bumps generation_, which wakes sleeping workers; they and the caller then claim
// indices from an atomic counter without locking. Chain adds a second batch to the same run, and
// End joins the work, waits for busy workers and clears both slots.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

ThreadPool::ThreadPool(unsigned threads) {
  // hardware_concurrency may return 0, hence the floor of one. The caller counts as a thread, so 4
  // threads start 3 workers.
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 1; i < threads; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

void ThreadPool::RunIndices() {
  // The count is reloaded on every pass, so a batch chained meanwhile is picked up without
  // sleeping again.
  for (int b = 0; b < batchCount_.load(std::memory_order_acquire); ++b) {
    Batch& batch = batches_[b];
    for (int i = batch.next.fetch_add(1); i < batch.count; i = batch.next.fetch_add(1))
      (*batch.body)(i);
  }
}

void ThreadPool::WorkerLoop() {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Comparing generations rather than waiting for a bare signal keeps a batch published while
      // this worker was busy from being missed.
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      ++busy_;
    }
    RunIndices();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (--busy_ == 0) done_.notify_all();
    }
  }
}

void ThreadPool::ParallelFor(int n, const std::function<void(int)>& body) {
  if (n <= 0) return;
  if (workers_.empty() || n == 1) {
    for (int i = 0; i < n; ++i) body(i);
    return;
  }
  Begin(n, body);
  End();
}

void ThreadPool::Begin(int n, const std::function<void(int)>& body) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batches_[0].body = &body;
    batches_[0].count = n;
    batches_[0].next.store(0);
    // Stored after the batch fields: a thread that reads the new count with acquire also sees
    // body, count and next.
    batchCount_.store(1, std::memory_order_release);
    ++generation_;
  }
  if (!workers_.empty() && n > 0) wake_.notify_all();
}

void ThreadPool::Chain(int n, const std::function<void(int)>& body) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batches_[1].body = &body;
    batches_[1].count = n;
    batches_[1].next.store(0);
    batchCount_.store(2, std::memory_order_release);
    ++generation_;  // wakes the threads already done with the first
  }
  if (!workers_.empty() && n > 0) wake_.notify_all();
}

bool ThreadPool::RunOne() {
  for (int b = 0; b < batchCount_.load(std::memory_order_acquire); ++b) {
    Batch& batch = batches_[b];
    const int i = batch.next.fetch_add(1);
    if (i < batch.count) {
      (*batch.body)(i);
      return true;
    }
  }
  return false;
}

void ThreadPool::End() {
  RunIndices();
  std::unique_lock<std::mutex> lock(mutex_);
  // Workers that woke late find no index left; wait for those still running one.
  done_.wait(lock, [&] { return busy_ == 0; });
  batchCount_.store(0, std::memory_order_relaxed);
  batches_[0].body = batches_[1].body = nullptr;
}

}  // namespace ref
}  // namespace kv
