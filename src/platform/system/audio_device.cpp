// The silent audio device: see audio_device.h.
#include "platform/system/audio_device.h"

namespace kv {

bool AudioDevice::Create() {
  created_ = true;
  return true;
}

void AudioDevice::Release() {
  created_ = false;
}

}  // namespace kv
