// SceneApp: see scene_app.h.
#include "scene/scene_app.h"

namespace kv {

namespace {
constexpr ArgbColour kSceneColour = 0x999999FFu;
}

SceneApp::SceneApp() {
  windowTitle_ = "Kelvara";
  useDepthBuffer_ = true;
  sceneState_ = 0;
}

Result SceneApp::InitOnce() { return S_OK; }
Result SceneApp::BuildScene() { return S_OK; }

Result SceneApp::ReloadResources() {
  if (!input_) input_ = std::make_unique<InputActivity>(&input());
  input_->SetUpInput(mainWindow());
  if (windowed()) {
    SwitchToFullscreen();  // resets the device, which runs this hook again fullscreen
    return S_OK;
  }
  sceneTime = 0.0f;
  elapsedTime = 0.0f;
  return S_OK;
}

Result SceneApp::StepScene() {
  if (input_) {
    input_->ReadMouseState();
    input_->ActivityCheck();
  }
  return S_OK;
}

Result SceneApp::DrawScene() {
  Device* d = device();
  if (d == nullptr) return S_OK;
  d->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSceneColour, 1.0f, 0);
  d->BeginScene();
  d->EndScene();
  return S_OK;
}

Result SceneApp::ReleaseResources() { return S_OK; }
Result SceneApp::TearDownScene() { return S_OK; }
Result SceneApp::ShutDown() { return S_OK; }

}  // namespace kv
