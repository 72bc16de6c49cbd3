// The shared small routines, the error texts and the frame statistics.
#include "app/framework_utils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "app/error_report.h"
#include "app/frame_stats.h"
#include "platform/recording_device.h"

namespace kv {
namespace {

// Every code's box text, whole, and each severity's suffix: one table, so a changed or
// swapped text fails by name.
TEST(ErrorText, EveryCodeAndSuffix) {
  // E_FAIL must stay the twelfth entry, because the check after the loop takes the generic text
  // from codes[11].
  const struct {
    Result code;
    const char* text;
  } codes[] = {
      {E_OUTOFMEMORY, "Not enough memory."},
      {ErrDirect3DCreate,
       "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
       "DirectX is correctly installed on your\nsystem.  Also make sure that this program\n"
       "was compiled with header files that match\nthe installed DirectX DLLs."},
      {ErrNoUsableDevice, "Could not find any compatible Direct3D\ndevices."},
      {ErrNoWindowedDevice,
       "This game cannot run with\nthe current display settings.\nPlease change your desktop "
       "settings to a\n16- or 32-bit display mode and re-run this\nsample."},
      {ErrNoHardwareDevice, "No hardware-accelerated Direct3D devices\nwere found."},
      {ErrHardwareUnfit,
       "This game requires functionality that is\nnot available on your Direct3D hardware\n"
       "accelerator."},
      {ErrHardwareNoWindow, "Your Direct3D hardware accelerator cannot\nrender into a window.\n"},
      {ErrHardwareNoDesktopWindow,
       "Your Direct3D hardware accelerator cannot\nrender into a window with the current\n"
       "desktop display settings.\nPress F2 while the app is running to see a\n"
       "list of available devices and modes."},
      {ErrHardwareUnfitOnDesktop,
       "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
       "accelerator with the current desktop display\nsettings.\nPress F2 while the app is "
       "running to see a\nlist of available devices and modes."},
      {ErrDeviceReset, "Could not reset the Direct3D device."},
      {D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory."},
      {E_FAIL, "Generic application error. Enable\ndebug output for detailed information."},
  };
  // A std::string and not a literal, so that adding it to the const char* text below joins the
  // two.
  const std::string fatal = "\n\nThis sample will now exit.";
  const std::string toRef =
      "\n\nSwitching to the reference rasterizer,\na software device that implements the "
      "entire\nDirect3D feature set, but runs very slowly.";
  for (const auto& c : codes) {
    EXPECT_EQ(ErrorMessageText(c.code, kSeverityNone), c.text) << std::hex << c.code;
    EXPECT_EQ(ErrorMessageText(c.code, kSeverityFatal), c.text + fatal) << std::hex << c.code;
    EXPECT_EQ(ErrorMessageText(c.code, kSeveritySwitchToRef), c.text + toRef)
        << std::hex << c.code;
  }
  // Codes the table does not name, the unused 0x82000002 among them, are generic.
  EXPECT_EQ(ErrorMessageText(static_cast<Result>(0x82000002u), kSeverityNone), codes[11].text);
}

TEST(ReadRegistryString, ValueOrDefault) {
  const std::string file = std::string(KELVARA_BUILD_DIR) + "/framework_utils_test.registry";
  {
    // The inner block closes the stream, which flushes the file before Load reads it.
    std::ofstream out(file);
    // The first value needs 13 bytes with its terminator and fits the 16-byte buffer; the second
    // needs 21 and does not.
    out << "init_in=/opt/kelvara\nlong=" << std::string(20, 'x') << "\n";
  }
  const Registry key = Registry::Load(file, "");
  char buffer[16];
  EXPECT_EQ(ReadRegistryString(key, "init_in", buffer, sizeof buffer, "nothing"), 0);
  EXPECT_STREQ(buffer, "/opt/kelvara");
  ReadRegistryString(key, "long", buffer, sizeof buffer, "nothing");  // does not fit
  // A value that is too long is replaced by the default as a whole, not cut to fit.
  EXPECT_STREQ(buffer, "nothing");
  ReadRegistryString(key, "missing", buffer, sizeof buffer, "nothing");
  EXPECT_STREQ(buffer, "nothing");
  // Room for three characters and the terminator, so "nothing" becomes "not".
  char tiny[4];
  ReadRegistryString(key, "missing", tiny, sizeof tiny, "nothing");  // cut, not overrun
  EXPECT_STREQ(tiny, "not");
  std::remove(file.c_str());
}

TEST(SetDiffuseAmbientMaterial, SetsOnlyDiffuseAndAmbient) {
  D3DMATERIAL8 m;
  // Specular and power start non-zero so that the zeros checked below prove they were cleared.
  m.specular = {1, 1, 1, 1};
  m.power = 5;
  SetDiffuseAmbientMaterial(&m, 0.25f, 0.5f, 0.75f, 1.0f);
  EXPECT_FLOAT_EQ(m.diffuse.g, 0.5f);
  EXPECT_FLOAT_EQ(m.ambient.b, 0.75f);
  EXPECT_FLOAT_EQ(m.specular.r, 0.0f);
  EXPECT_FLOAT_EQ(m.emissive.a, 0.0f);
  EXPECT_FLOAT_EQ(m.power, 0.0f);
}

TEST(DrawQuadStrip, DrawsTwoTrianglesFromMemory) {
  RecordingDevice device;
  // Position takes 12 bytes, the colour 4 and one pair of texture coordinates 8, which makes the
  // 24-byte stride of QuadVertex.
  device.SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  // Only b has a different colour, so finding it at byte 24 shows that the corners were passed on
  // in argument order.
  const QuadVertex a{0, 0, 0, 0xFFFFFFFFu, 0, 0}, b{1, 0, 0, 0xFF0000FFu, 1, 0},
      c{0, 1, 0, 0xFFFFFFFFu, 0, 1}, d{1, 1, 0, 0xFFFFFFFFu, 1, 1};
  ASSERT_EQ(DrawQuadStrip(&device, a, b, c, d), S_OK);
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(device.draws[0].call.type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(device.draws[0].call.primitiveCount, 2u);
  EXPECT_EQ(device.draws[0].call.stride, 24u);
  // Four vertices of 24 bytes; as a strip, four corners give the two triangles.
  ASSERT_EQ(device.draws[0].vertices.size(), 96u);
  QuadVertex second;
  // Copied out because the recorded vertices are raw bytes, which should not be read through a
  // QuadVertex pointer.
  std::memcpy(&second, device.draws[0].vertices.data() + 24, 24);
  EXPECT_EQ(second.diffuse, 0xFF0000FFu);
}

TEST(FrameStats, FirstFrameThenAboutOnceASecond) {
  FrameStats stats;
  const D3DSURFACE_DESC bb{D3DFMT_X8R8G8B8, 1024, 768};
  // The first call refreshes the text at once, with a rate of 0.00 because there is no earlier
  // frame to measure from.
  EXPECT_TRUE(stats.Update(5000.0, bb, D3DFMT_X8R8G8B8, true, D3DFMT_D16));
  EXPECT_EQ(stats.text(), "0.00 fps (1024x768x32) (D16)");
  // The last of these 59 frames is at 59/60 s, still short of a second, so the text stays as it
  // was.
  for (int i = 1; i < 60; ++i)
    EXPECT_FALSE(stats.Update(5000.0 + i / 60.0, bb, D3DFMT_X8R8G8B8, true, D3DFMT_D16));
  EXPECT_TRUE(stats.Update(5001.25, bb, D3DFMT_X8R8G8B8, true, D3DFMT_D16));
  // The 59 quiet frames and the one at 1.25 s make 60, so 48 fps. Counting one frame too many
  // would give 48.8 and miss the tolerance.
  EXPECT_NEAR(stats.framesPerSecond(), 60 / 1.25, 0.5);
}

// After 231 days of uptime (2e7 s) a float keeps time to 2 s: a true 60 fps must still
// update once a second and show 60.
TEST(FrameStats, LongUptimesKeepTheRateRight) {
  FrameStats stats;
  const D3DSURFACE_DESC bb{D3DFMT_X8R8G8B8, 800, 600};
  const double start = 2e7;
  int updates = 0;
  for (int frame = 0; frame <= 60 * 60; ++frame) {
    // Update has to come first in the condition: with the operands swapped, frame 0 would never
    // reach it. That first frame refreshes the text without a measured rate, so it is left out of
    // the count.
    if (stats.Update(start + frame / 60.0, bb, D3DFMT_X8R8G8B8, false, D3DFMT_UNKNOWN) &&
        frame > 0) {
      ++updates;
      EXPECT_NEAR(stats.framesPerSecond(), 60.0, 1.0) << "at frame " << frame;
    }
  }
  EXPECT_GE(updates, 58);  // once a second for a minute, give or take the rounding
  EXPECT_LE(updates, 60);
}

TEST(FrameStats, DepthAndSuffixes) {
  struct Case {
    D3DFORMAT display;
    bool depth;
    D3DFORMAT depthFormat;
    const char* tail;
  };
  // The first case names a depth format but has depth off, so no depth suffix appears. In the
  // second depth is on, yet the lockable D16 adds no suffix either.
  const Case cases[] = {
      {D3DFMT_A8R8G8B8, false, D3DFMT_D16, "x16)"},
      {D3DFMT_X8R8G8B8, true, D3DFMT_D16_LOCKABLE, "x32)"},
      {D3DFMT_R5G6B5, true, D3DFMT_D24X4S4, "x16) (D24X4S4)"},
      {D3DFMT_X8R8G8B8, true, D3DFMT_D32, "x32) (D32)"},
  };
  for (const Case& c : cases) {
    FrameStats stats;
    stats.Update(10.0, D3DSURFACE_DESC{c.display, 800, 600}, c.display, c.depth, c.depthFormat);
    const std::string& t = stats.text();
    // Compares just the end of the text, so the rate and the size in front do not matter here.
    EXPECT_EQ(t.substr(t.size() - std::strlen(c.tail)), c.tail) << t;
  }
}

}  // namespace
}  // namespace kv
