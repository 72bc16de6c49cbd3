// The ceiling of a device: the program's own framework, window, device choice and fixed-length
// run (--frames, with its timing report), but a frame that only clears and presents. scripts/bench
// runs it beside the scene to show how much of a frame the scene itself costs.
// Usage: stress_ceiling_bench [--device hal|ref] [--frames N] [--fixed-step S] /s
// Its own main (no Google Benchmark): a frame loop is measured by the swap counter.
// Depends on app/ (AppFramework, RunEntry) and the system's message boxes.
#include <cstdio>
#include <string>

#include "app/app_framework.h"
#include "app/command_line.h"
#include "app/entry.h"
#include "app/program_options.h"
#include "assets/settings.h"
#include "platform/system/message_box.h"

namespace {

class CeilingApp : public kv::AppFramework {
 public:
  CeilingApp() {
    windowTitle_ = "Kelvara ceiling";
    useDepthBuffer_ = true;
  }
  // As the scene does: a windowed start switches to fullscreen, so the frame has the
  // screen's size and not the first window's.
  kv::Result ReloadResources() override {
    if (windowed()) SwitchToFullscreen();
    return kv::S_OK;
  }
  kv::Result DrawScene() override {
    device()->Clear(kv::D3DCLEAR_TARGET | kv::D3DCLEAR_ZBUFFER, 0x999999FF, 1.0f, 0);
    device()->BeginScene();
    device()->EndScene();
    return kv::S_OK;
  }
};

}  // namespace

int main(int argc, char** argv) {
  kv::ProgramOptions options;
  std::string error;
  if (!kv::ParseProgramOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "stress_ceiling_bench: %s\n", error.c_str());
    return 2;
  }
  const kv::Settings settings = kv::ReadSettings("options.dat");
  CeilingApp app;
  app.SetProgramOptions(options);
  app.SetScreenSize(static_cast<std::uint32_t>(settings.screenWidth),
                    static_cast<std::uint32_t>(settings.screenHeight));
  auto boxes = kv::CreateSystemMessageBoxes();
  kv::EntryServices services;
  services.messages = boxes.get();
  return kv::RunEntry(app, kv::BuildCommandLine(argv[0], options.switchArgs), services);
}
