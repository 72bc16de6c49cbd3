// Decode, fit, key, build the chain, reduce to the format; then upload.
#include "platform/d3dx/texture_prep.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "platform/d3dx/image_filter.h"
#include "platform/image/image_decode.h"
#include "platform/image/image_limits.h"

namespace kv {
namespace {

// Turns picture bytes into a finished mip chain in memory, then copies that chain into a device
// texture. PrepareTexture decodes, applies the colour key, resizes if needed and builds the
// levels, keeping a full-precision copy to derive the next level from while storing a reduced one.
// UploadPreparedTexture takes the result, creates the texture and writes it level by level through
// LockRect. The two share no state beyond the PreparedTexture passed between them, and both set
// their output just on success.
std::uint32_t Reduce(std::uint32_t c, int bits) {
  const std::uint32_t max = (1u << bits) - 1;
  // Rounds to the nearest step, then widens back to 0..255. For c = 200 and 5 bits, max is 31, q
  // is 6327 / 255 = 24, and the result is 6135 / 31 = 197. The ends hold: 0 stays 0 and 255 stays
  // 255.
  const std::uint32_t q = (c * max + 127) / 255;
  return (q * 255 + max / 2) / max;
}

// Brings texels to the precision of the texture's format, so that a texture reads
// back the same on every device whatever it stores internally.
void ReduceToFormat(D3DFORMAT format, std::uint32_t* texels, std::size_t count) {
  // Unpacks a texel into channels, lets f change them by reference and packs them again. f must
  // leave each channel within 0..255, or it would spill into its neighbour.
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
        // One bit of alpha: 127 becomes 0 and 128 becomes 255.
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
        // The weights add up to 1000 and the 500 rounds to nearest. Pure red gives 76745 / 1000 =
        // 76, and white stays 255.
        std::uint32_t l = (r * 299 + g * 587 + b * 114 + 500) / 1000;
        a = 255, r = g = b = l;
      });
      break;
    default:
      break;  // A8R8G8B8 and the block formats keep full ARGB
  }
}

// The level below `full` (lw x lh, full precision), made with the chain's filter.
std::vector<std::uint32_t> NextLevel(const std::vector<std::uint32_t>& full, std::uint32_t* lw,
                                     std::uint32_t* lh, std::uint32_t filter) {
  // Halves rounding down, but not below 1, so 5x1 becomes 2x1. The caller's size is updated after
  // resampling, which still needs the old one.
  const std::uint32_t nw = std::max(1u, *lw / 2), nh = std::max(1u, *lh / 2);
  std::vector<std::uint32_t> next(std::size_t(nw) * nh);
  ResampleArgb(full.data(), *lw, *lh, next.data(), nw, nh, filter);
  *lw = nw;
  *lh = nh;
  return next;
}

// Works on a copy because the caller needs the unreduced texels for the next level.
std::vector<std::uint32_t> Reduced(D3DFORMAT format, const std::vector<std::uint32_t>& full) {
  std::vector<std::uint32_t> copy = full;
  ReduceToFormat(format, copy.data(), copy.size());
  return copy;
}

}  // namespace

// Compares raw values: a width of 0 and D3DX_DEFAULT give the same texels but count as different
// requests, and so are stored separately.
bool TextureRequest::operator<(const TextureRequest& o) const {
  return std::tie(width, height, mipLevels, format, filter, mipFilter, colourKey) <
         std::tie(o.width, o.height, o.mipLevels, o.format, o.filter, o.mipFilter, o.colourKey);
}

Result PrepareTexture(const std::uint8_t* data, std::size_t size, const TextureRequest& request,
                      PreparedTexture* out, std::string* why) {
  Image img;
  D3DFORMAT fileFormat = D3DFMT_UNKNOWN;
  if (!DecodeImage(data, size, &img, &fileFormat, why)) return E_FAIL;
  PreparedTexture p;
  p.fileWidth = img.width;
  p.fileHeight = img.height;
  p.fileFormat = fileFormat;
  p.format = request.format == D3DFMT_UNKNOWN ? fileFormat : request.format;
  if (!TextureFormatSupported(p.format)) {
    *why = "texture format " + std::to_string(p.format) + " is not supported";
    return D3DERR_INVALIDCALL;
  }
  // Width and height default independently, so giving just one keeps the picture's other dimension
  // and can change its proportions.
  const std::uint32_t w = (request.width == 0 || request.width == D3DX_DEFAULT) ? img.width
                                                                                 : request.width;
  const std::uint32_t h = (request.height == 0 || request.height == D3DX_DEFAULT) ? img.height
                                                                                   : request.height;
  // Checked before the buffers for the requested size are allocated.
  if (!ImageSizeAcceptable(w, h)) {
    *why = "texture size " + std::to_string(w) + "x" + std::to_string(h) + " is too large";
    return D3DERR_INVALIDCALL;
  }
  p.width = w;
  p.height = h;
  const std::uint32_t full = FullMipCount(w, h);
  const std::uint32_t mips = request.mipLevels;
  const std::uint32_t levels = (mips == 0 || mips == D3DX_DEFAULT || mips > full) ? full : mips;

  // Compares all 32 bits, alpha included, so 0xFF000000 matches opaque black alone. It runs before
  // resizing, because filtering would blend key texels with their neighbours and they would no
  // longer match exactly.
  if (request.colourKey != 0)
    for (std::uint32_t& c : img.argb)
      if (c == request.colourKey) c = 0;
  std::vector<std::uint32_t> level;
  // At the picture's own size the texels are moved, not resampled, whatever filter was asked for.
  if (w == img.width && h == img.height) {
    level = std::move(img.argb);
  } else {
    level.resize(std::size_t(w) * h);
    const std::uint32_t filter = request.filter == D3DX_DEFAULT
                                     ? (D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER)
                                     : request.filter;
    ResampleArgb(img.argb.data(), img.width, img.height, level.data(), w, h, filter);
  }
  const std::uint32_t chainFilter =
      request.mipFilter == D3DX_DEFAULT ? D3DX_FILTER_BOX : request.mipFilter;
  std::uint32_t lw = w, lh = h;
  for (std::uint32_t i = 0; i < levels; ++i) {
    // Each level from the full-precision level above, not from the reduced one.
    if (i > 0) level = NextLevel(level, &lw, &lh, chainFilter);
    p.levels.push_back(Reduced(p.format, level));
  }
  *out = std::move(p);
  return S_OK;
}

Result UploadPreparedTexture(Device* device, const PreparedTexture& p, std::uint32_t usage,
                             D3DPOOL pool, const std::string& name, std::unique_ptr<Texture>* out,
                             std::string* why) {
  std::unique_ptr<Texture> tex;
  const std::uint32_t levels = static_cast<std::uint32_t>(p.levels.size());
  Result r = device->CreateTexture(p.width, p.height, levels, usage, p.format, pool, &tex);
  // A call that reports success but yields no texture is also treated as a failure, with E_FAIL.
  if (Failed(r) || !tex) {
    *why = "the device refused a " + std::to_string(p.width) + "x" + std::to_string(p.height) +
           " texture";
    return Failed(r) ? r : E_FAIL;
  }
  // The common texture object holds exactly the levels asked for (texture.h).
  const std::uint32_t count = std::min(tex->LevelCount(), levels);
  std::uint32_t lw = p.width, lh = p.height;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Must halve just as NextLevel does, since lw and lh give the row length and row count of
    // p.levels[i].
    if (i > 0) lw = std::max(1u, lw / 2), lh = std::max(1u, lh / 2);
    D3DLOCKED_RECT rect;
    if (Failed(tex->LockRect(i, &rect))) {
      *why = "could not lock level " + std::to_string(i);
      return E_FAIL;
    }
    // Copied row by row because the device's pitch may exceed lw * 4 bytes, while the prepared
    // rows are packed tightly. The source is 32-bit ARGB whatever p.format is.
    for (std::uint32_t y = 0; y < lh; ++y)
      std::memcpy(static_cast<std::uint8_t*>(rect.bits) + std::size_t(y) * rect.pitch,
                  p.levels[i].data() + std::size_t(y) * lw, std::size_t(lw) * 4);
    tex->UnlockRect(i);
  }
  tex->debugName = name;
  *out = std::move(tex);
  return S_OK;
}

}  // namespace kv
