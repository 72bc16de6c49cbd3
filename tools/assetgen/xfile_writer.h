// Writer of text X files: one mesh with positions, normals, texture coordinates and a
// material list whose materials name their texture files.
//
// Faces are written with the file format's front-face winding (clockwise seen from
// outside in its left-handed space), which is mesh.h's convention unchanged.
#pragma once

#include <string>
#include <vector>

#include "mesh.h"

namespace kv::assetgen {

struct XMaterialDesc {
  std::string texture;  // file name beside the X file
  float r = 1, g = 1, b = 1;
};

// Writes mesh (triangle material = index into materials) as a text X file.
bool WriteXFile(const std::string& path, const std::string& meshName, const Mesh& mesh,
                const std::vector<XMaterialDesc>& materials, std::string* error);

}  // namespace kv::assetgen
