// The X-file reader on files written here: the templates and their quirks in text,
// the same content in binary with 64-bit floats and in both MSZIP encodings (with the
// dictionary carried across blocks), malformed files with the detail they get, and
// truncated or corrupted corpus files that must fail cleanly.
#include "platform/d3dx/x_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx/load_mesh_from_x.h"
#include "platform/image/image_decode.h"

namespace kv {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes FromText(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Two frames: the outer scales by 2, the inner moves by (10, 0, 0). The mesh has a
// pentagon and a triangle, normals indexed apart from the positions (so the shared
// corner splits), texture coordinates, and one material index for two faces.
const char kScene[] = R"(xof 0303txt 0032
// comment
# another comment
template Unused { <11111111-2222-3333-4444-555555555555> DWORD x; [...] }
Header { 1; 0; 1; }
Material Shared { 1.0;0.5;0.25;1.0;; 8.0; 0.1;0.1;0.1;; 0.0;0.0;0.0;;
  TextureFilename { "..\\maps\\shared.png"; } }
Frame Outer {
  FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }
  Frame Inner {
    FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
    Unknown { 1; 2; Nested { "}"; { Shared } } }
    Mesh Shape {
      6;
      0;0;0;, 1;0;0;, 1;1;0;, 0.5;1.5;0;, 0;1;0;, 0;0;1;;
      2;
      5;0,1,2,3,4;,
      3;0,4,5;;
      MeshNormals { 2; 0;0;-1;, -1;0;0;; 2; 5;0,0,0,0,0;, 3;1,1,1;; }
      MeshTextureCoords { 6; 0;0;, 1;0;, 1;1;, 0.5;1;, 0;1;, 0.25;0.25;; }
      MeshMaterialList { 2; 1; 1;; {Shared} Material Red { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; } }
      SkinWeights { "bone"; 0; ; ; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
    }
  }
}
)";

void CheckScene(const std::vector<XMaterial>& mats, const Mesh& mesh, const XLoadSummary& s) {
  EXPECT_EQ(s.frames, 2u);
  EXPECT_EQ(s.meshes, 1u);
  EXPECT_EQ(s.facesStored, 2u);
  EXPECT_EQ(s.triangles, 4u);  // 3 from the pentagon, 1 triangle
  ASSERT_EQ(mats.size(), 2u);
  EXPECT_EQ(mats[0].textureFilename, "shared.png");
  EXPECT_FLOAT_EQ(mats[0].material.diffuse.g, 0.5f);
  EXPECT_FLOAT_EQ(mats[0].material.power, 8.0f);
  EXPECT_FLOAT_EQ(mats[1].material.diffuse.r, 1.0f);
  EXPECT_EQ(mats[1].textureFilename, "");
  ASSERT_EQ(mesh.NumFaces(), 4u);
  // Fewer material indices than faces: the last one holds for the rest.
  for (std::uint32_t a : mesh.Attributes()) EXPECT_EQ(a, 1u);
  // Positions 0 and 4 are used with two different normals each: 6 positions, 8 vertices.
  ASSERT_EQ(mesh.NumVertices(), 8u);
  const MeshVertex* v = mesh.Vertices();
  // Vertex (1, 1, 0) through inner then outer: (1 + 10) * 2 = 22, 1 * 2 = 2.
  bool found = false;
  for (std::uint32_t i = 0; i < mesh.NumVertices(); ++i)
    if (std::fabs(v[i].x - 22) < 1e-5f && std::fabs(v[i].y - 2) < 1e-5f) {
      found = true;
      EXPECT_FLOAT_EQ(v[i].u, 1.0f);
      EXPECT_FLOAT_EQ(v[i].nz, -1.0f);  // the file's normal, still unit after the scale
    }
  EXPECT_TRUE(found);
  // The fan of the pentagon: (0,1,2), (0,2,3), (0,3,4).
  EXPECT_EQ(mesh.Indices()[3], mesh.Indices()[0]);
  EXPECT_EQ(mesh.Indices()[4], mesh.Indices()[2]);
}

TEST(XFile, TextTemplatesFramesAndReferences) {
  const Bytes f = FromText(kScene);
  std::vector<XMaterial> mats;
  std::unique_ptr<Mesh> mesh;
  std::string err;
  XLoadSummary s;
  ASSERT_EQ(LoadMeshFromXInMemory(f.data(), f.size(), 0, nullptr, &mats, &mesh, &err, &s), S_OK)
      << err;
  EXPECT_EQ(s.format, "txt");
  CheckScene(mats, *mesh, s);
}

// A writer for the binary encoding.
class BinaryX {
 public:
  explicit BinaryX(bool doubles) : doubles_(doubles) {
    const std::string h = doubles ? "xof 0302bin 0064" : "xof 0303bin 0032";
    bytes.assign(h.begin(), h.end());
  }
  BinaryX& Name(const std::string& s) {
    Token(1);
    Dword(static_cast<std::uint32_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  BinaryX& String(const std::string& s) {
    Token(2);
    Dword(static_cast<std::uint32_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    Token(20);
    return *this;
  }
  BinaryX& Ints(const std::vector<std::uint32_t>& v) {
    Token(6);
    Dword(static_cast<std::uint32_t>(v.size()));
    for (std::uint32_t x : v) Dword(x);
    return *this;
  }
  BinaryX& Floats(const std::vector<double>& v) {
    Token(7);
    Dword(static_cast<std::uint32_t>(v.size()));
    for (double d : v) {
      if (doubles_) {
        std::uint8_t b[8];
        std::memcpy(b, &d, 8);
        bytes.insert(bytes.end(), b, b + 8);
      } else {
        float f = static_cast<float>(d);
        std::uint8_t b[4];
        std::memcpy(b, &f, 4);
        bytes.insert(bytes.end(), b, b + 4);
      }
    }
    return *this;
  }
  BinaryX& Open() { return Token(10); }
  BinaryX& Close() { return Token(11); }
  BinaryX& Token(std::uint16_t t) {
    bytes.push_back(t & 0xFF);
    bytes.push_back(t >> 8);
    return *this;
  }
  void Dword(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back((v >> (8 * i)) & 0xFF);
  }
  Bytes bytes;

 private:
  bool doubles_;
};

Bytes BinaryScene(bool doubles) {
  BinaryX b(doubles);
  // A template declaration: template Unused { <guid> DWORD x; }
  b.Token(31).Name("Unused").Open().Token(5);
  for (int i = 0; i < 16; ++i) b.bytes.push_back(0);
  b.Token(41).Name("x").Token(20).Close();
  b.Name("Material").Name("Shared").Open().Floats({1, 0.5, 0.25, 1, 8, 0.1, 0.1, 0.1, 0, 0, 0});
  b.Name("TextureFilename").Open().String("..\\maps\\shared.png").Close().Close();
  b.Name("Frame").Name("Outer").Open();
  b.Name("FrameTransformMatrix")
      .Open()
      .Floats({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1})
      .Close();
  b.Name("Frame").Name("Inner").Open();
  b.Name("FrameTransformMatrix")
      .Open()
      .Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1})
      .Close();
  b.Name("Unknown").Open().Ints({1, 2}).Name("Nested").Open().String("}").Close().Close();
  b.Name("Mesh").Name("Shape").Open().Ints({6});
  b.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0.5, 1.5, 0, 0, 1, 0, 0, 0, 1});
  b.Ints({2, 5, 0, 1, 2, 3, 4, 3, 0, 4, 5});
  b.Name("MeshNormals")
      .Open()
      .Ints({2})
      .Floats({0, 0, -1, -1, 0, 0})
      .Ints({2, 5, 0, 0, 0, 0, 0, 3, 1, 1, 1})
      .Close();
  b.Name("MeshTextureCoords")
      .Open()
      .Ints({6})
      .Floats({0, 0, 1, 0, 1, 1, 0.5, 1, 0, 1, 0.25, 0.25})
      .Close();
  b.Name("MeshMaterialList").Open().Ints({2, 1, 1});
  b.Open().Name("Shared").Close();
  b.Name("Material").Name("Red").Open().Floats({1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}).Close();
  b.Close();                  // material list
  b.Close().Close().Close();  // mesh, inner, outer
  return b.bytes;
}

// MSZIP: blocks of at most `block` bytes, each deflated with the previous block's
// output as its dictionary, as the format requires.
Bytes Compress(const Bytes& plain, const char* format, std::size_t block) {
  Bytes out(plain.begin(), plain.begin() + 16);
  std::memcpy(&out[8], format, 4);
  const std::uint32_t total = static_cast<std::uint32_t>(plain.size());
  for (int i = 0; i < 4; ++i) out.push_back((total >> (8 * i)) & 0xFF);
  std::size_t prev = 16;
  for (std::size_t at = 16; at < plain.size(); at += block) {
    const std::size_t n = std::min(block, plain.size() - at);
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (at > 16) deflateSetDictionary(&z, plain.data() + prev, static_cast<uInt>(at - prev));
    Bytes packed(deflateBound(&z, n) + 16);
    z.next_in = const_cast<Bytef*>(plain.data() + at);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    const std::size_t size = packed.size() + 2;
    out.push_back(n & 0xFF);
    out.push_back(n >> 8);
    out.push_back(size & 0xFF);
    out.push_back(size >> 8);
    out.push_back('C');
    out.push_back('K');
    out.insert(out.end(), packed.begin(), packed.end());
    prev = at;
  }
  return out;
}

TEST(XFile, BinaryAndCompressedEncodingsReadTheSame) {
  // Text padded past one block with repeats of the scene's own lines, so the second
  // block leans on the first one's output.
  std::string padded = kScene;
  for (int i = 0; i < 400; ++i)
    padded += "template Unused { <11111111-2222-3333-4444-555555555555> DWORD x; }\n";
  struct Case {
    const char* what;
    Bytes file;
    const char* format;
  } cases[] = {
      {"bin 32", BinaryScene(false), "bin"},
      {"bin 64", BinaryScene(true), "bin"},
      {"bzip", Compress(BinaryScene(true), "bzip", 64), "bzip"},
      {"tzip", Compress(FromText(padded), "tzip", 16384), "tzip"},
  };
  for (const Case& c : cases) {
    std::vector<XMaterial> mats;
    std::unique_ptr<Mesh> mesh;
    std::string err;
    XLoadSummary s;
    ASSERT_EQ(
        LoadMeshFromXInMemory(c.file.data(), c.file.size(), 0, nullptr, &mats, &mesh, &err, &s),
        S_OK)
        << c.what << ": " << err;
    EXPECT_EQ(s.format, c.format);
    SCOPED_TRACE(c.what);
    CheckScene(mats, *mesh, s);
  }
  // A block inflated without its dictionary would fail: damage the second block's
  // back-reference data and the loader says which block.
  Bytes broken = Compress(FromText(padded), "tzip", 16384);
  broken[broken.size() - 40] ^= 0xFF;
  std::string err;
  std::unique_ptr<Mesh> mesh;
  EXPECT_EQ(LoadMeshFromXInMemory(broken.data(), broken.size(), 0, nullptr, nullptr, &mesh, &err),
            E_FAIL);
  EXPECT_NE(err.find("block"), std::string::npos) << err;
}

TEST(XFile, MalformedFilesSayWhereAndWhat) {
  const std::string head = "xof 0303txt 0032\n";
  struct Case {
    std::string file;
    std::string expected;
  } cases[] = {
      {"xof", "header is incomplete"},
      {"xyz 0303txt 0032", "expected \"xof \""},
      {"xof 0201txt 0032", "version 0201"},
      {"xof 0303zip 0032", "encoding"},
      {"xof 0303txt 0016", "float size"},
      {head, "no Mesh"},
      {head + "Mesh {\n 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1; 3;0,1,7;;\n}\n",
       "line 4: face 0 uses vertex 7, but mesh (unnamed) has 3 vertices"},
      {head + "Mesh {\n 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1; 3;0,1,2;;\n", "'}' is missing"},
      {head + "Mesh {\n 4000000000;\n}\n", "more than the rest of the file can hold"},
      {head + "Mesh {\n 3; 0;0;zero;, 1;0;0;, 0;1;0;;\n}",
       "line 3: expected a vertex coordinate (a number), found name \"zero\""},
      {head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n MeshMaterialList { 1; 1; 0;; "
              "{Nowhere} } }",
       "{Nowhere} names no material"},
      {head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n MeshMaterialList { 1; 1; 4;; } }",
       "uses material 4, but the list has 1"},
      {head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n MeshNormals { 1; 0;0;1;; 1; "
              "3;0,0,5;; } }",
       "uses normal 5 of 1"},
      {head + "Mesh { 0; 0; }", "hold no triangles"},
      {head + "\"text\"", "line 2: expected a template or a data object"},
      {head + "Mesh { 1; \"never closed", "never closed"},
  };
  for (const Case& c : cases) {
    const Bytes f = FromText(c.file);
    std::unique_ptr<Mesh> mesh;
    std::string err;
    EXPECT_EQ(LoadMeshFromXInMemory(f.data(), f.size(), 0, nullptr, nullptr, &mesh, &err), E_FAIL)
        << c.file;
    EXPECT_NE(err.find(c.expected), std::string::npos)
        << "got: " << err << "\nwanted: " << c.expected;
    EXPECT_EQ(mesh, nullptr);
  }
  // Binary: offsets instead of lines; a list longer than the file is refused up front.
  BinaryX b(false);
  b.Name("Mesh").Open().Token(6).Dword(1u << 30);
  std::unique_ptr<Mesh> mesh;
  std::string err;
  EXPECT_EQ(LoadMeshFromXInMemory(b.bytes.data(), b.bytes.size(), 0, nullptr, nullptr, &mesh, &err),
            E_FAIL);
  EXPECT_NE(err.find("byte 28: list of 1073741824 values runs past the end"), std::string::npos)
      << err;
  // Frames nested beyond any exporter's depth are refused rather than recursed into.
  std::string deep = head;
  for (int i = 0; i < 300; ++i) deep += "Frame {";
  const Bytes d = FromText(deep);
  EXPECT_EQ(LoadMeshFromXInMemory(d.data(), d.size(), 0, nullptr, nullptr, &mesh, &err), E_FAIL);
  EXPECT_NE(err.find("nested more than"), std::string::npos) << err;
}

// Every prefix length tried on the small corpus files and a sample on the large ones,
// plus byte corruption of the binary ones: the loader must return, either way, without
// reading outside the file (run under a sanitizer to see that part).
TEST(XFile, TruncatedAndCorruptedCorpusFilesFailCleanly) {
  const std::string dir = KELVARA_SOURCE_DIR "/../shared/corpus/x/";
  if (!std::ifstream(dir + "test.x")) GTEST_SKIP() << "no corpus at " << dir;
  for (const char* name : {"test_cube_binary.x", "test_cube_compressed.x", "test_cube_text.x",
                           "teapot.x", "heli.x", "tiny.x"}) {
    Bytes whole;
    std::string err;
    ASSERT_TRUE(ReadFileBytes(dir + name, &whole, &err)) << err;
    const std::size_t step = whole.size() < 4096 ? 1 : whole.size() / 40;
    for (std::size_t cut = 0; cut < whole.size(); cut += step) {
      Bytes part(whole.begin(), whole.begin() + cut);
      std::unique_ptr<Mesh> mesh;
      Result r = LoadMeshFromXInMemory(part.data(), part.size(), 0, nullptr, nullptr, &mesh, &err);
      if (Failed(r)) {
        EXPECT_FALSE(err.empty()) << name << " cut at " << cut;
      }
    }
    if (whole[8] != 't') {
      std::uint32_t seed = 12345;
      for (int round = 0; round < 200; ++round) {
        Bytes bad = whole;
        for (int k = 0; k < 4; ++k) {
          seed = seed * 1664525u + 1013904223u;
          bad[16 + seed % (bad.size() - 16)] ^= static_cast<std::uint8_t>(seed >> 24 | 1);
        }
        std::unique_ptr<Mesh> mesh;
        LoadMeshFromXInMemory(bad.data(), bad.size(), 0, nullptr, nullptr, &mesh, &err);
      }
    }
  }
}

}  // namespace
}  // namespace kv
