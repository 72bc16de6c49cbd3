// BMP: uncompressed 8-bit (palette), 24-bit and 32-bit pictures, 16/32-bit pictures
// with explicit channel masks, and run-length 4/8-bit pictures; bottom-up or top-down
// rows. Embedded-JPEG/PNG BMPs and 1/4-bit uncompressed ones are refused by name.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/image/byte_reader.h"
#include "platform/image/image_decode.h"
#include "platform/image/image_limits.h"

namespace kv {
namespace {

// Turns a BMP file in memory into 32-bit ARGB texels, top row first. DecodeBmp reads the headers,
// settles channel masks or palette, and checks the size before it allocates texels. Run-length
// data then goes through DecodeRle to palette indices, while other data is claimed in one piece
// and converted row by row, with Channel scaling masked fields to 8 bits. Every refusal goes
// through Fail, which leaves a reason if the caller gave an error string.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// One channel described by a bit mask, scaled to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  // Shift is the place of the lowest set bit, bits the length of the run from there: 0x07E0 gives
  // 5 and 6.
  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    while (bits < 32 - shift && ((m >> (shift + bits)) & 1)) ++bits;
  }
  std::uint32_t Get(std::uint32_t v) const {
    // No mask means the channel is absent and reads full, so pictures without alpha come out
    // opaque.
    if (!mask) return 0xFF;
    std::uint32_t x = (v & mask) >> shift;
    // Wide channels keep their top eight bits: 10-bit 1023 becomes 255.
    if (bits >= 8) return x >> (bits - 8);
    // Replicate the high bits so that full scale maps to 255.
    std::uint32_t r = 0;
    // Five bits are repeated to ten and the top eight kept: 31 gives 1023 >> 2 = 255, 16 gives 528
    // >> 2 = 132.
    for (int got = 0; got < 8; got += bits) r = (r << bits) | x;
    return (r >> ((8 + bits - 1) / bits * bits - 8)) & 0xFF;
  }
};

// Expands run-length 8-bit (nibble = false) or 4-bit data into one index per texel,
// bottom row first. Texels the data skips keep index 0.
bool DecodeRle(ByteReader* r, std::uint32_t w, std::uint32_t h, bool nibble,
               std::vector<std::uint8_t>* indices, std::string* error) {
  indices->assign(std::size_t(w) * h, 0);
  std::uint32_t x = 0, y = 0;
  // x runs on past the row's end without wrapping, so surplus texels are dropped until the data
  // itself moves to the next row.
  auto put = [&](std::uint8_t v) {
    if (x < w && y < h) (*indices)[std::size_t(y) * w + x] = v;
    ++x;
  };
  for (;;) {
    std::uint8_t count = 0, value = 0;
    if (!r->U8(&count) || !r->U8(&value)) return Fail(error, "run-length BMP data is truncated");
    if (count > 0) {
      // A 4-bit run alternates two indices, high nibble first: count 5 with 0x12 gives 1, 2, 1, 2,
      // 1.
      for (int i = 0; i < count; ++i) put(nibble ? ((i & 1) ? value & 15 : value >> 4) : value);
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      std::uint8_t dx = 0, dy = 0;
      if (!r->U8(&dx) || !r->U8(&dy)) return Fail(error, "run-length BMP data is truncated");
      x += dx;
      y += dy;
    } else {
      // Literal texels are padded to an even byte count: five 4-bit ones take 3 bytes and one of
      // padding.
      const std::size_t bytes = nibble ? (value + 1) / 2 : value;
      const std::uint8_t* p = nullptr;
      if (!r->Bytes(bytes, &p) || !r->Skip(bytes & 1))
        return Fail(error, "run-length BMP data is truncated");
      for (int i = 0; i < value; ++i)
        put(nibble ? ((i & 1) ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]);
    }
    // y may equal h, as an end-of-line code after the last row makes it before the end marker; put
    // writes nothing there.
    if (y > h) return Fail(error, "run-length BMP data runs past the last row");
  }
}

}  // namespace

// *out and *format are written only when decoding succeeds; format and error may be null, out may
// not.
bool DecodeBmp(const std::uint8_t* data, std::size_t size, Image* out, D3DFORMAT* format,
               std::string* error) {
  ByteReader r(data, size);
  std::uint8_t b = 0, m = 0;
  std::uint32_t dataOffset = 0, headerSize = 0;
  // The reads are not tested one by one; r.Ok() below answers for the group.
  r.U8(&b);
  r.U8(&m);
  r.Skip(8);
  r.U32(&dataOffset);
  r.U32(&headerSize);
  if (!r.Ok()) return Fail(error, "BMP header is truncated");
  if (b != 'B' || m != 'M') return Fail(error, "not a BMP file (no BM signature)");
  std::int32_t width = 0, height = 0;
  std::uint16_t planes = 0, bpp = 0;
  std::uint32_t compression = 0, coloursUsed = 0;
  if (headerSize == 12) {  // the old core header: 16-bit sizes, 3-byte palette entries
    std::uint16_t w16 = 0, h16 = 0;
    r.U16(&w16);
    r.U16(&h16);
    width = w16;
    height = static_cast<std::int16_t>(h16);
    r.U16(&planes);
    r.U16(&bpp);
  } else if (headerSize >= 40 && headerSize <= 124) {
    r.I32(&width);
    r.I32(&height);
    r.U16(&planes);
    r.U16(&bpp);
    r.U32(&compression);
    r.Skip(12);
    r.U32(&coloursUsed);
    r.Skip(4);
  } else {
    return Fail(error, "BMP info header of " + std::to_string(headerSize) + " bytes is unknown");
  }
  if (!r.Ok()) return Fail(error, "BMP info header is truncated");
  std::uint32_t masks[4] = {0, 0, 0, 0};
  if (compression == 3 || compression == 6) {
    // Masks follow a 40-byte header, or sit inside a larger one at the same place.
    std::size_t n = compression == 6 || headerSize >= 56 ? 4 : 3;
    // The reader stands at byte 54, 14 + 40, for each header size that gets here. With three masks
    // the alpha mask stays 0 and the picture is opaque.
    for (std::size_t i = 0; i < n; ++i) r.U32(&masks[i]);
    if (!r.Ok()) return Fail(error, "BMP channel masks are truncated");
  } else if (compression != 0 && !(compression == 1 && bpp == 8) &&
             !(compression == 2 && bpp == 4)) {
    static const char* names[] = {"none",      "8-bit run-length", "4-bit run-length",
                                  "bit-field", "embedded JPEG",    "embedded PNG"};
    return Fail(error,
                std::string("BMP compression ") +
                    (compression < 6 ? names[compression] : std::to_string(compression).c_str()) +
                    " is not supported");
  }
  const bool rle = compression == 1 || compression == 2;
  if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32 && !rle)
    return Fail(error, "BMP with " + std::to_string(bpp) + " bits per pixel is not supported");
  if ((compression == 3 || compression == 6) && bpp != 16 && bpp != 32)
    return Fail(error, "BMP bit fields with " + std::to_string(bpp) + " bits per pixel");
  const bool topDown = height < 0;
  // Widened before negation, since the lowest 32-bit value has no positive counterpart.
  const std::int64_t absHeight = topDown ? -std::int64_t(height) : height;
  if (width <= 0 || !ImageSizeAcceptable(std::uint64_t(width), std::uint64_t(absHeight)))
    return Fail(error, "BMP size " + std::to_string(width) + "x" + std::to_string(height) +
                           " is empty or too large");

  std::vector<std::uint32_t> palette;
  if (rle && height < 0) return Fail(error, "run-length BMP stored top-down is invalid");
  if (bpp <= 8) {
    const std::size_t entryBytes = headerSize == 12 ? 3 : 4;
    // A count of zero means the full palette: 256 colours at 8 bits, 16 at 4.
    std::size_t entries = coloursUsed ? coloursUsed : std::size_t(1) << bpp;
    if (entries > 256) return Fail(error, "BMP palette of " + std::to_string(entries) + " colours");
    if (!r.Seek(14 + headerSize)) return Fail(error, "BMP is truncated before its palette");
    const std::uint8_t* p = nullptr;
    if (!r.Bytes(entries * entryBytes, &p)) return Fail(error, "BMP palette is truncated");
    // All 256 entries exist, so an index byte beyond a short palette reads opaque black instead of
    // running past the vector.
    palette.assign(256, 0xFF000000u);
    for (std::size_t i = 0; i < entries; ++i) {
      const std::uint8_t* e = p + i * entryBytes;
      palette[i] = 0xFF000000u | (std::uint32_t(e[2]) << 16) | (std::uint32_t(e[1]) << 8) | e[0];
    }
  }
  if (compression == 0 && bpp == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else if (compression == 0 && bpp == 32) {
    // Plain 32-bit BMPs carry no alpha by definition; the fourth byte is padding.
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
  }
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  const Channel alpha(masks[3]);
  const bool hasAlpha = masks[3] != 0;

  const std::uint32_t w = static_cast<std::uint32_t>(width);
  const std::uint32_t h = static_cast<std::uint32_t>(absHeight);
  // Rows are padded to four bytes: 3 texels of 24 bits are 9 bytes, stored as 12.
  const std::size_t stride = (std::size_t(w) * bpp + 31) / 32 * 4;
  if (!r.Seek(dataOffset)) return Fail(error, "BMP pixel offset lies past the end of the file");
  if (rle) {
    std::vector<std::uint8_t> indices;
    if (!DecodeRle(&r, w, h, bpp == 4, &indices, error)) return false;
    Image img;
    img.width = w;
    img.height = h;
    img.argb.resize(indices.size());
    // DecodeRle leaves the bottom row first; the image wants the top row first.
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        img.argb[std::size_t(y) * w + x] = palette[indices[std::size_t(h - 1 - y) * w + x]];
    if (format) *format = D3DFMT_X8R8G8B8;
    *out = std::move(img);
    return true;
  }
  const std::uint8_t* pixels = nullptr;
  // The last row needs no padding; some writers leave it off.
  const std::size_t needed = stride * (h - 1) + (std::size_t(w) * bpp + 7) / 8;
  // Claiming the whole block here bounds the row pointers below. A 3x2 picture of 24 bits needs 12
  // + 9 = 21 bytes.
  if (!r.Bytes(needed, &pixels))
    return Fail(error, "BMP pixel data is truncated (" + std::to_string(needed) +
                           " bytes needed, " +
                           std::to_string(size > dataOffset ? size - dataOffset : 0) + " present)");
  Image img;
  img.width = w;
  img.height = h;
  img.hasAlpha = hasAlpha;
  img.argb.resize(std::size_t(w) * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = pixels + stride * (topDown ? y : h - 1 - y);
    std::uint32_t* dst = &img.argb[std::size_t(y) * w];
    for (std::uint32_t x = 0; x < w; ++x) {
      if (bpp == 8) {
        dst[x] = palette[row[x]];
      } else if (bpp == 24) {
        const std::uint8_t* p = row + x * 3;
        dst[x] = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
      } else {
        // Joins the bytes lowest first: 0x1F, 0x7C make 0x7C1F, which with the 5-5-5 masks becomes
        // 0xFFFF00FF.
        std::uint32_t v = 0;
        const std::uint8_t* p = row + x * (bpp / 8);
        for (int k = bpp / 8 - 1; k >= 0; --k) v = (v << 8) | p[k];
        dst[x] = (alpha.Get(v) << 24) | (red.Get(v) << 16) | (green.Get(v) << 8) | blue.Get(v);
      }
    }
  }
  // The format tells how the file stored its colours; argb holds 8-bit channels in every case.
  // 16-bit pictures without alpha are told apart by the green mask alone.
  if (format) {
    if (bpp == 24)
      *format = D3DFMT_R8G8B8;
    else if (bpp == 16)
      *format = hasAlpha ? D3DFMT_A1R5G5B5 : masks[1] == 0x07E0 ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5;
    else
      *format = hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  }
  *out = std::move(img);
  return true;
}

}  // namespace kv
