// The world container: every actor list, the cloud layers, the sky box and the water.
//
// SceneWorld holds the scene's parts; AssembleScene fills it, StepWorld runs
// the world's share of the frame update, DrawWorld and DrawWorldSprites draw
// it, RestoreWorld re-creates its device resources after a reset, and
// TearDownWorld empties it. The concrete kinds (bear, gulls, floes, aircraft,
// snow, sky box, clouds, water) are not known here: the assembly makes them
// through a SceneKinds table of factories, and a step whose factory is absent
// is skipped, so the world runs with whatever kinds exist. Cloud layers and
// the water are reached through the small interfaces below.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actors/model_actor.h"
#include "actors/scene_context.h"

namespace kv {

class Device;

// A scrolling cloud sheet above the camera.
class CloudLayerBase {
 public:
  virtual ~CloudLayerBase() = default;
  virtual void BuildLayer(float uSpeed, float vSpeed, float tiling) = 0;
  virtual void AnimateLayer(float dt) = 0;
  virtual void DrawLayer(Device* device) = 0;
  virtual void RestoreLayer(Device* device) = 0;
  virtual void ReleaseLayer() = 0;
};

// The animated sea: a far plane drawn before the actors, near tiles after them.
class WaterSurfaceBase {
 public:
  virtual ~WaterSurfaceBase() = default;
  virtual void BuildWater(const std::string& prefix, const std::string& extension, int frameCount,
                          float amplitude, float wavelengthX, float wavelengthZ, float repeat) = 0;
  virtual void AnimateWater(float dt) = 0;
  virtual void DrawFarWater(Device* device) = 0;
  virtual void DrawNearWater(Device* device) = 0;
  virtual void RestoreWater(Device* device) = 0;
  virtual void ReleaseWater() = 0;
  // The opaque far plane as a cover of what is drawn before it; null when it hides nothing.
  virtual const SeaCover* FarCover() const { return nullptr; }
};

struct SceneWorld {
  ActorList mainActors;  // the bear first, then the gulls
  ActorList floes;
  ActorList snowFalls;  // exactly one in the scene
  ActorList aircraft;   // the opening plane, then what the bear launches
  std::vector<std::unique_ptr<CloudLayerBase>> cloudLayers;
  std::unique_ptr<Actor> skyBox;
  std::unique_ptr<WaterSurfaceBase> water;
};

// How the assembly makes the scene's kinds. Each entry may be empty; the
// assembly step that needs it is then skipped. Factories return a fresh,
// not yet shown actor; the assembly shows, places and creates it.
struct SceneKinds {
  using ActorFactory = std::function<std::unique_ptr<ModelActor>(const SceneContext&)>;
  ActorFactory makeBear;      // created on "iceberg1.x" at (0, -180, 1500)
  ActorFactory makeGull;      // created with "gull1.mdl"
  ActorFactory makePlane;     // the opening plane, "cessna.x"
  ActorFactory makeSnowFall;  // "snow.jpg"
  ActorFactory makeSkyBox;    // "skybox3.x"
  std::function<std::unique_ptr<CloudLayerBase>(const SceneContext&)> makeCloudLayer;
  std::function<std::unique_ptr<WaterSurfaceBase>(const SceneContext&)> makeWater;
  // The floe field: the ten floes of the assembly, and the chance of a new
  // one after each floe update (it reads ctx.timers->floeTimer).
  std::function<void(SceneWorld&, const SceneContext&)> seedFloes;
  std::function<void(SceneWorld&, const SceneContext&)> spawnFloe;
};

// Fills an empty world. ctx must carry camera, timers and rng. The opening
// plane is made only while *firstAssembly is set, which is then cleared.
void AssembleScene(SceneWorld& world, const SceneKinds& kinds, const SceneContext& ctx,
                   bool* firstAssembly);

// The world's share of the frame update, after the timers and the camera:
// clouds, sky box, water, main actors, floes (sweep, update, spawn), aircraft
// (sweep, update), snow.
void StepWorld(SceneWorld& world, const SceneKinds& kinds, const SceneContext& ctx, float dt);

// Sweeps finished floes, then updates the rest in order.
void UpdateFloes(SceneWorld& world, float dt);

// Solid geometry: sky box, cloud layers, far water, main actors, floes, aircraft, near water.
void DrawWorld(SceneWorld& world, Device* device);
// Blended sprites after all solid geometry: main actors, then the snow.
void DrawWorldSprites(SceneWorld& world, const Camera& camera, Device* device);
// After a device reset and the emptying of the pools and caches.
void RestoreWorld(SceneWorld& world, Device* device);
// Deletes every actor and releases the layers and the water.
void TearDownWorld(SceneWorld& world);

}  // namespace kv
