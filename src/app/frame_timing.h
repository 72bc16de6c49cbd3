// Benchmark figures of a fixed-length run (--frames): the wall-clock cost of
// every rendered frame split into update, draw and present, and the times from
// the program's start to its first presented frame (the loading picture) and to
// its first scene frame, reported once at the end.
//
// Only measures; the scene's own time still comes from the frame timer. The
// framework feeds it and prints the report. Depends on nothing but the
// standard library.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

class FrameTimings {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FrameTimings(Clock::time_point start = Clock::now()) : start_(start) {}

  // A picture shown before the scene (the loading screen); only the first counts.
  void NotePresented(Clock::time_point presented);
  // One presented frame; the first also fixes the time to the first scene frame.
  void Add(Clock::time_point frameStart, Clock::time_point updated, Clock::time_point drawn,
           Clock::time_point presented);

  std::size_t Count() const { return update_.size(); }
  // Nearest-rank percentile (0-100) in milliseconds of one of the three parts.
  enum Part { kUpdate, kDraw, kPresent };
  double Percentile(Part part, double p) const;
  double FirstFrameMs() const { return firstFrameMs_; }
  // The first Present of any kind; the first scene frame when nothing came before it.
  double FirstPresentedMs() const { return firstPresentedMs_ >= 0 ? firstPresentedMs_ : firstFrameMs_; }

  // Three lines, e.g. "timing: update median 0.012 ms, p99 0.031 ms".
  std::string Report(const std::string& device, std::uint32_t width, std::uint32_t height) const;

 private:
  Clock::time_point start_;
  double firstFrameMs_ = 0;
  double firstPresentedMs_ = -1;  // none yet
  std::vector<double> update_, draw_, present_;
};

}  // namespace kv
