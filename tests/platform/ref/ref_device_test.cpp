// Reference device basics: clear, present through the sink, read-back, gamma.
#include "platform/ref/ref_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace kv {
namespace {

// Runs the reference device on tiny targets: each test creates one from small presentation
// parameters, clears or draws, presents, and then checks exact pixels or counts. Results come back
// through a sink that receives the presented frame, through ReadFrame, which fails until a frame
// has been presented, or through a profile filled for one requested frame. Order matters: a gamma
// ramp, a reset or a profile request has to precede the Present it should affect.
D3DPRESENT_PARAMETERS SmallParams(std::uint32_t w = 8, std::uint32_t h = 6) {
  D3DPRESENT_PARAMETERS p;
  p.backBufferWidth = w;
  p.backBufferHeight = h;
  p.backBufferFormat = D3DFMT_X8R8G8B8;
  p.windowed = true;
  p.enableAutoDepthStencil = true;
  p.autoDepthStencilFormat = D3DFMT_D16;
  return p;
}

// Copies the frame it is given, so a test can look at the pixels after Present has returned
// without relying on how long argb stays valid. The copy takes w * h values in one run, so rows
// must arrive without padding. The counter tells one delivery from none or several.
struct CapturingSink : FrameSink {
  void ShowFrame(const std::uint32_t* argb, std::uint32_t w, std::uint32_t h) override {
    frame.assign(argb, argb + w * h);
    width = w;
    height = h;
    ++shown;
  }
  std::vector<std::uint32_t> frame;
  std::uint32_t width = 0, height = 0;
  int shown = 0;
};

TEST(RefDevice, ClearAndPresentReachTheSinkAndReadFrame) {
  CapturingSink sink;
  auto dev = CreateRefDevice(SmallParams(), &sink);
  EXPECT_EQ(dev->Type(), D3DDEVTYPE_REF);
  std::vector<std::uint32_t> px;
  std::uint32_t w = 0, h = 0;
  EXPECT_FALSE(dev->ReadFrame(&px, &w, &h));  // nothing presented yet
  dev->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699u, 1.0f, 0);
  EXPECT_EQ(dev->Present(), S_OK);
  ASSERT_TRUE(dev->ReadFrame(&px, &w, &h));  // also waits for the sink to have it
  EXPECT_EQ(w, 8u);
  EXPECT_EQ(h, 6u);
  EXPECT_EQ(px[47], 0xFF336699u);
  ASSERT_EQ(sink.shown, 1);
  EXPECT_EQ(sink.width, 8u);
  EXPECT_EQ(sink.height, 6u);
  EXPECT_EQ(sink.frame[0], 0xFF336699u);
}

// The sink is called on a thread of the device's own while the caller renders the next
// frame into the other of two buffers. A slow sink must still get every frame whole and in
// order: presents that come faster than it shows them, a reset to another size with a
// frame in flight, and the device going away with one in flight.
TEST(RefDevice, SlowSinkGetsEveryFrameWholeAndInOrder) {
  struct SlowSink : FrameSink {
    void ShowFrame(const std::uint32_t* argb, std::uint32_t w, std::uint32_t h) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      const std::uint32_t first = argb[0];
      bool uniform = true;
      for (std::uint32_t i = 0; i < w * h; ++i) uniform = uniform && argb[i] == first;
      frames.push_back({first, w, uniform});
    }
    struct Shown {
      std::uint32_t colour, width;
      bool uniform;
    };
    std::vector<Shown> frames;
  };
  SlowSink sink;
  std::vector<std::uint32_t> colours;
  {
    auto dev = CreateRefDevice(SmallParams(200, 150), &sink);
    for (std::uint32_t i = 0; i < 8; ++i) {
      if (i == 5) {
        ASSERT_EQ(dev->Reset(SmallParams(70, 40)), S_OK);
      }
      colours.push_back(0xFF000000u | (i * 0x1F2F3Fu & 0xFFFFFFu));
      dev->Clear(D3DCLEAR_TARGET, colours.back(), 1.0f, 0);
      ASSERT_EQ(dev->Present(), S_OK);
      if (i == 3) {  // a read-back in between returns this frame
        std::vector<std::uint32_t> px;
        std::uint32_t w = 0, h = 0;
        ASSERT_TRUE(dev->ReadFrame(&px, &w, &h));
        EXPECT_EQ(px.back(), colours.back());
      }
    }
  }
  ASSERT_EQ(sink.frames.size(), colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    EXPECT_EQ(sink.frames[i].colour, colours[i]) << "frame " << i;
    EXPECT_TRUE(sink.frames[i].uniform) << "frame " << i;
    EXPECT_EQ(sink.frames[i].width, i < 5 ? 200u : 70u) << "frame " << i;
  }
}

TEST(RefDevice, HeadlessPresentAndGammaLookup) {
  auto dev = CreateRefDevice(SmallParams(4, 4), nullptr);
  D3DGAMMARAMP ramp;
  for (int i = 0; i < 256; ++i) {
    // Ramp entries are 16 bits wide, so the 8-bit level goes in the high byte. Red is halved,
    // green unchanged and blue always full: the clear colour 0x80, 0x40, 0x20 must read back as
    // 0x40, 0x40, 0xFF.
    ramp.red[i] = static_cast<std::uint16_t>((i / 2) << 8);
    ramp.green[i] = static_cast<std::uint16_t>(i << 8);
    ramp.blue[i] = static_cast<std::uint16_t>(255 << 8);
  }
  dev->SetGammaRamp(ramp);
  dev->Clear(D3DCLEAR_TARGET, 0xFF804020u, 1.0f, 0);
  EXPECT_EQ(dev->Present(), S_OK);
  std::vector<std::uint32_t> px;
  std::uint32_t w = 0, h = 0;
  ASSERT_TRUE(dev->ReadFrame(&px, &w, &h));
  EXPECT_EQ(px[5], 0xFF4040FFu);
}

// The presented frame is filled tile by tile by the flush of a present, and by a pass of its
// own when nothing is pending; both must give the same frame, partial tiles at the right and
// bottom edges included.
TEST(RefDevice, PresentWithAndWithoutPendingWorkGivesTheSameGammaFrame) {
  auto dev = CreateRefDevice(SmallParams(130, 70), nullptr);
  D3DGAMMARAMP ramp;
  for (int i = 0; i < 256; ++i) {
    ramp.red[i] = static_cast<std::uint16_t>((i / 2) << 8);
    ramp.green[i] = static_cast<std::uint16_t>((255 - i) << 8);
    ramp.blue[i] = static_cast<std::uint16_t>(i << 8);
  }
  dev->SetGammaRamp(ramp);
  dev->Clear(D3DCLEAR_TARGET, 0xFF804020u, 1.0f, 0);
  D3DVIEWPORT8 vp;
  vp.x = 60;
  vp.y = 30;
  vp.width = 70;
  vp.height = 40;
  vp.minZ = 0;
  vp.maxZ = 1;
  dev->SetViewport(vp);
  dev->Clear(D3DCLEAR_TARGET, 0xFF10E0F0u, 1.0f, 0);
  ASSERT_EQ(dev->Present(), S_OK);
  std::vector<std::uint32_t> tiled, own;
  std::uint32_t w = 0, h = 0;
  ASSERT_TRUE(dev->ReadFrame(&tiled, &w, &h));
  ASSERT_EQ(dev->Present(), S_OK);  // nothing pending
  ASSERT_TRUE(dev->ReadFrame(&own, &w, &h));
  EXPECT_EQ(tiled, own);
  EXPECT_EQ(tiled[0], 0xFF40BF20u);
  EXPECT_EQ(tiled[59 + 69 * 130], 0xFF40BF20u);
  EXPECT_EQ(tiled[60 + 30 * 130], 0xFF081FF0u);
  EXPECT_EQ(tiled[129 + 69 * 130], 0xFF081FF0u);
}

TEST(RefDevice, ResetResizesTheBackBuffer) {
  auto dev = CreateRefDevice(SmallParams(), nullptr);
  EXPECT_EQ(dev->Reset(SmallParams(5, 3)), S_OK);
  dev->Clear(D3DCLEAR_TARGET, 0xFF010203u, 1.0f, 0);
  dev->Present();
  std::vector<std::uint32_t> px;
  std::uint32_t w = 0, h = 0;
  ASSERT_TRUE(dev->ReadFrame(&px, &w, &h));
  EXPECT_EQ(w, 5u);
  EXPECT_EQ(h, 3u);
  EXPECT_EQ(px.size(), 15u);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// A screen rectangle of pre-transformed vertices with one colour, at depth z.
void DrawRect(Device* dev, float x0, float y0, float x1, float y1, float z, std::uint32_t argb) {
  struct V {
    float x, y, z, rhw;
    std::uint32_t colour;
  };
  const V v[4] = {
      {x0, y0, z, 1, argb}, {x1, y0, z, 1, argb}, {x0, y1, z, 1, argb}, {x1, y1, z, 1, argb}};
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
}

TEST(RefDevice, ProfiledFrameCountsPixelsByLabel) {
  auto dev = CreateRefDevice(SmallParams(8, 6), nullptr);
  FrameProfile profile;
  ASSERT_TRUE(dev->ProfileNextFrame(&profile));
  dev->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  dev->SetRenderState(D3DRS_LIGHTING, 0);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetDrawLabel("front");
  DrawRect(dev.get(), 0, 0, 8, 6, 0.25f, 0xFFFFFFFFu);
  dev->SetDrawLabel("hidden");  // behind the first: covered, never shaded
  DrawRect(dev.get(), 0, 0, 8, 6, 0.75f, 0xFFFFFFFFu);
  dev->SetDrawLabel("front");  // passes depth, fails the alpha test: shaded, not written
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  DrawRect(dev.get(), 0, 0, 4, 4, 0.1f, 0x00FFFFFFu);
  dev->SetDrawLabel(nullptr);
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
  DrawRect(dev.get(), 0, 0, 1, 1, 0.0f, 0xFFFFFFFFu);
  dev->Present();

  EXPECT_EQ(profile.width, 8u);
  EXPECT_EQ(profile.height, 6u);
  ASSERT_EQ(profile.kinds.size(), 3u);
  const DrawKindCost& front = profile.kinds[0];
  EXPECT_EQ(front.kind, "front");
  EXPECT_EQ(front.draws, 2u);
  EXPECT_EQ(front.triangles, 4u);
  EXPECT_EQ(front.covered, 48u + 16u);
  EXPECT_EQ(front.shaded, 48u + 16u);
  EXPECT_EQ(front.written, 48u);
  const DrawKindCost& hidden = profile.kinds[1];
  EXPECT_EQ(hidden.kind, "hidden");
  EXPECT_EQ(hidden.covered, 48u);
  EXPECT_EQ(hidden.shaded, 0u);
  EXPECT_EQ(hidden.written, 0u);
  EXPECT_EQ(profile.kinds[2].kind, "unlabelled");
  EXPECT_EQ(profile.kinds[2].written, 1u);
  ASSERT_EQ(profile.shadedPerPixel.size(), 48u);
  EXPECT_EQ(profile.shadedPerPixel[0], 3);          // front, the alpha-tested square, unlabelled
  EXPECT_EQ(profile.shadedPerPixel[3 * 8 + 3], 2);  // front and the square
  EXPECT_EQ(profile.shadedPerPixel[5 * 8 + 7], 1);  // front only

  // Only the asked-for frame is profiled.
  const FrameProfile before = profile;
  DrawRect(dev.get(), 0, 0, 8, 6, 0.5f, 0xFFFFFFFFu);
  dev->Present();
  EXPECT_EQ(profile.shadedPerPixel, before.shadedPerPixel);
  EXPECT_EQ(profile.kinds.size(), before.kinds.size());
}

TEST(RefDevice, ReleasingATextureRendersThePendingDrawsFirst) {
  D3DPRESENT_PARAMETERS p = SmallParams(4, 4);
  auto dev = CreateRefDevice(p, nullptr);
  std::unique_ptr<Texture> t;
  ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), S_OK);
  D3DLOCKED_RECT r;
  t->LockRect(0, &r);
  *static_cast<std::uint32_t*>(r.bits) = 0xFF20A040u;
  t->UnlockRect(0);
  dev->SetRenderState(D3DRS_LIGHTING, 0);
  dev->SetTexture(0, t.get());
  const float v[4][7] = {{0, 0, 0.5f, 1, 0, 0, 0},
                         {4, 0, 0.5f, 1, 0, 0, 0},
                         {0, 4, 0.5f, 1, 0, 0, 0},
                         {4, 4, 0.5f, 1, 0, 0, 0}};
  float verts[4][7];
  std::memcpy(verts, v, sizeof v);
  // The colour is copied in as raw bits because 0xFFFFFFFF is a NaN when seen as a float. Slot 4
  // follows the four position floats; the last two slots are the texture coordinates, giving the
  // 28-byte stride.
  for (auto& vert : verts) {
    const std::uint32_t white = 0xFFFFFFFFu;
    std::memcpy(&vert[4], &white, 4);
  }
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, verts, 28);
  dev->SetTexture(0, nullptr);
  t.reset();  // the draw above has not been rasterized yet
  dev->Present();
  std::vector<std::uint32_t> px;
  std::uint32_t w = 0, h = 0;
  ASSERT_TRUE(dev->ReadFrame(&px, &w, &h));
  // White vertices leave the texel colour unchanged, so this value proves the pending draw still
  // read the texture before it was destroyed.
  EXPECT_EQ(px[5], 0xFF20A040u);
}

// The presented frame goes through the gamma ramp by whole lane groups (gathered from
// tables on eight lanes) and the rest of each tile row one by one: every pixel of a shaded
// gradient must come out as the ramp's value of its channels, on four and on eight lanes.
TEST(RefDevice, GammaOfThePresentedFrameIsTheRampOfEveryChannel) {
  D3DGAMMARAMP ramp;
  for (int i = 0; i < 256; ++i) {
    ramp.red[i] = static_cast<std::uint16_t>((255 - i) << 8);
    ramp.green[i] = static_cast<std::uint16_t>(((i * 7) & 255) << 8);
    ramp.blue[i] = static_cast<std::uint16_t>((i / 3) << 8);
  }
  auto render = [&](bool gamma, bool wide) {
    RefDeviceOptions o;
    o.wideVectors = wide;
    auto dev = CreateRefDevice(SmallParams(150, 37), nullptr, o);
    if (gamma) dev->SetGammaRamp(ramp);
    dev->SetRenderState(D3DRS_LIGHTING, 0);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    struct V {
      float x, y, z, rhw;
      std::uint32_t colour;
    };
    const V v[4] = {{0, 0, 0.5f, 1, 0xFF00FF10u},
                    {150, 0, 0.5f, 1, 0xFFFF0080u},
                    {0, 37, 0.5f, 1, 0xFF2040FFu},
                    {150, 37, 0.5f, 1, 0xFFFFFF00u}};
    dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
    dev->Present();
    std::vector<std::uint32_t> px;
    std::uint32_t w = 0, h = 0;
    EXPECT_TRUE(dev->ReadFrame(&px, &w, &h));
    return px;
  };
  const std::vector<std::uint32_t> linear = render(false, true);
  const std::vector<std::uint32_t> narrow = render(true, false), wide = render(true, true);
  ASSERT_EQ(linear.size(), 150u * 37u);
  int wrong = 0, distinct = 0;
  for (std::size_t i = 0; i < linear.size(); ++i) {
    const std::uint32_t c = linear[i];
    const std::uint32_t want = 0xFF000000u | std::uint32_t(255 - ((c >> 16) & 255)) << 16 |
                               std::uint32_t(((c >> 8) & 255) * 7 & 255) << 8 | (c & 255) / 3;
    wrong += narrow[i] != want || wide[i] != want;
    distinct += i > 0 && c != linear[i - 1];
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(distinct, 1000);  // a gradient, not a few flat colours
}

// A present's geometry runs while the last present's tiles still do, unless something in
// between waits for them (a read-back): the frames that reach the sink must be the same
// either way, every one of them.
TEST(RefDevice, FramesSetUpBesideTheLastOnesTilesAreTheSame) {
  auto render = [](bool readBack) {
    std::vector<std::vector<std::uint32_t>> shown;
    struct Recorder : FrameSink {
      std::vector<std::vector<std::uint32_t>>* frames;
      void ShowFrame(const std::uint32_t* argb, std::uint32_t w, std::uint32_t h) override {
        frames->emplace_back(argb, argb + w * h);
      }
    } recorder;
    recorder.frames = &shown;
    {
      auto dev = CreateRefDevice(SmallParams(300, 200), &recorder);
      dev->SetRenderState(D3DRS_LIGHTING, 0);
      dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      for (int f = 0; f < 6; ++f) {
        dev->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030u + 0x0F0000u * f, 1.0f, 0);
        struct V {
          float x, y, z, rhw;
          std::uint32_t colour;
        };
        const float dx = 20.0f * f;
        const V v[4] = {{dx, 0, 0.6f, 1, 0xFFFF0000u},
                        {dx + 200, 10, 0.2f, 1, 0xFF00FF00u},
                        {dx + 10, 190, 0.4f, 1, 0xFF0000FFu},
                        {dx + 180, 200, 0.5f, 1, 0xFFFFFFFFu}};
        dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
        DrawRect(dev.get(), 250 - dx, 40, 290 - dx / 2, 160, 0.3f, 0xFF808000u + f);
        EXPECT_EQ(dev->Present(), S_OK);
        if (readBack) {
          std::vector<std::uint32_t> px;
          std::uint32_t w = 0, h = 0;
          EXPECT_TRUE(dev->ReadFrame(&px, &w, &h));
        }
      }
    }
    return shown;
  };
  const auto chained = render(false), waited = render(true);
  ASSERT_EQ(chained.size(), 6u);
  EXPECT_NE(chained[0], chained[1]);
  for (std::size_t f = 0; f < chained.size(); ++f)
    EXPECT_EQ(chained[f], waited[f]) << "frame " << f;
}

// A present's tiles go on after it returns, while the caller makes the next frame: what the
// caller does meanwhile (releasing the texture they read, a new gamma ramp, the next frame's
// clears and draws) must leave the presented frame as it was, and the next frame as drawn.
TEST(RefDevice, WorkAfterAPresentLeavesItsFrameAsItWas) {
  D3DPRESENT_PARAMETERS p = SmallParams(300, 200);
  struct Frames {
    std::vector<std::uint32_t> first, second;
  };
  auto render = [&](bool interleave) {
    auto dev = CreateRefDevice(p, nullptr);
    std::unique_ptr<Texture> t;
    EXPECT_EQ(dev->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), S_OK);
    D3DLOCKED_RECT r;
    t->LockRect(0, &r);
    const std::uint32_t texels[4] = {0xFF20A040u, 0xFFE01010u, 0xFF1010E0u, 0xFFF0F0F0u};
    std::memcpy(r.bits, texels, sizeof texels);
    t->UnlockRect(0);
    dev->SetRenderState(D3DRS_LIGHTING, 0);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetTexture(0, t.get());
    struct V {
      float x, y, z, rhw;
      std::uint32_t colour;
      float u, v;
    };
    const V quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                       {300, 0, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
                       {0, 200, 0.5f, 1, 0xFFFFFFFFu, 0, 1},
                       {300, 200, 0.5f, 1, 0xFFFFFFFFu, 1, 1}};
    dev->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
    dev->SetTexture(0, nullptr);
    EXPECT_EQ(dev->Present(), S_OK);
    Frames f;
    std::uint32_t w = 0, h = 0;
    if (!interleave) {
      EXPECT_TRUE(dev->ReadFrame(&f.first, &w, &h));
    }
    t.reset();
    D3DGAMMARAMP ramp;
    for (int i = 0; i < 256; ++i)
      ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<std::uint16_t>((255 - i) << 8);
    dev->SetGammaRamp(ramp);
    dev->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF405060u, 1.0f, 0);
    DrawRect(dev.get(), 10, 20, 250, 180, 0.25f, 0xFF80FF00u);
    if (interleave) {
      EXPECT_TRUE(dev->ReadFrame(&f.first, &w, &h));
    }
    EXPECT_EQ(dev->Present(), S_OK);
    EXPECT_TRUE(dev->ReadFrame(&f.second, &w, &h));
    return f;
  };
  const Frames plain = render(false), interleaved = render(true);
  ASSERT_EQ(plain.first.size(), 300u * 200u);
  EXPECT_NE(plain.first[0], plain.first[299]);  // textured, not a flat colour
  EXPECT_EQ(interleaved.first, plain.first);
  EXPECT_EQ(interleaved.second, plain.second);
  EXPECT_EQ(plain.second[0], 0xFFBFAF9Fu);                // the clear, through the new ramp
  EXPECT_EQ(plain.second[100 * 300 + 100], 0xFF7F00FFu);  // the rectangle
}

}  // namespace
}  // namespace kv
