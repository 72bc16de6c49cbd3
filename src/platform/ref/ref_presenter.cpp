// Presenting thread: see ref_presenter.h.
#include "platform/ref/ref_presenter.h"

namespace kv {
namespace ref {

Presenter::Presenter(FrameSink* sink) : sink_(sink), thread_([this] { Loop(); }) {}

Presenter::~Presenter() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Waiting before setting stop_ lets the last frame finish, so Loop finds frame_ null and
    // returns, and join cannot hang.
    shown_.wait(lock, [&] { return frame_ == nullptr; });
    stop_ = true;
  }
  posted_.notify_one();
  thread_.join();
}

void Presenter::Show(const std::uint32_t* argb, std::uint32_t width, std::uint32_t height) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    shown_.wait(lock, [&] { return frame_ == nullptr; });
    // A non-null frame_ marks the slot as taken, so width_ and height_ are set under the same
    // lock.
    frame_ = argb;
    width_ = width;
    height_ = height;
  }
  posted_.notify_one();
}

void Presenter::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  shown_.wait(lock, [&] { return frame_ == nullptr; });
}

void Presenter::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    posted_.wait(lock, [&] { return stop_ || frame_ != nullptr; });
    if (frame_ == nullptr) return;  // stopping, nothing in flight
    const std::uint32_t* frame = frame_;
    const std::uint32_t width = width_, height = height_;
    // frame_ stays set while the lock is released, so Show and Wait still block until ShowFrame
    // returns.
    lock.unlock();
    sink_->ShowFrame(frame, width, height);
    lock.lock();
    frame_ = nullptr;
    // Show, Wait and the destructor may all be waiting here.
    shown_.notify_all();
  }
}

}  // namespace ref
}  // namespace kv
