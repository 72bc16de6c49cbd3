// Attaching to the cache and the mesh draw with its fixed state sequence.
#include "actors/xmesh.h"

#include "actors/device_matrices.h"
#include "actors/draw_recipes.h"
#include "platform/d3dx/d3dx_math.h"

namespace kv {

// Borrows a cached mesh and draws it with the actor's own placement and a single material,
// mid-grey from the start. Attach must come before Draw has anything to show; it fills the
// borrowed pointers from the cache entry and leaves placement and material alone. Draw takes its
// transform from WorldMatrix and shares the current texture name with other draws.
XMesh::XMesh() {
  material.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
  material.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
}

void XMesh::Attach(const std::string& fileName, XMeshCache& cache, Device* device) {
  const XMeshEntry& e = cache.Acquire(fileName, device);
  mesh = e.mesh.get();
  materials = e.materials.data();
  textures = e.texturePointers.data();
  materialCount = static_cast<std::uint32_t>(e.materials.size());
  materialInfo = e.materialInfo.data();
  name = fileName;
}

Matrix XMesh::WorldMatrix() const {
  Matrix s, t, world;
  MatrixScaling(&s, scale.x, scale.y, scale.z);
  MatrixTranslation(&t, transform.position.x, transform.position.y, transform.position.z);
  // Scaling first keeps it along the mesh's own axes, and translating last keeps the position
  // unscaled: without rotation, x = 1 at scale 2 and position 10 lands at 12.
  MatrixMultiply(&world, s, MeshOrientationMatrix(transform));
  MatrixMultiply(&world, world, t);
  return world;
}

void XMesh::Draw(Device* device, CurrentTextureName& currentTexture) {
  device->SetTransform(D3DTS_WORLD, WorldMatrix());
  ApplyStateSteps(device, kMeshStates);

  if (mesh && materials && textures && materialCount > 0) {
    for (std::uint32_t i = 0; i < materialCount; ++i) {
      material.diffuse.a = 1.0f;
      device->SetMaterial(material);
      // A record without a texture name binds nothing and matches no name.
      const std::string& textureName =
          materialInfo ? materialInfo[i].textureFilename : std::string();
      if (textureName.empty()) {
        device->SetTexture(0, textures[i]);
        // Forgetting the name makes the next named subset bind its texture again instead of
        // trusting a stale match.
        currentTexture.Clear();
      } else if (!currentTexture.Equals(textureName)) {
        device->SetTexture(0, textures[i]);
        currentTexture.Set(textureName);
      }
      ApplyStateSteps(device, kMeshSubsetStates);
      mesh->DrawSubset(device, i, hiddenFaces);
    }
  }

  // This runs even when no mesh is attached, so later draws do not inherit this actor's world
  // matrix, material or states.
  device->SetTransform(D3DTS_WORLD, Matrix{});
  D3DMATERIAL8 white;
  white.diffuse = {1, 1, 1, 1};
  white.ambient = {1, 1, 1, 1};
  device->SetMaterial(white);
  ApplyStateSteps(device, kMeshRestore);
}

}  // namespace kv
