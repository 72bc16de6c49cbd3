// The program entry: Linux options, the settings, the screensaver switch.
//
// Options (--help, --version, --device, --seed, --fixed-step, --frames,
// --screenshot, --window) are read first; then the settings file (the user's,
// else the asset folder's: settings_location.h); then the switch, rebuilt into
// the command line the screensaver host would pass, decides the run mode.
// Fatal endings of the scene (FatalError) are shown here, followed by the
// final clean-up. An end signal ends every mode (end_signals.h).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/entry.h"
#include "app/hosted_mode.h"
#include "app/program_options.h"
#include "assets/fatal_error.h"
#include "assets/settings.h"
#include "assets/settings_location.h"
#include "platform/system/end_signals.h"
#include "platform/system/message_box.h"
#include "platform/system/registry.h"
#include "platform/system/shell_open.h"
#include "scene/scene_app.h"

namespace {

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] != '\0';
}

// The run switch with nothing to show it on would run unseen until killed; a --frames or
// --screenshot run is meant to be headless.
bool RunsUnseen(const kv::ProgramOptions& options, const std::string& commandLine) {
  if (options.frames || !options.screenshot.empty()) return false;
  if (EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY") || EnvSet("SDL_VIDEODRIVER")) return false;
  return kv::DecodeSwitch(commandLine).mode == kv::kRunModeRun;
}

int Run(int argc, char** argv) {
  const std::string program = argc > 0 && argv[0] ? argv[0] : "kelvara";
  // The daemons' options (-root, -window-id, -fps, -delay) may stand anywhere.
  kv::HostedParse hostedParse;
  std::string error;
  if (!kv::ParseHostedOptions(argc, argv, &hostedParse, &error)) {
    std::fprintf(stderr, "kelvara: %s\nTry 'kelvara --help' for more information.\n",
                 error.c_str());
    return 2;
  }
  std::vector<const char*> rest;
  for (const std::string& arg : hostedParse.rest) rest.push_back(arg.c_str());
  kv::ProgramOptions options;
  if (!kv::ParseProgramOptions(static_cast<int>(rest.size()), rest.data(), &options, &error)) {
    std::fprintf(stderr, "kelvara: %s\nTry 'kelvara --help' for more information.\n",
                 error.c_str());
    return 2;
  }
  options.showStats = hostedParse.options.fps;
  options.brightness = hostedParse.options.brightness;
  if (options.help) {
    std::fputs(kv::UsageText("kelvara").c_str(), stdout);
    std::fputs(kv::HostedUsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(kv::VersionText().c_str(), stdout);
    return 0;
  }

  kv::HostedTarget target;
  if (!kv::ResolveHostedTarget(hostedParse.options, options, std::getenv("XSCREENSAVER_WINDOW"),
                               &target, &error)) {
    std::fprintf(stderr, "kelvara: %s\n", error.c_str());
    return 2;
  }

  const std::string commandLine = kv::BuildCommandLine(program, options.switchArgs);
  if (!target.hosted && RunsUnseen(options, commandLine)) {
    std::fputs("kelvara: there is no display to run the screensaver on (DISPLAY is not set)\n",
               stderr);
    return 1;
  }

  auto registry = std::make_shared<kv::Registry>(kv::Registry::LoadStandard());
  // The other file's values still apply; the user should learn why theirs did not.
  for (const std::string& problem : registry->Problems())
    std::fprintf(stderr, "kelvara: %s\n", problem.c_str());
  std::optional<std::string> initIn;
  if (std::string folder; registry->Read("init_in", &folder)) initIn = folder;
  const std::string settingsFile =
      kv::SettingsFileToRead(kv::FindSettingsPaths(initIn, kv::UserConfigFolder()));
  const kv::Settings settings = kv::ReadSettings(settingsFile);

  kv::SceneApp app;
  app.SetProgramOptions(options);
  app.SetSettingsFile(settingsFile);
  app.SetScreenSize(static_cast<std::uint32_t>(settings.screenWidth),
                    static_cast<std::uint32_t>(settings.screenHeight));
  // In a daemon's window nobody could answer a box: reports go to standard error only.
  std::shared_ptr<kv::MessageBoxes> boxes =
      target.hosted ? kv::CreateStderrMessageBoxes() : kv::CreateSystemMessageBoxes();
  kv::EntryServices services;
  services.messages = boxes.get();
  services.openWebAddress = &kv::OpenWebAddress;
  services.makerUrl = KELVARA_MAKER_URL;
  kv::AppPlatform platform;
  platform.messages = boxes;
  platform.registry = registry;
  kv::UseDelayedTimer(options, kv::FrameDelay(hostedParse.options, target), &platform);
  try {
    if (target.hosted) {
      app.SetEndProcess([] {});  // the daemon ends a hosted saver, not the user's input
      return kv::RunHosted(app, target, std::move(platform));
    }
    app.SetPlatform(std::move(platform));
    return kv::RunEntry(app, commandLine, services);
  } catch (const kv::FatalError& e) {
    if (e.show() == kv::FatalError::Show::MessageBox) {
      boxes->Show(e.caption(), e.text(), kv::MessageIcon::Error);
    } else {
      // The text carries its own line break ("unable to open %s\n").
      std::fputs(e.text().c_str(), stdout);
      if (e.text().empty() || e.text().back() != '\n') std::fputc('\n', stdout);
      std::fflush(stdout);
    }
    app.ShutDown();
    return e.code();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int boxAnswer = kv::RunMessageBoxChild(argc, argv);
  if (boxAnswer >= 0) return boxAnswer;
  kv::CatchEndSignals();
  const int status = Run(argc, argv);
  kv::FinishEndSignal();  // ended by a signal: end the way it asks
  return status;
}
