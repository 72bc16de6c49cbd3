// Actor base: see actor.h.
#include "actors/actor.h"

#include "assets/current_texture_name.h"

namespace kv {

// Virtual calls made in a destructor stop at this class, so a kind's own override of either
// release method does not run from here.
Actor::~Actor() {
  ReleaseModels();
  ReleaseSprites();
}

void Actor::Show() {
  transform.enabled = true;
  transform.alive = true;
}

void Actor::ReacquireResources() {
  for (auto* list : {&spriteListA, &spriteListC})
    for (auto& sprite : *list) sprite->ReloadTextures();
  for (XMesh& mesh : meshes) {
    // A copy, so the argument stays intact even if Attach rewrites mesh.name while it runs.
    const std::string name = mesh.name;
    mesh.Attach(name, *ctx_->meshCache, ctx_->device);
  }
}

void Actor::Update(float dt) {
  for (RepeatTimer& timer : timers) timer.Tick(dt);
  for (auto* list : {&spriteListA, &spriteListC})
    for (auto& sprite : *list) sprite->Update(dt);
  // Sweeping waits until the sprite loops are done, because erasing inside them would invalidate
  // their iterators.
  SweepFinished(spriteListA);
  SweepFinished(spriteListC);
  for (auto& model : models) {
    if (!model) continue;
    model->StepAnimation(dt);
    model->UpdateModel(dt);
  }
}

void Actor::DrawMeshes(Device* device) {
  if (!transform.enabled || !transform.alive) return;
  for (XMesh& mesh : meshes) mesh.Draw(device, *ctx_->currentTexture);
  for (auto& model : models)
    if (model)
      model->DrawModel(device, *ctx_->modelTextures, *ctx_->currentTexture, *ctx_->modelScratch);
}

void Actor::DrawSprites(const Camera& camera, Device* device) {
  if (!transform.enabled || !transform.alive) return;
  for (auto* list : {&spriteListA, &spriteListC})
    for (auto& sprite : *list) {
      if (sprite->faceCamera)
        sprite->DrawFacing(camera, device);
      else
        sprite->DrawFixed(device);
    }
}

void Actor::ReleaseSprites() {
  for (auto* list : {&spriteListA, &spriteListC}) {
    while (!list->empty()) list->pop_back();  // last to first
  }
  meshes.clear();
  models.clear();
}

void Actor::ReleaseModels() {
  // Resetting keeps the slots, so the list holds null pointers until ReleaseSprites clears it;
  // that is why Update and DrawMeshes test each model before using it.
  for (auto& model : models) model.reset();
}

}  // namespace kv
