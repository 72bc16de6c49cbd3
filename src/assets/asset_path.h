// Where an asset file is found: the name as given (relative to the current
// directory), else the same name in the media folder.
#pragma once

#include <string>

#include "platform/d3d_types.h"

namespace kv {

// S_OK with *path = name when that is a regular file that opens for reading, else S_OK with
// *path = mediaFolder + name when that one does; else E_FAIL with *path = name.
// E_INVALIDARG when path is null or name is empty.
Result ResolveAssetPath(std::string* path, const std::string& name, const std::string& mediaFolder);

}  // namespace kv
