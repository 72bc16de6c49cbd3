// Entry point of kelvara-config; everything else is in config_command.cpp.
//
// Without a FILE the command works on options.dat in the installation folder,
// found the way the screensaver finds it (the registry's init_in), so that
// what it writes is what the screensaver reads.
#include <sys/stat.h>

#include <iostream>
#include <string>
#include <vector>

#include "config_command.h"
#include "platform/system/registry.h"

namespace {

std::string DefaultSettingsFile() {
  std::string folder;
  struct stat st;
  if (kv::Registry::LoadStandard().Read("init_in", &folder) && !folder.empty() &&
      ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return folder + "/options.dat";
  return "options.dat";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return kv::RunConfigCommand(args, std::cout, std::cerr, DefaultSettingsFile());
}
