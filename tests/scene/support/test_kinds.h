// Simple actor kinds for the scene tests: they log what happens to them and
// can carry plain sprites, so that a world assembled from them can be stepped,
// drawn and looked at without the real creatures, vehicles or environment.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "actors/model_actor.h"
#include "environment/scene_world.h"

namespace kv {

struct TestKindLog {
  std::vector<std::string> lines;
  bool logUpdates = false;
};

class TestKind : public ModelActor {
 public:
  TestKind(const SceneContext& ctx, std::string name, TestKindLog* log);
  ~TestKind() override;

  void Create(const std::string& file) override;
  void Update(float dt) override;

  std::string name;
  std::string created;
  int updates = 0;
  float movedBy = 0;  // total dt seen
  Vec3 drift;         // own motion per second, applied in Update
  bool finishOnUpdate = false;
  // When set, Create adds one camera-facing sprite of this colour and half size.
  bool withSprite = false;
  Colour4 spriteColour{255, 255, 255, 255};
  float spriteSize = 20;

 private:
  TestKindLog* log_;
};

// Kinds for bear, gulls, plane, snow and sky; the bear drifts so that the camera
// director has something to pin. Sprites are added when `sprites` is set.
SceneKinds MakeTestKinds(TestKindLog* log, bool sprites = false);

}  // namespace kv
