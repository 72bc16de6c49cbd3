// The reference device's thread pool: every index runs exactly once, whoever runs it, also
// when the caller takes indices itself between Begin and End (the binning of set-up chunks).
#include "platform/ref/ref_thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kv {
namespace ref {
namespace {

TEST(RefThreadPool, BeginRunOneEndRunEveryIndexOnce) {
  for (unsigned threads : {1u, 2u, 8u}) {
    ThreadPool pool(threads);
    for (int round = 0; round < 20; ++round) {
      const int n = round % 5 == 0 ? 0 : 37 * round;
      std::vector<std::atomic<int>> runs(n);
      std::atomic<int> done{0};
      const std::function<void(int)> body = [&](int i) {
        runs[i].fetch_add(1);
        done.fetch_add(1, std::memory_order_release);
      };
      pool.Begin(n, body);
      // The caller waits for the first half the way the binning waits for its chunks,
      // running indices itself meanwhile; with one thread it has to.
      while (done.load(std::memory_order_acquire) < n / 2)
        if (!pool.RunOne()) std::this_thread::yield();
      pool.End();
      EXPECT_FALSE(pool.RunOne()) << threads << " threads";
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(runs[i].load(), 1) << threads << " threads, index " << i;
      // An ordinary ParallelFor after it still runs everything.
      std::atomic<int> total{0};
      pool.ParallelFor(n + 1, [&](int) { total.fetch_add(1); });
      EXPECT_EQ(total.load(), n + 1);
    }
  }
}

// A second set chained after the first (the next frame's geometry after the last frame's
// tiles): every index of both runs once, the caller can wait for the first set alone while
// taking indices itself, and End waits for both.
TEST(RefThreadPool, AChainedSetRunsAfterTheFirstAndEndWaitsForBoth) {
  for (unsigned threads : {1u, 2u, 8u}) {
    ThreadPool pool(threads);
    for (int round = 0; round < 10; ++round) {
      const int n1 = 5 + 13 * round, n2 = round % 3 == 0 ? 0 : 29 * round;
      std::vector<std::atomic<int>> first(n1), second(n2);
      std::atomic<int> firstDone{0};
      const std::function<void(int)> a = [&](int i) {
        first[i].fetch_add(1);
        firstDone.fetch_add(1, std::memory_order_release);
      };
      const std::function<void(int)> b = [&](int i) { second[i].fetch_add(1); };
      pool.Begin(n1, a);
      pool.Chain(n2, b);
      while (firstDone.load(std::memory_order_acquire) < n1)
        if (!pool.RunOne()) std::this_thread::yield();
      pool.End();
      for (int i = 0; i < n1; ++i) ASSERT_EQ(first[i].load(), 1) << threads << " threads";
      for (int i = 0; i < n2; ++i) ASSERT_EQ(second[i].load(), 1) << threads << " threads";
      EXPECT_FALSE(pool.RunOne());
    }
  }
}

}  // namespace
}  // namespace ref
}  // namespace kv
