// World container: see scene_world.h.
#include "environment/scene_world.h"

#include <algorithm>

#include "math/random.h"

namespace kv {

namespace {

// Appends a fresh actor of a kind, shown; null when the kind does not exist.
ModelActor* AppendShown(ActorList& list, const SceneKinds::ActorFactory& make,
                        const SceneContext& ctx) {
  if (!make) return nullptr;
  std::unique_ptr<ModelActor> actor = make(ctx);
  if (!actor) return nullptr;
  // Taken before the move empties the unique_ptr; the list owns the actor from then on, so callers
  // must not delete it.
  ModelActor* raw = actor.get();
  list.push_back(std::move(actor));
  raw->Show();
  return raw;
}

void UpdateAll(ActorList& list, float dt) {
  // An actor's update must not add to or remove from the list being walked here, as that could
  // invalidate the loop. Appending to another list, as the bear does with aircraft, is fine.
  for (auto& actor : list) actor->Update(dt);
}

}  // namespace

// The bear has to be appended before the gulls, because the camera placement below and the labels
// in DrawWorld take the front of mainActors for it. The actors are positioned before Create,
// except the plane, which is positioned after it.
void AssembleScene(SceneWorld& world, const SceneKinds& kinds, const SceneContext& ctx,
                   bool* firstAssembly) {
  Rng& rng = *ctx.rng;

  if (ModelActor* bear = AppendShown(world.mainActors, kinds.makeBear, ctx)) {
    bear->transform.position = {0, -180, 1500};
    bear->Create("iceberg1.x");
  }

  if (kinds.makeGull) {
    // Gives 7 to 13 gulls, as RandomInt leaves out its upper bound.
    const int gulls = rng.RandomInt(0, 7) + 7;
    for (int i = 0; i < gulls; ++i) {
      ModelActor* gull = AppendShown(world.mainActors, kinds.makeGull, ctx);
      if (!gull) break;
      const int z = rng.RandomInt(0, 5000);
      const int y = rng.RandomInt(0, 1000) + 200;
      const int x = rng.RandomInt(0, 4000) - 2000;
      gull->transform.position = {static_cast<float>(x), static_cast<float>(y),
                                  static_cast<float>(z)};
      gull->Create("gull1.mdl");
    }
  }

  if (kinds.seedFloes) kinds.seedFloes(world, ctx);

  // A null firstAssembly counts as a later assembly and makes no plane.
  if (firstAssembly && *firstAssembly) {
    if (ModelActor* plane = AppendShown(world.aircraft, kinds.makePlane, ctx)) {
      plane->Create("cessna.x");
      plane->transform.position = {10, 80, 4000};
    }
  }

  if (ModelActor* snow = AppendShown(world.snowFalls, kinds.makeSnowFall, ctx))
    snow->Create("snow.jpg");

  if (kinds.makeCloudLayer) {
    struct LayerSpeeds {
      float u, v, tiling;
    };
    // The two sheets scroll in opposite u directions at different tilings, so they slide across
    // each other.
    for (const LayerSpeeds& s :
         {LayerSpeeds{0.03f, 0.02f, 6.0f}, LayerSpeeds{-0.012f, 0.015f, 4.0f}}) {
      std::unique_ptr<CloudLayerBase> layer = kinds.makeCloudLayer(ctx);
      if (!layer) break;
      world.cloudLayers.push_back(std::move(layer));
      world.cloudLayers.back()->BuildLayer(s.u, s.v, s.tiling);
    }
  }

  if (kinds.makeSkyBox) {
    if (std::unique_ptr<ModelActor> sky = kinds.makeSkyBox(ctx)) {
      // The world stores the box as a plain Actor, so the ModelActor pointer is kept for the calls
      // after the move.
      ModelActor* raw = sky.get();
      world.skyBox = std::move(sky);
      raw->Show();
      raw->Create("skybox3.x");
    }
  }

  if (kinds.makeWater) {
    world.water = kinds.makeWater(ctx);
    if (world.water) world.water->BuildWater("water1_", "tga", 20, 5.0f, 20.0f, 20.0f, 60.0f);
  }

  SceneTimers& timers = *ctx.timers;
  timers.aircraftTimer.Start(40.0f, 10000);
  timers.tickTimer.Start(0.04f, 10000);
  timers.floeTimer.Start(2.0f, 10000);

  // The camera stands 400 units in front of the bear, a little above the water.
  Vec3 bear(0, -180, 1500);
  // Read from the actor, so a position changed by its Create is followed; the default stands in
  // when no main actor was made. At the default, the camera lands at (0, -140, 1100).
  if (!world.mainActors.empty()) bear = world.mainActors.front()->transform.position;
  ctx.camera->position = {bear.x, -140, bear.z - 400};

  // Fifteen seconds of snowfall exist before the first frame.
  if (!world.snowFalls.empty()) {
    Actor& snow = *world.snowFalls.back();
    for (int i = 0; i < 500; ++i) snow.Update(0.03f);
  }

  // Cleared even when no plane factory exists, so a later assembly will not make the plane either.
  if (firstAssembly) *firstAssembly = false;
}

void UpdateFloes(SceneWorld& world, float dt) {
  // Sweeping comes first, so a floe that finishes during this update stays in the list, and is
  // still passed to the draw, until the next frame's sweep.
  SweepFinished(world.floes);
  UpdateAll(world.floes, dt);
}

void StepWorld(SceneWorld& world, const SceneKinds& kinds, const SceneContext& ctx, float dt) {
  for (auto& layer : world.cloudLayers) layer->AnimateLayer(dt);
  if (world.skyBox) world.skyBox->Update(dt);
  if (world.water) world.water->AnimateWater(dt);
  UpdateAll(world.mainActors, dt);
  UpdateFloes(world, dt);
  // Runs after the floe update, so a new floe is drawn where it was placed and first moves in the
  // next frame.
  if (kinds.spawnFloe) kinds.spawnFloe(world, ctx);
  // The bear may have appended aircraft during its update; finished ones go
  // before any aircraft moves, so they are never updated or drawn again.
  SweepFinished(world.aircraft);
  UpdateAll(world.aircraft, dt);
  UpdateAll(world.snowFalls, dt);
}

// Names the draws that follow in cost reports (--profile-frame).
static void Label(Device* device, const char* name) {
  if (device) device->SetDrawLabel(name);
}

// Order matters because the passes share device state. The cloud layers leave depth off, and the
// far water switches it back on after its own draw, ready for the actors. Near water comes last so
// that it blends over whatever stands in it.
void DrawWorld(SceneWorld& world, Device* device) {
  static const char* const kCloudLabels[] = {"cloud layer 1", "cloud layer 2", "cloud layer 3+"};
  Label(device, "sky box");
  if (world.skyBox) world.skyBox->DrawMeshes(device);
  for (std::size_t i = 0; i < world.cloudLayers.size(); ++i) {
    // Every layer from the third on shares the last label, which keeps the index inside the array.
    Label(device, kCloudLabels[std::min<std::size_t>(i, 2)]);
    world.cloudLayers[i]->DrawLayer(device);
  }
  Label(device, "far water");
  if (world.water) world.water->DrawFarWater(device);
  for (auto& actor : world.mainActors) {
    Label(device, actor == world.mainActors.front() ? "bear" : "gulls");
    actor->DrawMeshes(device);
  }
  Label(device, "floes");
  for (auto& actor : world.floes) actor->DrawMeshes(device);
  Label(device, "aircraft");
  for (auto& actor : world.aircraft) actor->DrawMeshes(device);
  Label(device, "near water");
  if (world.water) world.water->DrawNearWater(device);
  Label(device, nullptr);
}

// Floes, aircraft and the sky box get no sprite call.
void DrawWorldSprites(SceneWorld& world, const Camera& camera, Device* device) {
  Label(device, "sprites");
  for (auto& actor : world.mainActors) actor->DrawSprites(camera, device);
  Label(device, "snow");
  for (auto& actor : world.snowFalls) actor->DrawSprites(camera, device);
  Label(device, nullptr);
}

void RestoreWorld(SceneWorld& world, Device* device) {
  for (auto& actor : world.mainActors) actor->ReacquireResources();
  // Layers and the water are handed the device, while the actors' call takes none.
  for (auto& layer : world.cloudLayers) layer->RestoreLayer(device);
  for (auto& actor : world.floes) actor->ReacquireResources();
  for (auto& actor : world.snowFalls) actor->ReacquireResources();
  for (auto& actor : world.aircraft) actor->ReacquireResources();
  if (world.skyBox) world.skyBox->ReacquireResources();
  if (world.water) world.water->RestoreWater(device);
}

void TearDownWorld(SceneWorld& world) {
  world.mainActors.clear();
  world.floes.clear();
  world.snowFalls.clear();
  // A CloudLayer's destructor releases again when the list is cleared; that does no harm, since
  // the pointers are already null and the names empty.
  for (auto& layer : world.cloudLayers) layer->ReleaseLayer();
  world.cloudLayers.clear();
  world.aircraft.clear();
  world.skyBox.reset();
  if (world.water) world.water->ReleaseWater();
  world.water.reset();
}

}  // namespace kv
