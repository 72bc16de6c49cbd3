// Smooth edges on both devices: a scene of slanted edges, drawn with and without samples.
//
// Without samples every pixel shows exactly one of the scene's colours. With samples the
// pixels along the edges (outlines and where two triangles cut through each other in depth)
// take mixed colours and all others stay as they were; the two devices agree within the
// tolerance of the other conformance scenes although their sample patterns differ (the
// OpenGL implementation's own, an ordered grid on the reference device), and the reference
// device gives the same bytes with one thread and with many.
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

using testing::Frame;

constexpr ArgbColour kBackground = 0xFF203040u, kWhite = 0xFFFFFFFFu, kOrange = 0xFFFF8000u;
// The tolerance of the other conformance scenes (gl_vs_ref_test.cpp).
constexpr int kChannelTolerance = 12;
constexpr double kMaxShareOver = 0.02;

struct ScreenVertex {
  float x, y, z, rhw;
  ArgbColour colour;
};
struct SpaceVertex {
  float x, y, z;
  ArgbColour colour;
};

void SlantedEdges(Device& d) {
  d.BeginScene();
  d.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
  d.SetRenderState(D3DRS_LIGHTING, 0);
  d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d.SetRenderState(D3DRS_ZENABLE, 1);
  d.SetTexture(0, nullptr);
  const ScreenVertex white[3] = {
      {8, 6, 0.5f, 1, kWhite}, {88, 20, 0.5f, 1, kWhite}, {30, 66, 0.5f, 1, kWhite}};
  d.SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  d.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, white, sizeof(ScreenVertex));
  // Through the identity transforms; its depth runs through the white triangle's.
  d.SetTransform(D3DTS_WORLD, Matrix::Identity());
  d.SetTransform(D3DTS_VIEW, Matrix::Identity());
  d.SetTransform(D3DTS_PROJECTION, Matrix::Identity());
  const SpaceVertex orange[3] = {
      {-0.9f, -0.7f, 0.2f, kOrange}, {0.85f, -0.35f, 0.8f, kOrange}, {0.15f, 0.9f, 0.3f, kOrange}};
  d.SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  d.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, orange, sizeof(SpaceVertex));
  d.EndScene();
  d.Present();
}

D3DPRESENT_PARAMETERS WithSamples(int samples) {
  D3DPRESENT_PARAMETERS p = testing::ConformanceParameters();
  p.multiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(samples);
  return p;
}

Frame Read(Device& device) {
  Frame f;
  EXPECT_TRUE(device.ReadFrame(&f.argb, &f.width, &f.height));
  return f;
}

Frame DrawRef(int samples, unsigned threads) {
  RefDeviceOptions options;
  options.threads = threads;
  auto device = CreateRefDevice(WithSamples(samples), nullptr, options);
  SlantedEdges(*device);
  return Read(*device);
}

// Null (with the reason in *error) when there is no OpenGL here or it lacks this count.
std::unique_ptr<Device> GlDeviceWith(int samples, std::string* error) {
  if (!testing::EnsureXDisplay(error)) return nullptr;
  std::unique_ptr<Device> gl;
  if (Failed(CreateOffscreenGlDevice(WithSamples(samples), &gl, error)) || !gl) return nullptr;
  if (gl->PresentParameters().multiSampleType != samples) {
    *error = "the OpenGL implementation offers no " + std::to_string(samples) + " samples";
    return nullptr;
  }
  return gl;
}

bool IsSceneColour(std::uint32_t p) {
  p |= 0xFF000000u;
  return p == kBackground || p == kWhite || p == kOrange;
}

// Pixels of `plain` whose 3 x 3 neighbourhood holds more than one colour: the edges.
std::vector<bool> EdgesOf(const Frame& plain) {
  const int w = int(plain.width), h = int(plain.height);
  std::vector<bool> edge(plain.argb.size(), false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          if ((plain.argb[ny * w + nx] | 0xFF000000u) != (plain.argb[y * w + x] | 0xFF000000u))
            edge[y * w + x] = true;
        }
  return edge;
}

struct Coverage {
  int mixed = 0;        // pixels of no scene colour
  int mixedAway = 0;    // ... of them away from every edge
  int changedAway = 0;  // pixels away from the edges that differ from the plain frame
};

Coverage Examine(const Frame& smooth, const Frame& plain, int tolerance) {
  const std::vector<bool> edge = EdgesOf(plain);
  Coverage c;
  for (std::size_t i = 0; i < smooth.argb.size(); ++i) {
    const bool mixed = !IsSceneColour(smooth.argb[i]);
    c.mixed += mixed;
    if (edge[i]) continue;
    c.mixedAway += mixed;
    for (int shift : {0, 8, 16}) {
      const int a = int((smooth.argb[i] >> shift) & 0xFF), b = int((plain.argb[i] >> shift) & 0xFF);
      if (std::abs(a - b) > tolerance) {
        ++c.changedAway;
        break;
      }
    }
  }
  return c;
}

void Keep(const std::string& name, const Frame& frame) {
  std::string error;
  testing::WritePngFrame(std::string(KELVARA_BUILD_DIR) + "/" + name + ".png", frame, &error);
}

// The outlines here are some 250 pixels long; with samples most of their pixels are mixed.
constexpr int kMinMixed = 150;

TEST(Antialias, ReferenceDeviceMixesOnlyTheEdgePixels) {
  const Frame plain = DrawRef(0, 0);
  for (std::uint32_t p : plain.argb) ASSERT_TRUE(IsSceneColour(p)) << std::hex << p;
  Keep("antialias_ref_0", plain);
  for (int samples : {2, 4, 8}) {
    const Frame smooth = DrawRef(samples, 0);
    Keep("antialias_ref_" + std::to_string(samples), smooth);
    const Coverage c = Examine(smooth, plain, 0);
    EXPECT_GE(c.mixed, kMinMixed) << samples << " samples";
    EXPECT_EQ(c.mixedAway, 0) << samples << " samples";
    EXPECT_EQ(c.changedAway, 0) << samples << " samples";
  }
}

TEST(Antialias, ReferenceDeviceIsTheSameWithOneThreadAndSixteen) {
  for (int samples : {2, 4, 8}) {
    const auto d = testing::CompareFrames(DrawRef(samples, 1), DrawRef(samples, 16), 0);
    EXPECT_TRUE(d.sameSize && d.pixelsOver == 0) << samples << ": " << testing::Describe(d, 0);
  }
}

TEST(Antialias, OpenGlDeviceMixesOnlyTheEdgePixels) {
  std::string why;
  auto plainDevice = GlDeviceWith(0, &why);
  if (!plainDevice) GTEST_SKIP() << why;
  SlantedEdges(*plainDevice);
  const Frame plain = Read(*plainDevice);
  for (std::uint32_t p : plain.argb) ASSERT_TRUE(IsSceneColour(p)) << std::hex << p;
  int tried = 0;
  for (int samples : {2, 4, 8}) {
    auto gl = GlDeviceWith(samples, &why);
    if (!gl) continue;
    ++tried;
    SlantedEdges(*gl);
    const Frame smooth = Read(*gl);
    Keep("antialias_gl_" + std::to_string(samples), smooth);
    const Coverage c = Examine(smooth, plain, 0);
    EXPECT_GE(c.mixed, kMinMixed) << samples << " samples";
    EXPECT_EQ(c.mixedAway, 0) << samples << " samples";
    EXPECT_EQ(c.changedAway, 0) << samples << " samples";
  }
  if (tried == 0) GTEST_SKIP() << "no multisampling here: " << why;
}

TEST(Antialias, TheDevicesAgreeWithSamplesAsWithout) {
  for (int samples : {0, 2, 4, 8}) {
    std::string why;
    auto gl = GlDeviceWith(samples, &why);
    if (!gl) continue;
    SlantedEdges(*gl);
    const Frame glFrame = Read(*gl), refFrame = DrawRef(samples, 0);
    const auto d = testing::CompareFrames(refFrame, glFrame, kChannelTolerance);
    const double share = d.sameSize ? double(d.pixelsOver) / refFrame.argb.size() : 1.0;
    std::printf("%d samples: %s\n", samples, testing::Describe(d, kChannelTolerance).c_str());
    EXPECT_LE(share, kMaxShareOver)
        << samples << " samples: " << testing::Describe(d, kChannelTolerance);
  }
}

}  // namespace
}  // namespace kv
