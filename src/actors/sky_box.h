// The sky mesh, kept centred on the camera and drawn behind everything else.
//
// Its update only moves the mesh to the camera position (the mesh keeps the
// world's axes); its draw turns lighting and depth off around the mesh and
// ignores the actor's flags. The world draws it first, so every later draw
// covers it; faces the context's far sea hides entirely are not drawn at all.
// Depends on ModelActor and the scene camera of the context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actors/model_actor.h"

namespace kv {

class SkyBox : public ModelActor {
 public:
  using ModelActor::ModelActor;

  // The sky mesh with a white diffuse and ambient material: its texture at full brightness.
  void Create(const std::string& name) override;
  // Mesh 0 to the camera position; nothing else.
  void Update(float dt) override;
  // Unlit, without depth, whatever `enabled` and `alive` say.
  void DrawMeshes(Device* device) override;

 private:
  // Fills hidden_ for the sky mesh under this frame's view; false when nothing can be hidden.
  bool MarkFacesUnderSea(Device* device, const XMesh& sky);

  std::vector<std::uint8_t> covered_;  // per vertex, scratch
  std::vector<std::uint8_t> hidden_;   // per face
};

}  // namespace kv
