// The OpenGL device's multisampled back buffer: it smooths edges, keeps its samples through a
// reset to another size (the windowed resize and lost-device paths), goes without when asked
// for a count the implementation does not offer, and still repeats the last frame on a bare
// present.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gl/gl_device.h"
#include "support/xvfb.h"

namespace kv {
namespace {

struct ScreenVertex {
  float x, y, z, rhw;
  ArgbColour colour;
};

D3DPRESENT_PARAMETERS Params(std::uint32_t w, std::uint32_t h, int samples) {
  D3DPRESENT_PARAMETERS p;
  p.backBufferWidth = w;
  p.backBufferHeight = h;
  p.backBufferFormat = D3DFMT_X8R8G8B8;
  p.windowed = true;
  p.enableAutoDepthStencil = true;
  p.autoDepthStencilFormat = D3DFMT_D24X8;
  p.multiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(samples);
  return p;
}

// A white triangle with slanted edges on black, presented; the pixels neither black nor white.
int MixedPixels(Device& d, std::uint32_t w, std::uint32_t h) {
  d.BeginScene();
  d.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  d.SetRenderState(D3DRS_LIGHTING, 0);
  d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  const float fw = float(w), fh = float(h);
  const ScreenVertex v[3] = {{0.1f * fw, 0.1f * fh, 0.5f, 1, 0xFFFFFFFFu},
                             {0.9f * fw, 0.3f * fh, 0.5f, 1, 0xFFFFFFFFu},
                             {0.3f * fw, 0.9f * fh, 0.5f, 1, 0xFFFFFFFFu}};
  d.SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  d.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex));
  d.EndScene();
  d.Present();
  std::vector<std::uint32_t> argb;
  std::uint32_t rw = 0, rh = 0;
  if (!d.ReadFrame(&argb, &rw, &rh) || rw != w || rh != h) return -1;
  return static_cast<int>(std::count_if(argb.begin(), argb.end(), [](std::uint32_t p) {
    p &= 0xFFFFFFu;
    return p != 0 && p != 0xFFFFFFu;
  }));
}

class GlMultisample : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!testing::EnsureXDisplay(&why)) GTEST_SKIP() << "no X display: " << why;
    if (!OpenGlAvailable()) GTEST_SKIP() << "no OpenGL context here";
    const std::vector<int>& counts = ProbeOpenGl().sampleCounts;
    if (counts.empty()) GTEST_SKIP() << "this OpenGL offers no multisampling";
    samples_ = counts.back();
    ASSERT_EQ(CreateOffscreenGlDevice(Params(64, 48, samples_), &device_, &why), S_OK) << why;
  }
  std::unique_ptr<Device> device_;
  int samples_ = 0;
};

TEST_F(GlMultisample, SmoothsEdgesAndKeepsItsSamplesThroughResets) {
  EXPECT_EQ(device_->PresentParameters().multiSampleType, samples_);
  EXPECT_GT(MixedPixels(*device_, 64, 48), 40);
  // A resize: a new size with the same samples.
  ASSERT_EQ(device_->Reset(Params(100, 30, samples_)), S_OK);
  EXPECT_EQ(device_->PresentParameters().multiSampleType, samples_);
  EXPECT_GT(MixedPixels(*device_, 100, 30), 40);
  // A present with nothing drawn since shows the last frame again.
  device_->Present();
  std::vector<std::uint32_t> again;
  std::uint32_t w = 0, h = 0;
  ASSERT_TRUE(device_->ReadFrame(&again, &w, &h));
  EXPECT_NE(std::count(again.begin(), again.end(), 0xFFFFFFFFu), 0);
  // Without samples: hard edges only.
  ASSERT_EQ(device_->Reset(Params(64, 48, 0)), S_OK);
  EXPECT_EQ(device_->PresentParameters().multiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(MixedPixels(*device_, 64, 48), 0);
}

TEST_F(GlMultisample, ACountNotOfferedGoesWithout) {
  const std::vector<int>& counts = ProbeOpenGl().sampleCounts;
  for (int samples : {2, 4, 8}) {
    if (std::find(counts.begin(), counts.end(), samples) != counts.end()) continue;
    ASSERT_EQ(device_->Reset(Params(64, 48, samples)), S_OK) << samples;
    // GL would round the count up; the device takes only what was asked for, or none.
    EXPECT_EQ(device_->PresentParameters().multiSampleType, D3DMULTISAMPLE_NONE) << samples;
    EXPECT_EQ(MixedPixels(*device_, 64, 48), 0) << samples;
  }
}

}  // namespace
}  // namespace kv
