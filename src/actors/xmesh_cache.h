// The table of loaded X files: each distinct file once per device lifetime.
//
// An entry owns the mesh, its materials (ambient replaced by diffuse), one texture
// per material (null where none loads) and the loader's material records. Entries
// are appended in order of first use and never removed singly; Release empties the
// table. Lookup is by exact, case-sensitive file name. A file that cannot be read
// ends the program through FatalError, after the loader's detail on standard error;
// so does a 101st distinct file (the table has 100 entries). Depends on the d3dx
// mesh loader, the texture loader and math/mat4d.h for the load-time turn.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/d3d_types.h"
#include "platform/d3dx/load_mesh_from_x.h"
#include "platform/d3dx/mesh.h"
#include "platform/device.h"
#include "platform/texture.h"

namespace kv {

struct XMeshEntry {
  std::string name;
  std::unique_ptr<Mesh> mesh;
  std::vector<D3DMATERIAL8> materials;
  std::vector<std::unique_ptr<Texture>> textures;
  std::vector<Texture*> texturePointers;  // the same textures, borrowed, for XMesh
  std::vector<XMaterial> materialInfo;

  // Reads `name` from the folder "xfiles" and prepares the entry: materials and
  // textures, attribute sort, the 3.14-radian turn about +Y of every vertex, then
  // smooth normals. Throws FatalError when the file cannot be loaded.
  void LoadXFile(const std::string& name, Device* device);
  // Frees what the entry owns.
  void Release();
};

class XMeshCache {
 public:
  static constexpr int kCapacity = 100;

  XMeshCache() = default;
  ~XMeshCache() { Release(); }
  XMeshCache(const XMeshCache&) = delete;
  XMeshCache& operator=(const XMeshCache&) = delete;

  // Index of the first entry named exactly `name`, or -1.
  int Find(const std::string& name) const;
  // The entry for `name`, loading it first when absent. Throws FatalError on a file
  // that cannot be loaded and when the table is full.
  const XMeshEntry& Acquire(const std::string& name, Device* device);
  int Count() const { return static_cast<int>(entries_.size()); }
  const XMeshEntry& At(int index) const { return *entries_[index]; }
  // Releases every entry and empties the table.
  void Release();

 private:
  // Entries are kept by pointer so that what XMesh borrows never moves.
  std::vector<std::unique_ptr<XMeshEntry>> entries_;
};

}  // namespace kv
