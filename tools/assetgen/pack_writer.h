// Where the generator's files go: one object that knows the pack's root folder,
// writes each kind of file through the right writer and keeps the list of what it wrote.
//
// Builders of the individual assets call it; the first failure is kept and reported by
// the caller. Depends on canvas.h and mdl_writer.h.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"
#include "mdl_writer.h"
#include "xfile_writer.h"

namespace kv::assetgen {

class PackWriter {
 public:
  explicit PackWriter(std::string root) : root_(std::move(root)) {}
  const std::string& Root() const { return root_; }
  // rel is relative to the root, such as "textures/snow.tga".
  void Tga(const std::string& rel, const Canvas& c);
  void Jpeg(const std::string& rel, const Canvas& c, int quality);
  void Text(const std::string& rel, const std::string& content);
  void Model(const std::string& folder, const MdlModelDesc& desc);
  void XFile(const std::string& rel, const std::string& meshName, const Mesh& mesh,
             const std::vector<XMaterialDesc>& materials);
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  const std::vector<std::string>& Written() const { return written_; }

  // Keeps the first failure; later ones are dropped.
  void Fail(const std::string& e) {
    if (error_.empty()) error_ = e;
  }

 private:
  std::string root_;
  std::string error_;
  std::vector<std::string> written_;
};

}  // namespace kv::assetgen
