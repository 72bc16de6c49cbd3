// Mesh from an X file: every mesh of the file, with its frames' transforms applied,
// merged into one Mesh with one subset per material, plus the material buffer.
//
// Vertices are split where a position is used with different normals; texture
// coordinates default to (0, 0) and missing normals are computed smooth. Faces with
// more than three corners are split into fans. Materials of all meshes are listed in
// file order; a mesh without materials, merged with meshes that have them, gets a
// grey one of its own. Texture names in the buffer are reduced to their base name
// (folders stripped, both '/' and '\\'), so a texture lies beside its X file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx/mesh.h"
#include "platform/d3dx/x_file.h"
#include "platform/device.h"

namespace kv {

// What the file held, for messages and tests.
struct XLoadSummary {
  std::string format, version;
  int floatBits = 32;
  std::uint32_t meshes = 0, frames = 0;
  std::uint32_t facesStored = 0;  // faces as written, before splitting
  std::uint32_t triangles = 0;
  std::uint32_t materials = 0;
};

// options: D3DXMESH_SYSTEMMEM or 0 (the mesh always lives in memory). device may be
// null. On failure returns E_FAIL and *error says where the file is wrong and what
// was expected there (without the file name).
Result LoadMeshFromXInMemory(const std::uint8_t* data, std::size_t size, std::uint32_t options,
                             Device* device, std::vector<XMaterial>* materials,
                             std::unique_ptr<Mesh>* mesh, std::string* error,
                             XLoadSummary* summary = nullptr);

// The merge without the Mesh object (prepared_assets.h); fails as the above.
struct PreparedMesh;
Result PrepareMeshFromX(const std::uint8_t* data, std::size_t size, PreparedMesh* out,
                        std::string* error);

// The same from a file; the error then starts with the file name. While the start's
// store is open (prepared_assets.h) the merge is kept per file.
Result LoadMeshFromX(const std::string& path, std::uint32_t options, Device* device,
                     std::vector<XMaterial>* materials, std::unique_ptr<Mesh>* mesh,
                     std::string* error, XLoadSummary* summary = nullptr);

// "C:\\a\\b.tga" -> "b.tga", "./x/y.png" -> "y.png".
std::string TextureBaseName(const std::string& name);

}  // namespace kv
