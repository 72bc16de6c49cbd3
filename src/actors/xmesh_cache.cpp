// Loading, preparing and releasing X-file entries.
#include "actors/xmesh_cache.h"

#include <cstdio>

#include "assets/fatal_error.h"
#include "assets/scoped_directory.h"
#include "math/mat4d.h"
#include "platform/d3dx/texture_from_file.h"

namespace kv {
namespace {

// Loads X files on first request and keeps them for sharing. Acquire looks a name up and, when it
// is absent, has a new entry read the file, gather materials and textures, sort, turn the vertices
// and compute normals before it joins the table. Failures to read the mesh, and a full table, go
// through this function and throw; a texture that fails to load only prints a message.
[[noreturn]] void FailedToLoad(const std::string& name, const std::string& detail) {
  // The loader's own messages already begin with the file name.
  if (detail.compare(0, name.size() + 1, name + ":") == 0)
    std::fprintf(stderr, "X file %s\n", detail.c_str());
  else
    std::fprintf(stderr, "X file %s: %s\n", name.c_str(), detail.c_str());
  throw FatalError(1, FatalError::Show::MessageBox, "Error", "Error read X file   " + name);
}

}  // namespace

void XMeshEntry::LoadXFile(const std::string& fileName, Device* device) {
  // Emptying first matters because the loops below append; a second load would otherwise keep the
  // old materials.
  Release();
  name = fileName;
  // The folder stays current until the function returns, so the texture files are looked up there
  // too.
  ScopedDirectory folder("xfiles");
  if (!folder.Entered()) FailedToLoad(fileName, "cannot enter the folder \"xfiles\"");
  std::string error;
  if (Failed(LoadMeshFromX(fileName, D3DXMESH_SYSTEMMEM, device, &materialInfo, &mesh, &error)))
    FailedToLoad(fileName, error);

  for (const XMaterial& info : materialInfo) {
    D3DMATERIAL8 m = info.material;
    m.ambient = m.diffuse;
    materials.push_back(m);
    std::unique_ptr<Texture> texture;
    if (!info.textureFilename.empty()) {
      std::string why;
      if (Failed(CreateTextureFromFile(device, info.textureFilename, &texture, &why)))
        std::fprintf(stderr, "X file %s: texture not loaded, drawn without: %s\n", fileName.c_str(),
                     why.c_str());
    }
    // Pushed even when null, so index i means the same material and texture in each list. The
    // pointer is taken before the move below, which leaves the local one null.
    texturePointers.push_back(texture.get());
    textures.push_back(std::move(texture));
  }

  // Sorting by attribute groups the faces of each material, which suits drawing subset by subset.
  mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT);

  // The system's meshes face the other way: every vertex is turned by 3.14 radians
  // (not pi) about the vertical axis, as the scene's placements expect.
  const Mat4d turn = MakeRotation(Vec3(0.0f, 1.0f, 0.0f), 3.14);
  std::uint8_t* bytes = nullptr;
  VertexBuffer* vb = mesh->GetVertexBuffer();
  if (Succeeded(vb->Lock(0, 0, &bytes))) {
    const std::uint32_t stride = mesh->VertexStride();
    for (std::uint32_t i = 0; i < mesh->NumVertices(); ++i) {
      // The position is taken as the first three floats of a vertex; the stride steps over the
      // rest. As 3.14 falls short of pi, a vertex at x = 100 ends about 0.16 off the axis in z.
      float* p = reinterpret_cast<float*>(bytes + std::size_t(i) * stride);
      const Vec3 turned = TransformPoint(Vec3(p[0], p[1], p[2]), turn);
      p[0] = turned.x;
      p[1] = turned.y;
      p[2] = turned.z;
    }
    vb->Unlock();
  }
  // Computed last because the loop turned only positions, and normals must follow the final ones.
  ComputeNormals(mesh.get());
}

void XMeshEntry::Release() {
  materials.clear();
  texturePointers.clear();
  textures.clear();
  mesh.reset();
  materialInfo.clear();
}

int XMeshCache::Find(const std::string& name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i]->name == name) return static_cast<int>(i);
  return -1;
}

const XMeshEntry& XMeshCache::Acquire(const std::string& name, Device* device) {
  int index = Find(name);
  if (index < 0) {
    // Only a new name meets this limit; with 100 entries loaded, a known name is still returned.
    if (Count() >= kCapacity)
      FailedToLoad(name,
                   "the mesh table is full (" + std::to_string(kCapacity) + " distinct files)");
    auto entry = std::make_unique<XMeshEntry>();
    entry->LoadXFile(name, device);
    // Added only after loading succeeds, so a throw leaves no half-filled entry in the table.
    entries_.push_back(std::move(entry));
    index = Count() - 1;
  }
  return *entries_[index];
}

void XMeshCache::Release() {
  for (auto& e : entries_) e->Release();
  entries_.clear();
}

}  // namespace kv
