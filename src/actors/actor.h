// The actor base: every scene object that moves, animates or comes and goes.
//
// An actor is a bundle of visual parts placed by one Transform: X-file meshes
// (borrowed from the mesh cache), sprites and animated models (owned), plus the
// timers its kind paces itself with. The base updates, draws, restores and
// releases those parts; kinds derive from ModelActor (model_actor.h) and
// override Update, and the sky box DrawMeshes. Lists of owned actors and
// sprites drop finished entries with SweepFinished, which keeps the order of
// the rest. What an actor may reach of the scene comes through SceneContext.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "actors/scene_context.h"
#include "actors/sprite.h"
#include "actors/xmesh.h"
#include "anim/mdl_model.h"
#include "math/repeat_timer.h"
#include "math/transform.h"

namespace kv {

class Actor {
 public:
  // ctx is borrowed for the actor's lifetime. A new actor is alive and not enabled.
  explicit Actor(const SceneContext& ctx) : ctx_(&ctx) {}
  // Releases the models, then the sprites, then the lists' storage.
  virtual ~Actor();
  Actor(const Actor&) = delete;
  Actor& operator=(const Actor&) = delete;

  // Sets `enabled` and `alive`.
  virtual void Show();
  // After a device reset: sprite textures are loaded again, meshes re-attached.
  virtual void ReacquireResources();
  // Base update: timers, sprites (then the sweep of finished ones), models.
  virtual void Update(float dt);
  // Meshes in order, then models; only while enabled and alive.
  virtual void DrawMeshes(Device* device);
  // Sprite lists A, then C, facing the camera or fixed; only while enabled and alive.
  virtual void DrawSprites(const Camera& camera, Device* device);
  // Destroys the sprites and empties the part lists (models must be released first).
  virtual void ReleaseSprites();
  // Destroys the models.
  virtual void ReleaseModels();

  const SceneContext& Context() const { return *ctx_; }

  Transform transform;  // its enabled/alive flags are the actor's
  std::vector<XMesh> meshes;
  std::vector<std::unique_ptr<Sprite>> spriteListA;  // the snowfall's flakes
  std::vector<std::unique_ptr<Sprite>> spriteListC;  // the bear's shadow
  std::vector<std::unique_ptr<MdlModel>> models;
  std::vector<RepeatTimer> timers;

 protected:
  const SceneContext* ctx_;
};

inline bool IsFinished(const Sprite& s) {
  return !s.alive;
}
inline bool IsFinished(const Actor& a) {
  return !a.transform.alive;
}

// Deletes every finished entry; the others move up and keep their order.
template <typename T>
void SweepFinished(std::vector<std::unique_ptr<T>>& list) {
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const std::unique_ptr<T>& p) { return !p || IsFinished(*p); }),
             list.end());
}

}  // namespace kv
