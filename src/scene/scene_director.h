// The scene director: owns everything the scene is made of and runs its life.
//
// One SceneDirector holds the texture pools, the model and mesh caches, the
// font, the lights, the random generator, the sine table, the camera, the
// scene timers, the world and the context record handed to the actors.
// SceneApp (the framework's application object) forwards its hooks here and
// supplies what only the framework knows: the device, the presentation
// parameters, the clock's seed, the input. Nothing here reads a clock or a
// global; time and seeds come in as values.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "actors/scene_context.h"
#include "actors/xmesh.h"
#include "anim/mdl_cache.h"
#include "anim/model_scratch.h"
#include "assets/bitmap_font.h"
#include "assets/current_texture_name.h"
#include "assets/light_list.h"
#include "assets/texture_cache.h"
#include "environment/scene_world.h"
#include "math/camera.h"
#include "math/random.h"
#include "math/trig_table.h"
#include "scene/screen_scale.h"

namespace kv {

class SceneDirector {
 public:
  // Not built until the scene is assembled, then assembled for good (the stored values).
  enum SceneState : int { kSceneNotBuilt = 0, kSceneAssembled = 2 };

  // The input steps of the frame update, supplied by the application.
  struct InputSteps {
    std::function<void()> readMouse;
    std::function<void()> activityCheck;  // ends the program on activity
  };

  explicit SceneDirector(SceneKinds kinds);
  SceneDirector(const SceneDirector&) = delete;
  SceneDirector& operator=(const SceneDirector&) = delete;

  // One-time start-up after the window exists: picture name, sine table, first assembly.
  void InitOnce();
  // The first device exists (windowed): caches, font, world, notice.
  void BuildScene(Device* device, const D3DPRESENT_PARAMETERS& params, std::uint32_t seed,
                  int brightness);
  // Everything device-dependent again, behind the loading screen (the fullscreen
  // pass). `beforeLastStep` runs between progress 0.8 and 1.0 (the audio device
  // and the frame times are the application's).
  void ReloadResources(Device* device, const D3DPRESENT_PARAMETERS& params,
                       const D3DSURFACE_DESC& backBuffer, std::uint32_t seed,
                       const std::function<void()>& beforeLastStep = {});
  // The frame update; lowers *elapsedTime to the 0.05 s cap.
  void StepScene(float* elapsedTime, const InputSteps& input);
  // The frame draw; the statistics line only while `showStats`.
  void DrawScene(Device* device, const std::string& statsText, bool showStats);
  // Releases everything; device may be null. Safe to run again.
  void TearDownScene(Device* device);

  // The camera director: pins the bear and aims the camera at it.
  void DirectCamera();

  // ---- State, for the application and for tests ----
  SceneState sceneState() const { return sceneState_; }
  bool firstAssembly() const { return firstAssembly_; }
  SceneWorld& world() { return world_; }
  SceneContext& context() { return ctx_; }
  SceneTimers& timers() { return timers_; }
  Camera& camera() { return camera_; }
  Rng& rng() { return rng_; }
  TextureCache& modelTextures() { return modelTextures_; }
  TextureCache& meshTextures() { return meshTextures_; }
  TextureCache& screenTextures() { return screenTextures_; }
  MdlCache* mdlCache() { return mdlCache_.get(); }
  XMeshCache* meshCache() { return meshCache_.get(); }
  BitmapFont& font() { return font_; }
  LightList& lights() { return lights_; }
  ScreenScale screenScale() const { return screenScale_; }
  const std::string& noticeText() const { return noticeText_; }
  const std::string& pictureName() const { return pictureName_; }
  // Called with each loading-screen progress value, after the frame is shown.
  std::function<void(float)> onLoadingScreen;

 private:
  void ShowLoading(Device* device, float progress);
  void ClearPools(Device* device);
  void RefreshContext(Device* device);

  SceneKinds kinds_;
  TextureCache modelTextures_{100};
  TextureCache meshTextures_{500};
  TextureCache screenTextures_{100};
  std::unique_ptr<MdlCache> mdlCache_;
  std::unique_ptr<XMeshCache> meshCache_;
  CurrentTextureName currentTexture_;
  ModelDrawScratch modelScratch_;
  BitmapFont font_;
  LightList lights_;
  Rng rng_;
  TrigTable trig_;
  Camera camera_;
  SceneTimers timers_;
  SceneWorld world_;
  SceneContext ctx_;
  ScreenScale screenScale_;
  float noticeTop_ = 720.0f;
  std::string pictureName_;
  std::string noticeText_;
  bool firstAssembly_ = false;
  SceneState sceneState_ = kSceneNotBuilt;
};

// The gamma ramp for a brightness: entry i = i * (low 8 bits of brightness), all channels.
D3DGAMMARAMP GammaRampFor(int brightness);

}  // namespace kv
