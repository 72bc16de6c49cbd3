// Texture and vertex-buffer storage shared by both devices.
#include "platform/texture.h"

#include <algorithm>

namespace kv {

// Gives textures and vertex buffers their storage in memory and answers questions about their
// formats. The Texture constructor allocates its whole mip chain at once, so a lock only hands out
// a pointer into storage that already exists. An unlock raises the revision, which is how a device
// learns that its copy is out of date. Format questions share one table, and a format missing from
// it counts as unsupported and without alpha.
std::uint32_t FullMipCount(std::uint32_t width, std::uint32_t height) {
  std::uint32_t n = 1;
  // The longer side decides the count, as the shorter one waits at 1: 8x2 goes to 4x1, 2x1 and
  // 1x1, which makes 4 levels.
  while (width > 1 || height > 1) {
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
    ++n;
  }
  return n;
}

Texture::Texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, D3DFORMAT format,
                 D3DPOOL pool)
    : format_(format), pool_(pool) {
  width = std::max(1u, width);
  height = std::max(1u, height);
  const std::uint32_t full = FullMipCount(width, height);
  // Zero asks for the full chain, and a request beyond 1x1 is cut to it: 10 levels for an 8x2
  // texture become 4.
  if (levels == 0 || levels > full) levels = full;
  for (std::uint32_t i = 0; i < levels; ++i) {
    levels_.push_back(
        Level{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)});
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
  }
}

namespace {

// Every format a texture may have, and whether it stores alpha.
struct TextureFormat {
  D3DFORMAT format;
  bool alpha;
};
constexpr TextureFormat kTextureFormats[] = {
    {D3DFMT_R8G8B8, false},  {D3DFMT_A8R8G8B8, true},  {D3DFMT_X8R8G8B8, false},
    {D3DFMT_R5G6B5, false},  {D3DFMT_X1R5G5B5, false}, {D3DFMT_A1R5G5B5, true},
    {D3DFMT_A4R4G4B4, true}, {D3DFMT_L8, false},       {D3DFMT_DXT1, true},
    {D3DFMT_DXT3, true},     {D3DFMT_DXT5, true},
};

const TextureFormat* FindTextureFormat(D3DFORMAT format) {
  for (const TextureFormat& f : kTextureFormats)
    if (f.format == format) return &f;
  return nullptr;
}

}  // namespace

bool FormatHasAlpha(D3DFORMAT format) {
  const TextureFormat* f = FindTextureFormat(format);
  return f && f->alpha;
}

bool TextureFormatSupported(D3DFORMAT format) {
  return FindTextureFormat(format) != nullptr;
}

bool Texture::HasAlpha() const {
  return FormatHasAlpha(format_);
}

Result Texture::LockRect(std::uint32_t level, D3DLOCKED_RECT* out, std::uint32_t) {
  if (!out || level >= levels_.size()) return D3DERR_INVALIDCALL;
  // Four bytes per texel whatever the nominal format, so even a 16-bit or DXT texture is written
  // as 32-bit words.
  out->pitch = static_cast<std::int32_t>(levels_[level].width * 4);
  out->bits = levels_[level].texels.data();
  return S_OK;
}

Result Texture::UnlockRect(std::uint32_t level) {
  if (level >= levels_.size()) return D3DERR_INVALIDCALL;
  ++revision_;
  return S_OK;
}

Result VertexBuffer::Lock(std::uint32_t offset, std::uint32_t size, std::uint8_t** out,
                          std::uint32_t) {
  // The sum is made in 64 bits so that a large offset plus size cannot wrap round and pass the
  // check.
  if (!out || offset > data_.size() || (size != 0 && offset + std::uint64_t(size) > data_.size()))
    return D3DERR_INVALIDCALL;
  locked_ = true;
  *out = data_.data() + offset;
  return S_OK;
}

Result VertexBuffer::Unlock() {
  locked_ = false;
  ++revision_;
  return S_OK;
}

std::uint32_t FvfStride(std::uint32_t fvf) {
  std::uint32_t size = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
      size += 12;
      break;
    case D3DFVF_XYZRHW:
      size += 16;
      break;
    default:
      break;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  // Each texture coordinate set counts as two floats. XYZRHW with diffuse and one set gives 16 + 4
  // + 8 = 28 bytes, the size of a ScreenVertex.
  size += 8 * ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  return size;
}

}  // namespace kv
