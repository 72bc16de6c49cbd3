// Reading the files of one model; see mdl_data.h.
#include "anim/mdl_data.h"

#include <cstdio>

#include "anim/mdl_validate.h"
#include "assets/fatal_error.h"
#include "assets/scoped_directory.h"
#include "assets/texture_cache.h"

namespace kv {
namespace {

// Far above any model the system draws; keeps a stray huge file from exhausting memory.
constexpr long kMaxFileBytes = 256L << 20;

// The program entry prints the line on standard output.
[[noreturn]] void EndWith(const std::string& line) {
  throw FatalError(1, FatalError::Show::StandardOutput, "", line);
}

void Check(const std::string& problem) {
  if (!problem.empty()) EndWith(problem + "\n");
}

// Reads one file of the current directory whole. Missing or unreadable ends the program.
MdlImage ReadWhole(const std::string& name) {
  MdlImage image;
  image.fileName = name;
  std::FILE* file = std::fopen(name.c_str(), "rb");
  bool ok = file != nullptr;
  long length = -1;
  if (ok)
    ok = std::fseek(file, 0, SEEK_END) == 0 && (length = std::ftell(file)) >= 0 &&
         std::fseek(file, 0, SEEK_SET) == 0;
  if (ok && length > kMaxFileBytes) {
    std::fclose(file);
    EndWith("bad model file " + name + ": the file is " + std::to_string(length) +
            " bytes, too large for a model\n");
  }
  if (ok) {
    image.bytes.resize(static_cast<std::size_t>(length));
    ok = length == 0 ||
         std::fread(image.bytes.data(), 1, image.bytes.size(), file) == image.bytes.size();
  }
  if (file) std::fclose(file);
  if (!ok) EndWith("unable to open " + name + "\n");
  return image;
}

void RegisterTextures(const MdlImage& image, TextureCache& modelTextures, Device* device) {
  const ByteView view = image.View();
  MdlHeader h{view};
  if (h.TextureOffset() == 0) return;
  for (int i = 0; i < h.TextureCount(); ++i) {
    modelTextures.Load(TextureAt(view, h, i).Name(), device);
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
  Check(CheckTextureTable({&main_.fileName, main_.View()}));
  RegisterTextures(main_, modelTextures, device);

  MdlHeader h{main_.View()};
  if (h.TextureCount() == 0) {
    textureFile_ = std::make_unique<MdlImage>(ReadWhole(TextureFileName(name)));
    Check(CheckTextureTable({&textureFile_->fileName, textureFile_->View()}));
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
                   groupRefs));

  textureInfos_.clear();
  const ByteView view = textures.View();
  MdlHeader th{view};
  for (int i = 0; i < th.TextureCount(); ++i) {
    MdlTexture record = TextureAt(view, th, i);
    MdlTextureInfo info;
    info.name = record.Name();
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
