// Shows finished frames through a FrameSink on a thread of its own.
//
// Copying a frame into the window and waiting for the display took the main thread about
// a millisecond at 1920 x 1080 while the rendering threads sat idle; on this thread it
// overlaps the scene's next frame. One frame is in flight at a time: Show waits for the
// one before, so a caller alternating two buffers never rewrites the one being shown.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/frame_sink.h"

namespace kv {
namespace ref {

class Presenter {
 public:
  explicit Presenter(FrameSink* sink);  // borrowed, not null
  ~Presenter();                         // after the frame in flight has been shown
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Hands the sink `argb` (width * height words), which must stay unchanged until the
  // next Show or Wait returns.
  void Show(const std::uint32_t* argb, std::uint32_t width, std::uint32_t height);
  // Until the frame in flight, if any, has been shown.
  void Wait();

 private:
  void Loop();

  FrameSink* sink_;
  std::mutex mutex_;
  std::condition_variable posted_, shown_;
  const std::uint32_t* frame_ = nullptr;  // in flight while not null
  std::uint32_t width_ = 0, height_ = 0;
  bool stop_ = false;
  std::thread thread_;  // last: starts once the rest is set
};

}  // namespace ref
}  // namespace kv
