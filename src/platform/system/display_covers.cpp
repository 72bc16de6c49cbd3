// Black covers for the other displays: see display_covers.h.
#include "platform/system/display_covers.h"

#include <SDL.h>

namespace kv {

namespace {

// Blacks out the monitors the scene does not fill. The constructor collects the display bounds,
// DisplaysToCover picks the ones to hide, and each gets a borderless fullscreen window. Those
// windows are kept for Repaint and Owns and destroyed with the object.
bool Overlap(const DisplayRect& a, const DisplayRect& b) {
  // Edges are exclusive: displays spanning 0 to 1920 and 1920 to 3840 touch but do not overlap, as
  // 1920 < 1920 is false.
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

void PaintBlack(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window);
}

}  // namespace

std::vector<DisplayRect> DisplaysToCover(const std::vector<DisplayRect>& displays, int filled) {
  std::vector<DisplayRect> covers;
  if (filled < 0 || filled >= static_cast<int>(displays.size())) return covers;
  const DisplayRect& scene = displays[static_cast<std::size_t>(filled)];
  for (std::size_t i = 0; i < displays.size(); ++i) {
    const DisplayRect& d = displays[i];
    if (static_cast<int>(i) == filled || d.width <= 0 || d.height <= 0) continue;
    // A mirrored display shares the scene's area, so a cover there would hide the scene.
    if (Overlap(d, scene)) continue;
    covers.push_back(d);
  }
  return covers;
}

DisplayCovers::DisplayCovers(int filled) {
  std::vector<DisplayRect> displays;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect r;
    // A failed query still adds an empty entry, keeping indices in step with `filled`;
    // DisplaysToCover skips it for its zero size.
    if (SDL_GetDisplayBounds(i, &r) != 0) r = SDL_Rect{0, 0, 0, 0};
    displays.push_back(DisplayRect{r.x, r.y, r.w, r.h});
  }
  for (const DisplayRect& d : DisplaysToCover(displays, filled)) {
    SDL_Window* w = SDL_CreateWindow("Kelvara", d.x, d.y, d.width, d.height,
                                     SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
    if (w == nullptr) continue;  // an uncovered monitor is no reason to fail the saver
    SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
    PaintBlack(w);
    windows_.push_back(w);
  }
}

DisplayCovers::~DisplayCovers() {
  for (SDL_Window* w : windows_) SDL_DestroyWindow(w);
}

bool DisplayCovers::Owns(std::uint32_t sdlWindowId) const {
  for (SDL_Window* w : windows_)
    if (SDL_GetWindowID(w) == sdlWindowId) return true;
  return false;
}

void DisplayCovers::Repaint() {
  for (SDL_Window* w : windows_) PaintBlack(w);
}

}  // namespace kv
