// LoadTexture: resolve, then create with the scene's standard parameters.
#include "assets/texture_loader.h"

#include "assets/asset_path.h"
#include "platform/d3dx/texture_from_file.h"

namespace kv {

TextureRequest SceneTextureRequest(D3DFORMAT format) {
  TextureRequest request;
  request.format = format;
  request.filter = request.mipFilter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR;
  return request;
}

Result LoadTexture(Device* device, const std::string& name, std::unique_ptr<Texture>* texture,
                   D3DFORMAT format, const std::string& mediaFolder) {
  std::string path;
  if (Failed(ResolveAssetPath(&path, name, mediaFolder))) path = name;
  texture->reset();
  Result r = CreateTextureFromFileWith(device, path, SceneTextureRequest(format), 0,
                                       D3DPOOL_MANAGED, nullptr, texture);
  // The texture is known by the name its users ask for, wherever it was found.
  if (Succeeded(r) && *texture) (*texture)->debugName = name;
  return r;
}

}  // namespace kv
