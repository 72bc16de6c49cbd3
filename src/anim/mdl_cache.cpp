// The table of loaded models; see mdl_cache.h.
#include "anim/mdl_cache.h"

#include <cstdio>

#include "assets/fatal_error.h"

namespace kv {

// Finds models by name with a linear search and loads the missing ones. Find returns Count() for
// an absent name, one past the last index, and Attach relies on that to tell a hit from a miss.
int MdlCache::Find(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    if (entries_[i]->Name() == name) return i;
  }
  return Count();
}

const MdlData& MdlCache::Attach(const std::string& name, TextureCache& modelTextures,
                                Device* device) {
  const int i = Find(name);
  if (i < Count()) return *entries_[i];
  if (Count() >= kMaxCachedModels) {
    const std::string line = "unable to load " + name + ": the model cache is full (" +
                             std::to_string(kMaxCachedModels) + " models)\n";
    throw FatalError(1, FatalError::Show::StandardOutput, "", line);
  }
  auto entry = std::make_unique<MdlData>();
  // The entry joins the table only once its files have loaded; if loading throws, the new entry is
  // freed and the table is unchanged.
  entry->LoadModelFiles(name, modelTextures, device);
  entries_.push_back(std::move(entry));
  return *entries_.back();
}

void MdlCache::RegisterModelTextures(TextureCache& modelTextures, Device* device) const {
  for (const auto& entry : entries_) entry->RegisterModelTextures(modelTextures, device);
}

}  // namespace kv
