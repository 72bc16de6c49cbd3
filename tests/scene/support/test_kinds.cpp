// Test kinds: see test_kinds.h.
#include "test_kinds.h"

namespace kv {

// Supplies actors that log their creation and deletion and can carry one sprite that follows them.
// The factories from MakeTestKinds fill in the sprite and drift fields before handing an actor
// over, because Create reads the sprite settings. The log is borrowed and must outlive every
// actor, as even the destructor writes to it.
TestKind::TestKind(const SceneContext& ctx, std::string n, TestKindLog* log)
    : ModelActor(ctx), name(std::move(n)), log_(log) {}

TestKind::~TestKind() {
  log_->lines.push_back("delete " + name);
}

void TestKind::Create(const std::string& file) {
  created = file;
  log_->lines.push_back("create " + name + " " + file);
  // The sky kind has size 0, so it gets no sprite even when sprites are on.
  if (!withSprite || spriteSize <= 0) return;
  SpriteSetup s;
  s.position = transform.position;
  s.halfWidth = s.halfHeight = spriteSize;
  s.baseName = name;
  s.extension = "tga";
  s.colour = spriteColour;
  s.frameTime = 1000;
  s.depthTest = false;
  spriteListA.push_back(std::make_unique<Sprite>(Context(), s));
}

void TestKind::Update(float dt) {
  ModelActor::Update(dt);
  ++updates;
  movedBy += dt;
  // With dt 0.05 the bear's drift of 40 adds 2 to x.
  transform.position += drift * dt;
  // Done after the move, or the sprites would trail by one update.
  for (auto& sprite : spriteListA) sprite->transform.position = transform.position;
  if (log_->logUpdates) log_->lines.push_back("update " + name);
  if (finishOnUpdate) transform.alive = false;
}

SceneKinds MakeTestKinds(TestKindLog* log, bool sprites) {
  auto maker = [log, sprites](std::string name, Colour4 colour, float size, Vec3 drift) {
    // Captures by value, since maker's parameters are gone by the time the factory is called.
    return [=](const SceneContext& ctx) {
      auto kind = std::make_unique<TestKind>(ctx, name, log);
      kind->withSprite = sprites;
      kind->spriteColour = colour;
      kind->spriteSize = size;
      kind->drift = drift;
      return kind;
    };
  };
  SceneKinds kinds;
  kinds.makeBear = maker("bear", {250, 245, 230, 255}, 60, {40, 3, -25});
  kinds.makeGull = maker("gull", {200, 200, 210, 255}, 25, {30, 0, 0});
  kinds.makePlane = maker("plane", {220, 40, 40, 255}, 40, {-50, 0, 0});
  kinds.makeSnowFall = maker("snow", {255, 255, 255, 200}, 8, {0, -5, 0});
  kinds.makeSkyBox = maker("sky", {0, 0, 0, 0}, 0, {});
  return kinds;
}

}  // namespace kv
