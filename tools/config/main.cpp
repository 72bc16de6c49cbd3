// Entry point of kelvara-config; everything else is in config_command.cpp.
//
// Without a FILE the command works on the settings file the screensaver reads
// (settings_location.h): the user's own file when there is one, else
// options.dat in the installation folder the registry's init_in names; a change
// goes to the user's file when that folder may not be written.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "assets/settings_location.h"
#include "config_command.h"
#include "platform/system/registry.h"

namespace {

kv::DefaultSettingsFiles DefaultFiles() {
  const kv::Registry registry = kv::Registry::LoadStandard();
  for (const std::string& problem : registry.Problems())
    std::cerr << "kelvara-config: " << problem << "\n";
  std::optional<std::string> initIn;
  if (std::string folder; registry.Read("init_in", &folder)) initIn = folder;
  const kv::SettingsPaths paths = kv::FindSettingsPaths(initIn, kv::UserConfigFolder());
  kv::DefaultSettingsFiles files;
  files.read = kv::SettingsFileToRead(paths);
  files.write = kv::SettingsFileToWrite(paths);
  // A change meant for a pack that is not there would go nowhere the saver reads.
  if (!paths.missingFolder.empty()) {
    files.refusal = "the installation folder " + paths.missingFolder +
                    " (the registry's init_in) does not exist; nothing written (name a FILE)";
  } else if (files.write.empty()) {
    files.refusal =
        "the installation folder may not be written and there is no home folder for a "
        "file of your own; nothing written (name a FILE)";
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return kv::RunConfigCommand(args, std::cout, std::cerr, DefaultFiles());
}
