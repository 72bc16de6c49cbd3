// A throw-away installation folder for scene tests: entered on construction,
// left and deleted on destruction. Holds a lights file and the asset folders.
#pragma once

#include <string>

namespace kv {

class InstallFolder {
 public:
  // Creates the folder with "textures", "model", "xfiles" and, when
  // `withLights`, a lights file with one directional light.
  explicit InstallFolder(bool withLights = true);
  ~InstallFolder();
  InstallFolder(const InstallFolder&) = delete;
  InstallFolder& operator=(const InstallFolder&) = delete;

  const std::string& Path() const { return path_; }
  void Write(const std::string& relative, const std::string& content) const;

  static const char* LightsText();

 private:
  std::string path_;
  std::string previous_;
};

}  // namespace kv
