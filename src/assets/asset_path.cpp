// Asset lookup in the current directory, then the media folder.
#include "assets/asset_path.h"

#include "platform/regular_file.h"

namespace kv {

Result ResolveAssetPath(std::string* path, const std::string& name,
                        const std::string& mediaFolder) {
  if (!path || name.empty()) return E_INVALIDARG;
  *path = name;
  if (RegularFileOpens(name)) return S_OK;
  if (!mediaFolder.empty()) {
    *path = mediaFolder + name;
    if (RegularFileOpens(*path)) return S_OK;
  }
  *path = name;
  return E_FAIL;
}

}  // namespace kv
