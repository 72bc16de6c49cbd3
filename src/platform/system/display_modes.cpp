// Display modes from SDL: see display_modes.h.
#include "platform/system/display_modes.h"

#include <SDL.h>

namespace kv {

namespace {

D3DDISPLAYMODE FromSdl(const SDL_DisplayMode& m) {
  D3DDISPLAYMODE d;
  // Sizes and rates that are zero or negative become 0, because casting -1 straight to unsigned
  // would give 4294967295.
  d.width = m.w > 0 ? static_cast<std::uint32_t>(m.w) : 0;
  d.height = m.h > 0 ? static_cast<std::uint32_t>(m.h) : 0;
  d.refreshRate = m.refresh_rate > 0 ? static_cast<std::uint32_t>(m.refresh_rate) : 0;
  d.format = FormatFromSdlPixelFormat(m.format);
  return d;
}

}  // namespace

D3DFORMAT FormatFromSdlPixelFormat(std::uint32_t sdlFormat) {
  switch (sdlFormat) {
    case SDL_PIXELFORMAT_RGB888:  // 32-bit words with an unused top byte
      return D3DFMT_X8R8G8B8;
    case SDL_PIXELFORMAT_ARGB8888:
      return D3DFMT_A8R8G8B8;
    case SDL_PIXELFORMAT_RGB24:
      return D3DFMT_R8G8B8;
    case SDL_PIXELFORMAT_RGB565:
      return D3DFMT_R5G6B5;
    case SDL_PIXELFORMAT_RGB555:
      return D3DFMT_X1R5G5B5;
    case SDL_PIXELFORMAT_ARGB1555:
      return D3DFMT_A1R5G5B5;
    // Modes of other formats are not dropped: FromSdl keeps their size and rate, so
    // ReadDisplayModes can list entries marked D3DFMT_UNKNOWN.
    default:
      return D3DFMT_UNKNOWN;
  }
}

D3DDISPLAYMODE ReadDesktopMode() {
  SDL_DisplayMode m;
  // SDL fills m only on success, so a failure must return before FromSdl reads it.
  if (SDL_GetDesktopDisplayMode(0, &m) != 0) return D3DDISPLAYMODE{};
  return FromSdl(m);
}

DisplayModeList ReadDisplayModes() {
  DisplayModeList list;
  list.desktop = ReadDesktopMode();
  const int count = SDL_GetNumDisplayModes(0);
  // A negative count, SDL's error result, skips the loop and leaves modes empty.
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m;
    // A mode that SDL fails to read is skipped, so later positions in the list can be lower than
    // SDL's mode indices.
    if (SDL_GetDisplayMode(0, i, &m) == 0) list.modes.push_back(FromSdl(m));
  }
  return list;
}

DisplayModeList HeadlessDisplayModes() {
  static const std::uint32_t kSizes[][2] = {{640, 480},   {800, 600},  {1024, 768}, {1280, 720},
                                            {1280, 1024}, {1600, 900}, {1920, 1080}};
  DisplayModeList list;
  // The desktop's 1024x768 at 60 also appears among the modes built from kSizes.
  list.desktop = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
  for (const auto& s : kSizes)
    list.modes.push_back(D3DDISPLAYMODE{s[0], s[1], 60, D3DFMT_X8R8G8B8});
  return list;
}

}  // namespace kv
