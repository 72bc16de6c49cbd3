// Throw-away installation folder: see install_folder.h.
#include "install_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kv {

// Makes a fresh folder under /tmp the working directory, so that relative file names resolve
// inside it, and returns to the earlier directory before deleting the tree. The working directory
// belongs to the whole process, so objects that overlap must be destroyed in reverse order.
const char* InstallFolder::LightsText() {
  return "ambient 4282532418\n"
         "type 3\n"
         "diffuse 1.0 0.9 0.8 9999\n"
         "specular 9999 9999 9999 9999\n"
         "ambient 9999 9999 9999 9999\n"
         "position -1000 1000 -500\n"
         "direction 0.5 -0.5 0.7\n"
         "range 9999\n"
         "falloff 9999\n"
         "att0 9999\n"
         "att1 9999\n"
         "att2 9999\n"
         "theta 9999\n"
         "phi 9999\n";
}

InstallFolder::InstallFolder(bool withLights) {
  // mkdtemp replaces the X's in place, so this must be a writable array.
  char name[] = "/tmp/kelvara-scene-XXXXXX";
  if (!::mkdtemp(name)) throw std::runtime_error("cannot make a temporary folder");
  path_ = name;
  previous_ = std::filesystem::current_path().string();
  for (const char* sub : {"textures", "model", "xfiles"})
    std::filesystem::create_directory(path_ + "/" + sub);
  if (withLights) Write("lights1.txt", LightsText());
  std::filesystem::current_path(path_);
}

InstallFolder::~InstallFolder() {
  // The error_code overloads report failures here instead of throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void InstallFolder::Write(const std::string& relative, const std::string& content) const {
  // The temporary stream closes at the end of the statement, so the file is complete when Write
  // returns.
  std::ofstream(path_ + "/" + relative, std::ios::binary) << content;
}

}  // namespace kv
