// The silent audio device: see audio_device.h.
#include "platform/system/audio_device.h"

#include <SDL.h>

#include <cstring>

namespace kv {

namespace {

void Silence(void*, Uint8* stream, int len) { std::memset(stream, 0, static_cast<size_t>(len)); }

}  // namespace

bool AudioDevice::Create() {
  Release();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  subsystemStarted_ = true;
  SDL_AudioSpec want{};
  want.freq = 22050;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &Silence;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    Release();
    return false;
  }
  return true;  // left paused: the callback never runs and nothing is played
}

void AudioDevice::Release() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystemStarted_ = false;
}

}  // namespace kv
