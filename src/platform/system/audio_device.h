// The scene's audio device: the object the scene creates and releases, silent.
//
// Nothing is ever played, so no playback stream is opened at all: a stream that
// only carries silence would keep the sound server's sink running all night and
// show in the user's mixer. Create and Release keep their places in the scene's
// lifecycle; there is no device behind them.
#pragma once

namespace kv {

class AudioDevice {
 public:
  AudioDevice() = default;
  ~AudioDevice() { Release(); }
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Always succeeds: there is nothing to open.
  bool Create();
  // Forgets it; releasing an absent device does nothing.
  void Release();
  bool Open() const { return created_; }

 private:
  bool created_ = false;
};

}  // namespace kv
