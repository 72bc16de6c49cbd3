// Two blended sheets of the same vertices drawn as one (gl_layer_pair.h): the picture is
// the pair's, each layer with its own texture and coordinates; whatever comes between the
// two (another draw, a present, a clear, new texels, a texture's end) leaves the first
// layer drawn as it was. Which draws may wait for a twin is checked without a display.
#include "platform/gl/gl_layer_pair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gl/support/gl_scene.h"
#include "platform/recording_device.h"

namespace kv {
namespace testing {
namespace {

constexpr std::uint32_t kGrey = 0xFF404040u, kWhite = 0xFFFFFFFFu;

// The layer's colour over `dst`, channel by channel, rounded to a level as a frame holds it:
// texture x vertex colour x 2 (clamped) blended by texture alpha x vertex alpha.
std::uint32_t Over(std::uint32_t texel, std::uint32_t vertex, std::uint32_t dst) {
  const auto ch = [](std::uint32_t c, int shift) { return float((c >> shift) & 0xFF) / 255; };
  const float a = ch(texel, 24) * ch(vertex, 24);
  std::uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const float c = std::min(1.0f, 2 * ch(texel, shift) * ch(vertex, shift));
    const float v = c * a + ch(dst, shift) * (1 - a);
    out |= std::uint32_t(std::lround(v * 255)) << shift;
  }
  return out;
}

class LayerPair : public GlScene {
 protected:
  void SetUp() override {
    GlScene::SetUp();
    if (!device_) return;
    PerspectiveCamera();
    // Lower: red at half alpha on the left, nothing on the right. Upper: blue at three
    // quarters on the top row, green at a quarter below.
    lower_ = MakeTexture(2, 2, 1, D3DFMT_A8R8G8B8,
                         [](int x, int, int) { return x == 0 ? 0x80FF0000u : 0x00000000u; });
    upper_ = MakeTexture(2, 2, 1, D3DFMT_A8R8G8B8,
                         [](int, int y, int) { return y == 0 ? 0xC00000FFu : 0x4000FF00u; });
  }
  // An opaque grey background (so the sheets are not the frame's first draw).
  void Background() {
    Dev().SetRenderState(D3DRS_ZENABLE, 0);
    Dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    Dev().SetTexture(0, nullptr);
    Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    Dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    ScreenRect(0, 0, kSize, kSize, 0.5f, kGrey);
  }
  // A sheet over the whole view in the cloud layers' state: texture x colour x 2, blended
  // by alpha, without depth or lighting, point sampled.
  void Sheet(Texture* texture, std::uint32_t colour = kWhite) {
    Dev().SetRenderState(D3DRS_LIGHTING, 0);
    Dev().SetRenderState(D3DRS_ZENABLE, 0);
    Dev().SetRenderState(D3DRS_ZWRITEENABLE, 0);
    Dev().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    Dev().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    Dev().SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Dev().SetTexture(0, texture);
    Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    Dev().SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Dev().SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    Dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    Dev().SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    Dev().SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    for (D3DTEXTURESTAGESTATETYPE f : {D3DTSS_MINFILTER, D3DTSS_MAGFILTER})
      Dev().SetTextureStageState(0, f, D3DTEXF_POINT);
    Dev().SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    Dev().SetVertexShader(kFvf142);
    // Top left (-10, 10) takes texel (0, 0); the view at depth 10 spans -10 to 10.
    const V142 corner[4] = {{-10, 10, 10, colour, 0, 0},
                            {10, 10, 10, colour, 1, 0},
                            {-10, -10, 10, colour, 0, 1},
                            {10, -10, 10, colour, 1, 1}};
    const V142 quad[6] = {corner[0], corner[1], corner[2], corner[2], corner[1], corner[3]};
    std::memcpy(vertices_, quad, sizeof quad);
    Dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, vertices_, sizeof(V142));
  }
  // Each quarter's colour against the two layers' texels there.
  void ExpectQuarters(const std::uint32_t lowerTexels[2], const std::uint32_t upperTexels[2],
                      std::uint32_t colour = kWhite, std::uint32_t upperColour = kWhite) {
    for (int qy = 0; qy < 2; ++qy)
      for (int qx = 0; qx < 2; ++qx) {
        const std::uint32_t want =
            Over(upperTexels[qy], upperColour, Over(lowerTexels[qx], colour, kGrey));
        EXPECT_COLOUR(Pixel(16 + 32 * qx, 16 + 32 * qy), want) << "quarter " << qx << "," << qy;
      }
  }

  std::unique_ptr<Texture> lower_, upper_;
  V142 vertices_[6];  // one buffer for every sheet, as a layer's vertex buffer would be
  const std::uint32_t lowerTexels_[2] = {0x80FF0000u, 0x00000000u};
  const std::uint32_t upperTexels_[2] = {0xC00000FFu, 0x4000FF00u};
  const std::uint32_t none_[2] = {0, 0};
};

TEST_F(LayerPair, TwinSheetsShowBothLayersEachWithItsTexture) {
  for (int frame = 0; frame < 3; ++frame) {  // later frames start from the kept background
    Begin(0xFF000000u);
    Background();
    Sheet(lower_.get());
    Sheet(upper_.get());
    Show();
    ExpectQuarters(lowerTexels_, upperTexels_);
  }
  Save("layer_pair");
  // The same texture twice, at a grey vertex colour and alpha.
  Begin();
  Background();
  Sheet(upper_.get(), 0xC0A0A0A0u);
  Sheet(upper_.get(), 0xC0A0A0A0u);
  Show();
  for (int qy = 0; qy < 2; ++qy) {
    const std::uint32_t t = upperTexels_[qy];
    EXPECT_COLOUR(Pixel(16, 16 + 32 * qy), Over(t, 0xC0A0A0A0u, Over(t, 0xC0A0A0A0u, kGrey)));
  }
}

TEST_F(LayerPair, WhatComesBetweenTheLayersLeavesTheFirstAsItWas) {
  // A layer alone before the present.
  Begin();
  Background();
  Sheet(lower_.get());
  Show();
  ExpectQuarters(lowerTexels_, none_);

  // Another vertex colour is no twin: both layers, each with its own colour.
  Begin();
  Background();
  Sheet(lower_.get());
  Sheet(upper_.get(), 0xFF808080u);
  Show();
  ExpectQuarters(lowerTexels_, upperTexels_, kWhite, 0xFF808080u);

  // An opaque bar between them covers the first layer and lies under the second.
  Begin();
  Background();
  Sheet(lower_.get());
  Dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  Dev().SetTexture(0, nullptr);
  Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  ScreenRect(0, 0, 8, kSize, 0.5f, kGrey);
  Sheet(upper_.get());
  Show();
  EXPECT_COLOUR(Pixel(4, 16), Over(upperTexels_[0], kWhite, kGrey));
  EXPECT_COLOUR(Pixel(16, 16), Over(upperTexels_[0], kWhite, Over(lowerTexels_[0], kWhite, kGrey)));

  // A clear between them wipes the first layer.
  Begin();
  Background();
  Sheet(lower_.get());
  Dev().Clear(D3DCLEAR_TARGET, kGrey, 1.0f, 0);
  Sheet(upper_.get());
  Show();
  ExpectQuarters(none_, upperTexels_);
}

TEST_F(LayerPair, TheFirstLayerKeepsTheTexelsItWasDrawnWith) {
  // New texels for the same texture before its twin: the first layer shows the old ones.
  Begin();
  Background();
  Sheet(lower_.get());
  D3DLOCKED_RECT r;
  ASSERT_EQ(lower_->LockRect(0, &r), S_OK);
  for (int y = 0; y < 2; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(r.bits) + y * r.pitch);
    row[0] = row[1] = 0xFF00FF00u;
  }
  lower_->UnlockRect(0);
  Sheet(lower_.get());
  Show();
  const std::uint32_t green[2] = {0xFF00FF00u, 0xFF00FF00u};
  EXPECT_COLOUR(Pixel(16, 16), Over(green[0], kWhite, Over(lowerTexels_[0], kWhite, kGrey)));
  EXPECT_COLOUR(Pixel(48, 16), Over(green[0], kWhite, kGrey));

  // The texture ends before anything else comes: the layer still shows.
  Begin();
  Background();
  Sheet(upper_.get());
  upper_.reset();
  Sheet(lower_.get());  // green everywhere now
  Show();
  EXPECT_COLOUR(Pixel(16, 16), Over(green[0], kWhite, Over(upperTexels_[0], kWhite, kGrey)));
  EXPECT_COLOUR(Pixel(16, 48), Over(green[0], kWhite, Over(upperTexels_[1], kWhite, kGrey)));
  Begin();
  Background();
  Sheet(lower_.get(), 0xFF808080u);
  lower_.reset();
  Show();
  EXPECT_COLOUR(Pixel(16, 16), Over(green[0], 0xFF808080u, kGrey));
}

// Which draws may wait: the cloud state holds; each single change below refuses.
TEST(LayerPairHold, OnlyAnUnlitDepthlessAlphaBlendedTextureTimesColourSheetWaits) {
  Texture texture(1, 1, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  const auto sheet = [&texture](Device& d) {
    d.SetRenderState(D3DRS_LIGHTING, 0);
    d.SetRenderState(D3DRS_ZENABLE, 0);
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d.SetTexture(0, &texture);
    d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  };
  V142 v[3] = {};
  DrawCall call;
  call.vertices = reinterpret_cast<const std::uint8_t*>(v);
  call.primitiveCount = 1;
  call.stride = sizeof(V142);
  call.vertexCount = 3;
  call.fvf = kFvf142;
  {
    RecordingDevice device;
    sheet(device);
    EXPECT_TRUE(MayHoldForTwin(device.State(), call, LayoutOf(kFvf142)));
    EXPECT_FALSE(MayHoldForTwin(device.State(), call, LayoutOf(kFvf144))) << "pre-transformed";
    DrawCall indexed = call;
    const std::uint16_t indices[3] = {0, 1, 2};
    indexed.indices = indices;
    EXPECT_FALSE(MayHoldForTwin(device.State(), indexed, LayoutOf(kFvf142))) << "indexed";
  }

  struct Change {
    const char* name;
    void (*apply)(Device&);
  };
  const Change changes[] = {
      {"lit", [](Device& d) { d.SetRenderState(D3DRS_LIGHTING, 1); }},
      {"depth tested", [](Device& d) { d.SetRenderState(D3DRS_ZENABLE, 1); }},
      {"not blended", [](Device& d) { d.SetRenderState(D3DRS_ALPHABLENDENABLE, 0); }},
      {"added", [](Device& d) { d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE); }},
      {"alpha tested", [](Device& d) { d.SetRenderState(D3DRS_ALPHATESTENABLE, 1); }},
      {"flat", [](Device& d) { d.SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT); }},
      {"wireframe", [](Device& d) { d.SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME); }},
      {"plain modulate",
       [](Device& d) { d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE); }},
      {"alpha of the texture only",
       [](Device& d) { d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1); }},
      {"second stage",
       [](Device& d) { d.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE); }},
      {"no texture", [](Device& d) { d.SetTexture(0, nullptr); }},
      {"generated coordinates",
       [](Device& d) { d.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0x10000); }},
  };
  for (const Change& c : changes) {
    RecordingDevice device;
    sheet(device);
    c.apply(device);
    EXPECT_FALSE(MayHoldForTwin(device.State(), call, LayoutOf(kFvf142))) << c.name;
  }
}

}  // namespace
}  // namespace testing
}  // namespace kv
