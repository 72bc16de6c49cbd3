// The silent audio device: see audio_device.h.
#include "platform/system/audio_device.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace kv {

namespace {

void Silence(void*, Uint8* stream, int len) {
  std::memset(stream, 0, static_cast<size_t>(len));
}

// SDL's audio start-up, but without the drivers that cannot work here: the file-writing and
// null drivers never, and the sound-card drivers only when there is a sound card (their
// libraries write complaints to stderr otherwise, and failures here are to be silent).
bool StartAudio() {
  const char* chosen = std::getenv("SDL_AUDIODRIVER");
  if (chosen != nullptr && chosen[0] != '\0') return SDL_AudioInit(chosen) == 0;
  const bool soundCard = access("/dev/snd", F_OK) == 0;
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
    const char* name = SDL_GetAudioDriver(i);
    if (name == nullptr || !std::strcmp(name, "disk") || !std::strcmp(name, "dummy")) continue;
    if (!soundCard && (!std::strcmp(name, "alsa") || !std::strcmp(name, "sndio"))) continue;
    if (SDL_AudioInit(name) == 0) return true;
  }
  return false;
}

}  // namespace

bool AudioDevice::Create() {
  Release();
  if (!StartAudio()) return false;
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
  if (subsystemStarted_) SDL_AudioQuit();
  subsystemStarted_ = false;
}

}  // namespace kv
