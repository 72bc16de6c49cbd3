// The --profile-frame table and heat map.
#include "app/frame_profile_report.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Builds one small frame profile by hand and checks the text table and the heat map made from it.
// The 4x2 frame has eight pixels, which is both the divisor of the per-pixel column and the length
// of the heat map. The layer counts rise from 0 to far past the top of the colour scale.
FrameProfile TwoKinds() {
  FrameProfile p;
  p.width = 4;
  p.height = 2;
  p.threads = 2;
  DrawKindCost sky;
  sky.kind = "sky box";
  sky.draws = 1;
  sky.triangles = 12;
  sky.covered = sky.shaded = sky.written = 8;
  sky.pixelMs = 1.5;
  DrawKindCost bear;
  bear.kind = "bear";
  bear.draws = 3;
  bear.triangles = 40;
  bear.covered = 6;
  bear.shaded = 4;
  bear.written = 2;
  bear.geometryMs = 0.25;
  p.kinds = {sky, bear};
  p.shadedPerPixel = {0, 1, 2, 3, 4, 6, 8, 60000};
  return p;
}

TEST(FrameProfileReport, TableHasARowPerKindAndTheTotal) {
  const std::string table = FormatFrameProfile(TwoKinds());
  EXPECT_NE(table.find("4x2 on ref, 2 threads"), std::string::npos) << table;
  EXPECT_NE(table.find("sky box               1      12         8         8         8   1.00"),
            std::string::npos)
      << table;
  // The per-pixel column divides shaded pixels by the frame's eight: 4 / 8 gives 0.50 here, and 12
  // / 8 gives 1.50 in the total row.
  EXPECT_NE(table.find("bear                  3      40         6         4         2   0.50"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("total                 4      52        14        12        10   1.50"
                       "     0.25     1.50"),
            std::string::npos)
      << table;
}

TEST(FrameProfileReport, HeatMapRisesFromBlackToWhite) {
  const std::vector<std::uint32_t> heat = HeatMap(TwoKinds());
  ASSERT_EQ(heat.size(), 8u);
  EXPECT_EQ(heat[0], 0xFF000000u);  // never shaded
  EXPECT_EQ(heat[1], 0xFF1030C0u);
  EXPECT_EQ(heat[3], 0xFF20C040u);
  // Index and layer count part ways after 4: entry 5 stands for 6 layers and entry 6 for 8.
  EXPECT_EQ(heat[5], 0xFFE02010u);
  EXPECT_EQ(heat[6], 0xFFFFFFFFu);
  EXPECT_EQ(heat[7], 0xFFFFFFFFu);  // past the top saturates
  // Brighter with every layer up to the top.
  auto brightness = [](std::uint32_t c) { return ((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255); };
  EXPECT_LT(brightness(heat[0]), brightness(heat[1]));
  EXPECT_LT(brightness(heat[5]), brightness(heat[6]));
}

}  // namespace
}  // namespace kv
