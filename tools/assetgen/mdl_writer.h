// Writer of the system's binary animated-model format (.mdl): a main file, an
// optional companion texture file and optional sequence-group files.
//
// The caller describes the model in plain structures (bones with their rest values,
// clips as per-frame channel values, textures, body parts with submodels and meshes);
// the writer chooses channel scales, run-length encodes the value streams, lays out
// every table and writes little-endian bytes with all unused fields zero. It checks
// the format's limits and returns a message naming the file when a limit is broken.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gen_math.h"

namespace kv::assetgen {

// Channel order of a bone: position X, Y, Z, rotation X, Y, Z (radians).
using Channels = std::array<float, 6>;

struct MdlBoneDesc {
  std::string name;
  int parent = -1;
  Channels rest{};  // rest position (relative to the parent) and rest rotation
};

struct MdlClipDesc {
  std::string name;
  float fps = 10;
  int group = 0;  // 0: main file; n >= 1: the nth sequence-group file
  int motionBits = 0;
  int motionBone = 0;
  // frames[f][bone] = absolute channel values of that bone in frame f.
  std::vector<std::vector<Channels>> frames;
};

struct MdlTextureDesc {
  std::string name;  // file name beside the model
  int flags = 0;
  int width = 0, height = 0;
};

struct MdlVertexRef {
  std::int16_t vertex, normal, s, t;
};

// One triangle command: a strip (fan == false) or fan of at least three vertices.
struct MdlCommand {
  bool fan = false;
  std::vector<MdlVertexRef> refs;
};

struct MdlMeshDesc {
  int skinRef = 0;
  int triangleCount = 0;
  int normalCount = 0;  // normals of this mesh follow the previous meshes' normals
  std::vector<MdlCommand> commands;
};

struct MdlSubmodelDesc {
  std::string name;
  std::vector<V3> vertices;  // in the space of their bone
  std::vector<std::uint8_t> vertexBones;
  std::vector<V3> normals;
  std::vector<std::uint8_t> normalBones;
  std::vector<MdlMeshDesc> meshes;
};

struct MdlBodyPartDesc {
  std::string name;
  std::vector<MdlSubmodelDesc> submodels;
};

struct MdlModelDesc {
  std::string name;  // main file name, such as "bear_intro.mdl"
  std::vector<MdlBoneDesc> bones;
  std::vector<MdlClipDesc> clips;
  std::vector<MdlTextureDesc> textures;
  std::vector<std::vector<std::int16_t>> skins;  // rows of texture indices
  std::vector<MdlBodyPartDesc> bodyParts;
  bool separateTextureFile = false;  // textures and skins go to the companion "<name>T.mdl"
};

// Writes the main file, the companion texture file and the sequence-group files
// into dir. Returns false with *error set when a limit of the format is exceeded or a
// file cannot be written.
bool WriteMdl(const std::string& dir, const MdlModelDesc& model, std::string* error);

// Names of the files WriteMdl writes for the model, main file first.
std::vector<std::string> MdlFileNames(const MdlModelDesc& model);

}  // namespace kv::assetgen
