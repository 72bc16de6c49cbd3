// Textures and vertex buffers: device objects with CPU-side storage.
//
// Both devices keep the texels of every level in memory as 32-bit ARGB words
// (the nominal format is recorded; X8R8G8B8 and R8G8B8 read their alpha as
// 255). A device that mirrors textures elsewhere (OpenGL) subclasses Texture and
// re-uploads when Revision() changes. Vertex buffers are plain byte arrays that
// the devices read at draw time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d_types.h"

namespace kv {

struct D3DLOCKED_RECT {
  std::int32_t pitch = 0;  // bytes per row
  void* bits = nullptr;    // ARGB words, row after row
};

class Texture {
 public:
  Texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, D3DFORMAT format,
          D3DPOOL pool);
  virtual ~Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  std::uint32_t LevelCount() const { return static_cast<std::uint32_t>(levels_.size()); }
  std::uint32_t Width(std::uint32_t level = 0) const { return levels_[level].width; }
  std::uint32_t Height(std::uint32_t level = 0) const { return levels_[level].height; }
  D3DFORMAT Format() const { return format_; }
  D3DPOOL Pool() const { return pool_; }
  // True when the format carries alpha; otherwise texels read as alpha 255.
  bool HasAlpha() const;

  Result LockRect(std::uint32_t level, D3DLOCKED_RECT* out, std::uint32_t flags = 0);
  Result UnlockRect(std::uint32_t level);

  // Read access for devices.
  const std::uint32_t* Texels(std::uint32_t level) const { return levels_[level].texels.data(); }
  // Bumped by every unlock; devices compare it with what they uploaded.
  std::uint64_t Revision() const { return revision_; }

  // The file it came from, for call logs and messages; may be empty.
  std::string debugName;

 private:
  struct Level {
    std::uint32_t width, height;
    std::vector<std::uint32_t> texels;
  };
  std::vector<Level> levels_;
  D3DFORMAT format_;
  D3DPOOL pool_;
  std::uint64_t revision_ = 1;
};

// Whether a texture or back-buffer format stores alpha; without it, alpha reads as 255.
bool FormatHasAlpha(D3DFORMAT format);
// Whether textures of this format can be made from image files.
bool TextureFormatSupported(D3DFORMAT format);

// The longest side a texture may have on any device.
constexpr std::uint32_t kMaxTextureSide = 16384;

// Full mip chain length for a size (1x1 is the last level).
std::uint32_t FullMipCount(std::uint32_t width, std::uint32_t height);

class VertexBuffer {
 public:
  VertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, D3DPOOL pool)
      : data_(length), usage_(usage), fvf_(fvf), pool_(pool) {}
  virtual ~VertexBuffer() = default;
  VertexBuffer(const VertexBuffer&) = delete;
  VertexBuffer& operator=(const VertexBuffer&) = delete;

  // size 0 locks from offset to the end.
  Result Lock(std::uint32_t offset, std::uint32_t size, std::uint8_t** out, std::uint32_t flags = 0);
  Result Unlock();

  std::uint32_t Length() const { return static_cast<std::uint32_t>(data_.size()); }
  std::uint32_t Fvf() const { return fvf_; }
  D3DPOOL Pool() const { return pool_; }
  const std::uint8_t* Data() const { return data_.data(); }
  std::uint64_t Revision() const { return revision_; }

 private:
  std::vector<std::uint8_t> data_;
  std::uint32_t usage_;
  std::uint32_t fvf_;
  D3DPOOL pool_;
  bool locked_ = false;
  std::uint64_t revision_ = 1;
};

// Byte size of one vertex of a flexible vertex format.
std::uint32_t FvfStride(std::uint32_t fvf);

}  // namespace kv
