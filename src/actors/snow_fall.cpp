// Snowfall: see snow_fall.h.
#include "actors/snow_fall.h"

#include <algorithm>
#include <memory>

#include "math/random.h"

namespace kv {

namespace {

// Keeps snow falling near the camera. Create sets the odds and starts one repeating timer; Update
// runs the base update, perhaps adds a flake through MakeFlake, sways the flakes in spriteListA
// and, when the timer fires, steps the odds. Flakes pushed in an update are swayed in that same
// update.
constexpr float kOddsPeriod = 10.0f;
constexpr float kEndless = 10000.0f;

}  // namespace

void SnowFall::Create(const std::string&) {
  minOdds = 10;
  maxOdds = 19;
  flakeOdds = 10 + ctx_->rng->RandomInt(0, 10);
  timers.assign(1, RepeatTimer{});
  timers[0].Start(kOddsPeriod, kEndless);
}

void SnowFall::MakeFlake() {
  Rng& rng = *ctx_->rng;
  // The draws come in this order: speed, z offset, x offset, then the sway.
  const float speed = 10.0f + rng.RandomInt(0, 5);
  const float dz = static_cast<float>(rng.RandomInt(0, 200) + 100);
  const float dx = static_cast<float>(rng.RandomInt(0, 300) - 150);
  SpriteSetup s;
  // The offsets run along the world axes, so turning the camera does not move the area where
  // flakes appear.
  s.position = ctx_->camera->position + Vec3(dx, 130, dz);
  s.halfWidth = 1.3f;
  s.halfHeight = 1.3f;
  s.baseName = "snow";
  s.extension = "tga";
  s.srcBlend = D3DBLEND_SRCALPHA;
  s.destBlend = D3DBLEND_INVSRCALPHA;
  s.alphaOp = D3DTOP_MODULATE4X;
  s.colourOp = D3DTOP_MODULATE2X;
  s.colour = {255, 255, 255, 155};
  s.colourRate = {0, 0, 0, 0};
  // One 25 s frame with loops at 0 sets the lifetime: when the frame timer passes 25, loops drops
  // to -1 and the sprite ends, since its zero colour rate never fades it.
  s.frameCount = 1;
  s.frameTime = 25;
  s.loops = 0;
  s.motionDirection = {0, -1, 0};
  s.motionSpeed = speed;
  s.motionDamping = 0;
  s.depthTest = false;  // drawn over everything
  auto flake = std::make_unique<Sprite>(*ctx_, s);
  flake->sway.x = (rng.RandomInt(0, 200) - 100) * 0.05f;
  spriteListA.push_back(std::move(flake));
}

void SnowFall::Update(float dt) {
  ModelActor::Update(dt);
  Rng& rng = *ctx_->rng;
  if (ctx_->timers->tickTimer.Fired() && rng.RandomInt(0, flakeOdds) == 1) MakeFlake();

  for (auto& flake : spriteListA) {
    // A random walk: a roll of 150 adds 0.25 to the sway speed. The step is per update, while the
    // movement below is scaled by dt.
    float sway = flake->sway.x + (rng.RandomInt(0, 200) - 100) * 0.005f;
    sway = std::clamp(sway, -10.0f, 10.0f);
    flake->sway.x = sway;
    flake->transform.position.x += dt * sway;
  }

  if (!timers.empty() && timers[0].Fired()) {
    flakeOdds += rng.RandomInt(0, 2) == 1 ? 1 : -1;
    flakeOdds = std::clamp(flakeOdds, minOdds, maxOdds);
    timers[0].Start(kOddsPeriod, kEndless);
  }
}

}  // namespace kv
