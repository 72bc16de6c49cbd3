// SceneApp: see scene_app.h.
#include "scene/scene_app.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "app/framework_utils.h"
#include "assets/fatal_error.h"
#include "assets/settings.h"
#include "platform/d3dx/prepared_assets.h"
#include "scene/start_files.h"
#include "platform/system/virtual_keys.h"

namespace kv {

SceneApp::SceneApp(SceneKinds kinds) : director_(std::move(kinds)) {
  windowTitle_ = "Kelvara";
  useDepthBuffer_ = true;
  coverDisplayFirst_ = true;  // ReloadResources switches to fullscreen at once
  director_.onLoadingScreen = [this](float) { NotePicturePresented(); };
}

std::uint32_t SceneApp::Seed() const {
  if (options().seed) return *options().seed;
  return static_cast<std::uint32_t>(std::time(nullptr));
}

Result SceneApp::Open() {
  // Kept only for the start: later reloads (a lost device) read the files again, and a
  // saver running for days holds no second copy of its textures.
  PreparedAssets& store = PreparedAssets::Shared();
  const unsigned cores = std::thread::hardware_concurrency();
  store.Open(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u));
  struct Closer {
    PreparedAssets& store;
    ~Closer() { store.Close(); }
  } closer{store};
  // The folder InitOnce will enter; where it cannot, relative names stay here.
  std::string folder = "nothing";
  if (const Registry* registry = givenRegistry()) {
    char named[1000];
    ReadRegistryString(*registry, "init_in", named, sizeof named, "nothing");
    folder = named;
  }
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) folder = ".";
  QueueStartFiles(store, folder);
  return AppFramework::Open();
}

Result SceneApp::InitOnce() {
  // Every relative asset path from here on is resolved against the installation folder.
  char folder[1000];
  ReadRegistryString(registry(), "init_in", folder, sizeof folder, "nothing");
  std::string named;
  if (::chdir(folder) != 0 && registry().Read("init_in", &named) && !named.empty()) {
    // A folder that is named but cannot be entered would end later in a missing model, with
    // nothing to say where it was looked for.
    const int error = errno;
    throw FatalError(1, FatalError::Show::MessageBox, windowTitle(),
                     "The asset folder \"" + named +
                         "\" (the registry's init_in) cannot be entered: " +
                         std::strerror(error) + ".");
  }
  director_.InitOnce();
  return S_OK;
}

Result SceneApp::BuildScene() {
  const Settings settings = ReadSettings(settingsFile_);
  ++counts_.builds;
  director_.BuildScene(device(), presentParameters(), Seed(),
                       options().brightness.value_or(settings.brightness));
  return S_OK;
}

Result SceneApp::ReloadResources() {
  if (!input_) input_ = std::make_unique<InputActivity>(&input(), endProcess_);
  input_->SetUpInput(mainWindow());
  ++counts_.inputSetups;
  if (windowed()) {
    // The switch resets the device, which runs this hook again, fullscreen; this
    // outer call must touch nothing after it, whatever the switch returns.
    SwitchToFullscreen();
    return S_OK;
  }
  ++counts_.fullReloads;
  director_.ReloadResources(device(), presentParameters(), backBufferDesc(), Seed(), [this] {
    audio_.Release();
    audio_.Create();
    sceneTime = 0.0f;
    elapsedTime = 0.0f;
  });
  return S_OK;
}

Result SceneApp::StepScene() {
  SceneDirector::InputSteps steps;
  if (input_) {
    steps.readMouse = [this] { input_->ReadMouseState(); };
    steps.activityCheck = [this] {
      if (input_->ActivityFound()) endProcess_();
    };
  }
  director_.StepScene(&elapsedTime, steps);
  return S_OK;
}

Result SceneApp::DrawScene() {
  Device* d = device();
  if (d == nullptr) return S_OK;
  const bool showStats =
      options().showStats || (input().KeyDown('F') && input().KeyDown(kVkControl));
  director_.DrawScene(d, frameStatsText(), showStats);
  return S_OK;
}

Result SceneApp::ReleaseResources() {
  return S_OK;
}

Result SceneApp::TearDownScene() {
  ++counts_.teardowns;
  director_.TearDownScene(device());
  audio_.Release();
  return S_OK;
}

Result SceneApp::ShutDown() {
  return TearDownScene();
}

}  // namespace kv
