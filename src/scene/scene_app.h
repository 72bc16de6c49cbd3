// SceneApp: the program's application object and its answers to the framework hooks.
//
// Sets the construction values (title "Kelvara", a depth buffer) and turns the
// hooks into the scene's life through the SceneDirector, which owns the scene.
// What only the application knows stays here: the installation folder from the
// registry, the settings' brightness, the random seed (the time in seconds, or
// --seed), the input and the end on activity, the audio device and the frame
// times. Depends on app/app_framework.h, scene/scene_director.h and
// scene/input_activity.h.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/app_framework.h"
#include "platform/system/audio_device.h"
#include "scene/input_activity.h"
#include "scene/scene_director.h"
#include "scene/scene_kinds.h"

namespace kv {

class SceneApp : public AppFramework {
 public:
  // The kinds the world is assembled from; the program's own by default.
  explicit SceneApp(SceneKinds kinds = DefaultSceneKinds());

  // The framework's Open, with the start's files prepared ahead meanwhile.
  Result Open() override;
  Result InitOnce() override;
  Result BuildScene() override;
  Result ReloadResources() override;
  Result StepScene() override;
  Result DrawScene() override;
  Result ReleaseResources() override;
  Result TearDownScene() override;
  Result ShutDown() override;

  // How the activity test ends the process (normal termination with status 0
  // unless a test supplies its own).
  void SetEndProcess(std::function<void()> endProcess) { endProcess_ = std::move(endProcess); }
  // The settings file BuildScene reads (the entry's choice; "options.dat" of the asset folder
  // unless set).
  void SetSettingsFile(std::string file) { settingsFile_ = std::move(file); }

  SceneDirector::SceneState sceneState() const { return director_.sceneState(); }
  SceneDirector& director() { return director_; }
  // How often each hook ran, for tests of the lifecycle.
  struct HookCounts {
    int inputSetups = 0, builds = 0, fullReloads = 0, teardowns = 0;
  };
  const HookCounts& hookCounts() const { return counts_; }

 private:
  std::uint32_t Seed() const;

  SceneDirector director_;
  std::unique_ptr<InputActivity> input_;
  std::function<void()> endProcess_ = &InputActivity::EndProcess;
  AudioDevice audio_;
  HookCounts counts_;
  std::string settingsFile_ = "options.dat";
};

}  // namespace kv
