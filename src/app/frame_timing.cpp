// Frame timings: see frame_timing.h.
#include "app/frame_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kv {

namespace {

// Collects per-frame wall-clock costs in milliseconds and turns them into a short text report. Add
// splits four timestamps into three durations and appends one to each vector, so the vectors stay
// the same length and one index means one frame. Report reads them through Percentile, which sorts
// a copy and leaves the recorded order alone.
double Ms(FrameTimings::Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

void FrameTimings::NotePresented(Clock::time_point presented) {
  // The field starts at -1, so a negative value means nothing was noted yet; later calls leave the
  // first time in place.
  if (firstPresentedMs_ < 0) firstPresentedMs_ = Ms(presented - start_);
}

void FrameTimings::Add(Clock::time_point frameStart, Clock::time_point updated,
                       Clock::time_point drawn, Clock::time_point presented) {
  // Must be tested before the push below, which ends the empty state.
  if (update_.empty()) {
    firstFrameMs_ = Ms(presented - start_);
    NotePresented(presented);
  }
  update_.push_back(Ms(updated - frameStart));
  draw_.push_back(Ms(drawn - updated));
  present_.push_back(Ms(presented - drawn));
}

double FrameTimings::Percentile(Part part, double p) const {
  const std::vector<double>& all = part == kUpdate ? update_ : part == kDraw ? draw_ : present_;
  if (all.empty()) return 0;
  std::vector<double> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  // With 5 frames, p 50 gives ceil(2.5) = 3, so index 2, the middle; p 99 gives ceil(4.95) = 5,
  // the largest.
  const double rank = std::ceil(p / 100.0 * static_cast<double>(sorted.size()));
  const std::size_t i = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
  return sorted[std::min(i, sorted.size() - 1)];
}

std::string FrameTimings::Report(const std::string& device, std::uint32_t width,
                                 std::uint32_t height) const {
  char text[512];
  std::snprintf(text, sizeof text,
                "timing: %zu frames at %ux%u on %s; first presented frame %.1f ms, "
                "first scene frame %.1f ms after start\n"
                "timing: update  median %.3f ms, p99 %.3f ms\n"
                "timing: draw    median %.3f ms, p99 %.3f ms\n"
                "timing: present median %.3f ms, p99 %.3f ms\n",
                Count(), width, height, device.c_str(), FirstPresentedMs(), firstFrameMs_, Percentile(kUpdate, 50),
                Percentile(kUpdate, 99), Percentile(kDraw, 50), Percentile(kDraw, 99),
                Percentile(kPresent, 50), Percentile(kPresent, 99));
  return text;
}

}  // namespace kv
