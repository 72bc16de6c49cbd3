// Textures from files: the size, chain length and format each caller asks for, mip
// levels made by the named filter with mirrored or wrapped edges (values worked out
// by hand), and failures that leave no texture.
#include "platform/d3dx/texture_from_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/image/png_codec.h"
#include "platform/recording_device.h"

namespace kv {
namespace {

// A 32-bit top-left-origin TGA.
std::vector<std::uint8_t> Tga(std::uint32_t w, std::uint32_t h,
                              const std::vector<std::uint32_t>& px) {
  std::vector<std::uint8_t> b = {0,
                                 0,
                                 2,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 std::uint8_t(w),
                                 std::uint8_t(w >> 8),
                                 std::uint8_t(h),
                                 std::uint8_t(h >> 8),
                                 32,
                                 0x28};
  for (std::uint32_t c : px) {
    b.push_back(c & 0xFF);
    b.push_back((c >> 8) & 0xFF);
    b.push_back((c >> 16) & 0xFF);
    b.push_back(c >> 24);
  }
  return b;
}

// 4x4, red rising 0, 80, 160, 240 to the right; alpha 128 everywhere.
std::vector<std::uint8_t> Ramp() {
  std::vector<std::uint32_t> px;
  for (int y = 0; y < 4; ++y)
    for (std::uint32_t r : {0u, 80u, 160u, 240u}) px.push_back(0x80000000u | (r << 16));
  return Tga(4, 4, px);
}

std::uint32_t Red(const Texture& t, std::uint32_t level, std::uint32_t x, std::uint32_t y) {
  return (t.Texels(level)[y * t.Width(level) + x] >> 16) & 0xFF;
}

TEST(TextureFromFile, MipLevelsFollowTheFilterAndEdgeMode) {
  RecordingDevice device;
  const auto file = Ramp();
  struct Case {
    std::uint32_t mipFilter;
    std::uint32_t left, right;  // red of level 1, hand-computed
  } cases[] = {
      // Box: plain pair averages.
      {D3DX_DEFAULT, 40, 200},
      // Triangle [1 3 3 1]/8, mirrored: left = (0 + 0 + 3*80 + 160)/8, right = (80 + 3*160 + 3*240
      // + 240)/8.
      {D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR, 50, 190},
      // Triangle, wrapped: the left tap beyond the edge is 240, the right one 0.
      {D3DX_FILTER_TRIANGLE, 80, 160},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Texture> tex;
    D3DXIMAGE_INFO info;
    ASSERT_EQ(
        CreateTextureFromFileInMemoryEx(&device, file.data(), file.size(), "ramp.tga", D3DX_DEFAULT,
                                        D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, c.mipFilter, 0, &info, &tex),
        S_OK);
    ASSERT_EQ(tex->LevelCount(), 3u);
    EXPECT_EQ(tex->Width(1), 2u);
    EXPECT_EQ(tex->Width(2), 1u);
    EXPECT_EQ(tex->Format(), D3DFMT_A8R8G8B8);
    EXPECT_EQ(tex->Pool(), D3DPOOL_MANAGED);
    EXPECT_EQ(tex->debugName, "ramp.tga");
    EXPECT_EQ(info.width, 4u);
    EXPECT_EQ(info.format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(Red(*tex, 0, 1, 0), 80u);
    EXPECT_EQ(Red(*tex, 1, 0, 1), c.left) << c.mipFilter;
    EXPECT_EQ(Red(*tex, 1, 1, 1), c.right) << c.mipFilter;
    EXPECT_EQ(tex->Texels(1)[0] >> 24, 128u);  // alpha is filtered like any channel
  }
}

TEST(TextureFromFile, CallerParameters) {
  RecordingDevice device;
  const auto file = Ramp();
  std::unique_ptr<Texture> tex;
  // The loading picture: one level, R8G8B8, so alpha reads 255.
  ASSERT_EQ(CreateTextureFromFileInMemoryEx(
                &device, file.data(), file.size(), "intro", D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                D3DFMT_R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, &tex),
            S_OK);
  EXPECT_EQ(tex->LevelCount(), 1u);
  EXPECT_EQ(tex->Format(), D3DFMT_R8G8B8);
  EXPECT_EQ(tex->Texels(0)[0] >> 24, 255u);
  // An explicit size resamples; 16-bit formats keep their bits.
  ASSERT_EQ(CreateTextureFromFileInMemoryEx(&device, file.data(), file.size(), "small", 2, 2, 1, 0,
                                            D3DFMT_A1R5G5B5, D3DPOOL_MANAGED, D3DX_FILTER_BOX,
                                            D3DX_DEFAULT, 0, nullptr, &tex),
            S_OK);
  EXPECT_EQ(tex->Width(), 2u);
  EXPECT_EQ(tex->Texels(0)[0] >> 24, 255u);  // 128 rounds up to the one alpha bit
  EXPECT_EQ(Red(*tex, 0, 0, 0), 41u);        // 40 in five bits: 5 -> 41
  // A size that is no power of two keeps its own chain: 3x5, 1x2, 1x1.
  const auto odd = Tga(3, 5, std::vector<std::uint32_t>(15, 0xFF336699));
  ASSERT_EQ(CreateTextureFromFileInMemoryEx(&device, odd.data(), odd.size(), "odd", 0, 0, 0, 0,
                                            D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                            D3DX_DEFAULT, 0, nullptr, &tex),
            S_OK);
  ASSERT_EQ(tex->LevelCount(), 3u);
  EXPECT_EQ(tex->Height(1), 2u);
  EXPECT_EQ(tex->Texels(2)[0], 0xFF336699u);  // a flat colour stays flat through the chain
  // Colour key: matching texels turn transparent black.
  const auto keyed = Tga(2, 1, {0xFF00FF00, 0xFF123456});
  ASSERT_EQ(CreateTextureFromFileInMemoryEx(&device, keyed.data(), keyed.size(), "key", 0, 0, 1, 0,
                                            D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                            D3DX_DEFAULT, 0xFF00FF00, nullptr, &tex),
            S_OK);
  EXPECT_EQ(tex->Texels(0)[0], 0u);
  EXPECT_EQ(tex->Texels(0)[1], 0xFF123456u);
}

TEST(TextureFromFile, FailuresLeaveNoTextureAndSayWhy) {
  RecordingDevice device;
  std::unique_ptr<Texture> tex;
  std::string error;
  EXPECT_TRUE(Failed(CreateTextureFromFile(&device, "no-such-file.tga", &tex, &error)));
  EXPECT_EQ(tex, nullptr);
  EXPECT_NE(error.find("no-such-file.tga"), std::string::npos) << error;
  auto file = Ramp();
  file.resize(file.size() - 5);
  std::ofstream("texture_from_file_cut.tga", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), file.size());
  EXPECT_TRUE(Failed(CreateTextureFromFile(&device, "texture_from_file_cut.tga", &tex, &error)));
  EXPECT_EQ(tex, nullptr);
  EXPECT_NE(error.find("truncated"), std::string::npos) << error;
  // The file-reading path with a real PNG.
  const std::uint32_t px[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
  ASSERT_TRUE(WritePng("texture_from_file.png", px, 2, 2, &error)) << error;
  ASSERT_EQ(CreateTextureFromFile(&device, "texture_from_file.png", &tex, &error), S_OK) << error;
  EXPECT_EQ(tex->LevelCount(), 2u);
  EXPECT_EQ(tex->Format(), D3DFMT_A8R8G8B8);
  EXPECT_EQ(tex->Texels(0)[3], 0x80FFFFFFu);
  EXPECT_EQ(tex->debugName, "texture_from_file.png");
}

}  // namespace
}  // namespace kv
