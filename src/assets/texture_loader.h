// The one set of loading parameters for the scene's textures.
//
// The file (current directory first, then the media folder) becomes a managed
// texture of the picture's size with a full mip chain, the given format
// (D3DFMT_UNKNOWN keeps the file's own), and triangle filtering with mirrored
// edges for the picture and every mip level. Depends on the d3dx texture loader.
#pragma once

#include <memory>
#include <string>

#include "platform/d3d_types.h"
#include "platform/d3dx/texture_prep.h"
#include "platform/device.h"
#include "platform/texture.h"

namespace kv {

// The parameters above, for work done ahead (prepared_assets.h).
TextureRequest SceneTextureRequest(D3DFORMAT format);

// Returns the loader's result; *texture is null on failure (no message, as the
// scene draws such slots untextured). mediaFolder may be empty.
Result LoadTexture(Device* device, const std::string& name, std::unique_ptr<Texture>* texture,
                   D3DFORMAT format, const std::string& mediaFolder = std::string());

}  // namespace kv
