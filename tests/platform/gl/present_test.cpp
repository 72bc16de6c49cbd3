// Presentation on the OpenGL device: letterboxing, the gamma lookup of the
// read-back frame and of the window (both of its shaders), presents without
// drawing, resets to a new size, the factory with a caller's window, and the
// cooperative level.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gl/gl_api.h"
#include "platform/gl/gl_back_buffer.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/support/gl_scene.h"
#include "platform/image/png_codec.h"
#include "support/xvfb.h"

namespace kv {
namespace testing {
namespace {

// One frame size, the drawable it is presented into, and the rectangle it should fill there. The
// expected area is in drawable pixels; whatever lies outside it is bar.
struct LetterboxCase {
  std::uint32_t frameW, frameH;
  int drawW, drawH;
  PresentArea expected;
};

class Letterbox : public ::testing::TestWithParam<LetterboxCase> {};

// The four fields are compared one by one, so a failure tells whether the offset or the size is
// wrong.
TEST_P(Letterbox, KeepsTheAspectWithBlackBars) {
  const LetterboxCase c = GetParam();
  const PresentArea r = PresentAreaFor(c.frameW, c.frameH, c.drawW, c.drawH);
  EXPECT_EQ(r.x, c.expected.x);
  EXPECT_EQ(r.y, c.expected.y);
  EXPECT_EQ(r.width, c.expected.width);
  EXPECT_EQ(r.height, c.expected.height);
}

// The smaller of the two axis scales decides, and the leftover is split evenly. 800 x 600 into
// 1920 x 1080: the scales are 2.4 and 1.8, so 1.8 gives 1440 x 1080 and leaves (1920 - 1440) / 2 =
// 240 on each side. 1280 x 720 into 1024 x 768 scales by 0.8 to 1024 x 576, with 96 above and
// below. The empty drawable must give an empty area rather than a division by zero.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Letterbox,
    ::testing::Values(LetterboxCase{640, 480, 1024, 768, {0, 0, 1024, 768}},  // same aspect
                      LetterboxCase{
                          800, 600, 1920, 1080, {240, 0, 1440, 1080}},  // bars left, right
                      LetterboxCase{1024, 768, 1024, 600, {112, 0, 800, 600}},
                      LetterboxCase{1280, 720, 1024, 768, {0, 96, 1024, 576}},  // bars top, bottom
                      LetterboxCase{64, 64, 64, 64, {0, 0, 64, 64}},
                      LetterboxCase{64, 64, 0, 0, {0, 0, 0, 0}}));  // no drawable yet

// Lookups from 16-bit ramps, as the device builds them (high bytes).
struct RampCase {
  // Also becomes the test's name suffix, so it has to stay unique and hold only letters, digits
  // and underscores.
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  std::uint16_t (*ramp)(int channel, int level);
  // The factor N for which each entry equals level * N >> 8 in all three channels, from 0 (black)
  // to 256 (identity), or -1 when the lookup is no such ramp.
  int expected;
};

class Ramps : public ::testing::TestWithParam<RampCase> {};

// Only the high byte of each 16-bit entry survives, which is why the identity ramp of i * 257 is
// expected as 256: both give back i. With i * 255 every level above 0 drops by one, so 255 becomes
// 254, and that must still be told from the identity.
TEST_P(Ramps, AreToldFromOtherLookups) {
  std::uint8_t lut[3][256];
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) lut[c][i] = static_cast<std::uint8_t>(GetParam().ramp(c, i) >> 8);
  EXPECT_EQ(RampLevel(lut), GetParam().expected);
}

// The last two cases guard against checking too little: one differs only in the green channel, the
// other only at level 77, where 0 stands instead of 76. A test of a few sample levels or of a
// single channel would take them for the 255 ramp.
INSTANTIATE_TEST_SUITE_P(
    Lookups, Ramps,
    ::testing::Values(
        RampCase{"identity", [](int, int i) { return std::uint16_t(i * 257); }, 256},
        RampCase{"full_brightness", [](int, int i) { return std::uint16_t(i * 255); }, 255},
        RampCase{"half", [](int, int i) { return std::uint16_t(i * 128); }, 128},
        RampCase{"dim", [](int, int i) { return std::uint16_t(i * 3); }, 3},
        RampCase{"black", [](int, int) { return std::uint16_t(0); }, 0},
        RampCase{"inverted", [](int, int i) { return std::uint16_t((255 - i) * 257); }, -1},
        RampCase{"one_channel_differs",
                 [](int c, int i) { return std::uint16_t(i * (c == 1 ? 200 : 255)); }, -1},
        RampCase{"one_level_off",
                 [](int, int i) { return std::uint16_t(i == 77 ? 0 : i * 255); }, -1}),
    [](const ::testing::TestParamInfo<RampCase>& info) { return std::string(info.param.name); });

using Presenting = GlScene;

// Each channel gets a different ramp, so swapped channels show up. The clear colour has red 200,
// green 100 and blue 50: red is halved to 100 (0x64), green stays 100, and blue turns into 255 -
// 50 = 205 (0xCD).
TEST_F(Presenting, TheReadFrameHasTheGammaLookupApplied) {
  D3DGAMMARAMP ramp;
  for (int i = 0; i < 256; ++i) {
    ramp.red[i] = static_cast<std::uint16_t>(i * 128);           // halves
    ramp.green[i] = static_cast<std::uint16_t>(i * 257);         // identity
    ramp.blue[i] = static_cast<std::uint16_t>((255 - i) * 257);  // inverts
  }
  Dev().SetGammaRamp(ramp);
  Begin(0xFFC86432u);
  Show();
  EXPECT_COLOUR_TOL(Pixel(10, 10), 0xFF6464CDu, 1);
  Save("gamma");
}

TEST_F(Presenting, ReadFrameNeedsAPresentAndPresentAloneRepeatsTheFrame) {
  std::vector<std::uint32_t> argb;
  std::uint32_t w = 0, h = 0;
  // Nothing has been presented yet, so there is no frame to read and the call must report that
  // instead of handing out an empty picture.
  EXPECT_FALSE(Dev().ReadFrame(&argb, &w, &h));
  Begin(0xFFFF0000u);
  Show();
  EXPECT_COLOUR(Pixel(1, 1), 0xFFFF0000u);
  Dev().Present();  // nothing drawn since: the same frame again
  // Reads into the fixture's own frame members, so that the Pixel check below looks at the
  // repeated present and not at the earlier read.
  ASSERT_TRUE(Dev().ReadFrame(&frame_, &frameWidth_, &frameHeight_));
  EXPECT_COLOUR(Pixel(1, 1), 0xFFFF0000u);
  Begin(0xFF00FF00u);
  Show();
  EXPECT_COLOUR(Pixel(1, 1), 0xFF00FF00u);
}

// The texture is made before the reset and drawn after it without being filled again, so its
// texels have to survive the change of size.
TEST_F(Presenting, ResetGivesANewSizeAndKeepsTextures) {
  auto texture = MakeTexture(2, 2, 1, D3DFMT_X8R8G8B8, [](int, int, int) { return 0xFF0000FFu; });
  D3DPRESENT_PARAMETERS p = Dev().PresentParameters();
  p.backBufferWidth = 32;
  p.backBufferHeight = 16;
  ASSERT_EQ(Dev().Reset(p), S_OK);
  // The reset also has to bring the viewport to the new size; with the old one the rectangle below
  // would land elsewhere.
  EXPECT_EQ(Dev().State().viewport.width, 32u);
  Dev().Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1, 0);
  Dev().BeginScene();
  Dev().SetTexture(0, texture.get());
  ScreenRect(0, 0, 16, 16, 0.5f, 0xFFFFFFFFu);
  Dev().EndScene();
  Dev().Present();
  ASSERT_TRUE(Dev().ReadFrame(&frame_, &frameWidth_, &frameHeight_));
  ASSERT_EQ(frameWidth_, 32u);
  ASSERT_EQ(frameHeight_, 16u);
  // The frame is now 32 wide, so the index is y * 32 + x. Column 8 lies inside the 16 x 16
  // rectangle, column 24 in the cleared half to its right.
  EXPECT_COLOUR(frame_[8 * 32 + 8], 0xFF0000FFu);
  EXPECT_COLOUR(frame_[8 * 32 + 24], 0xFF000000u);
}

// The counterpart of the fullscreen test at the end, where minimising does lose the device.
TEST_F(Presenting, AWindowedDeviceIsNeverLost) {
  EXPECT_EQ(Dev().TestCooperativeLevel(), S_OK);
  EXPECT_EQ(Dev().Type(), D3DDEVTYPE_HAL);
}

// The framework's way in: its own window, created for OpenGL.
class CallersWindow : public ::testing::Test {
 protected:
  // The display has to exist before SDL's video system can start on it, and the OpenGL check comes
  // last, once both are up.
  void SetUp() override {
    std::string why;
    if (!EnsureXDisplay(&why)) GTEST_SKIP() << "no X display: " << why;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    if (!OpenGlAvailable()) GTEST_SKIP() << "no OpenGL context here";
  }
  // Each test holds its device in a local variable, so the device is gone before its window is
  // destroyed here. The window is null when a test was skipped before making one.
  void TearDown() override {
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // A 4:3 back buffer of 40 x 30. The flag chooses between a windowed device and a fullscreen one,
  // which can be lost.
  static D3DPRESENT_PARAMETERS Params(bool windowed) {
    D3DPRESENT_PARAMETERS p;
    p.backBufferWidth = 40;
    p.backBufferHeight = 30;
    p.backBufferFormat = D3DFMT_X8R8G8B8;
    p.windowed = windowed;
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = D3DFMT_D16;
    return p;
  }
  SDL_Window* window_ = nullptr;
};

TEST_F(CallersWindow, DrawsIntoTheWindowGivenAndRefusesOthers) {
  std::unique_ptr<Device> device;
  std::string error;
  // A refusal is a negative result, leaves the device pointer null and says why in the error text.
  EXPECT_LT(CreateGlDevice(nullptr, Params(true), &device, &error), 0);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(error, "no window");
  SDL_Window* plain = SDL_CreateWindow("plain", 0, 0, 40, 30, SDL_WINDOW_HIDDEN);
  ASSERT_NE(plain, nullptr);
  // Emptied so that the search below can only find text from this second refusal.
  error.clear();
  EXPECT_LT(CreateGlDevice(plain, Params(true), &device, &error), 0);  // not made for OpenGL
  EXPECT_NE(error.find("OpenGL context"), std::string::npos) << error;
  SDL_DestroyWindow(plain);

  // Drawable size and back buffer differ on purpose: the read frame must keep the back buffer's 40
  // x 30, and its first pixel must be the clear colour, not a black bar.
  window_ = SDL_CreateWindow("kelvara test", 0, 0, 80, 45, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window_, nullptr);
  ASSERT_EQ(CreateGlDevice(window_, Params(true), &device, &error), S_OK) << error;
  device->Clear(D3DCLEAR_TARGET, 0xFF336699u, 1, 0);
  device->Present();  // into an 80 x 45 window: letterboxed, read back at 40 x 30
  std::vector<std::uint32_t> argb;
  std::uint32_t w = 0, h = 0;
  ASSERT_TRUE(device->ReadFrame(&argb, &w, &h));
  EXPECT_EQ(w, 40u);
  EXPECT_EQ(h, 30u);
  EXPECT_COLOUR(argb[0], 0xFF336699u);
}

TEST_F(CallersWindow, TheWindowShowsTheFrameLetterboxedThroughTheGammaLookup) {
  if (std::system("import -version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ImageMagick's import (to read the window) is not installed";
  // 40 x 30 into 80 x 45: scaled by 1.5 to 60 x 45, bars of 10 pixels left and right.
  // A title of its own: the X server finds the window by it.
  const std::string title = "kelvara-window-test-" + std::to_string(getpid());
  window_ = SDL_CreateWindow(title.c_str(), 0, 0, 80, 45, SDL_WINDOW_OPENGL);
  ASSERT_NE(window_, nullptr);
  std::unique_ptr<Device> device;
  std::string error;
  ASSERT_EQ(CreateGlDevice(window_, Params(true), &device, &error), S_OK) << error;
  for (int i = 0; i < 20; ++i) {  // let the window reach the screen
    SDL_PumpEvents();
    SDL_Delay(10);
  }
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // The pixel positions checked below hold only for exactly 80 x 45, and a window manager may
  // choose another size.
  if (w != 80 || h != 45) GTEST_SKIP() << "the window came out " << w << " x " << h;
  D3DGAMMARAMP ramp;
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = std::uint16_t(i * 128);
  device->SetGammaRamp(ramp);
  device->Clear(D3DCLEAR_TARGET, 0xFFFF8000u, 1, 0);
  device->Present();

  // What the window shows, read back from the X server. A window that is not on
  // the screen yet reads black: present again (the same frame) and retry.
  const std::string dir = std::string(KELVARA_BUILD_DIR) + "/test-output/gl";
  const std::string path = dir + "/window.png";
  // The capture command writes its picture here, so the directory has to be there first.
  std::filesystem::create_directories(dir);
  char command[512];
  std::snprintf(command, sizeof command, "import -window '%s' '%s'", title.c_str(), path.c_str());
  Image shown;
  for (int attempt = 0; attempt < 20; ++attempt) {
    // The capture runs in another process, so the drawing has to be finished before the X server
    // is asked for the window's contents.
    glFinish();
    SDL_Delay(50);
    ASSERT_EQ(std::system(command), 0) << command;
    std::string error;
    ASSERT_TRUE(ReadPngFile(path, &shown, &error)) << error;
    // The size is tested first, since a smaller picture would make the index invalid. The pixel is
    // (40, 22), the middle of the frame, which is not black once the frame is on screen. If it
    // stays black for all 20 attempts, the checks below fail.
    if (shown.argb.size() == 80u * 45 && (shown.argb[22 * 80 + 40] & 0xFFFFFF) != 0) break;
    SDL_PumpEvents();
    device->Present();
  }
  ASSERT_EQ(shown.width, 80u);
  ASSERT_EQ(shown.height, 45u);
  // The frame covers columns 10 to 69, so 12 and 67 lie just inside it while 5 and 74 lie in the
  // bars. The halving ramp takes FF8000 to about 804000.
  const auto at = [&](int x, int y) { return shown.argb[std::size_t(y) * 80 + x]; };
  EXPECT_COLOUR(at(5, 22), 0xFF000000u);   // bar
  EXPECT_COLOUR(at(12, 22), 0xFF804000u);  // frame, through the halving ramp
  EXPECT_COLOUR(at(67, 22), 0xFF804000u);
  EXPECT_COLOUR(at(74, 22), 0xFF000000u);  // bar
  EXPECT_COLOUR(at(40, 0), 0xFF804000u);   // no bars above and below
  EXPECT_COLOUR(at(40, 44), 0xFF804000u);
}

// Every level of every channel through the window's lookup shader equals the read-back
// frame, which the processor looks up: for ramps (computed in the shader) and for a
// lookup that is none (read from a table).
TEST_F(CallersWindow, TheWindowShowsEveryLevelAsTheReadFrameDoes) {
  if (std::system("import -version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ImageMagick's import (to read the window) is not installed";
  const std::string title = "kelvara-levels-test-" + std::to_string(getpid());
  // Window and back buffer are both 256 x 4, so there is no scaling and no bar, and each window
  // pixel can be compared with the same pixel of the read frame.
  window_ = SDL_CreateWindow(title.c_str(), 0, 0, 256, 4, SDL_WINDOW_OPENGL);
  ASSERT_NE(window_, nullptr);
  D3DPRESENT_PARAMETERS params = Params(true);
  params.backBufferWidth = 256;
  params.backBufferHeight = 4;
  std::unique_ptr<Device> device;
  std::string error;
  ASSERT_EQ(CreateGlDevice(window_, params, &device, &error), S_OK) << error;
  for (int i = 0; i < 20; ++i) {
    SDL_PumpEvents();
    SDL_Delay(10);
  }
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w != 256 || h != 4) GTEST_SKIP() << "the window came out " << w << " x " << h;
  const std::string dir = std::string(KELVARA_BUILD_DIR) + "/test-output/gl";
  const std::string path = dir + "/levels.png";
  std::filesystem::create_directories(dir);
  char command[512];
  std::snprintf(command, sizeof command, "import -window '%s' '%s'", title.c_str(), path.c_str());

  struct Lookup {
    const char* name;
    std::uint16_t (*ramp)(int channel, int level);
  };
  // The first three follow one factor in all channels. The last inverts red alone, so no single
  // factor fits and the lookup has to come from the table.
  const Lookup lookups[] = {
      {"full brightness", [](int, int i) { return std::uint16_t(i * 255); }},
      {"brightness 100", [](int, int i) { return std::uint16_t(i * 100); }},
      {"identity", [](int, int i) { return std::uint16_t(i * 257); }},
      {"no ramp", [](int c, int i) { return std::uint16_t(c == 0 ? (255 - i) * 257 : i * 255); }},
  };
  for (const Lookup& lookup : lookups) {
    SCOPED_TRACE(lookup.name);
    D3DGAMMARAMP ramp;
    for (int i = 0; i < 256; ++i) {
      ramp.red[i] = lookup.ramp(0, i);
      ramp.green[i] = lookup.ramp(1, i);
      ramp.blue[i] = lookup.ramp(2, i);
    }
    device->SetGammaRamp(ramp);
    // Column x holds red x, green 255 - x and blue x / 2 in its top two rows, 255 - x / 2
    // in the bottom two (so a frame shown upside down differs).
    device->Clear(D3DCLEAR_TARGET, 0xFF000000u, 1, 0);
    // A clear is confined to the viewport, so a viewport one column wide and two rows high paints
    // just that part. Red and green run through all 256 levels in each half; blue takes 0 to 127
    // in the top half and 128 to 255 in the bottom one, so the two halves together cover it.
    for (std::uint32_t x = 0; x < 256; ++x) {
      for (std::uint32_t top : {0u, 2u}) {
        D3DVIEWPORT8 column{x, top, 1, 2, 0, 1};
        device->SetViewport(column);
        const std::uint32_t blue = top ? 255 - x / 2 : x / 2;
        device->Clear(D3DCLEAR_TARGET, 0xFF000000u | x << 16 | (255 - x) << 8 | blue, 1, 0);
      }
    }
    device->Present();
    std::vector<std::uint32_t> expected;
    // The caller may pass null for the sizes when it only wants the pixels.
    ASSERT_TRUE(device->ReadFrame(&expected, nullptr, nullptr));
    Image shown;
    // The window may still show the previous lookup's picture, so waiting for something other than
    // black would not do. The loop waits for pixel (128, 2) to match instead; its looked-up colour
    // changes from each lookup to the next, for example from 128, 127, 191 with the identity to
    // 127, 126, 190 with the last one.
    for (int attempt = 0; attempt < 20; ++attempt) {
      glFinish();
      SDL_Delay(50);
      ASSERT_EQ(std::system(command), 0) << command;
      ASSERT_TRUE(ReadPngFile(path, &shown, &error)) << error;
      if (shown.argb.size() == expected.size() && shown.argb[2 * 256 + 128] == expected[2 * 256 + 128])
        break;
      SDL_PumpEvents();
      device->Present();
    }
    ASSERT_EQ(shown.argb.size(), expected.size());
    // Every mismatch is counted, but only the first five are printed, so a wholly wrong picture
    // does not flood the log with 1024 lines.
    int wrong = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
      if ((shown.argb[i] | 0xFF000000u) != expected[i] && wrong++ < 5)
        ADD_FAILURE() << "pixel " << i % 256 << "," << i / 256 << ": window " << std::hex
                      << shown.argb[i] << ", read frame " << expected[i];
    EXPECT_EQ(wrong, 0);
  }
}

// Walks the device through its states: usable, lost while minimised, restored but waiting for a
// reset, and usable again. Getting the window back is not enough by itself; only Reset ends the
// loss.
TEST_F(CallersWindow, AFullscreenDeviceIsLostWhileMinimisedAndWantsAReset) {
  window_ = SDL_CreateWindow("kelvara test", 0, 0, 40, 30, SDL_WINDOW_OPENGL);
  ASSERT_NE(window_, nullptr);
  std::unique_ptr<Device> device;
  std::string error;
  ASSERT_EQ(CreateGlDevice(window_, Params(false), &device, &error), S_OK) << error;
  EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
  SDL_MinimizeWindow(window_);
  // SDL updates the window flags as events are pumped, and minimising needs a window manager to
  // act on the request, so this waits up to about half a second before giving up.
  for (int i = 0; i < 50 && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED); ++i) {
    SDL_PumpEvents();
    SDL_Delay(10);
  }
  if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED))
    GTEST_SKIP() << "this display has no window manager to minimise the window";
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  SDL_RestoreWindow(window_);
  for (int i = 0; i < 50 && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED); ++i) {
    SDL_PumpEvents();
    SDL_Delay(10);
  }
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->Reset(Params(false)), S_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
}

}  // namespace
}  // namespace testing
}  // namespace kv
