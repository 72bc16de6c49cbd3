// ModelActor: see model_actor.h.
#include "actors/model_actor.h"

namespace kv {

void ModelActor::Create(const std::string& name) {
  // Calling back() on an empty string is undefined, so an empty name becomes '\0' and takes the
  // model branch.
  const char last = name.empty() ? '\0' : name.back();
  if (last != 'x' && last != 'X') {
    const ModelContext modelContext{*ctx_->mdlCache, *ctx_->modelTextures, ctx_->device};
    models.push_back(std::make_unique<MdlModel>(modelContext, name, 0.0f, 0.0f, 0.0f));
    return;
  }
  meshes.emplace_back();
  XMesh& mesh = meshes.back();
  mesh.Attach(name, *ctx_->meshCache, ctx_->device);
  mesh.transform.position = {10000, 10000, 10000};
}

void ModelActor::Update(float dt) {
  Actor::Update(dt);
  // The slot is null after ReleaseModels, hence the second test; a live model was already stepped
  // above, under its previous placement.
  if (!models.empty() && models.front()) models.front()->Placement() = transform;
  if (!meshes.empty()) meshes.front().transform = transform;
}

}  // namespace kv
