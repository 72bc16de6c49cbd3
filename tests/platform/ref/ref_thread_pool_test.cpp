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

}  // namespace
}  // namespace ref
}  // namespace kv
