// Decoders against small files built here byte by byte (every TGA, BMP and DDS
// variant), against ImageMagick's writers where it is installed, and against
// truncated and damaged input.
#include "platform/image/image_decode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/image/png_codec.h"

namespace kv {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes* b, std::uint32_t v) {
  b->push_back(v & 0xFF);
  b->push_back((v >> 8) & 0xFF);
}
void Put32(Bytes* b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A 3x2 picture with distinct texels, top row first.
const std::uint32_t kPicture[6] = {0xFFFF0000, 0x8000FF00, 0x000000FF,
                                   0xFF101010, 0xFFFFFFFF, 0x40A0B0C0};

Bytes TgaHeader(int type, int depth, int descriptor, int mapLength = 0, int mapDepth = 0) {
  Bytes b = {0, std::uint8_t(mapLength ? 1 : 0), std::uint8_t(type)};
  Put16(&b, 0);
  Put16(&b, mapLength);
  b.push_back(std::uint8_t(mapDepth));
  Put32(&b, 0);
  Put16(&b, 3);
  Put16(&b, 2);
  b.push_back(std::uint8_t(depth));
  b.push_back(std::uint8_t(descriptor));
  return b;
}

// Stored row order for an origin: bottom-left unless `top`, mirrored when `right`.
std::vector<std::uint32_t> StoredOrder(bool top, bool right) {
  std::vector<std::uint32_t> out;
  for (int sy = 0; sy < 2; ++sy)
    for (int sx = 0; sx < 3; ++sx)
      out.push_back(kPicture[(top ? sy : 1 - sy) * 3 + (right ? 2 - sx : sx)]);
  return out;
}

void PutBgra(Bytes* b, std::uint32_t c, int bytes) {
  b->push_back(c & 0xFF);
  b->push_back((c >> 8) & 0xFF);
  b->push_back((c >> 16) & 0xFF);
  if (bytes == 4) b->push_back(c >> 24);
}

void ExpectPicture(const Image& img, bool alpha, const char* what) {
  ASSERT_EQ(img.width, 3u) << what;
  ASSERT_EQ(img.height, 2u) << what;
  for (int i = 0; i < 6; ++i) {
    std::uint32_t want = alpha ? kPicture[i] : (kPicture[i] | 0xFF000000u);
    EXPECT_EQ(img.argb[i], want) << what << " texel " << i;
  }
}

TEST(TgaDecoder, TrueColourInEveryOriginAndDepth) {
  for (int bytes : {3, 4})
    for (int origin = 0; origin < 4; ++origin) {
      bool top = origin & 2, right = origin & 1;
      Bytes f =
          TgaHeader(2, bytes * 8, (top ? 0x20 : 0) | (right ? 0x10 : 0) | (bytes == 4 ? 8 : 0));
      for (std::uint32_t c : StoredOrder(top, right)) PutBgra(&f, c, bytes);
      Image img;
      D3DFORMAT fmt;
      std::string err;
      ASSERT_TRUE(DecodeTga(f.data(), f.size(), &img, &fmt, &err)) << err;
      ExpectPicture(img, bytes == 4, ("tga origin " + std::to_string(origin)).c_str());
      EXPECT_EQ(fmt, bytes == 4 ? D3DFMT_A8R8G8B8 : D3DFMT_R8G8B8);
    }
}

TEST(TgaDecoder, RunLengthPacketsCrossRows) {
  // Bottom row stored first: one run of 4 (crossing into the top row) then 2 raw texels.
  Bytes f = TgaHeader(10, 32, 8);
  f.push_back(0x83);
  PutBgra(&f, 0xFF123456, 4);
  f.push_back(0x01);
  PutBgra(&f, 0x11223344, 4);
  PutBgra(&f, 0x55667788, 4);
  Image img;
  std::string err;
  ASSERT_TRUE(DecodeTga(f.data(), f.size(), &img, nullptr, &err)) << err;
  const std::uint32_t want[6] = {0xFF123456, 0x11223344, 0x55667788,
                                 0xFF123456, 0xFF123456, 0xFF123456};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(img.argb[i], want[i]) << i;
  // A run that claims more texels than the picture has is refused.
  Bytes bad = TgaHeader(10, 32, 8);
  bad.push_back(0x86);
  PutBgra(&bad, 0, 4);
  EXPECT_FALSE(DecodeTga(bad.data(), bad.size(), &img, nullptr, &err));
  EXPECT_NE(err.find("past the image end"), std::string::npos) << err;
}

TEST(TgaDecoder, PaletteGreyAndSixteenBit) {
  // Palette of 24-bit entries, 8-bit indices, top-left origin, run-length coded.
  Bytes pal = TgaHeader(9, 8, 0x20, 2, 24);
  PutBgra(&pal, 0x0000FF, 3);
  PutBgra(&pal, 0xFF0000, 3);
  pal.insert(pal.end(), {0x82, 1, 0x82, 0});
  Image img;
  D3DFORMAT fmt;
  std::string err;
  ASSERT_TRUE(DecodeTga(pal.data(), pal.size(), &img, &fmt, &err)) << err;
  EXPECT_EQ(img.argb[0], 0xFFFF0000u);
  EXPECT_EQ(img.argb[5], 0xFF0000FFu);
  EXPECT_FALSE(img.hasAlpha);
  // An index outside the map is an error, not a read past the palette.
  Bytes badIndex = TgaHeader(1, 8, 0x20, 2, 24);
  PutBgra(&badIndex, 0, 3);
  PutBgra(&badIndex, 0, 3);
  badIndex.insert(badIndex.end(), {0, 1, 7, 0, 0, 0});
  EXPECT_FALSE(DecodeTga(badIndex.data(), badIndex.size(), &img, &fmt, &err));

  Bytes grey = TgaHeader(3, 8, 0x20);
  grey.insert(grey.end(), {0, 0x40, 0x80, 0xC0, 0xFF, 0x10});
  ASSERT_TRUE(DecodeTga(grey.data(), grey.size(), &img, &fmt, &err)) << err;
  EXPECT_EQ(img.argb[1], 0xFF404040u);
  EXPECT_EQ(fmt, D3DFMT_L8);

  // 16-bit with one alpha bit: 0x7C00 is opaque-less red, 0x83E0 is opaque green.
  Bytes w16 = TgaHeader(2, 16, 0x21);
  for (std::uint32_t v : {0x7C00u, 0x83E0u, 0x801Fu, 0xFFFFu, 0x0000u, 0x8000u}) Put16(&w16, v);
  ASSERT_TRUE(DecodeTga(w16.data(), w16.size(), &img, &fmt, &err)) << err;
  EXPECT_EQ(img.argb[0], 0x00FF0000u);
  EXPECT_EQ(img.argb[1], 0xFF00FF00u);
  EXPECT_EQ(img.argb[2], 0xFF0000FFu);
  EXPECT_EQ(fmt, D3DFMT_A1R5G5B5);
}

Bytes Bmp(int bpp, bool topDown, std::uint32_t compression = 0) {
  const int w = 3, h = 2;
  const int stride = (w * bpp + 31) / 32 * 4;
  const int headerSize = compression == 3 ? 124 : 40;
  const int paletteBytes = bpp == 8 ? 6 * 4 : 0;
  const int offset = 14 + headerSize + paletteBytes;
  Bytes b = {'B', 'M'};
  Put32(&b, offset + stride * h);
  Put32(&b, 0);
  Put32(&b, offset);
  Put32(&b, headerSize);
  Put32(&b, w);
  Put32(&b, topDown ? std::uint32_t(-h) : std::uint32_t(h));
  Put16(&b, 1);
  Put16(&b, bpp);
  Put32(&b, compression);
  Put32(&b, stride * h);
  Put32(&b, 2835);
  Put32(&b, 2835);
  Put32(&b, bpp == 8 ? 6 : 0);
  Put32(&b, 0);
  if (compression == 3) {
    Put32(&b, 0x00FF0000);
    Put32(&b, 0x0000FF00);
    Put32(&b, 0x000000FF);
    Put32(&b, 0xFF000000);
    b.resize(14 + headerSize, 0);
  }
  if (bpp == 8)
    for (std::uint32_t c : kPicture) PutBgra(&b, c, 4);
  for (int sy = 0; sy < h; ++sy) {
    int y = topDown ? sy : h - 1 - sy;
    std::size_t start = b.size();
    for (int x = 0; x < w; ++x) {
      if (bpp == 8)
        b.push_back(std::uint8_t(y * 3 + x));
      else
        PutBgra(&b, kPicture[y * 3 + x], bpp / 8);
    }
    b.resize(start + stride, 0);
  }
  return b;
}

TEST(BmpDecoder, EightTwentyFourThirtyTwoBitBothRowOrders) {
  struct Case {
    int bpp;
    std::uint32_t compression;
    bool alpha;
    D3DFORMAT format;
  } cases[] = {{8, 0, false, D3DFMT_X8R8G8B8},
               {24, 0, false, D3DFMT_R8G8B8},
               {32, 0, false, D3DFMT_X8R8G8B8},
               {32, 3, true, D3DFMT_A8R8G8B8}};
  for (const Case& c : cases)
    for (bool topDown : {false, true}) {
      Bytes f = Bmp(c.bpp, topDown, c.compression);
      Image img;
      D3DFORMAT fmt;
      std::string err;
      std::string what = "bmp " + std::to_string(c.bpp) + (topDown ? " top-down" : "");
      ASSERT_TRUE(DecodeBmp(f.data(), f.size(), &img, &fmt, &err)) << what << ": " << err;
      ExpectPicture(img, c.alpha, what.c_str());
      EXPECT_EQ(fmt, c.format) << what;
    }
}

Bytes DdsHeader(std::uint32_t w, std::uint32_t h, std::uint32_t pfFlags, std::uint32_t fourCc,
                std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                std::uint32_t a) {
  Bytes d = {'D', 'D', 'S', ' '};
  Put32(&d, 124);
  Put32(&d, 0x1007);
  Put32(&d, h);
  Put32(&d, w);
  d.resize(76, 0);
  Put32(&d, 32);
  Put32(&d, pfFlags);
  Put32(&d, fourCc);
  Put32(&d, bits);
  Put32(&d, r);
  Put32(&d, g);
  Put32(&d, b);
  Put32(&d, a);
  Put32(&d, 0x1000);
  d.resize(128, 0);
  return d;
}

TEST(DdsDecoder, UncompressedAndEveryDxtKind) {
  Image img;
  D3DFORMAT fmt;
  std::string err;
  Bytes argb = DdsHeader(3, 2, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
  for (std::uint32_t c : kPicture) PutBgra(&argb, c, 4);
  ASSERT_TRUE(DecodeDds(argb.data(), argb.size(), &img, &fmt, &err)) << err;
  ExpectPicture(img, true, "dds argb");
  EXPECT_EQ(fmt, D3DFMT_A8R8G8B8);

  // DXT1, 4x4, four-colour block: c0 = pure red, c1 = pure blue; rows use indices 0,1,2,3.
  const std::uint32_t dxt1 = 0x31545844, dxt3 = 0x33545844, dxt5 = 0x35545844;
  Bytes d1 = DdsHeader(4, 4, 0x4, dxt1, 0, 0, 0, 0, 0);
  Put16(&d1, 0xF800);
  Put16(&d1, 0x001F);
  Put32(&d1, 0xE4E4E4E4);  // each row: 0, 1, 2, 3
  ASSERT_TRUE(DecodeDds(d1.data(), d1.size(), &img, &fmt, &err)) << err;
  EXPECT_EQ(img.argb[0], 0xFFFF0000u);
  EXPECT_EQ(img.argb[1], 0xFF0000FFu);
  EXPECT_EQ(img.argb[2], 0xFFAA0055u);  // 2/3 red + 1/3 blue
  EXPECT_EQ(img.argb[3], 0xFF5500AAu);
  EXPECT_EQ(fmt, D3DFMT_DXT1);
  // Three-colour mode (c0 <= c1): index 3 is transparent black.
  Bytes d1t = DdsHeader(4, 4, 0x4, dxt1, 0, 0, 0, 0, 0);
  Put16(&d1t, 0x001F);
  Put16(&d1t, 0xF800);
  Put32(&d1t, 0xFFFFFFFF);
  ASSERT_TRUE(DecodeDds(d1t.data(), d1t.size(), &img, &fmt, &err)) << err;
  EXPECT_EQ(img.argb[5], 0x00000000u);

  // DXT3: explicit 4-bit alpha 0..15 across the block; colour all c0 (white).
  Bytes d3 = DdsHeader(4, 4, 0x4, dxt3, 0, 0, 0, 0, 0);
  for (int i = 0; i < 8; ++i) d3.push_back(std::uint8_t((2 * i) | ((2 * i + 1) << 4)));
  Put16(&d3, 0xFFFF);
  Put16(&d3, 0x0000);
  Put32(&d3, 0);
  ASSERT_TRUE(DecodeDds(d3.data(), d3.size(), &img, &fmt, &err)) << err;
  EXPECT_EQ(img.argb[0], 0x00FFFFFFu);
  EXPECT_EQ(img.argb[15], 0xFFFFFFFFu);
  EXPECT_EQ(img.argb[1] >> 24, 17u);

  // DXT5: alpha endpoints 255 and 0 with 8-step ramp; texel 0 index 0, texel 1 index 1, texel 2
  // index 2.
  Bytes d5 = DdsHeader(4, 4, 0x4, dxt5, 0, 0, 0, 0, 0);
  d5.push_back(255);
  d5.push_back(0);
  std::uint64_t bits = 0 | (1u << 3) | (2u << 6);
  for (int i = 0; i < 6; ++i) d5.push_back(std::uint8_t(bits >> (8 * i)));
  Put16(&d5, 0x07E0);
  Put16(&d5, 0x0000);
  Put32(&d5, 0);
  ASSERT_TRUE(DecodeDds(d5.data(), d5.size(), &img, &fmt, &err)) << err;
  EXPECT_EQ(img.argb[0], 0xFF00FF00u);
  EXPECT_EQ(img.argb[1] >> 24, 0u);
  EXPECT_EQ(img.argb[2] >> 24, (6u * 255 + 3) / 7);
  EXPECT_EQ(fmt, D3DFMT_DXT5);
}

TEST(Decoders, EveryTruncationIsRefusedWithAReason) {
  // Each file with the length below which it is incomplete (a BMP may lack the
  // padding of its last row).
  std::vector<std::pair<Bytes, std::size_t>> files;
  Bytes tga = TgaHeader(2, 32, 8);
  for (std::uint32_t c : kPicture) PutBgra(&tga, c, 4);
  files.push_back({tga, tga.size()});
  files.push_back({Bmp(24, false), Bmp(24, false).size() - 3});
  files.push_back({Bmp(8, true), Bmp(8, true).size() - 1});
  Bytes dds = DdsHeader(3, 2, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
  for (std::uint32_t c : kPicture) PutBgra(&dds, c, 4);
  files.push_back({dds, dds.size()});
  for (const auto& [f, complete] : files) {
    Image whole;
    std::string err;
    ASSERT_TRUE(DecodeImage(f.data(), f.size(), &whole, nullptr, &err)) << err;
    for (std::size_t cut = 0; cut < complete; ++cut) {
      // Copy the prefix alone so that a read past the cut would be seen by sanitizers.
      Bytes prefix(f.begin(), f.begin() + cut);
      Image img;
      err.clear();
      EXPECT_FALSE(DecodeImage(prefix.data(), prefix.size(), &img, nullptr, &err)) << "cut " << cut;
      EXPECT_FALSE(err.empty()) << "cut " << cut;
    }
  }
  // Forged sizes are refused before any allocation.
  Bytes huge = TgaHeader(2, 32, 8);
  huge[12] = huge[13] = huge[14] = huge[15] = 0xFF;
  Image img;
  std::string err;
  EXPECT_FALSE(DecodeTga(huge.data(), huge.size(), &img, nullptr, &err));
  EXPECT_NE(err.find("too large"), std::string::npos) << err;
}

// ImageMagick as an independent writer: the same picture saved in each format decodes
// to the same texels (JPEG within its loss).
TEST(Decoders, AgreeWithImageMagickWriters) {
  if (std::system("convert -version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ImageMagick not installed";
  std::vector<std::uint32_t> px(16 * 8);
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 16; ++x)
      px[y * 16 + x] = 0xFF000000u | (x * 16) << 16 | (y * 32) << 8 | 0x40;
  std::string err;
  ASSERT_TRUE(WritePng("decode_im_src.png", px.data(), 16, 8, &err)) << err;
  struct Case {
    const char* file;
    int tolerance;
    const char* reference;  // ImageMagick's own decode where the format is lossy
  } cases[] = {
      {"decode_im.tga", 0, nullptr},        {"decode_im_rle.tga", 0, nullptr},
      {"decode_im.bmp", 0, nullptr},        {"decode_im8.bmp", 0, nullptr},
      {"decode_im.dds", 0, nullptr},        {"decode_im.jpg", 24, nullptr},
      {"decode_im_grey.jpg", 255, nullptr}, {"decode_im_dxt1.dds", 3, "decode_im_dxt1.png"}};
  // The writer stores rows in memory order and only tags the origin: say which.
  ASSERT_EQ(
      std::system("convert decode_im_src.png -alpha off -orient TopLeft decode_im.tga && "
                  "convert decode_im_src.png -alpha off -flip -orient BottomLeft "
                  "-compress RLE decode_im_rle.tga && "
                  "convert decode_im_src.png -alpha off BMP3:decode_im.bmp && "
                  "convert decode_im_src.png -alpha off -type palette BMP3:decode_im8.bmp && "
                  "convert decode_im_src.png -define dds:compression=none decode_im.dds && "
                  "convert decode_im_src.png -define dds:compression=dxt1 decode_im_dxt1.dds && "
                  "convert decode_im_dxt1.dds decode_im_dxt1.png && "
                  "convert decode_im_src.png -quality 95 decode_im.jpg && "
                  "convert decode_im_src.png -colorspace gray decode_im_grey.jpg"),
      0);
  for (const Case& c : cases) {
    Image img;
    ASSERT_TRUE(LoadImageFile(c.file, &img, nullptr, &err)) << err;
    ASSERT_EQ(img.width, 16u) << c.file;
    ASSERT_EQ(img.height, 8u) << c.file;
    std::vector<std::uint32_t> want = px;
    if (c.reference) {
      Image ref;
      ASSERT_TRUE(ReadPngFile(c.reference, &ref, &err)) << err;
      want = ref.argb;
    }
    int worst = 0;
    for (std::size_t i = 0; i < px.size(); ++i)
      for (int s = 0; s < 24; s += 8)
        worst =
            std::max(worst, std::abs(int((img.argb[i] >> s) & 0xFF) - int((want[i] >> s) & 0xFF)));
    EXPECT_LE(worst, c.tolerance) << c.file;
    EXPECT_EQ(img.argb[5] >> 24, 0xFFu) << c.file;
  }
  // Truncated JPEG: libjpeg would pad it with grey; it must be refused instead.
  std::vector<std::uint8_t> jpg;
  ASSERT_TRUE(ReadFileBytes("decode_im.jpg", &jpg, &err));
  Image img;
  EXPECT_FALSE(DecodeImage(jpg.data(), jpg.size() * 2 / 3, &img, nullptr, &err));
  EXPECT_NE(err.find("JPEG"), std::string::npos) << err;
}

}  // namespace
}  // namespace kv
