// A stand-in texture pool for the model tests: every name "loads" as a white 1x1 texture,
// named after its file, and nothing is read from disk. Mirrors the pool's contract:
// one entry per distinct name, in load order, position = slot. The definitions are
// weak so that they give way to the pool's own wherever that is linked in as well.
#include "assets/texture_cache.h"

namespace kv {

__attribute__((weak)) int TextureCache::FindIndex(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    if (entries_[i].name == name) return i;
  }
  return Count();
}

__attribute__((weak)) void TextureCache::Load(const std::string& name, Device*) {
  if (FindIndex(name) < Count()) return;
  auto texture = std::make_unique<Texture>(1, 1, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  texture->debugName = name;
  D3DLOCKED_RECT rect;
  if (texture->LockRect(0, &rect) >= 0) {
    *static_cast<std::uint32_t*>(rect.bits) = 0xffffffffu;  // white: modulation keeps the greys
    texture->UnlockRect(0);
  }
  entries_.push_back({name, std::move(texture)});
}

__attribute__((weak)) void TextureCache::LoadWithFormat(const std::string& name, Device* device,
                                                        std::uint32_t, D3DFORMAT) {
  Load(name, device);
}

__attribute__((weak)) void TextureCache::Clear() {
  entries_.clear();
}

__attribute__((weak)) Texture* TextureCache::At(int index) const {
  return index >= 0 && index < Count() ? entries_[index].texture.get() : nullptr;
}

}  // namespace kv
