// The whole pack: writes every file the scene loads into one folder.
#pragma once

#include <string>
#include <vector>

#include "models.h"
#include "props.h"

namespace kv::assetgen {

struct PackResult {
  bool ok = false;
  std::string error;
  std::vector<std::string> files;  // relative paths, in writing order
  std::vector<BuiltModel> models;
  std::vector<BuiltMesh> meshes;
};

// The font face the pack's text is rendered with.
std::string DefaultFontPath();

// Creates dir and its sub-folders and writes the pack into it.
PackResult GeneratePack(const std::string& dir, const std::string& fontPath);

// The lights file's text.
std::string LightsText();

// Every file of the pack, relative to its root (what validation expects).
std::vector<std::string> ExpectedFiles();

}  // namespace kv::assetgen
