// The program entry: Linux options, the settings, the screensaver switch.
//
// Options (--help, --version, --device, --seed, --fixed-step, --frames,
// --screenshot, --window) are read first; then the settings file of the
// current folder; then the switch, rebuilt into the command line the
// screensaver host would pass, decides the run mode. Fatal endings of the
// scene (FatalError) are shown here, followed by the final clean-up.
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/entry.h"
#include "app/program_options.h"
#include "assets/fatal_error.h"
#include "assets/settings.h"
#include "platform/system/message_box.h"
#include "platform/system/shell_open.h"
#include "scene/scene_app.h"

int main(int argc, char** argv) {
  const std::string program = argc > 0 && argv[0] ? argv[0] : "kelvara";
  const kv::OptionsParse parse = kv::ParseProgramOptions(argc, argv);
  if (!parse.error.empty()) {
    std::fprintf(stderr, "kelvara: %s\nTry 'kelvara --help' for more information.\n",
                 parse.error.c_str());
    return 2;
  }
  const kv::ProgramOptions& options = parse.options;
  if (options.help) {
    std::fputs(kv::UsageText("kelvara").c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(kv::VersionText().c_str(), stdout);
    return 0;
  }

  const kv::Settings settings = kv::ReadSettings("options.dat");
  const std::string commandLine = kv::BuildCommandLine(program, options.switchArgs);

  kv::SceneApp app;
  app.SetProgramOptions(options);
  app.SetScreenSize(static_cast<std::uint32_t>(settings.screenWidth),
                    static_cast<std::uint32_t>(settings.screenHeight));
  auto boxes = kv::CreateSystemMessageBoxes();
  kv::EntryServices services;
  services.messages = boxes.get();
  services.openWebAddress = &kv::OpenWebAddress;
  services.makerUrl = KELVARA_MAKER_URL;
  try {
    return kv::RunEntry(app, commandLine, services);
  } catch (const kv::FatalError& e) {
    if (e.show() == kv::FatalError::Show::MessageBox) {
      boxes->Show(e.caption(), e.text(), kv::MessageIcon::Error);
    } else {
      std::printf("%s\n", e.text().c_str());
      std::fflush(stdout);
    }
    app.ShutDown();
    return e.code();
  }
}
