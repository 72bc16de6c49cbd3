// TGA: colour-mapped (8-bit indices), true-colour (15/16/24/32-bit) and grey
// (8-bit, or 16-bit grey with alpha), uncompressed or run-length encoded, with the
// origin in any corner. Run-length packets may cross rows, as the format allows.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/image/byte_reader.h"
#include "platform/image/image_decode.h"
#include "platform/image/image_limits.h"

namespace kv {
namespace {

// Turns a TGA file held in memory into 32-bit ARGB pixels, top row first and left to right, and
// reports which format the file stored. The header is read and checked first, then the image id,
// colour map and pixels are taken in that order, because the reader's position is the only record
// of where each part begins. Pixels are mostly decoded in stored order and then moved to their
// final rows and columns, while plain 24/32-bit images running left to right are placed in one
// pass. The caller's image and format are written only on success.
std::uint32_t Expand5(std::uint32_t v) {
  return (v << 3) | (v >> 2);
}

struct TgaHeader {
  std::uint8_t idLength, mapType, imageType;
  std::uint16_t mapFirst, mapLength;
  std::uint8_t mapDepth;
  std::uint16_t width, height;
  std::uint8_t depth, descriptor;
};

// Converts one stored pixel to ARGB given the pixel's byte size and kind.
class PixelConverter {
 public:
  // The palette is borrowed and must outlive the converter; it is read for kind 1 alone, so it may
  // be empty for the other kinds.
  PixelConverter(int kind, int bytes, bool alpha16, const std::vector<std::uint32_t>* palette)
      : kind_(kind), bytes_(bytes), alpha16_(alpha16), palette_(palette) {}
  // Returns false for a palette index outside the colour map.
  bool Convert(const std::uint8_t* p, std::uint32_t* out) const {
    // The caller must have made sure that bytes_ bytes can be read at p.
    switch (kind_) {
      case 1: {
        std::uint32_t index = p[0];
        // Wide indices are stored low byte first: bytes 02 01 give 0x0102, entry 258.
        if (bytes_ == 2) index |= std::uint32_t(p[1]) << 8;
        // The palette also covers the slots before the map's first entry, so such an index passes
        // here and yields opaque black.
        if (index >= palette_->size()) return false;
        *out = (*palette_)[index];
        return true;
      }
      // Multiplying by 0x010101 copies the grey into red, green and blue: 0x80 becomes 0x808080. A
      // second byte, when present, is the alpha.
      case 3:
        *out = (bytes_ == 2 ? std::uint32_t(p[1]) << 24 : 0xFF000000u) | p[0] * 0x010101u;
        return true;
      default:
        *out = FromTrueColour(p, bytes_, alpha16_);
        return true;
    }
  }
  // Static because the colour map is converted with it before a converter exists. Two-byte values
  // hold five bits per channel, with bit 15 as an on/off alpha only when alpha16 is set: 0x7C00
  // gives 0x00FF0000 with it and 0xFFFF0000 without.
  static std::uint32_t FromTrueColour(const std::uint8_t* p, int bytes, bool alpha16) {
    if (bytes == 2) {
      std::uint32_t v = p[0] | (std::uint32_t(p[1]) << 8);
      std::uint32_t a = alpha16 ? ((v & 0x8000) ? 0xFF : 0) : 0xFF;
      return (a << 24) | (Expand5((v >> 10) & 31) << 16) | (Expand5((v >> 5) & 31) << 8) |
             Expand5(v & 31);
    }
    // Three- and four-byte pixels are stored blue, green, red, then alpha if there is one.
    std::uint32_t a = bytes == 4 ? p[3] : 0xFF;
    return (a << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
  }

 private:
  int kind_;
  int bytes_;
  bool alpha16_;
  const std::vector<std::uint32_t>* palette_;
};

// Returns false so that a caller can report and leave in one statement; a null error drops the
// message.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool DecodeTga(const std::uint8_t* data, std::size_t size, Image* out, D3DFORMAT* format,
               std::string* error) {
  // The reads follow the file's field order and must stay in it. Their results are not tested
  // singly; the Ok() after the last one answers for all of them.
  ByteReader r(data, size);
  TgaHeader h{};
  r.U8(&h.idLength);
  r.U8(&h.mapType);
  r.U8(&h.imageType);
  r.U16(&h.mapFirst);
  r.U16(&h.mapLength);
  r.U8(&h.mapDepth);
  r.Skip(4);  // origin: where the image sits on a screen, irrelevant here
  r.U16(&h.width);
  r.U16(&h.height);
  r.U8(&h.depth);
  r.U8(&h.descriptor);
  if (!r.Ok()) return Fail(error, "TGA header is truncated (18 bytes needed)");

  // Types 9 to 11 are the run-length forms of 1 to 3, so type 10 becomes kind 2. Type 0 and types
  // above 11 keep their number and fail the range check.
  const bool rle = h.imageType >= 9 && h.imageType <= 11;
  const int kind = rle ? h.imageType - 8 : h.imageType;  // 1 mapped, 2 true colour, 3 grey
  if (kind < 1 || kind > 3)
    return Fail(error, "not a TGA image (image type " + std::to_string(h.imageType) + ")");
  if (h.mapType > 1)
    return Fail(error, "TGA colour-map type " + std::to_string(h.mapType) + " is invalid");
  if (kind == 1 && h.mapType != 1) return Fail(error, "colour-mapped TGA without a colour map");
  if (kind == 1 && h.depth != 8 && h.depth != 16)
    return Fail(error, "colour-mapped TGA with " + std::to_string(h.depth) + "-bit indices");
  if (kind == 2 && h.depth != 15 && h.depth != 16 && h.depth != 24 && h.depth != 32)
    return Fail(error, "true-colour TGA with " + std::to_string(h.depth) + " bits per pixel");
  if (kind == 3 && h.depth != 8 && h.depth != 16)
    return Fail(error, "grey TGA with " + std::to_string(h.depth) + " bits per pixel");
  // Rejecting empty sizes here lets the later code take the address of the first pixel and compute
  // height - 1.
  if (!ImageSizeAcceptable(h.width, h.height))
    return Fail(error, "TGA size " + std::to_string(h.width) + "x" + std::to_string(h.height) +
                           " is empty or too large");
  if (!r.Skip(h.idLength)) return Fail(error, "TGA is truncated in its image id");

  // The count matters only for two-byte colours; four-byte ones take their alpha byte regardless.
  const int alphaBits = h.descriptor & 0x0F;
  std::vector<std::uint32_t> palette;
  bool paletteAlpha = false;
  if (h.mapType == 1) {
    // Rounds up to whole bytes, so 15-bit entries take 2.
    int mapBytes = (h.mapDepth + 7) / 8;
    if (h.mapDepth != 15 && h.mapDepth != 16 && h.mapDepth != 24 && h.mapDepth != 32)
      return Fail(error, "TGA colour map has " + std::to_string(h.mapDepth) + "-bit entries");
    const std::uint8_t* map = nullptr;
    // A map is consumed even when the image is not colour-mapped, otherwise its bytes would be
    // read as pixels.
    if (!r.Bytes(std::size_t(h.mapLength) * mapBytes, &map))
      return Fail(error, "TGA is truncated in its colour map");
    if (kind == 1) {
      // Indices count from the map's first entry; entries before it are absent.
      palette.assign(std::size_t(h.mapFirst) + h.mapLength, 0xFF000000u);
      for (std::size_t i = 0; i < h.mapLength; ++i) {
        std::uint32_t c = PixelConverter::FromTrueColour(map + i * mapBytes, mapBytes,
                                                         mapBytes == 2 && alphaBits > 0);
        palette[h.mapFirst + i] = c;
        // One entry that is not opaque marks the image as having alpha, whether or not a pixel
        // uses it.
        if ((c >> 24) != 0xFF) paletteAlpha = true;
      }
    }
  }

  const int bytes = (h.depth + 7) / 8;
  const bool alpha16 = bytes == 2 && kind == 2 && alphaBits > 0;
  PixelConverter convert(kind, bytes, alpha16, &palette);
  // Widened before multiplying, since two 16-bit sizes can overflow an int.
  const std::size_t count = std::size_t(h.width) * h.height;
  // The fewest bytes that can hold the declared pixels (run-length: one packet of 128
  // per 128 pixels), checked before the pixels are allocated: a forged 18-byte header
  // must not cost a quarter of a gigabyte.
  const std::size_t fewest = rle ? (count + 127) / 128 * (1 + std::size_t(bytes)) : count * bytes;
  // A 256x256 run-length image at 24 bits needs at least 512 packets of 4 bytes, 2048 in all.
  // Passing does not prove the data complete, so the packet loop still checks each read.
  if (r.Remaining() < fewest)
    return Fail(error, "TGA pixel data is truncated (" + std::to_string(h.width) + "x" +
                           std::to_string(h.height) + " needs at least " + std::to_string(fewest) +
                           " bytes, " + std::to_string(r.Remaining()) + " present)");
  // Stored bottom row first unless bit 5 says top; right to left when bit 4 is set.
  const bool topFirst = (h.descriptor & 0x20) != 0;
  const bool rightFirst = (h.descriptor & 0x10) != 0;
  std::vector<std::uint32_t> pixels(count);
  // This condition must stay the same as the one for placed below, or rows would be flipped twice
  // or not at all.
  if (!rle && kind == 2 && bytes >= 3 && !rightFirst) {
    // The common case (every texture of the scene): rows straight into place.
    const std::uint8_t* src = nullptr;
    if (!r.Bytes(count * bytes, &src))
      return Fail(error, "TGA pixel data is truncated (" + std::to_string(count * bytes) +
                             " bytes needed, " + std::to_string(r.Remaining()) + " present)");
    for (std::uint32_t y = 0; y < h.height; ++y) {
      // With bottom-up storage and height 4, output row 0 comes from stored row 3.
      const std::uint8_t* p = src + std::size_t(topFirst ? y : h.height - 1 - y) * h.width * bytes;
      std::uint32_t* d = &pixels[std::size_t(y) * h.width];
      if (bytes == 4)
        for (std::uint32_t x = 0; x < h.width; ++x, p += 4)
          d[x] = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) |
                 (std::uint32_t(p[1]) << 8) | p[0];
      else
        for (std::uint32_t x = 0; x < h.width; ++x, p += 3)
          d[x] = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    }
  } else if (!rle) {
    const std::uint8_t* src = nullptr;
    if (!r.Bytes(count * bytes, &src))
      return Fail(error, "TGA pixel data is truncated (" + std::to_string(count * bytes) +
                             " bytes needed, " + std::to_string(r.Remaining()) + " present)");
    // Decodes in stored order; the origin is dealt with after all pixels are in.
    for (std::size_t i = 0; i < count; ++i)
      if (!convert.Convert(src + i * bytes, &pixels[i]))
        return Fail(error, "TGA colour index outside the colour map");
  } else {
    std::size_t i = 0;
    while (i < count) {
      std::uint8_t packet = 0;
      if (!r.U8(&packet))
        return Fail(error, "run-length TGA data is truncated at pixel " + std::to_string(i));
      // The low seven bits hold the length minus one, so 0x83 repeats one pixel 4 times and 0x03
      // announces 4 separate pixels. A run is at least 1, so the loop always advances.
      std::size_t run = (packet & 0x7F) + 1;
      // Compared with what is left before anything is written, which keeps i within pixels.
      if (run > count - i) return Fail(error, "run-length TGA packet runs past the image end");
      const std::uint8_t* src = nullptr;
      // The repeated pixel is stored once and converted once.
      if (packet & 0x80) {
        std::uint32_t c = 0;
        if (!r.Bytes(bytes, &src) || !convert.Convert(src, &c))
          return Fail(error, "run-length TGA packet is truncated or has a bad colour index");
        for (std::size_t k = 0; k < run; ++k) pixels[i++] = c;
      } else {
        if (!r.Bytes(run * bytes, &src))
          return Fail(error, "run-length TGA data is truncated at pixel " + std::to_string(i));
        for (std::size_t k = 0; k < run; ++k)
          if (!convert.Convert(src + k * bytes, &pixels[i++]))
            return Fail(error, "TGA colour index outside the colour map");
      }
    }
  }

  Image img;
  img.width = h.width;
  img.height = h.height;
  const bool placed = !rle && kind == 2 && bytes >= 3 && !rightFirst;
  if (placed)
    img.argb = std::move(pixels);
  else
    img.argb.resize(count);
  // Copies stored rows to their final place; skipped when the pixels were placed directly.
  for (std::uint32_t y = 0; y < h.height && !placed; ++y) {
    const std::uint32_t* srow = &pixels[std::size_t(topFirst ? y : h.height - 1 - y) * h.width];
    std::uint32_t* drow = &img.argb[std::size_t(y) * h.width];
    // Mirrors the row: at width 4, column 0 takes stored column 3.
    if (rightFirst)
      for (std::uint32_t x = 0; x < h.width; ++x) drow[x] = srow[h.width - 1 - x];
    else
      std::copy(srow, srow + h.width, drow);
  }
  // The format describes the file's own storage, although the pixels are 32-bit ARGB by now.
  D3DFORMAT f = D3DFMT_X8R8G8B8;
  if (kind == 1) {
    img.hasAlpha = paletteAlpha;
    f = paletteAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  } else if (kind == 3) {
    img.hasAlpha = bytes == 2;
    f = bytes == 2 ? D3DFMT_A8R8G8B8 : D3DFMT_L8;
  } else if (bytes == 2) {
    img.hasAlpha = alpha16;
    f = alpha16 ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
  } else {
    img.hasAlpha = bytes == 4;
    f = bytes == 4 ? D3DFMT_A8R8G8B8 : D3DFMT_R8G8B8;
  }
  if (format) *format = f;
  *out = std::move(img);
  return true;
}

}  // namespace kv
