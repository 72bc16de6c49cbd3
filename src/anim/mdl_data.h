// One loaded model: the file images of a .mdl with its texture and sequence-group files.
//
// A model is read once into MdlCache (mdl_cache.h) and shared by every instance
// that shows it (mdl_model.h); instances borrow the images and read them in
// place through the views of mdl_layout.h. Loading enters the "model" folder,
// registers the texture names with the model texture pool, and checks every
// file (mdl_validate.h). A file that cannot be read, or fails the checks, ends
// the program: the line is printed on standard output and FatalError (exit
// code 1) is thrown for the program entry to finish.
// Depends on assets/texture_cache.h, assets/scoped_directory.h, assets/fatal_error.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/byte_view.h"
#include "anim/mdl_layout.h"

namespace kv {

class Device;
class TextureCache;

struct MdlImage {
  std::string fileName;
  std::vector<std::uint8_t> bytes;
  ByteView View() const { return ByteView(bytes.data(), bytes.size()); }
};

// A texture record of the texture file, read once at load for drawing.
struct MdlTextureInfo {
  std::string name;
  std::int32_t flags = 0;
  float su = 0.0f, sv = 0.0f;  // 1 / width, 1 / height: texels to texture coordinates
};

class MdlData {
 public:
  MdlData() = default;
  MdlData(const MdlData&) = delete;
  MdlData& operator=(const MdlData&) = delete;

  // Reads `name` (relative to "model", with its ".mdl" extension), its companion
  // texture file when the main file has no textures, and its sequence-group files;
  // registers texture names with `modelTextures` (loading with `device`).
  // Throws FatalError after printing the reason.
  void LoadModelFiles(const std::string& name, TextureCache& modelTextures, Device* device);

  // Registers the texture names again after the pools were cleared by a device restore:
  // the main file's, then the companion texture file's.
  void RegisterModelTextures(TextureCache& modelTextures, Device* device) const;

  const std::string& Name() const { return name_; }
  ByteView Main() const { return main_.View(); }
  // The companion texture file, or the main file when that holds the textures.
  ByteView Textures() const { return textureFile_ ? textureFile_->View() : main_.View(); }
  bool HasTextureFile() const { return textureFile_ != nullptr; }
  // Sequence-group file n (1-31); an empty view for absent slots and slot 0.
  ByteView Group(int n) const {
    return n > 0 && n < kMaxSequenceGroups && groups_[n] ? groups_[n]->View() : ByteView();
  }
  int GroupFilesLoaded() const;
  // The texture records of Textures(), in table order.
  const std::vector<MdlTextureInfo>& TextureInfos() const { return textureInfos_; }

 private:
  std::string name_;
  MdlImage main_;
  std::unique_ptr<MdlImage> textureFile_;  // null: the textures are in the main file
  std::array<std::unique_ptr<MdlImage>, kMaxSequenceGroups> groups_;
  std::vector<MdlTextureInfo> textureInfos_;
};

// The companion file names: "gull1.mdl" -> "gull1T.mdl", group 2 -> "gull102.mdl".
std::string TextureFileName(const std::string& name);
std::string GroupFileName(const std::string& name, int group);

}  // namespace kv
