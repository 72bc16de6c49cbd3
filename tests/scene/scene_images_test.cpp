// Pictures of the scene from the reference device: the loading screen at each
// progress step and a world assembled from the test kinds, compared with small
// goldens. Frames are also written to <build>/scene-images/ to be looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/recording_device.h"
#include "platform/ref/ref_device.h"
#include "scene/scene_director.h"
#include "support/image_compare.h"
#include "support/install_folder.h"
#include "support/test_kinds.h"

namespace kv {
namespace {

const std::string kGoldens = std::string(KELVARA_SOURCE_DIR) + "/tests/scene/golden/";
const std::string kOut = std::string(KELVARA_BUILD_DIR) + "/scene-images/";
constexpr int kTolerance = 2;

// The generated pack's pictures, if the build made it; flat quads otherwise.
void CopyPackPictures(const InstallFolder& folder) {
  const std::string pack = std::string(KELVARA_BUILD_DIR) + "/assets/textures/";
  for (const char* name : {"intro.jpg", "load_line.jpg", "font.tga"}) {
    std::error_code ignored;
    std::filesystem::copy_file(pack + name, folder.Path() + "/textures/" + name, ignored);
  }
  std::error_code ignored;
  std::filesystem::copy_file(std::string(KELVARA_BUILD_DIR) + "/assets/font_size.dat",
                             folder.Path() + "/font_size.dat", ignored);
}

// Pictures of our own when there is no pack: a blue-grey gradient for the intro
// picture, an orange ramp for the progress line (written as PNG under the pack's
// names; the loader goes by content), and glyph widths so the notice shows.
void WritePlainPictures(const InstallFolder& folder) {
  testing::Frame intro, line;
  intro.width = 64, intro.height = 48;
  for (std::uint32_t y = 0; y < intro.height; ++y)
    for (std::uint32_t x = 0; x < intro.width; ++x)
      intro.argb.push_back(0xFF000000u | ((40 + 3 * y) << 16) | ((60 + 3 * y) << 8) |
                           (120 + 2 * x));
  line.width = 32, line.height = 4;
  for (std::uint32_t y = 0; y < line.height; ++y)
    for (std::uint32_t x = 0; x < line.width; ++x)
      line.argb.push_back(0xFF000000u | (255u << 16) | ((100 + 4 * x) << 8) | 40u);
  std::string error;
  ASSERT_TRUE(testing::WritePngFrame(folder.Path() + "/textures/intro.jpg", intro, &error));
  ASSERT_TRUE(testing::WritePngFrame(folder.Path() + "/textures/load_line.jpg", line, &error));
  std::string widths;
  for (int i = 0; i < 103; ++i) widths += "0.5 ";
  folder.Write("font_size.dat", widths);
}

testing::Frame Read(Device& device) {
  testing::Frame frame;
  EXPECT_TRUE(device.ReadFrame(&frame.argb, &frame.width, &frame.height));
  return frame;
}

void Check(const testing::Frame& frame, const std::string& name, bool golden) {
  std::filesystem::create_directories(kOut);
  std::string error;
  ASSERT_TRUE(testing::WritePngFrame(kOut + name + ".png", frame, &error)) << error;
  if (!golden) return;
  if (testing::UpdatingGoldens()) {
    ASSERT_TRUE(testing::WritePngFrame(kGoldens + name + ".png", frame, &error)) << error;
    return;
  }
  testing::Frame expected;
  ASSERT_TRUE(testing::ReadPngFrame(kGoldens + name + ".png", &expected, &error)) << error;
  const testing::FrameDifference d = testing::CompareFrames(expected, frame, kTolerance);
  EXPECT_TRUE(d.sameSize && d.pixelsOver == 0) << name << ": " << testing::Describe(d, kTolerance);
}

D3DPRESENT_PARAMETERS SmallScreen() {
  D3DPRESENT_PARAMETERS p = RecordingDevice::DefaultParameters();
  p.backBufferWidth = 400;  // small goldens
  p.backBufferHeight = 300;
  return p;
}

// Loading frames at each progress step, then a world of test kinds after 20 updates.
void RenderScene(bool pack) {
  InstallFolder folder;
  if (pack) {
    CopyPackPictures(folder);
  } else {
    WritePlainPictures(folder);
  }
  std::unique_ptr<Device> device = CreateRefDevice(SmallScreen(), nullptr);
  TestKindLog log;
  SceneDirector director{MakeTestKinds(&log, true)};
  std::vector<testing::Frame> steps;
  director.onLoadingScreen = [&](float) { steps.push_back(Read(*device)); };

  director.InitOnce();
  director.BuildScene(device.get(), device->PresentParameters(), 1, 255);
  director.ReloadResources(device.get(), device->PresentParameters(), device->BackBufferDesc(), 1);
  ASSERT_EQ(steps.size(), 5u);
  const std::string prefix = pack ? "pack_" : "plain_";
  const char* names[] = {"loading_0", "loading_0.4", "loading_0.6", "loading_0.8", "loading_1"};
  for (std::size_t i = 0; i < steps.size(); ++i)
    Check(steps[i], prefix + names[i], !pack && (i == 1 || i == 4));

  for (int i = 0; i < 20; ++i) {
    float dt = 0.05f;
    director.StepScene(&dt, {});
  }
  director.DrawScene(device.get(), "", false);
  device->Present();
  Check(Read(*device), prefix + "world", !pack);
}

// Our own pictures: compared with the goldens.
TEST(SceneImages, PlainPicturesMatchTheGoldens) {
  RenderScene(false);
}

// The generated pack's pictures, when the build made them: written for looking at only,
// since the pack's look may change with its generator.
TEST(SceneImages, PackPictures) {
  if (!std::filesystem::exists(std::string(KELVARA_BUILD_DIR) + "/assets/textures/intro.jpg"))
    GTEST_SKIP() << "no generated asset pack in the build folder";
  RenderScene(true);
}

}  // namespace
}  // namespace kv
