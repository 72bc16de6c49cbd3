// The scene's audio device: opened in the design's format and kept silent.
//
// 2 channels, 22050 samples per second, 16-bit signed samples; nothing is ever
// played. Every failure is silent: the scene runs without audio.
#pragma once

#include <cstdint>

namespace kv {

class AudioDevice {
 public:
  AudioDevice() = default;
  ~AudioDevice() { Release(); }
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Opens the default playback device; false (silently) when there is none.
  bool Create();
  // Closes it; releasing an absent device does nothing.
  void Release();
  bool Open() const { return device_ != 0; }

 private:
  std::uint32_t device_ = 0;  // SDL audio device id; 0 = none
  bool subsystemStarted_ = false;
};

}  // namespace kv
