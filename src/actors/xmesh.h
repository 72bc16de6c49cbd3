// An actor's view of an X-file mesh: the mesh, materials and textures borrowed from
// the XMeshCache, plus its own placement, scale and drawing material.
//
// A plain value, copied freely; copies share the borrowed objects, which stay valid
// until the cache is released (after a device reset the actor attaches again).
// Draw sets the world matrix scale x orientation x translation, the texture-stage
// and render states of a lit, textured, Gouraud-shaded mesh, and binds each
// subset's texture only when its file name differs from the scene's
// CurrentTextureName. Depends on the mesh cache and the device interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actors/xmesh_cache.h"
#include "assets/current_texture_name.h"
#include "math/transform.h"
#include "math/vec3.h"
#include "platform/d3d_types.h"
#include "platform/device.h"

namespace kv {

class XMesh {
 public:
  XMesh();

  // Shows the named X file, loading it into `cache` first if it is not there.
  // material, transform and scale are left as they are. Throws FatalError (see
  // XMeshCache) when the file cannot be loaded.
  void Attach(const std::string& fileName, XMeshCache& cache, Device* device);

  // Draws every subset with `material`; the diffuse alpha of `material` is set to 1.
  void Draw(Device* device, CurrentTextureName& currentTexture);
  // Scale x orientation x translation, the world matrix Draw sets.
  Matrix WorldMatrix() const;

  // Borrowed from the cache entry.
  Mesh* mesh = nullptr;
  const D3DMATERIAL8* materials = nullptr;
  Texture* const* textures = nullptr;
  std::uint32_t materialCount = 0;
  const XMaterial* materialInfo = nullptr;
  // Own.
  D3DMATERIAL8 material;  // the one material every subset is drawn with
  std::string name;       // the X-file name, key of the cache
  Transform transform;
  Vec3 scale{1.0f, 1.0f, 1.0f};
  // Faces Draw leaves out (one flag per face of the mesh), when set; borrowed.
  const std::vector<std::uint8_t>* hiddenFaces = nullptr;
};

}  // namespace kv
