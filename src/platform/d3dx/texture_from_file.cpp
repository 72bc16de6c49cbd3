// Decode, fit, key, build the chain, reduce to the format, upload.
#include "platform/d3dx/texture_from_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/image/image_decode.h"
#include "platform/image/image_limits.h"

namespace kv {
namespace {

// Turns picture bytes into a mipmapped texture on a device. Both entry points that take a path end
// in CreateTextureFromFileInMemoryEx, which decodes, settles format and size, applies the colour
// key, resamples, creates the texture and fills it level by level. The key must come before
// resampling, since filtering mixes neighbouring texels and the key colour would no longer match
// exactly. Full-precision texels pass down the chain in `level`, while ReduceToFormat changes only
// the copy in the locked rows. *out is set at the very end, so a failure leaves it untouched.
std::uint32_t Reduce(std::uint32_t c, int bits) {
  const std::uint32_t max = (1u << bits) - 1;
  // Rounds to the nearest step of the narrow channel, then the next line widens it back to 0..255.
  // With 5 bits, 100 becomes step 12 and returns as 99; 0 and 255 come back unchanged.
  const std::uint32_t q = (c * max + 127) / 255;
  return (q * 255 + max / 2) / max;
}

// Brings texels to the precision of the texture's format, so that a texture reads
// back the same on every device whatever it stores internally.
void ReduceToFormat(D3DFORMAT format, std::uint32_t* texels, std::size_t count) {
  // Unpacks each texel, lets f change the four channels by reference and packs them again. f must
  // leave every channel at 255 or less, or it spills into its neighbour.
  auto each = [&](auto f) {
    for (std::uint32_t* p = texels; p != texels + count; ++p) {
      std::uint32_t& c = *p;
      std::uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      f(a, r, g, b);
      c = (a << 24) | (r << 16) | (g << 8) | b;
    }
  };
  switch (format) {
    case D3DFMT_R8G8B8:
    case D3DFMT_X8R8G8B8:
      for (std::uint32_t* p = texels; p != texels + count; ++p) *p |= 0xFF000000u;
      break;
    case D3DFMT_R5G6B5:
      each([](std::uint32_t& a, std::uint32_t& r, std::uint32_t& g, std::uint32_t& b) {
        a = 255, r = Reduce(r, 5), g = Reduce(g, 6), b = Reduce(b, 5);
      });
      break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      const bool alpha = format == D3DFMT_A1R5G5B5;
      each([alpha](std::uint32_t& a, std::uint32_t& r, std::uint32_t& g, std::uint32_t& b) {
        // One bit of alpha has its threshold in the middle: 128 becomes 255 and 127 becomes 0. The
        // X format is opaque throughout.
        a = alpha ? (a >= 128 ? 255 : 0) : 255, r = Reduce(r, 5), g = Reduce(g, 5),
        b = Reduce(b, 5);
      });
      break;
    }
    case D3DFMT_A4R4G4B4:
      each([](std::uint32_t& a, std::uint32_t& r, std::uint32_t& g, std::uint32_t& b) {
        a = Reduce(a, 4), r = Reduce(r, 4), g = Reduce(g, 4), b = Reduce(b, 4);
      });
      break;
    case D3DFMT_L8:
      each([](std::uint32_t& a, std::uint32_t& r, std::uint32_t& g, std::uint32_t& b) {
        // The weights add up to 1000 and the 500 rounds to nearest, so white stays 255 and pure
        // green becomes 150.
        std::uint32_t l = (r * 299 + g * 587 + b * 114 + 500) / 1000;
        a = 255, r = g = b = l;
      });
      break;
    default:
      break;  // A8R8G8B8 and the block formats keep full ARGB
  }
}

// Stores the reason if the caller wants one and hands back the code, so that a failing step can
// report and return in one statement.
Result Fail(std::string* error, const std::string& why, Result code = D3DERR_INVALIDCALL) {
  if (error) *error = why;
  return code;
}

}  // namespace

// Whatever the format, texels are handled and written to the locked rows as 32-bit ARGB. `name`
// also opens the error messages made here.
Result CreateTextureFromFileInMemoryEx(Device* device, const std::uint8_t* data, std::size_t size,
                                       const std::string& name, std::uint32_t width,
                                       std::uint32_t height, std::uint32_t mipLevels,
                                       std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                       std::uint32_t filter, std::uint32_t mipFilter,
                                       ArgbColour colourKey, D3DXIMAGE_INFO* info,
                                       std::unique_ptr<Texture>* out, std::string* error) {
  if (!device || !out) return Fail(error, name + ": no device or no output", D3DERR_INVALIDCALL);
  Image img;
  D3DFORMAT fileFormat = D3DFMT_UNKNOWN;
  std::string why;
  if (!DecodeImage(data, size, &img, &fileFormat, &why))
    return Fail(error, name + ": " + why, E_FAIL);
  // Describes the picture as decoded, before fitting, and is filled even if a later step fails.
  if (info) *info = {img.width, img.height, 1, 1, fileFormat};
  if (format == D3DFMT_UNKNOWN) format = fileFormat;
  if (!TextureFormatSupported(format))
    return Fail(error, name + ": texture format " + std::to_string(format) + " is not supported");
  // Each side has its own default: width 0 and height 64 on a 256x256 picture give 256x64.
  const std::uint32_t w = (width == 0 || width == D3DX_DEFAULT) ? img.width : width;
  const std::uint32_t h = (height == 0 || height == D3DX_DEFAULT) ? img.height : height;
  if (!ImageSizeAcceptable(w, h))
    return Fail(error, name + ": texture size " + std::to_string(w) + "x" + std::to_string(h) +
                           " is too large");
  const std::uint32_t full = FullMipCount(w, h);
  // A request for more levels than the full chain is cut to the full chain.
  const std::uint32_t levels =
      (mipLevels == 0 || mipLevels == D3DX_DEFAULT || mipLevels > full) ? full : mipLevels;

  // The whole ARGB value must match, alpha included: key 0xFF000000 clears opaque black but leaves
  // 0x80000000 alone.
  if (colourKey != 0)
    for (std::uint32_t& c : img.argb)
      if (c == colourKey) c = 0;
  std::vector<std::uint32_t> level;
  if (w == img.width && h == img.height) {
    // At the picture's own size no filter runs, so the texels stay exact.
    level = std::move(img.argb);
  } else {
    level.resize(std::size_t(w) * h);
    ResampleArgb(img.argb.data(), img.width, img.height, level.data(), w, h,
                 filter == D3DX_DEFAULT ? (D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER) : filter);
    // Assigning a new vector gives the picture's memory back before the texture is created;
    // clear() would keep the capacity.
    img.argb = std::vector<std::uint32_t>();
  }

  std::unique_ptr<Texture> tex;
  Result r = device->CreateTexture(w, h, levels, usage, format, pool, &tex);
  // Success without a texture object counts as a failure too and is reported as E_FAIL.
  if (Failed(r) || !tex)
    return Fail(
        error,
        name + ": the device refused a " + std::to_string(w) + "x" + std::to_string(h) + " texture",
        Failed(r) ? r : E_FAIL);
  const std::uint32_t chainFilter = mipFilter == D3DX_DEFAULT ? D3DX_FILTER_BOX : mipFilter;
  std::uint32_t lw = w, lh = h;
  std::vector<std::uint32_t> next;
  // The count comes from the texture itself, not from `levels`, so the loop fills exactly the
  // levels that exist.
  for (std::uint32_t i = 0; i < tex->LevelCount(); ++i) {
    if (i > 0) {
      // Each level from the full-precision level above, not from the reduced one.
      const std::uint32_t nw = std::max(1u, lw / 2), nh = std::max(1u, lh / 2);
      // Each side halves rounding down and stops at 1: 8x2 is followed by 4x1, 2x1 and 1x1.
      next.resize(std::size_t(nw) * nh);
      ResampleArgb(level.data(), lw, lh, next.data(), nw, nh, chainFilter);
      // After the swap `next` holds the larger level above, whose storage the following resize can
      // reuse.
      level.swap(next);
      lw = nw;
      lh = nh;
    }
    D3DLOCKED_RECT rect;
    if (Failed(tex->LockRect(i, &rect)))
      return Fail(error, name + ": could not lock level " + std::to_string(i), E_FAIL);
    // Copied row by row because the pitch, counted in bytes, may be larger than lw * 4.
    for (std::uint32_t y = 0; y < lh; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(rect.bits) +
                                                   std::size_t(y) * rect.pitch);
      std::memcpy(row, level.data() + std::size_t(y) * lw, std::size_t(lw) * 4);
      ReduceToFormat(format, row, lw);  // on the copy: the next level filters full precision
    }
    tex->UnlockRect(i);
  }
  tex->debugName = name;
  *out = std::move(tex);
  return S_OK;
}

// Reads the whole file first; device and out are checked only after that, in the memory version.
// The path serves as the name.
Result CreateTextureFromFileEx(Device* device, const std::string& path, std::uint32_t width,
                               std::uint32_t height, std::uint32_t mipLevels, std::uint32_t usage,
                               D3DFORMAT format, D3DPOOL pool, std::uint32_t filter,
                               std::uint32_t mipFilter, ArgbColour colourKey, D3DXIMAGE_INFO* info,
                               std::unique_ptr<Texture>* out, std::string* error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, &bytes, error)) return E_FAIL;
  return CreateTextureFromFileInMemoryEx(device, bytes.data(), bytes.size(), path, width, height,
                                         mipLevels, usage, format, pool, filter, mipFilter,
                                         colourKey, info, out, error);
}

// The two zeros are the usage and the colour key, so no texel is keyed out.
Result CreateTextureFromFile(Device* device, const std::string& path, std::unique_ptr<Texture>* out,
                             std::string* error) {
  return CreateTextureFromFileEx(device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                 D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                 nullptr, out, error);
}

}  // namespace kv
