// Every X file of the shared corpus (files written by other people's tools) loads and
// agrees with the independent oracles beside it: faces as stored, triangles after
// splitting, materials, meshes and frames; and the textures it names decode.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/d3dx/load_mesh_from_x.h"
#include "platform/image/image_decode.h"

namespace kv {
namespace {

const std::string kCorpus = KELVARA_SOURCE_DIR "/../shared/corpus/x/";

std::string ReadText(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A count from the "totals" object of an oracle file, or -1.
long OracleTotal(const std::string& json, const std::string& key) {
  std::size_t at = json.find("\"totals\"");
  if (at == std::string::npos) return -1;
  std::smatch m;
  std::string rest = json.substr(at);
  if (!std::regex_search(rest, m, std::regex("\"" + key + "\": (\\d+)"))) return -1;
  return std::stol(m[1]);
}

// A line such as "Faces:              2256" of an importer's raw report, or -1.
long RawCount(const std::string& text, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(key + ":\\s+(\\d+)"))) return -1;
  return std::stol(m[1]);
}

struct CorpusFile {
  const char* name;
  const char* format;
  int textures;  // how many of its materials name a texture that must load
};

const CorpusFile kFiles[] = {
    {"test.x", "txt", 1},
    {"test_cube_text.x", "txt", 0},
    {"test_cube_binary.x", "bin", 0},
    {"test_cube_compressed.x", "bzip", 0},
    {"kwxport_test_cubewithvcolors.x", "txt", 3},
    {"anim_test.x", "txt", 0},
    {"BCN_Epileptic.X", "txt", 0},
    {"fromtruespace_bin32.x", "bin", 0},
    {"tiger.x", "txt", 1},
    {"heli.x", "txt", 0},
    {"cell.x", "txt", 3},
    {"teapot.x", "bin", 0},
    {"tiny.x", "txt", 1},
};

class XCorpus : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(XCorpus, LoadsAndAgreesWithOracles) {
  if (!std::ifstream(kCorpus + "test.x")) GTEST_SKIP() << "no corpus at " << kCorpus;
  const CorpusFile& c = GetParam();
  const std::string path = kCorpus + c.name;
  std::vector<XMaterial> materials;
  std::unique_ptr<Mesh> mesh;
  std::string error;
  XLoadSummary s;
  ASSERT_EQ(LoadMeshFromX(path, D3DXMESH_SYSTEMMEM, nullptr, &materials, &mesh, &error, &s), S_OK)
      << error;
  EXPECT_EQ(s.format, c.format);
  EXPECT_EQ(mesh->NumFaces(), s.triangles);
  EXPECT_EQ(materials.size(), s.materials);
  const std::string oracle = ReadText(path + ".oracle.json");
  const std::string raw = ReadText(path + ".assimp-raw.txt");
  if (!oracle.empty()) {
    EXPECT_EQ(long(s.facesStored), OracleTotal(oracle, "faces"));
    EXPECT_EQ(long(s.triangles), OracleTotal(oracle, "triangles"));
    EXPECT_EQ(long(s.materials), OracleTotal(oracle, "materials"));
    EXPECT_EQ(long(s.meshes), OracleTotal(oracle, "meshes"));
    EXPECT_EQ(long(s.frames), OracleTotal(oracle, "frames"));
  } else {
    // Binary files: the importer's raw counts (it stores triangles only here).
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(long(s.facesStored), RawCount(raw, "Faces"));
    EXPECT_EQ(long(s.triangles), RawCount(raw, "Faces"));
    EXPECT_EQ(long(s.materials), RawCount(raw, "Materials"));
  }
  // Every vertex index is in range and every face's subset names a material.
  for (std::uint32_t i : mesh->Indices()) ASSERT_LT(i, mesh->NumVertices());
  for (std::uint32_t a : mesh->Attributes())
    if (!materials.empty()) {
      ASSERT_LT(a, materials.size());
    }
  // The textures the file names lie beside it under their base names and decode.
  int loaded = 0;
  for (const XMaterial& m : materials) {
    if (m.textureFilename.empty()) continue;
    EXPECT_EQ(m.textureFilename.find_first_of("/\\"), std::string::npos) << m.textureFilename;
    Image img;
    std::string why;
    EXPECT_TRUE(LoadImageFile(kCorpus + m.textureFilename, &img, nullptr, &why)) << why;
    ++loaded;
  }
  EXPECT_EQ(loaded, c.textures);
}

INSTANTIATE_TEST_SUITE_P(Corpus, XCorpus, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<CorpusFile>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace kv
