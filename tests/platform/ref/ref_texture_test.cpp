// Texturing on the reference device: texel placement, addressing, filtering,
// mip-map selection and the stage-0 operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/ref/ref_pixel.h"
#include "platform/ref/support/ref_scene.h"

namespace kv {
namespace {

using namespace reftest;

// Checks how texels reach the screen by drawing textured quads whose size and coordinates fix the
// sampled texel or mip level in advance, then reading pixels back. Textures are filled with known
// colours and bound to stage 0, and the stage states under test are set before the draw. These two
// colours are the texels that the addressing test turns into the letters A and B.
constexpr std::uint32_t kA = 0xFFFF0000u, kB = 0xFF0000FFu;

// Makes each pixel show one unmixed texel, whether the texture is enlarged or reduced, so that
// colours can be compared exactly.
void PointFilters(Device& d) {
  d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  d.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
}

TEST(RefTexture, PointSamplingPlacesEachTexel) {
  auto d = MakeDevice();
  std::vector<std::uint32_t> texels;
  // Multiples of 0x0F per channel give 16 different greys, from 0 to 0xE1, so a misplaced texel
  // cannot pass for its neighbour.
  for (int i = 0; i < 16; ++i) texels.push_back(0xFF000000u | (i * 0x0F0F0Fu));
  auto t = SolidTexture(*d, 4, 4, D3DFMT_A8R8G8B8, texels);
  d->SetTexture(0, t.get());
  PointFilters(*d);
  Quad(*d, 0, 0, 16, 16, 0xFFFFFFFFu);
  const auto px = Frame(*d);
  // Each texel fills a block of 4 x 4 pixels. The four values of k pick the leftmost and rightmost
  // columns of that block in its top two rows, where an offset in u would show first.
  for (int ty = 0; ty < 4; ++ty)
    for (int tx = 0; tx < 4; ++tx)
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(Rgb(px[(ty * 4 + k / 2) * 16 + tx * 4 + k % 2 * 3]), Rgb(texels[ty * 4 + tx]));
}

TEST(RefTexture, AddressModesPerStage) {
  // u from -1 to 3 over 16 pixels of a 2-texel texture: texel indices -2,-2,-1,-1,0,0,...,5,5.
  struct Case {
    std::uint32_t mode;
    const char* pattern;
  } cases[] = {{D3DTADDRESS_WRAP, "AABBAABBAABBAABB"},
               {D3DTADDRESS_MIRROR, "BBAAAABBBBAAAABB"},
               {D3DTADDRESS_CLAMP, "AAAAAABBBBBBBBBB"}};
  auto d = MakeDevice(16, 1);
  auto t = SolidTexture(*d, 2, 1, D3DFMT_A8R8G8B8, {kA, kB});
  for (const Case& c : cases) {
    // The same texture under each stage setting: the mode belongs to the stage.
    d->SetTexture(0, t.get());
    PointFilters(*d);
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, c.mode);
    // The half-pixel shift puts pixel centres between texel borders: pixel 0 gets u = -1 + 0.5 / 4
    // = -0.875, which is texel -1.75 and so index -2. That index wraps to A, mirrors to B and
    // clamps to A.
    Quad(*d, -0.5f, -0.5f, 15.5f, 0.5f, 0xFFFFFFFFu, 0.5f, -1, 0.5f, 3, 0.5f);
    const auto px = Frame(*d);
    std::string got;
    for (std::uint32_t p : px) got += Rgb(p) == Rgb(kA) ? 'A' : Rgb(p) == Rgb(kB) ? 'B' : '?';
    EXPECT_EQ(got, c.pattern) << "mode " << c.mode;
  }
}

TEST(RefTexture, BilinearWeightsAndMipSelection) {
  auto d = MakeDevice(4, 4);
  auto t = SolidTexture(*d, 2, 1, D3DFMT_A8R8G8B8, {0xFF000000u, 0xFFFFFFFFu});
  d->SetTexture(0, t.get());
  d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  // All corners share u = 0.5, which is 0.5 * 2 - 0.5 = 0.5 in texel space: black and white weigh
  // the same, and 127.5 rounds to 0x80.
  Quad(*d, 0, 0, 4, 4, 0xFFFFFFFFu, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);  // halfway between the texels
  EXPECT_EQ(Rgb(Frame(*d)[5]), 0x808080u);

  // Each level a solid colour; 16 pixels show 16 << lod texels of level 0.
  const std::uint32_t levelColours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  struct Case {
    std::uint32_t mip;
    // The level follows from the base-2 logarithm: 2 texels per pixel select level 1 and 4 select
    // level 2. 64 would ask for level 6 and is held at the last one, level 3. Without a mip filter
    // level 0 is used whatever the ratio.
    float texelsPerPixel;
    std::uint32_t expected;
  } cases[] = {{D3DTEXF_NONE, 4, 0xFF0000u},           {D3DTEXF_POINT, 1, 0xFF0000u},
               {D3DTEXF_POINT, 2, 0x00FF00u},          {D3DTEXF_POINT, 4, 0x0000FFu},
               {D3DTEXF_POINT, 64, 0xFFFFFFu},         {D3DTEXF_LINEAR, 2, 0x00FF00u},
               {D3DTEXF_LINEAR, 2.8284271f, 0x008080u}};
  for (const Case& c : cases) {
    auto e = MakeDevice(16, 16);
    std::unique_ptr<Texture> m;
    e->CreateTexture(8, 8, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m);
    for (std::uint32_t l = 0; l < 4; ++l) {
      D3DLOCKED_RECT r;
      m->LockRect(l, &r);
      auto* p = static_cast<std::uint32_t*>(r.bits);
      for (std::uint32_t i = 0; i < m->Width(l) * m->Height(l); ++i) p[i] = levelColours[l];
      m->UnlockRect(l);
    }
    e->SetTexture(0, m.get());
    e->SetTextureStageState(0, D3DTSS_MIPFILTER, c.mip);
    e->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    e->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    // The texture is 8 texels wide and the quad 16 pixels, so 4 texels per pixel need 64 texels,
    // or 8 repeats of the texture.
    const float extent = c.texelsPerPixel * 16 / 8;  // in texture coordinates
    Quad(*e, 0, 0, 16, 16, 0xFFFFFFFFu, 0.5f, 0, 0, extent, extent);
    const std::uint32_t got = Rgb(Frame(*e)[8 * 16 + 8]);
    if (c.mip == D3DTEXF_LINEAR &&
        c.texelsPerPixel > 2.5f) {  // lod 1.5: halfway between green and blue
      EXPECT_NEAR(int((got >> 8) & 255), 128, 1);
      EXPECT_NEAR(int(got & 255), 128, 1);
    } else {
      EXPECT_EQ(got, c.expected) << "mip " << c.mip << " texels/pixel " << c.texelsPerPixel;
    }
  }
}

TEST(RefTexture, StageOperations) {
  // texture (a 0x80, r 0xC0, g 0x40, b 0x20) against diffuse 0x808080.
  struct Case {
    // MODULATE gives 0xC0 * 0x80 / 255 = 96, or 0x60. MODULATE2X gives 192.75, rounded to 0xC1
    // rather than twice 0x60, so scaling comes before rounding. MODULATE4X and ADD exceed 255 in
    // red and saturate. In the TFACTOR row, D3DTA_CURRENT stands for the diffuse colour, since no
    // stage precedes stage 0.
    std::uint32_t op, arg1, arg2;
    bool textured;
    std::uint32_t expected;
  } cases[] = {
      {D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0x808080u},
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0xC04020u},
      {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0x808080u},
      {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0x602010u},
      {D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0xC14020u},
      {D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0xFF8140u},
      {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0xFFC0A0u},
      {D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_CURRENT, true, 0x201008u},
      {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, false, 0x808080u},  // no texture: white
  };
  for (const Case& c : cases) {
    auto d = MakeDevice(4, 4);
    auto t = SolidTexture(*d, 2, 2, D3DFMT_A8R8G8B8, {0x80C04020u});
    d->SetTexture(0, c.textured ? t.get() : nullptr);
    d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF402010u);
    d->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
    Quad(*d, 0, 0, 4, 4, 0xFF808080u);
    EXPECT_EQ(Rgb(Frame(*d)[5]), c.expected) << "op " << c.op;
  }
}

TEST(RefTexture, FormatsWithoutAlphaReadOpaque) {
  for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R8G8B8, D3DFMT_A8R8G8B8}) {
    auto d = MakeDevice(4, 4);
    auto t = SolidTexture(*d, 2, 2, f, {0x00FFFF00u});  // stored alpha 0
    d->SetTexture(0, t.get());
    // Blending makes the alpha visible: a source alpha of 0 leaves the black background, while an
    // alpha read as 1 replaces it with yellow.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Quad(*d, 0, 0, 4, 4, 0xFFFFFFFFu);
    EXPECT_EQ(Rgb(Frame(*d)[5]), f == D3DFMT_A8R8G8B8 ? 0u : 0xFFFF00u) << "format " << f;
  }
}

// A quad over the 64 x 48 target whose rhw falls to farRhw at the top, so the far rows
// read the small levels; its texture coordinates run past 0 and 1 both ways.
void DrawPerspectiveQuad(Device& d, float farRhw) {
  const V144 v[4] = {{-8, 0, 0.5f, farRhw, 0xFFFFFFFFu, -1.3f, -1.1f},
                     {72, 0, 0.5f, farRhw, 0xFFFFFFFFu, 2.7f, -1.1f},
                     {-8, 48, 0.5f, 1.0f, 0xFFFFFFFFu, -0.2f, 1.6f},
                     {72, 48, 0.5f, 1.0f, 0xFFFFFFFFu, 0.45f, 1.6f}};
  d.SetVertexShader(kFvf144);
  d.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V144));
}

// A mip-mapped quad in perspective over a 32 x 32 texture of noise, filling the frame: many
// texels per pixel at the top, magnified at the bottom, texture coordinates past 0 and 1.
std::vector<std::uint32_t> PerspectiveNoise(std::uint32_t mip, std::uint32_t address, bool wide) {
  RefDeviceOptions o;
  o.threads = 2;
  o.wideVectors = wide;
  auto d = CreateRefDevice(Params(64, 48), nullptr, o);
  d->SetRenderState(D3DRS_LIGHTING, 0);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  std::unique_ptr<Texture> m;
  d->CreateTexture(32, 32, 6, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m);
  std::uint32_t seed = 7;
  for (std::uint32_t l = 0; l < 6; ++l) {
    D3DLOCKED_RECT r;
    m->LockRect(l, &r);
    auto* p = static_cast<std::uint32_t*>(r.bits);
    for (std::uint32_t i = 0; i < m->Width(l) * m->Height(l); ++i) {
      seed = seed * 1664525u + 1013904223u;
      p[i] = seed;
    }
    m->UnlockRect(l);
  }
  d->SetTexture(0, m.get());
  d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  d->SetTextureStageState(0, D3DTSS_MIPFILTER, mip);
  d->SetTextureStageState(0, D3DTSS_ADDRESSU, address);
  d->SetTextureStageState(0, D3DTSS_ADDRESSV, address);
  DrawPerspectiveQuad(*d, 0.03f);
  return Frame(*d);
}

// The vector samplers (linear filters, point or linear mip-mapping, wrap) against the
// scalar reads per pixel, which an address mode outside the three takes, reading it as wrap.
TEST(RefTexture, VectorSamplersInPerspectiveMatchTheScalarReads) {
  constexpr std::uint32_t kOtherAddress = D3DTADDRESS_CLAMP + 1;
  for (std::uint32_t mip : {D3DTEXF_POINT, D3DTEXF_LINEAR})
    for (bool wide : {false, true}) {
      if (wide && !ref::WideVectorsAvailable()) continue;
      const auto scalar = PerspectiveNoise(mip, kOtherAddress, wide);
      EXPECT_TRUE(PerspectiveNoise(mip, D3DTADDRESS_WRAP, wide) == scalar)
          << "mip " << mip << (wide ? ", eight lanes" : ", four lanes");
      EXPECT_EQ(std::count(scalar.begin(), scalar.end(), 0xFF000000u), 0) << "mip " << mip;
    }
}

// The clear blocks of a 16 x 16 level (4 x 4 blocks of 4 x 4 texels) with one opaque texel:
// every block whose texels or one-texel border, wrapped at the sides, hold it is not clear.
TEST(RefTexture, ClearBlocksHoldNoFootprintOfAnOpaqueTexel) {
  struct Case {
    int x, y;             // the opaque texel, or -1
    const char* blocks;   // row after row, '.' clear
  } cases[] = {
      {-1, -1, "................"},
      {5, 5, ".....#.........."},   // inside block (1, 1) only
      {4, 4, "##..##.........."},   // on the border of four blocks
      {0, 8, "....#..##..#...."},   // the first column: also the last block column's border
      {15, 15, "#..#........#..#"},  // the last corner: the border of all four corners
  };
  for (const Case& c : cases) {
    Texture t(16, 16, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    D3DLOCKED_RECT r;
    t.LockRect(0, &r);
    auto* texels = static_cast<std::uint32_t*>(r.bits);
    for (int i = 0; i < 256; ++i) texels[i] = 0x00FF00FFu;  // alpha 0, a loud colour
    if (c.x >= 0) texels[c.y * 16 + c.x] = 0x01000000u;
    t.UnlockRect(0);
    ref::ClearBlockMaps maps;
    maps.Refresh(t);
    ASSERT_EQ(maps.LevelCount(), 1);
    ASSERT_EQ(maps.BlocksPerRow(0), 4);
    std::string got;
    for (int b = 0; b < 16; ++b) {
      const std::uint8_t* bits = maps.Level(0);
      got += bits && (bits[b >> 3] >> (b & 7) & 1) ? '.' : '#';
    }
    EXPECT_EQ(got, c.blocks) << "opaque texel " << c.x << ", " << c.y;
    // Rewritten texels are seen at the next refresh: all opaque, no clear block is left.
    t.LockRect(0, &r);
    for (int i = 0; i < 256; ++i) texels[i] = 0xFF000000u;
    t.UnlockRect(0);
    maps.Refresh(t);
    EXPECT_EQ(maps.Level(0), nullptr);
  }
  Texture opaque(16, 16, 1, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED);  // stored alpha 0, reads 255
  ref::ClearBlockMaps maps;
  maps.Refresh(opaque);
  EXPECT_EQ(maps.Level(0), nullptr);
}

// A blended, mip-mapped quad in perspective (magnified at the bottom, many texels per pixel
// at the top) over a 32 x 32 texture of opaque squares and stray texels on clear ground; the
// squares move from level to level.
std::vector<std::uint32_t> ClearTexelScene(std::uint32_t address, std::uint32_t alphaOp,
                                           std::uint32_t alphaArg1, std::uint32_t alphaArg2,
                                           std::uint32_t srcBlend, std::uint32_t destBlend,
                                           bool depthWrite, bool wide, bool skip) {
  RefDeviceOptions o;
  o.threads = 2;
  o.wideVectors = wide;
  o.skipClearTexels = skip;
  auto d = CreateRefDevice(Params(64, 48), nullptr, o);
  d->SetRenderState(D3DRS_LIGHTING, 0);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060u, 1.0f, 0);
  std::unique_ptr<Texture> m;
  d->CreateTexture(32, 32, 6, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m);
  for (std::uint32_t l = 0; l < 6; ++l) {
    D3DLOCKED_RECT r;
    m->LockRect(l, &r);
    auto* p = static_cast<std::uint32_t*>(r.bits);
    const int w = static_cast<int>(m->Width(l));
    for (int y = 0; y < w; ++y)
      for (int x = 0; x < w; ++x) {
        const bool square = (x * 4 / w + y * 4 / w + static_cast<int>(l)) % 3 == 0;
        const bool stray = (x * 5 + y * 3) % 97 == static_cast<int>(l);
        const std::uint32_t rgb = (std::uint32_t(x * 8) << 16) | (std::uint32_t(y * 8) << 8) | 0x40u;
        p[y * w + x] = square || stray ? (0xC8000000u | rgb) : 0x00FF00FFu;
      }
    m->UnlockRect(l);
  }
  d->SetTexture(0, m.get());
  for (auto f : {D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_MIPFILTER})
    d->SetTextureStageState(0, f, D3DTEXF_LINEAR);
  d->SetTextureStageState(0, D3DTSS_ADDRESSU, address);
  d->SetTextureStageState(0, D3DTSS_ADDRESSV, address);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, alphaArg1);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, alphaArg2);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  d->SetRenderState(D3DRS_SRCBLEND, srcBlend);
  d->SetRenderState(D3DRS_DESTBLEND, destBlend);
  d->SetRenderState(D3DRS_ZWRITEENABLE, depthWrite ? 1 : 0);
  DrawPerspectiveQuad(*d, 0.05f);
  return Frame(*d);
}

// Skipping clear texels must give the pixels of sampling them, under every address mode,
// with and without depth writes, on four lanes and eight; and where alpha 0 does not
// leave the target as it is (the alpha not the texture's, or the source colour added
// whatever its alpha), the texels' colour must still show.
TEST(RefTexture, SkippingClearTexelsChangesNoPixel) {
  struct Case {
    std::uint32_t alphaOp, arg1, arg2, src, dest;
    bool ground;  // clear texels show the ground
  } cases[] = {
      {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
       true},
      {D3DTOP_MODULATE4X, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
       true},
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
       true},
      {D3DTOP_SELECTARG2, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
       true},
      {D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
       false},
      {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false},
      {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, false},
  };
  const bool wides[] = {false, true};
  for (const Case& c : cases)
    for (std::uint32_t address : {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP})
      for (bool depthWrite : {false, true})
        for (bool wide : wides) {
          if (wide && !ref::WideVectorsAvailable()) continue;
          const auto sampled = ClearTexelScene(address, c.alphaOp, c.arg1, c.arg2, c.src,
                                               c.dest, depthWrite, wide, false);
          const auto skipped = ClearTexelScene(address, c.alphaOp, c.arg1, c.arg2, c.src,
                                               c.dest, depthWrite, wide, true);
          const auto ground = std::count(sampled.begin(), sampled.end(), 0xFF204060u);
          ASSERT_EQ(ground > 0, c.ground) << "alpha op " << c.alphaOp;
          ASSERT_LT(ground, static_cast<long>(sampled.size()) * 3 / 4);
          EXPECT_TRUE(sampled == skipped)
              << "alpha op " << c.alphaOp << ", blend " << c.src << "/" << c.dest
              << ", address " << address << (depthWrite ? ", depth write" : "")
              << (wide ? ", eight lanes" : ", four lanes");
        }
}

}  // namespace
}  // namespace kv
