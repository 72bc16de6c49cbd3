// LoadTexture: resolve, then create with the scene's standard parameters.
#include "assets/texture_loader.h"

#include "assets/asset_path.h"
#include "platform/d3dx/texture_from_file.h"

namespace kv {

Result LoadTexture(Device* device, const std::string& name, std::unique_ptr<Texture>* texture,
                   D3DFORMAT format, const std::string& mediaFolder) {
  std::string path;
  if (Failed(ResolveAssetPath(&path, name, mediaFolder))) path = name;
  texture->reset();
  const std::uint32_t filter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR;
  Result r = CreateTextureFromFileEx(device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                     format, D3DPOOL_MANAGED, filter, filter, 0, nullptr, texture);
  // The texture is known by the name its users ask for, wherever it was found.
  if (Succeeded(r) && *texture) (*texture)->debugName = name;
  return r;
}

}  // namespace kv
