// PackWriter: routes each file to its writer. Depends on canvas.h and mdl_writer.h.
#include "pack_writer.h"

#include <cstdio>

namespace kv::assetgen {

// Each method joins the root and a relative path with "/", hands the data to one writer and lists
// the path only after that writer reports success. A failure goes to Fail, which keeps the first
// message. No method looks at an earlier failure, so later calls still write and may still add to
// the list.
void PackWriter::Tga(const std::string& rel, const Canvas& c) {
  std::string e;
  if (!WriteTga(root_ + "/" + rel, c, &e)) return Fail(e);
  written_.push_back(rel);
}

void PackWriter::Jpeg(const std::string& rel, const Canvas& c, int quality) {
  std::string e;
  if (!WriteJpeg(root_ + "/" + rel, c, quality, &e)) return Fail(e);
  written_.push_back(rel);
}

void PackWriter::Text(const std::string& rel, const std::string& content) {
  std::string path = root_ + "/" + rel;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(content.data(), 1, content.size(), f) == content.size();
  // The file is closed even after a short write, and the result of closing counts too, because
  // buffered bytes may only then fail to reach the disk.
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) return Fail(path + ": cannot write the file");
  written_.push_back(rel);
}

void PackWriter::Model(const std::string& folder, const MdlModelDesc& desc) {
  std::string e;
  if (!WriteMdl(root_ + "/" + folder, desc, &e)) return Fail(e);
  // A model can be several files, so each name is listed with its folder in front.
  for (const std::string& n : MdlFileNames(desc)) written_.push_back(folder + "/" + n);
}

}  // namespace kv::assetgen

namespace kv::assetgen {

void PackWriter::XFile(const std::string& rel, const std::string& meshName, const Mesh& mesh,
                       const std::vector<XMaterialDesc>& materials) {
  std::string e;
  if (!WriteXFile(root_ + "/" + rel, meshName, mesh, materials, &e)) return Fail(e);
  written_.push_back(rel);
}

}  // namespace kv::assetgen
