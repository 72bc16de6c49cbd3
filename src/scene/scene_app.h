// SceneApp: the program's application object and its answers to the framework hooks.
//
// Sets the construction values (title "Kelvara", a depth buffer, SceneState 0)
// and answers the hooks. This first version only brings the device to
// fullscreen, clears every frame to the scene colour and ends on activity; the
// scene director fills in the rest. Depends on app/app_framework.h and
// scene/input_activity.h.
#pragma once

#include <memory>

#include "app/app_framework.h"
#include "scene/input_activity.h"

namespace kv {

class SceneApp : public AppFramework {
 public:
  SceneApp();

  Result InitOnce() override;
  Result BuildScene() override;
  Result ReloadResources() override;
  Result StepScene() override;
  Result DrawScene() override;
  Result ReleaseResources() override;
  Result TearDownScene() override;
  Result ShutDown() override;

  int sceneState() const { return sceneState_; }

 private:
  int sceneState_ = 0;  // SceneState: 0 until the scene is assembled, then 2
  std::unique_ptr<InputActivity> input_;
};

}  // namespace kv
