// Scene director: see scene_director.h.
#include "scene/scene_director.h"

#include "app/framework_utils.h"
#include "platform/d3dx/d3dx_math.h"
#include "platform/device.h"
#include "scene/draw_recipes.h"
#include "scene/loading_screen.h"

namespace kv {

namespace {

// Carries the scene through its life: building, reloading after a device reset, stepping, drawing
// and teardown. World code gets the pools, caches, camera, timers and random numbers through one
// shared context; its pointers to members are set once, while those to the device and caches are
// refreshed when these change. InitOnce comes first, because building needs its picture name and
// trig table. Steps do nothing until BuildScene has marked the scene assembled.
constexpr float kMaxStep = 0.05f;  // a long frame moves nothing further than this

Vector3f ToDevice(const Vec3& v) {
  return {v.x, v.y, v.z};
}

// The fixed render setup every reload leaves behind; the frame draw relies on it.
void SetUpRenderStates(Device* device, const D3DSURFACE_DESC& backBuffer) {
  Matrix projection;
  // A back buffer of height zero would divide by zero, so it gets a square aspect instead.
  const float aspect = backBuffer.height ? static_cast<float>(backBuffer.width) /
                                               static_cast<float>(backBuffer.height)
                                         : 1.0f;
  // The field of view is 45 degrees, and anything nearer than 20 or farther than 10000 units is
  // clipped.
  MatrixPerspectiveFovLH(&projection, 3.14159265f / 4, aspect, 20.0f, 10000.0f);
  device->SetTransform(D3DTS_PROJECTION, projection);

  D3DMATERIAL8 material;
  SetDiffuseAmbientMaterial(&material, 1, 1, 1, 1);
  device->SetMaterial(material);

  ApplyStateSteps(device, kSceneSetupStates);
}

}  // namespace

D3DGAMMARAMP GammaRampFor(int brightness) {
  // Only the low byte counts, so 256 acts as 0 and gives an all-black ramp.
  const std::uint16_t b = static_cast<std::uint16_t>(brightness & 0xFF);
  D3DGAMMARAMP ramp;
  // Entry i is i times the brightness. The largest product, 255 * 255 = 65025, still fits 16 bits;
  // brightness 128 ends at 32640, about half of full range.
  for (int i = 0; i < 256; ++i)
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<std::uint16_t>(i * b);
  return ramp;
}

SceneDirector::SceneDirector(SceneKinds kinds) : kinds_(std::move(kinds)) {
  // These are addresses of the director's own members, so they hold only while the director stays
  // where it was constructed.
  ctx_.modelTextures = &modelTextures_;
  ctx_.meshTextures = &meshTextures_;
  ctx_.screenTextures = &screenTextures_;
  ctx_.currentTexture = &currentTexture_;
  ctx_.modelScratch = &modelScratch_;
  ctx_.camera = &camera_;
  ctx_.timers = &timers_;
  ctx_.aircraft = &world_.aircraft;
  ctx_.rng = &rng_;
  ctx_.trig = &trig_;
}

void SceneDirector::RefreshContext(Device* device) {
  ctx_.device = device;
  // Raw copies of owning pointers: call this again after either cache is replaced or reset, or the
  // context keeps the address of a destroyed one.
  ctx_.mdlCache = mdlCache_.get();
  ctx_.meshCache = meshCache_.get();
}

void SceneDirector::ShowLoading(Device* device, float progress) {
  LoadingScreen(device, screenTextures_, screenScale_, pictureName_, progress);
  // The callback reports a presented frame, so it is skipped without a device, when LoadingScreen
  // draws nothing.
  if (onLoadingScreen && device) onLoadingScreen(progress);
}

void SceneDirector::ClearPools(Device* device) {
  // Nothing may stay bound to a released texture, and the record of the last bound
  // name must go with it: otherwise the first draw after a reload that asks for the
  // same name would skip its bind and draw with no texture at all.
  if (device) device->SetTexture(0, nullptr);
  currentTexture_.Clear();
  modelTextures_.Clear();
  meshTextures_.Clear();
  screenTextures_.Clear();
}

void SceneDirector::InitOnce() {
  pictureName_ = "intro.jpg";
  trig_.Fill();
  firstAssembly_ = true;
}

void SceneDirector::BuildScene(Device* device, const D3DPRESENT_PARAMETERS& params,
                               std::uint32_t seed, int brightness) {
  rng_.Seed(seed);
  screenScale_ = ScreenScale::FromWidth(params.backBufferWidth);
  noticeTop_ = NoticeTop(params.backBufferWidth, params.backBufferHeight);
  // Needs the screen scale set just above, as the quads are placed with it.
  ShowLoading(device, 0.0f);
  if (device) device->SetGammaRamp(GammaRampFor(brightness));
  mdlCache_ = std::make_unique<MdlCache>();
  meshCache_ = std::make_unique<XMeshCache>();
  RefreshContext(device);
  font_.LoadFont(device, "font.tga", 16, 7);
  font_.LoadGlyphWidths("font_size.dat");
  AssembleScene(world_, kinds_, ctx_, &firstAssembly_);
  // The far sea hides the sky behind it only when it follows the clouds, which leave the
  // alpha test off for it.
  ctx_.seaCover =
      world_.water && !world_.cloudLayers.empty() ? world_.water->FarCover() : nullptr;
  sceneState_ = kSceneAssembled;
  noticeText_ = KELVARA_NOTICE;
}

void SceneDirector::ReloadResources(Device* device, const D3DPRESENT_PARAMETERS& params,
                                    const D3DSURFACE_DESC& backBuffer, std::uint32_t seed,
                                    const std::function<void()>& beforeLastStep) {
  RefreshContext(device);
  SetUpRenderStates(device, backBuffer);
  lights_.ClearLights(device);
  lights_.LoadLights(device, "lights1.txt");
  screenScale_ = ScreenScale::FromWidth(params.backBufferWidth);
  noticeTop_ = NoticeTop(params.backBufferWidth, params.backBufferHeight);
  rng_.Seed(seed);
  // The picture's texture is pooled too, so the next ShowLoading after ClearPools loads it again.
  ShowLoading(device, 0.4f);
  ClearPools(device);
  font_.RestoreFont(device);
  ShowLoading(device, 0.6f);
  // The meshes of the actors now point at released data until they attach again.
  meshCache_ = std::make_unique<XMeshCache>();
  RefreshContext(device);
  // Unlike the mesh cache, the model cache survives a reload, so its textures only need
  // registering again in the emptied pool. It is null before the first build.
  if (mdlCache_) mdlCache_->RegisterModelTextures(modelTextures_, device);
  RestoreWorld(world_, device);
  ShowLoading(device, 0.8f);
  // SceneApp uses this step to recreate its audio device and zero its scene and elapsed times.
  if (beforeLastStep) beforeLastStep();
  ShowLoading(device, 1.0f);
}

void SceneDirector::DirectCamera() {
  Vec3 target(0, 0, 1500);
  if (!world_.mainActors.empty()) {
    Transform& bear = world_.mainActors.front()->transform;
    bear.enabled = true;
    // The first main actor is put back at x 0, z 1500 on every step, so sideways or forward
    // movement from the world step lasts only until the next call.
    bear.position.x = 0;
    bear.position.z = 1500;
    target = bear.position;
  }
  // With the target at z 1500 the camera stands at (0, -140, 1100) and looks at (0, -130, 1500);
  // the target's own y is not used.
  camera_.position = {target.x, -140, target.z - 400};
  camera_.TurnToward(camera_.axisZ, Vec3(target.x, -130, target.z));
}

void SceneDirector::StepScene(float* elapsedTime, const InputSteps& input) {
  if (sceneState_ != kSceneAssembled) return;
  // The mouse is read before the activity check, which judges movement by the latest read.
  if (input.readMouse) input.readMouse();
  // The limit is written back to the caller's variable as well. A frame of 0.2 seconds counts as
  // 0.05, so the scene slows down instead of jumping.
  if (*elapsedTime > kMaxStep) *elapsedTime = kMaxStep;
  const float dt = *elapsedTime;
  timers_.tickTimer.Tick(dt);
  timers_.aircraftTimer.Tick(dt);
  if (input.activityCheck) input.activityCheck();
  DirectCamera();
  timers_.floeTimer.Tick(dt);
  StepWorld(world_, kinds_, ctx_, dt);
}

void SceneDirector::DrawScene(Device* device, const std::string& statsText, bool showStats) {
  // The colour is in ARGB order, so this is a pale blue with alpha 0x99. The device must not be
  // null here; SceneApp checks it before calling.
  device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x999999FF, 1.0f, 0);
  device->BeginScene();
  Matrix view;
  // The look-at matrix wants a point, not a direction, hence position plus the forward axis.
  MatrixLookAtLH(&view, ToDevice(camera_.position), ToDevice(camera_.position + camera_.axisZ),
                 ToDevice(camera_.axisY));
  device->SetTransform(D3DTS_VIEW, view);
  ApplyStateSteps(device, kFrameStates);
  DrawWorld(world_, device);
  ApplyStateSteps(device, kSpritePassStates);
  DrawWorldSprites(world_, camera_, device);
  ApplyStateSteps(device, kTextPassStates);
  const float sx = screenScale_.sx, sy = screenScale_.sy;
  device->SetDrawLabel("text");
  if (showStats)
    font_.DrawAlignedText(statsText, 10 * sx, 10 * sy, 20 * sx, 20 * sx, 255, 255, 0, 255,
                          D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, device, 1, 1.0f);
  font_.DrawAlignedText(noticeText_, 980 * sx, noticeTop_ * sy, 25 * sx, 25 * sx, 255, 255, 0, 255,
                        D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, device, 2, 1.0f);
  device->SetDrawLabel(nullptr);
  ApplyStateSteps(device, kFrameRestore);
  device->EndScene();
}

void SceneDirector::TearDownScene(Device* device) {
  ShowLoading(device, 0.0f);
  ClearPools(device);
  // This points into the world's water, so it is dropped before the world goes.
  ctx_.seaCover = nullptr;
  // The world goes before the caches, because its actors' meshes point at cached data.
  TearDownWorld(world_);
  mdlCache_.reset();
  meshCache_.reset();
  RefreshContext(device);
  font_.ReleaseFont();
}

}  // namespace kv
