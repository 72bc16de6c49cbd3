// Texture pools: each file name is loaded at most once per pool.
//
// Entries and texture slots are appended together, so an entry's position is
// its slot: users ask FindIndex for a name and index the pool with it. A failed
// load still appends its entry, with a null texture. The pool owns its
// textures; users borrow them for drawing. Loading changes no directory: the
// caller enters "textures" (or the model folder) first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/d3d_types.h"
#include "platform/d3dx/texture_prep.h"
#include "platform/device.h"

namespace kv {

// LoadWithFormat's parameters, for work done ahead (prepared_assets.h).
TextureRequest OverlayTextureRequest(std::uint32_t mipLevels, D3DFORMAT format);

class TextureCache {
 public:
  explicit TextureCache(int capacity) : capacity_(capacity) {}

  // Position of the first entry named exactly `name`, or Count() when absent.
  int FindIndex(const std::string& name) const;
  // Loads `name` (current directory, then the media folder) unless already listed.
  void Load(const std::string& name, Device* device);
  // The same, straight from `name` with the given mip levels and format.
  void LoadWithFormat(const std::string& name, Device* device, std::uint32_t mipLevels,
                      D3DFORMAT format);
  // Releases every texture and forgets every name.
  void Clear();

  // Names longer than this are refused (with a message on standard error), as is
  // any load into a full pool; neither adds an entry.
  static constexpr std::size_t kMaxNameLength = 51;
  // The fallback folder Load tries after the current directory; empty (the default)
  // turns the fallback off. Set by the pools' owner.
  void SetMediaFolder(const std::string& folder) { mediaFolder_ = folder; }
  const std::string& GetMediaFolder() const { return mediaFolder_; }

  int Count() const { return static_cast<int>(entries_.size()); }
  int Capacity() const { return capacity_; }
  // Null for an index outside the pool or a slot whose file failed to load.
  Texture* At(int index) const;
  const std::string& NameAt(int index) const { return entries_[index].name; }

 private:
  struct Entry {
    std::string name;
    std::unique_ptr<Texture> texture;
  };
  bool Admit(const std::string& name) const;

  int capacity_;
  std::vector<Entry> entries_;
  std::string mediaFolder_;
};

}  // namespace kv
