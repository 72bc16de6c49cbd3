// The table of loaded models: each distinct file name is read once and shared.
//
// 100 entries, filled in order and never removed one by one; searched by exact,
// case-sensitive file name. The scene creates one when it creates its device
// objects and destroys it (freeing every file image) when it deletes them.
// Entries never move, so instances may keep pointers to them for the cache's life.
// Depends on mdl_data.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "anim/mdl_data.h"

namespace kv {

class MdlCache {
 public:
  MdlCache() { entries_.reserve(kMaxCachedModels); }
  MdlCache(const MdlCache&) = delete;
  MdlCache& operator=(const MdlCache&) = delete;

  // Position of the entry named exactly `name`, or Count() when absent.
  int Find(const std::string& name) const;
  // The entry for `name`, loading it first when absent. A full cache ends the program
  // like a bad file (FatalError after a line on standard output).
  const MdlData& Attach(const std::string& name, TextureCache& modelTextures, Device* device);
  // Every entry's textures again, in entry order, after the pools were cleared.
  void RegisterModelTextures(TextureCache& modelTextures, Device* device) const;

  int Count() const { return static_cast<int>(entries_.size()); }
  const MdlData& At(int index) const { return *entries_[index]; }

 private:
  std::vector<std::unique_ptr<MdlData>> entries_;
};

}  // namespace kv
