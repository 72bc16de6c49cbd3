// The reference device against the stored golden frames, pixel for pixel, and
// against itself with one and with many threads and with four- and eight-lane vectors.
//
// Regenerate the goldens with KELVARA_UPDATE_GOLDENS=1 and review them by eye.
#include <gtest/gtest.h>

#include <string>

#include "conformance/support/conformance_scenes.h"
#include "platform/ref/ref_device.h"
#include "platform/ref/ref_pixel.h"
#include "support/image_compare.h"

namespace kv {
namespace {

using testing::ConformanceScene;
using testing::Frame;

Frame RenderRef(const ConformanceScene& scene, unsigned threads, bool wideVectors = true) {
  RefDeviceOptions options;
  options.threads = threads;
  options.wideVectors = wideVectors;
  auto device = CreateRefDevice(testing::ConformanceParameters(), nullptr, options);
  scene.draw(*device);
  Frame f;
  EXPECT_TRUE(device->ReadFrame(&f.argb, &f.width, &f.height)) << scene.name;
  return f;
}

class RefGolden : public ::testing::TestWithParam<ConformanceScene> {};

TEST_P(RefGolden, MatchesGoldenExactly) {
  const ConformanceScene& scene = GetParam();
  const Frame frame = RenderRef(scene, 0);
  const std::string golden =
      std::string(KELVARA_SOURCE_DIR) + "/tests/conformance/golden/" + scene.name + ".png";
  const std::string actual = std::string(KELVARA_BUILD_DIR) + "/" + scene.name + ".ref.png";
  const std::string problem = testing::CompareWithGolden(golden, frame, actual);
  EXPECT_TRUE(problem.empty()) << problem;
}

TEST_P(RefGolden, SameWithOneThreadAndMany) {
  const ConformanceScene& scene = GetParam();
  const Frame one = RenderRef(scene, 1), many = RenderRef(scene, 16);
  const auto d = testing::CompareFrames(one, many, 0);
  EXPECT_TRUE(d.sameSize && d.pixelsOver == 0) << testing::Describe(d, 0);
}

// The four-lane code is what a processor without AVX2 runs; the eight-lane code, where
// there is AVX2, must give the same bytes.
TEST_P(RefGolden, SameWithFourLanesAndEight) {
  const ConformanceScene& scene = GetParam();
  if (!ref::WideVectorsAvailable()) GTEST_SKIP() << "this processor runs only the four-lane code";
  const Frame four = RenderRef(scene, 3, false), eight = RenderRef(scene, 3, true);
  const auto d = testing::CompareFrames(four, eight, 0);
  EXPECT_TRUE(d.sameSize && d.pixelsOver == 0) << testing::Describe(d, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, RefGolden, ::testing::ValuesIn(testing::ConformanceScenes()),
                         [](const ::testing::TestParamInfo<ConformanceScene>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kv
