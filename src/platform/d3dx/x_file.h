// Reading an X file into its meshes, with their frame transforms and materials.
//
// Understands the header (versions 0302 and 0303; "txt ", "bin ", "tzip", "bzip";
// 32- or 64-bit floats) and the templates Frame, FrameTransformMatrix, Mesh,
// MeshNormals, MeshTextureCoords, MeshVertexColors, MeshMaterialList, Material and
// TextureFilename, plus references to named materials. Template declarations and
// every other object are skipped whole. Counts are checked against what the rest
// of the file can hold before anything is reserved. Turning the meshes into one
// drawable mesh is load_mesh_from_x's job.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d_types.h"

namespace kv {

// One material record of the loader's material buffer.
struct XMaterial {
  D3DMATERIAL8 material;
  std::string textureFilename;  // as written in the file; empty when none
};

struct XMeshPart {
  std::string name;
  std::vector<Vector3f> positions;
  std::vector<std::uint32_t> faceSizes;    // corners of each face
  std::vector<std::uint32_t> faceIndices;  // all faces' corners, one after another
  std::vector<Vector3f> normals;
  std::vector<std::uint32_t> normalIndices;     // like faceIndices; empty: no usable normals
  std::vector<std::array<float, 2>> texCoords;  // one per position, or empty
  std::vector<std::uint32_t> colours;           // ARGB, one per position, or empty
  std::vector<std::uint32_t> faceMaterials;     // one per face, or empty
  std::vector<XMaterial> materials;
  Matrix transform;  // the enclosing frames' transforms, innermost first
};

struct XFileContent {
  std::string format;   // "txt", "bin", "tzip" or "bzip"
  std::string version;  // "0302", "0303"
  int floatBits = 32;
  std::uint32_t frames = 0;
  std::vector<XMeshPart> meshes;  // in file order
};

// Parses a whole file held in memory. On failure *error gives the position (line
// for text, byte offset for binary) and what was expected there.
bool ParseXFile(const std::uint8_t* data, std::size_t size, XFileContent* out, std::string* error);

}  // namespace kv
