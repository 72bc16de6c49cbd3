// Texture pools: lookup, loading once per name, clearing.
#include "assets/texture_cache.h"

#include <cstdio>

#include "assets/texture_loader.h"
#include "platform/d3dx/texture_from_file.h"

namespace kv {

TextureRequest OverlayTextureRequest(std::uint32_t mipLevels, D3DFORMAT format) {
  TextureRequest request;
  request.mipLevels = mipLevels;
  request.format = format;
  return request;
}

// Linear scan for an exact match. Count() serves as the not-found value, which At turns into null,
// so the result can be passed on unchecked.
int TextureCache::FindIndex(const std::string& name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].name == name) return static_cast<int>(i);
  return Count();
}

// Both limits are tested before an entry is built. A name of exactly 51 characters passes; one of
// 52 does not.
bool TextureCache::Admit(const std::string& name) const {
  if (name.size() > kMaxNameLength) {
    std::fprintf(stderr, "texture %s: name longer than %zu characters, not loaded\n", name.c_str(),
                 kMaxNameLength);
    return false;
  }
  if (Count() >= capacity_) {
    std::fprintf(stderr, "texture %s: pool of %d textures is full, not loaded\n", name.c_str(),
                 capacity_);
    return false;
  }
  return true;
}

void TextureCache::Load(const std::string& name, Device* device) {
  // The lookup comes before Admit, so asking again for a listed name prints nothing, even when the
  // pool is full.
  if (FindIndex(name) < Count() || !Admit(name)) return;
  Entry e;
  e.name = name;
  LoadTexture(device, name, &e.texture, D3DFMT_UNKNOWN, mediaFolder_);
  entries_.push_back(std::move(e));  // a failed load keeps its slot, empty
}

void TextureCache::LoadWithFormat(const std::string& name, Device* device, std::uint32_t mipLevels,
                                  D3DFORMAT format) {
  if (FindIndex(name) < Count() || !Admit(name)) return;
  Entry e;
  e.name = name;
  // The result is not examined: the entry is appended either way, so a failed name occupies a slot
  // and later calls do not retry it.
  CreateTextureFromFileWith(device, name, OverlayTextureRequest(mipLevels, format), 0,
                            D3DPOOL_MANAGED, nullptr, &e.texture);
  entries_.push_back(std::move(e));
}

// Destroys the textures, so pointers obtained from At and indices from FindIndex must not be used
// afterwards. Capacity and media folder stay.
void TextureCache::Clear() {
  entries_.clear();
}

Texture* TextureCache::At(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return entries_[index].texture.get();
}

}  // namespace kv
