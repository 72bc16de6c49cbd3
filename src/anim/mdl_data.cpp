// Reading the files of one model; see mdl_data.h.
#include "anim/mdl_data.h"

#include <cstdio>

#include "anim/mdl_validate.h"
#include "assets/fatal_error.h"
#include "assets/scoped_directory.h"
#include "assets/texture_cache.h"
#include "platform/d3dx/load_mesh_from_x.h"
#include "platform/regular_file.h"

namespace kv {
namespace {

// Far above any model the system draws; keeps a stray huge file from exhausting memory.
constexpr std::size_t kMaxFileBytes = std::size_t(256) << 20;

// The program entry prints the line on standard output.
[[noreturn]] void EndWith(const std::string& line) {
  throw FatalError(1, FatalError::Show::StandardOutput, "", line);
}

// A failed check ends the program with its message.
void Check(bool passed, const std::string& error) {
  if (!passed) EndWith(error + "\n");
}

// Reads one file of the current directory whole. Missing or unusable ends the program.
MdlImage ReadWhole(const std::string& name) {
  MdlImage image;
  image.fileName = name;
  bool missing = false;
  std::string why;
  if (!ReadRegularFile(name, kMaxFileBytes, &image.bytes, &missing, &why))
    EndWith(missing ? "unable to open " + name + "\n" : "bad model file " + why + "\n");
  return image;
}

// A texture lies beside its model: a folder in the stored name ("a/b.tga", "C:\\x\\b.tga")
// is dropped, as for X files, so no name reaches outside the model folder.
std::string ModelTextureName(const MdlTexture& record) {
  return TextureBaseName(record.Name());
}

void RegisterTextures(const MdlImage& image, TextureCache& modelTextures, Device* device) {
  const ByteView view = image.View();
  MdlHeader h{view};
  if (h.TextureOffset() == 0) return;
  for (int i = 0; i < h.TextureCount(); ++i) {
    modelTextures.Load(ModelTextureName(TextureAt(view, h, i)), device);
  }
}

std::string Stem(const std::string& name) {
  return name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
}

}  // namespace

std::string TextureFileName(const std::string& name) {
  return Stem(name) + "T.mdl";
}

std::string GroupFileName(const std::string& name, int group) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%02d.mdl", group);
  return Stem(name) + suffix;
}

void MdlData::LoadModelFiles(const std::string& name, TextureCache& modelTextures, Device* device) {
  name_ = name;
  textureFile_.reset();
  for (auto& g : groups_) g.reset();

  ScopedDirectory folder("model");
  main_ = ReadWhole(name);
  std::string error;
  Check(CheckTextureTable({&main_.fileName, main_.View()}, &error), error);
  RegisterTextures(main_, modelTextures, device);

  MdlHeader h{main_.View()};
  if (h.TextureCount() == 0) {
    textureFile_ = std::make_unique<MdlImage>(ReadWhole(TextureFileName(name)));
    Check(CheckTextureTable({&textureFile_->fileName, textureFile_->View()}, &error), error);
    RegisterTextures(*textureFile_, modelTextures, device);
  }
  const int groupCount = h.SequenceGroupCount();
  if (groupCount > kMaxSequenceGroups) {
    EndWith("bad model file " + name + ": sequence group count " + std::to_string(groupCount) +
            " is over the limit of " + std::to_string(kMaxSequenceGroups) + "\n");
  }
  for (int n = 1; n < groupCount; ++n) {
    groups_[n] = std::make_unique<MdlImage>(ReadWhole(GroupFileName(name, n)));
  }

  std::array<MdlFileRef, kMaxSequenceGroups> groupRefs;
  for (int n = 1; n < kMaxSequenceGroups; ++n) {
    if (groups_[n]) groupRefs[n] = {&groups_[n]->fileName, groups_[n]->View()};
  }
  const MdlImage& textures = textureFile_ ? *textureFile_ : main_;
  Check(CheckModel({&main_.fileName, main_.View()}, {&textures.fileName, textures.View()},
                   groupRefs, &error),
        error);

  textureInfos_.clear();
  const ByteView view = textures.View();
  MdlHeader th{view};
  for (int i = 0; i < th.TextureCount(); ++i) {
    MdlTexture record = TextureAt(view, th, i);
    MdlTextureInfo info;
    info.name = ModelTextureName(record);
    info.flags = record.Flags();
    info.su = 1.0f / static_cast<float>(record.Width());
    info.sv = 1.0f / static_cast<float>(record.Height());
    textureInfos_.push_back(std::move(info));
  }
}

void MdlData::RegisterModelTextures(TextureCache& modelTextures, Device* device) const {
  ScopedDirectory folder("model");
  MdlHeader h{main_.View()};
  if (h.TextureCount() > 0) RegisterTextures(main_, modelTextures, device);
  // The companion's names too: without them a model whose textures live there would be
  // drawn untextured after every device restore.
  if (textureFile_) RegisterTextures(*textureFile_, modelTextures, device);
}

int MdlData::GroupFilesLoaded() const {
  int n = 0;
  for (const auto& g : groups_) n += g ? 1 : 0;
  return n;
}

}  // namespace kv
