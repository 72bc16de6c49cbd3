// Entry point of kelvara-config; everything else is in config_command.cpp.
#include <iostream>
#include <string>
#include <vector>

#include "config_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return kv::RunConfigCommand(args, std::cout, std::cerr);
}
