// Merging the meshes of an X file into one Mesh.
#include "platform/d3dx/load_mesh_from_x.h"

#include <cmath>
#include <unordered_map>

#include "platform/d3dx/d3dx_math.h"
#include "platform/d3dx/prepared_assets.h"
#include "platform/image/image_decode.h"

namespace kv {
namespace {

// Transpose of the inverse: what carries normals through a frame transform.
Matrix NormalMatrix(const Matrix& m) {
  Matrix inv, out;
  // A normal needs the inverse transpose to stay perpendicular when a frame scales unevenly: a
  // scale of (2, 1, 1) carries normals by (0.5, 1, 1). A singular transform has no inverse, so its
  // own matrix is used instead.
  if (!MatrixInverse(&inv, nullptr, m)) return m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] = inv.m[j][i];
  return out;
}

XMaterial GreyMaterial() {
  XMaterial m;
  m.material.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
  return m;
}

}  // namespace

std::string TextureBaseName(const std::string& name) {
  // With no separator the name is returned whole; a name ending in one gives an empty string, as
  // substr may start exactly at the end.
  std::size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

namespace {

// Parses the file, then appends each mesh to shared local arrays. The caller's vectors are written
// only after the last failure check, so a failed merge leaves them as they were. materials, error
// and summary may be null; the other three outputs may not.
Result Merge(const std::uint8_t* data, std::size_t size, std::vector<XMaterial>* materials,
             std::vector<MeshVertex>* outVertices, std::vector<std::uint32_t>* outIndices,
             std::vector<std::uint32_t>* outAttributes, std::string* error,
             XLoadSummary* summary) {
  XFileContent file;
  if (!ParseXFile(data, size, &file, error)) return E_FAIL;
  if (file.meshes.empty()) {
    if (error) *error = "the file holds no Mesh object";
    return E_FAIL;
  }
  // Must be known before the merging loop: a mesh without materials needs a grey entry even if the
  // first mesh that has some comes later. If no mesh has any, the list stays empty and every
  // triangle gets attribute 0.
  bool anyMaterials = false;
  for (const XMeshPart& p : file.meshes) anyMaterials |= !p.materials.empty();

  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices, attributes;
  std::vector<XMaterial> mats;
  XLoadSummary s;
  s.format = file.format;
  s.version = file.version;
  s.floatBits = file.floatBits;
  s.frames = file.frames;
  s.meshes = static_cast<std::uint32_t>(file.meshes.size());
  for (const XMeshPart& p : file.meshes) {
    // These three offsets are taken before this mesh adds anything. If earlier meshes left two
    // materials, materialBase is 2 and a face with material 1 gets attribute 3.
    const std::uint32_t base = static_cast<std::uint32_t>(vertices.size());
    const std::size_t firstIndex = indices.size();
    const std::uint32_t materialBase = static_cast<std::uint32_t>(mats.size());
    for (const XMaterial& m : p.materials) {
      mats.push_back(m);
      mats.back().textureFilename = TextureBaseName(m.textureFilename);
    }
    if (anyMaterials && p.materials.empty()) mats.push_back(GreyMaterial());
    const bool fileNormals = !p.normalIndices.empty();
    const Matrix normalMatrix = NormalMatrix(p.transform);
    // One vertex per distinct (position, normal) pair the faces use.
    std::unordered_map<std::uint64_t, std::uint32_t> made;
    auto vertexFor = [&](std::uint32_t corner) {
      const std::uint32_t pi = p.faceIndices[corner];
      const std::uint32_t ni = fileNormals ? p.normalIndices[corner] : 0;
      // Position index in the high half, normal index in the low half. Without file normals the
      // low half is 0, so each position yields a single vertex. The map is made anew per mesh,
      // since these indices count from zero in each.
      const std::uint64_t key = (std::uint64_t(pi) << 32) | ni;
      auto found = made.find(key);
      if (found != made.end()) return found->second;
      MeshVertex v{};
      Vector3f pos = Vec3TransformCoord(p.positions[pi], p.transform);
      v.x = pos.x;
      v.y = pos.y;
      v.z = pos.z;
      if (fileNormals) {
        Vector3f n;
        Vec3Normalize(&n, Vec3TransformNormal(p.normals[ni], normalMatrix));
        v.nx = n.x;
        v.ny = n.y;
        v.nz = n.z;
      }
      // A position without a coordinate pair keeps the zeros from the initialisation above.
      if (pi < p.texCoords.size()) {
        v.u = p.texCoords[pi][0];
        v.v = p.texCoords[pi][1];
      }
      const std::uint32_t index = static_cast<std::uint32_t>(vertices.size());
      vertices.push_back(v);
      made.emplace(key, index);
      return index;
    };
    std::size_t corner = 0;
    for (std::size_t f = 0; f < p.faceSizes.size(); ++f) {
      const std::uint32_t n = p.faceSizes[f];
      std::uint32_t attribute = 0;
      if (!p.materials.empty())
        attribute = materialBase + p.faceMaterials[f];
      else if (anyMaterials)
        attribute = materialBase;
      if (n >= 3) {
        const std::uint32_t first = vertexFor(static_cast<std::uint32_t>(corner));
        // Fan around the first corner: five corners give (0,1,2), (0,2,3), (0,3,4), which is n - 2
        // triangles, each with its own attribute entry.
        for (std::uint32_t k = 1; k + 1 < n; ++k) {
          indices.push_back(first);
          indices.push_back(vertexFor(static_cast<std::uint32_t>(corner + k)));
          indices.push_back(vertexFor(static_cast<std::uint32_t>(corner + k + 1)));
          attributes.push_back(attribute);
        }
        s.triangles += n - 2;
      }
      // Advances for faces under three corners too; they add no triangle, but their corners still
      // occupy places in faceIndices.
      corner += n;
      ++s.facesStored;
    }
    if (!fileNormals) {
      // ComputeSmoothNormals counts from the start of the array it is given, so indices are
      // rebased: with base 100, index 103 becomes 3. Passing only this mesh's vertices keeps its
      // normals from blending with those of other meshes.
      std::vector<std::uint32_t> local(indices.begin() + firstIndex, indices.end());
      for (std::uint32_t& i : local) i -= base;
      ComputeSmoothNormals(vertices.data() + base, vertices.size() - base, local.data(),
                           local.size());
    }
  }
  // Reached when every face has fewer than three corners or there are no faces.
  if (attributes.empty()) {
    if (error) *error = "the file's meshes hold no triangles";
    return E_FAIL;
  }
  s.materials = static_cast<std::uint32_t>(mats.size());
  if (materials) *materials = std::move(mats);
  *outVertices = std::move(vertices);
  *outIndices = std::move(indices);
  *outAttributes = std::move(attributes);
  if (summary) *summary = s;
  return S_OK;
}

}  // namespace

Result PrepareMeshFromX(const std::uint8_t* data, std::size_t size, PreparedMesh* out,
                        std::string* error) {
  return Merge(data, size, &out->materials, &out->vertices, &out->indices, &out->attributes,
               error, nullptr);
}

Result LoadMeshFromXInMemory(const std::uint8_t* data, std::size_t size, std::uint32_t, Device*,
                             std::vector<XMaterial>* materials, std::unique_ptr<Mesh>* mesh,
                             std::string* error, XLoadSummary* summary) {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices, attributes;
  const Result r = Merge(data, size, materials, &vertices, &indices, &attributes, error, summary);
  // Returning here leaves *mesh untouched, since the new Mesh is built only after a successful
  // merge.
  if (Failed(r)) return r;
  *mesh = std::make_unique<Mesh>(std::move(vertices), std::move(indices), std::move(attributes));
  return S_OK;
}

Result LoadMeshFromX(const std::string& path, std::uint32_t options, Device* device,
                     std::vector<XMaterial>* materials, std::unique_ptr<Mesh>* mesh,
                     std::string* error, XLoadSummary* summary) {
  PreparedAssets& kept = PreparedAssets::Shared();
  FileIdentity file;
  // A summary is asked for by tests and tools only, which the store does not serve.
  const bool keep = !summary && mesh && kept.IsOpen() && IdentifyFile(path, &file);
  // file is filled in only when keep is true, so the lookup depends on it.
  std::shared_ptr<const PreparedMesh> prepared = keep ? kept.FindMesh(path, file) : nullptr;
  if (!prepared) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, &bytes, error)) return E_FAIL;
    std::string why;
    // Without the store, the mesh is built directly and its arrays are moved, not copied.
    if (!keep) {
      Result r = LoadMeshFromXInMemory(bytes.data(), bytes.size(), options, device, materials,
                                       mesh, &why, summary);
      if (Failed(r) && error) *error = path + ": " + why;
      return r;
    }
    auto made = std::make_shared<PreparedMesh>();
    if (Failed(PrepareMeshFromX(bytes.data(), bytes.size(), made.get(), &why))) {
      if (error) *error = path + ": " + why;
      return E_FAIL;
    }
    // The store gets its pointer before made is moved from on the next line.
    kept.KeepMesh(file, made);
    prepared = std::move(made);
  }
  // Copies, because the prepared mesh is const and may be shared with the store; each caller can
  // then edit its own Mesh and materials.
  if (materials) *materials = prepared->materials;
  *mesh = std::make_unique<Mesh>(prepared->vertices, prepared->indices, prepared->attributes);
  return S_OK;
}

}  // namespace kv
