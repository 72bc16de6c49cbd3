// A persistent pool of worker threads for the reference device.
//
// ParallelFor hands out the indices 0..n-1 to the workers and the calling
// thread, each index to exactly one of them, and returns when all are done.
// Which thread runs an index is left to timing; callers make sure the result
// does not depend on it (the rasterizer gives each thread whole tiles).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kv {
namespace ref {

// Processor time of the calling thread in milliseconds (cost reports: unlike the wall
// clock it leaves out the time the thread waits for a core on a loaded machine).
double ThreadCpuMs();

class ThreadPool {
 public:
  // threads: total threads including the caller; 0 picks the number of cores.
  explicit ThreadPool(unsigned threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  unsigned ThreadCount() const { return static_cast<unsigned>(workers_.size()) + 1; }
  void ParallelFor(int n, const std::function<void(int)>& body);
  // ParallelFor in parts, for a caller with work of its own that depends on the indices:
  // Begin hands the indices to the workers and returns at once (body must live until End),
  // RunOne runs the next index not taken yet on the caller (false when none is left), and
  // End runs those still left and returns when all are done. No ParallelFor or Begin in
  // between.
  void Begin(int n, const std::function<void(int)>& body);
  // A second set of indices after those of Begin, taken by the threads as they run out of
  // the first (once per Begin); End waits for both.
  void Chain(int n, const std::function<void(int)>& body);
  bool RunOne();
  void End();

 private:
  void WorkerLoop();
  void RunIndices();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::uint64_t generation_ = 0;
  bool stop_ = false;
  int busy_ = 0;
  struct Batch {
    const std::function<void(int)>* body = nullptr;
    int count = 0;
    std::atomic<int> next{0};
  };
  Batch batches_[2];
  std::atomic<int> batchCount_{0};  // of batches_ handed out since Begin
};

}  // namespace ref
}  // namespace kv
