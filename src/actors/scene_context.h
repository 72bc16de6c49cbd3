// What an actor may reach of the scene: one narrow record of borrowed objects.
//
// The scene director owns everything named here (pools, caches, camera, timers,
// the aircraft list, the random generator, the sine table) and fills the record
// once; actors, sprites and the assembly keep a reference to it instead of
// reaching into globals. Every member is borrowed and may be null where a test
// does not need it. The director replaces `device` when the framework makes a
// new device; a device reset keeps the same object.
#pragma once

#include <memory>
#include <vector>

#include "math/camera.h"
#include "math/repeat_timer.h"

namespace kv {

class Actor;
class CurrentTextureName;
class Device;
class MdlCache;
struct ModelDrawScratch;
class Rng;
class TextureCache;
class TrigTable;
class XMeshCache;

// An owning, ordered actor list: finished actors are swept out keeping the order.
using ActorList = std::vector<std::unique_ptr<Actor>>;

// The scene's pacing timers, ticked by the frame update.
struct SceneTimers {
  RepeatTimer tickTimer;      // 0.04 s: animation pacing of the creatures and the snow
  RepeatTimer aircraftTimer;  // 40 s: the bear starts a plane or a helicopter
  RepeatTimer floeTimer;      // 2 s: a new ice floe drifts in
};

// The opaque far sea, drawn without depth right after the sky and the clouds: whatever of
// those lies behind it on screen never shows. A square of `halfSize` around the camera at
// height `level`, clipped by the projection's near and far planes.
struct SeaCover {
  float level = 0;
  float halfSize = 0;
};

struct SceneContext {
  Device* device = nullptr;
  TextureCache* modelTextures = nullptr;   // 100 slots: textures of animated models
  TextureCache* meshTextures = nullptr;    // 500 slots: sprite frame textures
  TextureCache* screenTextures = nullptr;  // 100 slots: loading-screen pictures
  MdlCache* mdlCache = nullptr;
  ModelDrawScratch* modelScratch = nullptr;  // lent to each model draw in turn
  XMeshCache* meshCache = nullptr;
  CurrentTextureName* currentTexture = nullptr;
  Camera* camera = nullptr;
  SceneTimers* timers = nullptr;
  ActorList* aircraft = nullptr;  // the bear appends to it; the frame update sweeps it
  Rng* rng = nullptr;
  const TrigTable* trig = nullptr;
  const SeaCover* seaCover = nullptr;  // set while the scene has the far sea
};

}  // namespace kv
