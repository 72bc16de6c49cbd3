// The rigid models of the pack ("xfiles"): the bear's floe, the two icebergs, the sky
// dome, the plane with its propeller and the helicopter with its rotor, each with its
// textures beside it. Each builder returns the meshes it wrote (for previews) in the
// orientation the system shows them after loading.
#pragma once

#include <string>
#include <vector>

#include "mesh.h"
#include "pack_writer.h"

namespace kv::assetgen {

struct BuiltMesh {
  std::string file;
  Mesh mesh;                          // as written to the file
  std::vector<std::string> textures;  // per material
};

// fontPath: the face of the plane's registration letters.
std::vector<BuiltMesh> BuildProps(PackWriter* out, const std::string& fontPath);

// The loader's half turn about the vertical axis (it maps file (x, y, z) to about
// (-x, y, -z)); the builders design in the loaded orientation and write its inverse.
V3 LoaderTurn(const V3& p);
// A mesh designed in the loaded orientation, in file coordinates.
Mesh ToFile(const Mesh& m);

}  // namespace kv::assetgen
