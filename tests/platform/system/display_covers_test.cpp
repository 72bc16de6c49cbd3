// Which monitors get a black cover while the scene fills one of them.
#include "platform/system/display_covers.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Runs DisplaysToCover over a table of monitor layouts. Each case names the filled display and the
// expected covers as indices into its own list, and the result is compared rectangle by rectangle,
// so its order counts too.
struct Case {
  const char* what;
  std::vector<DisplayRect> displays;
  int filled;
  std::vector<int> covered;  // indices into displays
};

TEST(DisplaysToCover, CoversEveryOtherSeparateDisplay) {
  const DisplayRect a{0, 0, 1920, 1080}, b{1920, 0, 1280, 1024}, c{-1024, 200, 1024, 768};
  // The mirror shares the origin of a but is smaller, so a cover on it would lie over the scene.
  const DisplayRect mirror{0, 0, 1024, 768}, empty{3200, 0, 0, 0};
  const Case cases[] = {
      {"one display", {a}, 0, {}},
      {"side by side", {a, b}, 0, {1}},
      {"the scene on the second", {a, b}, 1, {0}},
      {"three, one left of the primary", {a, b, c}, 0, {1, 2}},
      {"a mirror of the primary stays uncovered", {a, mirror, b}, 0, {2}},
      {"a display without a size", {a, empty}, 0, {}},
      {"no such filled display", {a, b}, 5, {}},
  };
  for (const Case& c : cases) {
    const std::vector<DisplayRect> got = DisplaysToCover(c.displays, c.filled);
    // Fatal, because the loop below uses positions in got to index covered.
    ASSERT_EQ(got.size(), c.covered.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const DisplayRect& want = c.displays[static_cast<std::size_t>(c.covered[i])];
      EXPECT_EQ(got[i].x, want.x) << c.what;
      EXPECT_EQ(got[i].y, want.y) << c.what;
      EXPECT_EQ(got[i].width, want.width) << c.what;
      EXPECT_EQ(got[i].height, want.height) << c.what;
    }
  }
}

}  // namespace
}  // namespace kv
