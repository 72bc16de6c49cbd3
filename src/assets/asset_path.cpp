// Asset lookup in the current directory, then the media folder.
#include "assets/asset_path.h"

#include <cstdio>

namespace kv {
namespace {

bool Readable(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

Result ResolveAssetPath(std::string* path, const std::string& name,
                        const std::string& mediaFolder) {
  if (!path || name.empty()) return E_INVALIDARG;
  *path = name;
  if (Readable(name)) return S_OK;
  if (!mediaFolder.empty()) {
    *path = mediaFolder + name;
    if (Readable(*path)) return S_OK;
  }
  *path = name;
  return E_FAIL;
}

}  // namespace kv
