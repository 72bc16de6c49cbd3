// Bear: see bear.h.
#include "creatures/bear.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "actors/helicopter.h"
#include "actors/plane.h"
#include "math/random.h"

namespace kv {

namespace {

// Builds a bear model, its floe and a shade sprite, then animates them each frame from the
// context's timers, random numbers and aircraft list. Update copies the transform to model and
// floe before it sways and bobs, so those two show the pose from before this frame's change, while
// the shade is placed from the new one. Clip changes wait for the model's wrapped flag, so a
// running clip is not cut short.
const Vec3 kUp{0, 1, 0};
const Vec3 kAhead{0, 0, 1};

}  // namespace

int Bear::NewDrinkCountdown() {
  return ctx_->rng->RandomInt(0, 3) + 3;
}

void Bear::Create(const std::string& floeMesh) {
  ModelActor::Create("bear_intro.mdl");
  // Each back() refers to what the Create call just before it appended, so the order of these
  // calls matters.
  MdlModel& model = *models.back();
  model.SetScale({2, 2, 2});
  model.PlayClip("act1");

  ModelActor::Create(floeMesh);
  meshes.back().scale = {1, 1, 1};

  turnRate = kMaxTurnRate;
  // The actor must already stand in its place: the bob later sets y from this value, overwriting
  // other changes to it.
  homePosition = transform.position;

  RepeatTimer bob;
  bob.Start(kBobPeriod, 10000);
  // Inserted at the front because Update reads the bob timer as timers[0].
  timers.insert(timers.begin(), bob);

  model.SelectSubmodel(3, 1);

  SpriteSetup s;
  s.position = {0, 0, 0};
  s.halfWidth = kShadeStart;
  s.halfHeight = kShadeStart;
  s.baseName = "shade";
  s.extension = "tga";
  s.srcBlend = D3DBLEND_SRCALPHA;
  s.destBlend = D3DBLEND_INVSRCALPHA;
  s.alphaOp = D3DTOP_MODULATE4X;  // not used by the fixed draw; kept as stored
  s.colourOp = D3DTOP_MODULATE2X;
  s.colour = {255, 255, 255, 255};
  s.colourRate = {0, 0, 0, 0};
  s.frameCount = 1;
  s.frameTime = 1.0f;
  s.loops = 10000;
  s.motionDirection = {0, 0, 0};
  s.motionSpeed = 0;
  s.motionDamping = 0;
  s.depthTest = true;
  auto shade = std::make_unique<Sprite>(*ctx_, s);
  shade->faceCamera = false;
  // Forward up: the quad lies flat on the ice.
  shade->transform.TurnToward(shade->transform.axisZ, shade->transform.position + kUp);
  spriteListC.push_back(std::move(shade));

  shadeGrowth = kShadeStart;
  shadePosition = transform.position + Vec3(0, -13, 0);
  drinkCountdown = NewDrinkCountdown();
}

void Bear::Update(float dt) {
  Actor::Update(dt);
  if (models.empty() || !models[0] || meshes.empty() || timers.empty()) return;  // not created

  meshes[0].transform = transform;
  // About half a turn, applied to a fresh copy each frame, so it does not add up.
  meshes[0].transform.Rotate(kUp, kFloeTurn);
  models[0]->Placement() = transform;

  Sway(dt);
  // Over a period of 3.14 the sine's argument spans 6.28, close to a full circle, so the motion
  // joins up when the timer restarts. Working from homePosition keeps the swing of 10 units from
  // drifting.
  transform.position.y = homePosition.y + 10.0f * std::sin(2.0f * timers[0].remaining);
  SelectBodyParts();
  ChangeClip();
  LaunchAircraft();
  PlaceShade(dt);
}

void Bear::Sway(float dt) {
  // A draw of 900 adds 400 * 0.00005 = 0.02 radians per second.
  if (ctx_->timers->tickTimer.Fired()) turnRate += (ctx_->rng->RandomInt(0, 1000) - 500) * 0.00005f;
  turnRate = std::clamp(turnRate, -kMaxTurnRate, kMaxTurnRate);
  // Only a turn that keeps the bear looking roughly at the camera is taken.
  Transform trial = transform;
  trial.Rotate(kUp, dt * turnRate);
  // A refused turn leaves turnRate as it is, so the bear holds its heading until the random steps
  // bring a turn that fits, such as one back toward kAhead.
  if (AngleBetween(trial.axisZ, kAhead) < kMaxHeadingAngle) transform.Rotate(kUp, dt * turnRate);
}

// Thresholds are fractions of the clip's length. In an "act1" of 100 frames, frame 20 selects (1,
// 1), frame 50 (1, 2), frame 85 (2, 1) and frame 95 (2, 2). Between ranges and in other clips
// nothing is selected here, so the last choice stays.
void Bear::SelectBodyParts() {
  MdlModel& model = *models[0];
  const float f = model.Frame();
  const float n = static_cast<float>(model.FrameCount());
  const std::string& clip = model.ClipName();
  if (clip == "act1") {
    if (f > 0.35f * n) model.SelectSubmodel(1, 2);
    if (f > 0.15f * n && f < 0.35f * n) model.SelectSubmodel(1, 1);
    if (f > 0.8f * n && f < 0.9f * n) model.SelectSubmodel(2, 1);
    if (f > 0.9f * n && f < n) model.SelectSubmodel(2, 2);
  } else if (clip == "drink") {
    if (f > 0.1f * n && f < 0.88f * n) model.SelectSubmodel(1, 1);
    if (f > 0.88f * n && f < n) model.SelectSubmodel(1, 2);
  }
}

void Bear::ChangeClip() {
  MdlModel& model = *models[0];
  const ActorList* aircraft = ctx_->aircraft;
  const bool anyAircraft = aircraft && !aircraft->empty();
  // PlayClip clears the wrapped flag, so at most one of these takes effect.
  if (model.Wrapped() && model.ClipName() == "Weav") model.PlayClip("shake");
  if (model.Wrapped() && model.ClipName() == "act1") model.PlayClip("shake");
  if (model.Wrapped() && model.ClipName() == "drink") model.PlayClip("shake");
  if (model.Wrapped() && model.ClipName() == "shake") {
    if (anyAircraft) drinkCountdown += 1;  // no drinking while anything flies
    // Counts finished "shake" loops: from 3, the third one starts "drink". With aircraft present
    // the two steps cancel out and the count stands still.
    drinkCountdown -= 1;
    if (drinkCountdown <= 0) {
      model.PlayClip("drink");
      drinkCountdown = NewDrinkCountdown();
    }
  }
  if (anyAircraft) {
    // Only the aircraft added last is considered. For a bear at z = 0 it must be between -300 and
    // 500.
    const float z = aircraft->back()->transform.position.z;
    const float bearZ = transform.position.z;
    if (z > bearZ - 300.0f && z < bearZ + 500.0f && model.ClipName() == "shake" && model.Wrapped())
      model.PlayClip("Weav");
  }
}

void Bear::LaunchAircraft() {
  if (!ctx_->timers->aircraftTimer.Fired() || !ctx_->aircraft) return;
  Rng& rng = *ctx_->rng;
  const bool plane = rng.RandomInt(0, 2) == 1;
  std::unique_ptr<Aircraft> vehicle;
  if (plane)
    vehicle = std::make_unique<Plane>(*ctx_);
  else
    vehicle = std::make_unique<Helicopter>(*ctx_);
  Aircraft& a = *vehicle;
  // The reference a stays valid: the move hands over ownership and leaves the object where it is,
  // but vehicle itself is null from here on.
  ctx_->aircraft->push_back(std::move(vehicle));
  a.Show();
  a.Create(plane ? "cessna.x" : "resque.x");
  a.transform.position = {static_cast<float>(rng.RandomInt(0, 800) - 400), 50, 4000};
}

void Bear::PlaceShade(float dt) {
  // Replaces the starting value from Create, so the half size grows from 30 to 100 in 0.7 seconds
  // and then stays there.
  shadeGrowth = 100.0f;
  shadePosition = transform.position + Vec3(0, 1, -9) + transform.axisZ * 5.0f;
  if (spriteListC.empty()) return;
  Sprite& shade = *spriteListC.front();
  shade.halfWidth = std::min(shade.halfWidth + dt * shadeGrowth, kShadeMax);
  shade.halfHeight = std::min(shade.halfHeight + dt * shadeGrowth, kShadeMax);
  shade.transform.position = shadePosition;
}

}  // namespace kv
