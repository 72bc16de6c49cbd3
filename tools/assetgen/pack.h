// The whole pack: writes every file the scene loads into one folder.
#pragma once

#include <string>
#include <vector>

#include "models.h"
#include "props.h"

namespace kv::assetgen {

// What a generated pack holds, for the commands and tests that look into it.
struct GeneratedPack {
  std::vector<std::string> files;  // relative paths, in writing order
  std::vector<BuiltModel> models;
  std::vector<BuiltMesh> meshes;
};

// The font face the pack's text is rendered with.
std::string DefaultFontPath();

// Creates dir and its sub-folders and writes the pack into it. False, with the file and
// what went wrong in *error, when a folder or a file cannot be written.
bool GeneratePack(const std::string& dir, const std::string& fontPath, GeneratedPack* out,
                  std::string* error);

// The lights file's text.
std::string LightsText();

// Every file of the pack, relative to its root (what validation expects).
std::vector<std::string> ExpectedFiles();

}  // namespace kv::assetgen
