// A tiny writer of .mdl model files for tests, and a temporary model folder.
//
// Fixtures describe bones, controllers, clips with their value streams,
// textures, skins and body parts; Write() lays them out as the loader reads
// them and reports where the tables went, so damaged-file tests can corrupt a
// chosen field. Only fields the system reads are written; the rest stay zero.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::test {

using Stream = std::vector<std::uint16_t>;  // value-stream entries, headers included

// A run header entry: `valid` stored values covering `total` frames.
inline std::uint16_t RunHeader(int valid, int total) {
  return static_cast<std::uint16_t>(valid | (total << 8));
}
inline std::uint16_t Value(int v) {
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
}

struct FixtureBone {
  int parent = -1;
  std::array<int, 6> controllers{{-1, -1, -1, -1, -1, -1}};
  std::array<float, 6> values{};
  std::array<float, 6> scales{{1, 1, 1, 1, 1, 1}};
};

struct FixtureController {
  int type = 8;
  float start = 0, end = 0;
  int number = 0;
};

struct FixtureSequence {
  std::string name;
  float fps = 10;
  int frames = 1;
  int motionBits = 0, motionBone = 0;
  int blendCount = 1;
  std::array<int, 2> blendType{};
  std::array<float, 2> blendStart{}, blendEnd{};
  int group = 0;
  // streams[set][bone][channel]; an empty stream is written as offset 0. Missing sets,
  // bones or channels are empty.
  std::vector<std::vector<std::array<Stream, 6>>> streams;
};

struct FixtureTexture {
  std::string name;
  int flags = 0, width = 64, height = 64;
};

struct FixtureVertexEntry {
  int vertex = 0, normal = 0, s = 0, t = 0;
};
struct FixtureCommand {
  bool fan = false;
  std::vector<FixtureVertexEntry> vertices;
};
struct FixtureMesh {
  int skinRef = 0;
  int normalCount = 0;
  std::vector<FixtureCommand> commands;
};
struct FixturePoint {
  int bone = 0;
  float x = 0, y = 0, z = 0;
};
struct FixtureSubmodel {
  std::vector<FixturePoint> vertices, normals;
  std::vector<FixtureMesh> meshes;
};
struct FixtureBodyPart {
  int base = 1;
  std::vector<FixtureSubmodel> submodels;
};

// Where Write() put things, as byte offsets into the main file.
struct FixtureLayout {
  std::int64_t bones = 0, controllers = 0, sequences = 0, groups = 0, textures = 0, skins = 0,
               bodyParts = 0, firstSubmodel = 0, firstMesh = 0, firstCommands = 0, firstRecords = 0,
               firstStream = 0, size = 0;
};

struct FixtureModel {
  std::vector<FixtureBone> bones;
  std::vector<FixtureController> controllers;
  std::vector<FixtureSequence> sequences;
  int groupCount = 1;
  std::vector<FixtureTexture> textures;  // none: the textures are in a companion file
  std::vector<std::vector<int>> skins;   // rows of texture indices
  std::vector<FixtureBodyPart> bodyParts;

  std::vector<std::uint8_t> Write(FixtureLayout* layout = nullptr) const;
  // Sequence-group file n: its clips' animation records and streams after a 76-byte header.
  std::vector<std::uint8_t> WriteGroup(int group) const;
  // A companion texture file holding only textures and skins.
  static std::vector<std::uint8_t> WriteTextureFile(const std::vector<FixtureTexture>& textures,
                                                    const std::vector<std::vector<int>>& skins);
};

// Byte patching for damaged-file cases.
void PutI32(std::vector<std::uint8_t>& bytes, std::int64_t at, std::int32_t v);
void PutI16(std::vector<std::uint8_t>& bytes, std::int64_t at, std::int16_t v);
std::int32_t GetI32(const std::vector<std::uint8_t>& bytes, std::int64_t at);

// A temporary installation folder with a "model" subfolder, removed on destruction.
// Enter() makes it the current directory until the returned guard ends.
class ModelFolder {
 public:
  ModelFolder();
  ~ModelFolder();
  ModelFolder(const ModelFolder&) = delete;
  ModelFolder& operator=(const ModelFolder&) = delete;

  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  void CopyFrom(const std::string& path, const std::string& name) const;
  const std::string& Root() const { return root_; }

 private:
  std::string root_;
};

// A two-bone model with one strip and one fan, a clip "idle" of 11 frames at 10 fps
// with run-length streams, a clip "walk", and one texture: the base for most tests.
FixtureModel TwoBoneModel();

}  // namespace kv::test
