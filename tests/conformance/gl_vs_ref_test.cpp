// The OpenGL device against the reference device on every conformance scene.
//
// Runs under an X display (a private Xvfb when none is usable) with whatever
// OpenGL the machine has (Mesa's software rasterizer in CI). The frames may
// differ slightly where the two rasterizers round differently (silhouette
// pixels, filtering weights), so channels within kChannelTolerance count as
// equal and a small share of silhouette pixels may differ more. Skips when no
// display or no OpenGL context can be had.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "conformance/support/conformance_scenes.h"
#include "platform/gl/gl_device.h"
#include "platform/ref/ref_device.h"
#include "support/image_compare.h"
#include "support/xvfb.h"

namespace kv {
namespace {

using testing::ConformanceScene;
using testing::Frame;

constexpr int kChannelTolerance = 12;
constexpr double kMaxShareOver = 0.02;

class GlVersusRef : public ::testing::TestWithParam<ConformanceScene> {};

TEST_P(GlVersusRef, FramesAgreeWithinTolerance) {
  const ConformanceScene& scene = GetParam();
  std::string why;
  if (!testing::EnsureXDisplay(&why)) GTEST_SKIP() << "no X display: " << why;
  std::unique_ptr<Device> gl;
  if (Failed(CreateOffscreenGlDevice(testing::ConformanceParameters(), &gl, &why)) || !gl)
    GTEST_SKIP() << "no OpenGL device: " << why;
  scene.draw(*gl);
  Frame glFrame;
  ASSERT_TRUE(gl->ReadFrame(&glFrame.argb, &glFrame.width, &glFrame.height));

  auto ref = CreateRefDevice(testing::ConformanceParameters(), nullptr);
  scene.draw(*ref);
  Frame refFrame;
  ASSERT_TRUE(ref->ReadFrame(&refFrame.argb, &refFrame.width, &refFrame.height));

  const auto d = testing::CompareFrames(refFrame, glFrame, kChannelTolerance);
  const double share = d.sameSize ? double(d.pixelsOver) / refFrame.argb.size() : 1.0;
  std::printf("%s: %s\n", scene.name, testing::Describe(d, kChannelTolerance).c_str());
  if (!d.sameSize || d.pixelsOver > 0) {  // kept for review
    std::string error;
    const std::string base = std::string(KELVARA_BUILD_DIR) + "/" + scene.name;
    testing::WritePngFrame(base + ".gl.png", glFrame, &error);
    testing::WritePngFrame(base + ".ref.png", refFrame, &error);
  }
  EXPECT_LE(share, kMaxShareOver) << scene.name << ": " << testing::Describe(d, kChannelTolerance)
                                  << "; frames written to " << KELVARA_BUILD_DIR << "/"
                                  << scene.name << ".{gl,ref}.png";
}

INSTANTIATE_TEST_SUITE_P(Scenes, GlVersusRef, ::testing::ValuesIn(testing::ConformanceScenes()),
                         [](const ::testing::TestParamInfo<ConformanceScene>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kv
