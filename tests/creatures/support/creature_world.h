// The scene a creature lives in, for the creature tests: the actor test world
// (device, pools, caches, camera) plus the scene timers, the aircraft list, a
// generator, a bear model with the bear's clips and body parts, and the X
// files of the floe and the vehicles.
#pragma once

#include <fstream>
#include <string>

#include "actors/actor.h"
#include "actors/support/actor_world.h"
#include "math/random.h"

namespace kv::test {

// "idle" and "walk" of the two-bone model, then the bear's clips at 10 frames
// per second: "act1" of 21 frames (2 s a loop), "shake", "drink" and "Weav"
// of 11 frames (1 s a loop); four body parts of three submodels each.
FixtureModel BearModel();

struct CreatureWorld {
  ActorWorld actors;
  SceneTimers timers;
  ActorList aircraft;
  Rng rng{7};
  SceneContext& ctx = actors.ctx;

  CreatureWorld() {
    for (const char* name :
         {"iceberg1.x", "cessna.x", "ces_prop.x", "resque.x", "res_prop.x", "ice_2.x"})
      std::ofstream(actors.folder.Root() + "/xfiles/" + name) << TriangleXFile();
    actors.folder.Write("bear_intro.mdl", BearModel().Write());
    ctx.timers = &timers;
    ctx.aircraft = &aircraft;
    ctx.rng = &rng;
    StartTimers();
  }

  // As the scene assembly leaves them: each reads as fired until first ticked.
  void StartTimers() {
    timers.tickTimer.Start(0.04f, 10000);
    timers.aircraftTimer.Start(40.0f, 10000);
    timers.floeTimer.Start(2.0f, 10000);
  }
  // The frame update's share before the actors.
  void TickTimers(float dt) {
    timers.tickTimer.Tick(dt);
    timers.aircraftTimer.Tick(dt);
    timers.floeTimer.Tick(dt);
  }
};

}  // namespace kv::test
