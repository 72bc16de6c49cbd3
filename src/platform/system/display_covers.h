// Black windows over the displays that the saver does not fill.
//
// With several monitors the scene fills the primary display; every other display
// gets a borderless black window, so that no monitor is left showing the desktop.
// A display that overlaps the filled one (mirrored outputs, or several X screens
// that SDL reports at the same place) gets none: a cover there would hide the
// scene. The windows show nothing but black and are repainted on exposure; the
// owner routes their events here. Depends on SDL's video (video.h).
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace kv {

struct DisplayRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Which of `displays` to cover when display `filled` shows the scene.
std::vector<DisplayRect> DisplaysToCover(const std::vector<DisplayRect>& displays, int filled);

class DisplayCovers {
 public:
  // Covers every display but `filled` (an SDL display index).
  explicit DisplayCovers(int filled);
  ~DisplayCovers();
  DisplayCovers(const DisplayCovers&) = delete;
  DisplayCovers& operator=(const DisplayCovers&) = delete;

  bool Owns(std::uint32_t sdlWindowId) const;
  void Repaint();
  std::size_t count() const { return windows_.size(); }

 private:
  std::vector<SDL_Window*> windows_;
};

}  // namespace kv
