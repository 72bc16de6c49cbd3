// Sky box: see sky_box.h.
#include "actors/sky_box.h"

#include "actors/draw_recipes.h"
#include "assets/current_texture_name.h"
#include "platform/device.h"

namespace kv {

void SkyBox::Create(const std::string& name) {
  ModelActor::Create(name);
  XMesh& mesh = meshes.back();
  mesh.scale = {1, 1, 1};
  mesh.material = D3DMATERIAL8{};
  mesh.material.diffuse = {1, 1, 1, 1};
  mesh.material.ambient = {1, 1, 1, 1};
}

void SkyBox::Update(float) {
  if (!meshes.empty() && ctx_->camera) meshes[0].transform.position = ctx_->camera->position;
}

void SkyBox::DrawMeshes(Device* device) {
  if (meshes.empty() || !device) return;
  ApplyStateSteps(device, kSkyBoxStates);
  meshes[0].Draw(device, *ctx_->currentTexture);
  ApplyStateSteps(device, kSkyBoxRestore);
}

}  // namespace kv
