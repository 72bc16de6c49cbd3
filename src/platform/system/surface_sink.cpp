// Window-surface frame sink: see surface_sink.h.
#include "platform/system/surface_sink.h"

#include <SDL.h>

#include "platform/system/letterbox.h"

namespace kv {

void SurfaceSink::ShowFrame(const std::uint32_t* argb, std::uint32_t width, std::uint32_t height) {
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (target == nullptr || argb == nullptr || width == 0 || height == 0) return;
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(argb), static_cast<int>(width), static_cast<int>(height), 32,
      static_cast<int>(width * 4), SDL_PIXELFORMAT_ARGB8888);
  if (frame == nullptr) return;
  SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);  // the frame's alpha is not coverage
  const PixelRect r = LetterboxRect(width, height, target->w, target->h);
  // Black bars only where the frame leaves some: a whole-window fill under a frame that
  // covers it was a second full pass over the window on the main thread every frame.
  if (r.x > 0 || r.y > 0 || r.width < target->w || r.height < target->h)
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  SDL_Rect dst{r.x, r.y, r.width, r.height};
  if (r.width == static_cast<int>(width) && r.height == static_cast<int>(height)) {
    SDL_BlitSurface(frame, nullptr, target, &dst);
  } else {
    SDL_BlitScaled(frame, nullptr, target, &dst);
  }
  SDL_FreeSurface(frame);
  SDL_UpdateWindowSurface(window_);
}

}  // namespace kv
