// DDS: the top level of a 2D surface, uncompressed (any channel masks of 8 to 32
// bits, luminance, alpha-only) or block-compressed DXT1/DXT3/DXT5, decoded to ARGB.
// Cube maps, volumes and the extended header are refused; stored mip levels are
// ignored because the texture loader builds its own chain.
#include <string>
#include <vector>

#include "platform/image/byte_reader.h"
#include "platform/image/image_decode.h"
#include "platform/image/image_limits.h"

namespace kv {
namespace {

// Turns the top level of a DDS surface into ARGB texels. DecodeDds pulls the header through one
// ByteReader, whose failure sticks, so a group of reads needs a single check. It then takes either
// the block path, which expands 4x4 blocks with the helpers below, or the masked path, which
// scales each channel with MaskValue. Both paths claim their source bytes from the reader before
// sizing the texel array, so a short file is refused before that allocation. The image is built
// locally and moved to the caller at the end, so a failed decode leaves the output untouched.
constexpr std::uint32_t kPfAlphaPixels = 0x1;
constexpr std::uint32_t kPfAlpha = 0x2;
constexpr std::uint32_t kPfFourCc = 0x4;
constexpr std::uint32_t kPfRgb = 0x40;
constexpr std::uint32_t kPfLuminance = 0x20000;
constexpr std::uint32_t kCaps2CubeMap = 0x200;
constexpr std::uint32_t kCaps2Volume = 0x200000;

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Packs the first character into the lowest byte, matching a little-endian 32-bit read: "DXT1"
// becomes 0x31545844. The uint8_t casts keep characters above 127 from sign-extending.
std::uint32_t FourCc(const char* s) {
  return std::uint32_t(std::uint8_t(s[0])) | (std::uint32_t(std::uint8_t(s[1])) << 8) |
         (std::uint32_t(std::uint8_t(s[2])) << 16) | (std::uint32_t(std::uint8_t(s[3])) << 24);
}

// Moves the masked channel down to bit 0 and scales it to 0..255 with rounding. With mask 0x7E0
// and v 0x400, x is 32 and full is 63, giving (8160 + 31) / 63 = 130.
std::uint32_t MaskValue(std::uint32_t v, std::uint32_t mask) {
  // An absent channel reads as 0; without this exit the search for the lowest set bit would never
  // find one.
  if (!mask) return 0;
  int shift = 0, bits = 0;
  while (!((mask >> shift) & 1)) ++shift;
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1)) ++bits;
  // 64 bits are needed because a 32-bit wide channel times 255 overflows 32 bits.
  std::uint64_t x = (v & mask) >> shift;
  std::uint64_t full = (std::uint64_t(1) << bits) - 1;
  return static_cast<std::uint32_t>((x * 255 + full / 2) / full);
}

// Repeats the top bits of each channel in its low bits so that 31 and 63 reach 255 exactly; a red
// of 16 becomes 128 | 4 = 132.
std::uint32_t Rgb565(std::uint16_t c) {
  std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// Colour part of a block: 4 colours, or 3 and transparent black when allowed.
void DecodeColourBlock(const std::uint8_t* b, bool allowThreeColour, std::uint32_t out[16]) {
  std::uint16_t c0 = b[0] | (b[1] << 8), c1 = b[2] | (b[3] << 8);
  std::uint32_t p[4];
  p[0] = Rgb565(c0) | 0xFF000000u;
  p[1] = Rgb565(c1) | 0xFF000000u;
  // Weighted average of the two endpoints per channel, rounded by d / 2: 255 and 0 with weights 2,
  // 1 over 3 give 511 / 3 = 170.
  auto mix = [&](int w0, int w1, int d) {
    std::uint32_t r = 0;
    for (int s = 0; s < 24; s += 8) {
      std::uint32_t a = (p[0] >> s) & 0xFF, c = (p[1] >> s) & 0xFF;
      r |= ((a * w0 + c * w1 + d / 2) / d) << s;
    }
    return r | 0xFF000000u;
  };
  // The order of the raw 16-bit endpoints selects the palette, so equal endpoints also give three
  // colours when those are allowed.
  if (c0 > c1 || !allowThreeColour) {
    p[2] = mix(2, 1, 3);
    p[3] = mix(1, 2, 3);
  } else {
    p[2] = mix(1, 1, 2);
    p[3] = 0;
  }
  // Two index bits per texel, lowest bits first, row by row: texel 5 (second row, second column)
  // uses bits 10 and 11. The cast on b[7] avoids shifting into an int's sign bit.
  std::uint32_t bits = b[4] | (b[5] << 8) | (b[6] << 16) | (std::uint32_t(b[7]) << 24);
  for (int i = 0; i < 16; ++i) out[i] = p[(bits >> (2 * i)) & 3];
}

// Builds an eight-entry table from the two endpoint bytes, then looks up a 3-bit index for each
// texel.
void DecodeDxt5Alpha(const std::uint8_t* b, std::uint8_t alpha[16]) {
  std::uint32_t a[8];
  a[0] = b[0];
  a[1] = b[1];
  // A larger first endpoint means six interpolated steps: 255 and 0 give (6 * 255 + 3) / 7 = 219
  // for the first. Otherwise there are four steps, and the last two entries are fixed at 0 and
  // 255.
  if (a[0] > a[1]) {
    for (int i = 1; i < 7; ++i) a[i + 1] = ((7 - i) * a[0] + i * a[1] + 3) / 7;
  } else {
    for (int i = 1; i < 5; ++i) a[i + 1] = ((5 - i) * a[0] + i * a[1] + 2) / 5;
    a[6] = 0;
    a[7] = 255;
  }
  // The indices fill 48 bits, with texel 15 in bits 45 to 47, so they need a 64-bit accumulator.
  std::uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= std::uint64_t(b[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) alpha[i] = static_cast<std::uint8_t>(a[(bits >> (3 * i)) & 7]);
}

}  // namespace

bool DecodeDds(const std::uint8_t* data, std::size_t size, Image* out, D3DFORMAT* format,
               std::string* error) {
  ByteReader r(data, size);
  // Zeroed because a failed read leaves its target alone.
  std::uint32_t magic = 0, headerSize = 0, flags = 0, height = 0, width = 0;
  r.U32(&magic);
  r.U32(&headerSize);
  r.U32(&flags);
  r.U32(&height);
  r.U32(&width);
  if (!r.Ok()) return Fail(error, "DDS header is truncated");
  if (magic != FourCc("DDS ")) return Fail(error, "not a DDS file (no \"DDS \" signature)");
  if (headerSize != 124)
    return Fail(error, "DDS header size " + std::to_string(headerSize) + " (124 expected)");
  std::uint32_t pfFlags = 0, fourCc = 0, bitCount = 0, masks[4] = {}, caps2 = 0;
  r.Seek(80);  // the pixel format's flags, after its own size field
  r.U32(&pfFlags);
  r.U32(&fourCc);
  r.U32(&bitCount);
  for (auto& m : masks) r.U32(&m);
  // Steps over the first caps word, at offset 108, to reach the second at 112.
  r.Skip(4);
  r.U32(&caps2);
  // Texel data starts at 128: 4 signature bytes plus the 124-byte header.
  if (!r.Ok() || !r.Seek(128)) return Fail(error, "DDS header is truncated");
  if (caps2 & (kCaps2CubeMap | kCaps2Volume))
    return Fail(error, "DDS cube maps and volume textures are not supported");
  if (!ImageSizeAcceptable(width, height))
    return Fail(error, "DDS size " + std::to_string(width) + "x" + std::to_string(height) +
                           " is empty or too large");
  Image img;
  img.width = width;
  img.height = height;
  if (pfFlags & kPfFourCc) {
    int kind = fourCc == FourCc("DXT1")   ? 1
               : fourCc == FourCc("DXT3") ? 3
               : fourCc == FourCc("DXT5") ? 5
                                          : 0;
    if (fourCc == FourCc("DXT2")) kind = 3;  // premultiplied variants decode alike
    if (fourCc == FourCc("DXT4")) kind = 5;
    if (!kind) {
      std::string cc(reinterpret_cast<const char*>(&fourCc), 4);
      for (char& c : cc)
        if (c < 32 || c > 126) c = '?';
      return Fail(error, "DDS compression \"" + cc + "\" is not supported");
    }
    // A DXT1 block is colour only; the other kinds put 8 alpha bytes before the 8 colour bytes.
    const std::size_t blockBytes = kind == 1 ? 8 : 16;
    // Partial blocks count as whole ones: a width of 5 needs (5 + 3) / 4 = 2 blocks.
    const std::uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    const std::uint8_t* blocks = nullptr;
    if (!r.Bytes(std::size_t(bw) * bh * blockBytes, &blocks))
      return Fail(error, "DDS block data is truncated (" +
                             std::to_string(std::size_t(bw) * bh * blockBytes) + " bytes needed, " +
                             std::to_string(r.Remaining()) + " present)");
    img.argb.resize(std::size_t(width) * height);  // only now: the data is all there
    std::uint32_t texels[16];
    std::uint8_t alpha[16];
    for (std::uint32_t by = 0; by < bh; ++by)
      for (std::uint32_t bx = 0; bx < bw; ++bx) {
        const std::uint8_t* b = blocks + (std::size_t(by) * bw + bx) * blockBytes;
        if (kind == 1) {
          DecodeColourBlock(b, true, texels);
        } else {
          DecodeColourBlock(b + 8, false, texels);
          // DXT3 stores 4 bits of alpha per texel, low nibble first; times 17 maps 15 to 255 and 8
          // to 136.
          if (kind == 3)
            for (int i = 0; i < 16; ++i) alpha[i] = ((b[i / 2] >> (4 * (i & 1))) & 15) * 17;
          else
            DecodeDxt5Alpha(b, alpha);
          for (int i = 0; i < 16; ++i)
            texels[i] = (texels[i] & 0xFFFFFFu) | (std::uint32_t(alpha[i]) << 24);
        }
        for (int i = 0; i < 16; ++i) {
          std::uint32_t x = bx * 4 + (i & 3), y = by * 4 + i / 4;
          // Edge blocks reach past the image, so their surplus texels are dropped: at width 5 the
          // second block keeps only x = 4.
          if (x < width && y < height) img.argb[std::size_t(y) * width + x] = texels[i];
        }
      }
    img.hasAlpha = true;  // DXT1 too: its three-colour blocks hold transparent texels
    // DXT2 and DXT4 are reported as DXT3 and DXT5, since kind no longer tells them apart.
    if (format) *format = kind == 1 ? D3DFMT_DXT1 : kind == 3 ? D3DFMT_DXT3 : D3DFMT_DXT5;
  } else if (pfFlags & (kPfRgb | kPfLuminance | kPfAlpha)) {
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
      return Fail(error,
                  "DDS with " + std::to_string(bitCount) + " bits per pixel is not supported");
    const std::size_t bytes = bitCount / 8;
    const std::size_t pitch = std::size_t(width) * bytes;
    const std::uint8_t* pixels = nullptr;
    if (!r.Bytes(pitch * height, &pixels))
      return Fail(error, "DDS pixel data is truncated (" + std::to_string(pitch * height) +
                             " bytes needed, " + std::to_string(r.Remaining()) + " present)");
    img.argb.resize(std::size_t(width) * height);
    // Alpha counts only with both a flag and a non-zero mask; otherwise each texel is made opaque.
    const bool alpha = (pfFlags & (kPfAlphaPixels | kPfAlpha)) && masks[3];
    for (std::size_t i = 0; i < img.argb.size(); ++i) {
      std::uint32_t v = 0;
      // Assembles the texel from its highest byte down, so bytes 34 12 become 0x1234.
      for (std::size_t k = bytes; k-- > 0;) v = (v << 8) | pixels[i * bytes + k];
      std::uint32_t a = alpha ? MaskValue(v, masks[3]) : 0xFF;
      std::uint32_t rr, gg, bb;
      if (pfFlags & kPfLuminance) {
        // Grey comes from the first mask alone and is copied to the three colour channels.
        rr = gg = bb = MaskValue(v, masks[0]);
      } else if (!(pfFlags & kPfRgb)) {
        rr = gg = bb = 0xFF;  // alpha-only surface
      } else {
        rr = MaskValue(v, masks[0]);
        gg = MaskValue(v, masks[1]);
        bb = MaskValue(v, masks[2]);
      }
      img.argb[i] = (a << 24) | (rr << 16) | (gg << 8) | bb;
    }
    img.hasAlpha = alpha;
    if (format) {
      // One mask separates the 16-bit layouts: alpha 0x8000 means 1555, green 0x7E0 means 565. The
      // last branch also takes 8-bit surfaces other than plain luminance.
      if (pfFlags & kPfLuminance && !alpha)
        *format = D3DFMT_L8;
      else if (bitCount == 24)
        *format = D3DFMT_R8G8B8;
      else if (bitCount == 16)
        *format = alpha ? (masks[3] == 0x8000 ? D3DFMT_A1R5G5B5 : D3DFMT_A4R4G4B4)
                        : (masks[1] == 0x7E0 ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5);
      else
        *format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    }
  } else {
    return Fail(error,
                "DDS pixel format (flags 0x" + std::to_string(pfFlags) + ") is not supported");
  }
  *out = std::move(img);
  return true;
}

}  // namespace kv
