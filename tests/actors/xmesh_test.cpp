// X-file meshes through the cache: sharing by exact name, the load-time turn, the
// materials and textures of an entry, the exact draw sequence, the texture-name test
// shared with sprites, and the fatal ending for an unreadable file.
#include "actors/xmesh.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "actors/device_matrices.h"
#include "actors/draw_recipes.h"
#include "actors/scene_context.h"
#include "actors/sprite.h"
#include "assets/fatal_error.h"
#include "assets/scoped_directory.h"
#include "assets/texture_cache.h"
#include "platform/image/png_codec.h"
#include "platform/recording_device.h"
#include "support/table_calls.h"

namespace kv {
namespace {

// Two triangles, the first corner at (1, 0, 0); two materials, one by reference, whose
// textures are named with a Windows folder and plainly.
const char kIce[] = R"(xof 0303txt 0032
Material Ice { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;
  TextureFilename { "C:\\art\\ice.png"; } }
Mesh {
  4; 1.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;0.0;1.0;, 0.0;0.0;0.0;;
  2; 3;0,1,2;, 3;0,2,3;;
  MeshMaterialList { 2; 2; 1, 0;;
    {Ice}
    Material { 0.2;0.4;0.6;0.5;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "rock.png"; } }
  }
}
)";
const char kBare[] = R"(xof 0303txt 0032
Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
)";

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string Cwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : "";
}

class XMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir("xmesh_fixture", 0755);
    ::mkdir("xmesh_fixture/xfiles", 0755);
    ::mkdir("xmesh_fixture/textures", 0755);
    WriteText("xmesh_fixture/xfiles/ice.x", kIce);
    WriteText("xmesh_fixture/xfiles/ICE.x", kIce);
    WriteText("xmesh_fixture/xfiles/bare.x", kBare);
    WriteText("xmesh_fixture/xfiles/broken.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;\n");
    const std::uint32_t px[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    std::string err;
    ASSERT_TRUE(WritePng("xmesh_fixture/xfiles/ice.png", px, 2, 2, &err)) << err;
    ASSERT_TRUE(WritePng("xmesh_fixture/textures/ice.png", px, 2, 2, &err)) << err;
    folder_ = std::make_unique<ScopedDirectory>("xmesh_fixture");
    ASSERT_TRUE(folder_->Entered());
    device_.SetCallLog(&log_);
  }
  void TearDown() override { folder_.reset(); }

  RecordingDevice device_;
  std::vector<std::string> log_;
  std::unique_ptr<ScopedDirectory> folder_;
  XMeshCache cache_;
  CurrentTextureName current_;
};

TEST_F(XMeshTest, EntriesAreSharedByExactName) {
  XMesh a, b, c;
  a.Attach("ice.x", cache_, &device_);
  b.Attach("ice.x", cache_, &device_);
  EXPECT_EQ(cache_.Count(), 1);
  EXPECT_EQ(a.mesh, b.mesh);
  EXPECT_EQ(a.textures, b.textures);
  c.Attach("ICE.x", cache_, &device_);
  EXPECT_EQ(cache_.Count(), 2);
  EXPECT_NE(c.mesh, a.mesh);
  EXPECT_EQ(cache_.Find("ICE.x"), 1);
  EXPECT_EQ(cache_.Find("Ice.x"), -1);
  // Attaching leaves the mesh's own material, placement and scale alone.
  XMesh d;
  d.scale = Vec3(2, 2, 2);
  d.material.diffuse.r = 0.25f;
  d.Attach("ice.x", cache_, &device_);
  EXPECT_EQ(d.scale.x, 2.0f);
  EXPECT_EQ(d.material.diffuse.r, 0.25f);
  EXPECT_EQ(d.name, "ice.x");
  cache_.Release();
  EXPECT_EQ(cache_.Count(), 0);
}

TEST_F(XMeshTest, LoadTurnsVerticesAndPreparesMaterials) {
  XMesh m;
  m.Attach("ice.x", cache_, &device_);
  ASSERT_NE(m.mesh, nullptr);
  // The first corner was (1, 0, 0): turned by 3.14 rad about +Y.
  const MeshVertex& v = m.mesh->Vertices()[0];
  EXPECT_NEAR(v.x, -1.0f, 1e-5f);
  EXPECT_NEAR(v.y, 0.0f, 1e-6f);
  EXPECT_NEAR(v.z, 0.0016f, 1e-5f);
  // Normals are recomputed after the turn: the vertex is shared by both faces, so its
  // normal is their normalised sum, turned with them (x goes to about -x, z to about -z).
  EXPECT_NEAR(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz, 1.0f, 1e-5f);
  ASSERT_EQ(m.materialCount, 2u);
  EXPECT_EQ(m.materialInfo[0].textureFilename, "ice.png");  // folder part stripped
  EXPECT_EQ(m.materialInfo[1].textureFilename, "rock.png");
  EXPECT_EQ(m.materials[1].ambient.b, 0.6f);  // ambient replaced by diffuse
  ASSERT_NE(m.textures[0], nullptr);
  EXPECT_EQ(m.textures[1], nullptr);  // rock.png is not there
  // Faces grouped by subset: the second face (material 0) now comes first.
  EXPECT_EQ(m.mesh->Attributes()[0], 0u);
  EXPECT_EQ(m.mesh->Attributes()[1], 1u);
  EXPECT_EQ(Cwd().substr(Cwd().size() - 13), "xmesh_fixture");
}

TEST_F(XMeshTest, DrawSendsTheMeshTablesAroundEachSubset) {
  XMesh m;
  m.Attach("ice.x", cache_, &device_);
  m.transform.position = Vec3(10, 20, 30);
  m.scale = Vec3(2, 3, 4);
  m.material.diffuse.a = 0.3f;
  device_.keepDrawState = true;
  log_.clear();
  m.Draw(&device_, current_);
  const std::vector<std::string> subset = testing::Calls({
      testing::TableCalls(kMeshSubsetStates),
      {"SetVertexShader(0x112)", "DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 4, 1)"},
  });
  const std::vector<std::string> want = testing::Calls({
      {"SetTransform(D3DTS_WORLD)"},
      testing::TableCalls(kMeshStates),
      {"SetMaterial(0.5, 0.5, 0.5, 1)", "SetTexture(0, ice.png)"},
      subset,
      {"SetMaterial(0.5, 0.5, 0.5, 1)",
       "SetTexture(0, null)"},  // rock.png: a different name, no texture
      subset,
      {"SetTransform(D3DTS_WORLD)", "SetMaterial(1, 1, 1, 1)"},
      testing::TableCalls(kMeshRestore),
  });
  EXPECT_EQ(log_, want);
  EXPECT_EQ(current_.Get(), "rock.png");
  // World = scale x orientation (identity here) x translation; reset afterwards.
  ASSERT_EQ(device_.draws.size(), 2u);
  const Matrix& w = device_.draws[0].state.world;
  EXPECT_EQ(w.m[0][0], 2.0f);
  EXPECT_EQ(w.m[1][1], 3.0f);
  EXPECT_EQ(w.m[2][2], 4.0f);
  EXPECT_EQ(w.m[3][0], 10.0f);
  EXPECT_EQ(w.m[3][2], 30.0f);
  EXPECT_EQ(device_.State().world.m[3][0], 0.0f);
  EXPECT_EQ(device_.State().material.ambient.r, 1.0f);
  // Drawn again, the last name is still bound, so the first subset binds; the second
  // does not, because its name is now current.
  log_.clear();
  current_.Set("ice.png");
  m.Draw(&device_, current_);
  int binds = 0;
  for (const std::string& line : log_) binds += line.rfind("SetTexture(", 0) == 0;
  EXPECT_EQ(binds, 1);
}

TEST_F(XMeshTest, OrientationMapsLocalAxesOntoTheFrame) {
  Transform t;
  t.axisZ = Vec3(1, 0, 0);
  t.axisY = Vec3(0, 1, 0);
  t.axisX = Vec3(0, 0, -1);
  const Matrix r = MeshOrientationMatrix(t);
  const float want[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};  // rows: side, up, forward
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.m[i][j], want[i][j], 1e-6f) << i << "," << j;
  EXPECT_EQ(r.m[3][3], 1.0f);
  // The camera view puts the point ahead of the eye on +z.
  t.position = Vec3(5, 0, 0);
  const Matrix v = CameraViewMatrix(t);
  const float x = 8, y = 0, z = 0;  // 3 units ahead
  EXPECT_NEAR(x * v.m[0][2] + y * v.m[1][2] + z * v.m[2][2] + v.m[3][2], 3.0f, 1e-5f);
}

TEST_F(XMeshTest, MeshWithoutMaterialsOnlySetsAndResetsTheWorld) {
  XMesh m;
  m.Attach("bare.x", cache_, &device_);
  EXPECT_EQ(m.materialCount, 0u);
  log_.clear();
  m.Draw(&device_, current_);
  const std::vector<std::string> want = testing::Calls({
      {"SetTransform(D3DTS_WORLD)"},
      testing::TableCalls(kMeshStates),
      {"SetTransform(D3DTS_WORLD)", "SetMaterial(1, 1, 1, 1)"},
      testing::TableCalls(kMeshRestore),
  });
  EXPECT_EQ(log_, want);
}

TEST_F(XMeshTest, TextureNameTestIsSharedWithSprites) {
  TextureCache meshTextures(500);
  SceneContext ctx;
  ctx.device = &device_;
  ctx.meshTextures = &meshTextures;
  ctx.currentTexture = &current_;
  SpriteSetup setup;
  setup.baseName = "ice";
  setup.extension = "png";
  Sprite sprite(ctx, setup);
  XMesh m;
  m.Attach("ice.x", cache_, &device_);
  auto binds = [&] {
    int n = 0;
    for (const std::string& line : log_) n += line.rfind("SetTexture(", 0) == 0;
    return n;
  };
  // The sprite binds its ice.png; the mesh's first subset names ice.png too: not bound.
  log_.clear();
  sprite.DrawFixed(&device_);
  EXPECT_EQ(binds(), 1);
  EXPECT_EQ(current_.Get(), "ice.png");
  log_.clear();
  m.Draw(&device_, current_);
  EXPECT_EQ(binds(), 1);  // only the second subset's rock.png
  // And the other way round: the mesh leaves ice.png current when its last subset has it.
  current_.Set("rock.png");
  XMesh single;
  single.Attach("ice.x", cache_, &device_);
  single.materialCount = 1;  // draw only the ice subset
  single.Draw(&device_, current_);
  EXPECT_EQ(current_.Get(), "ice.png");
  log_.clear();
  sprite.DrawFixed(&device_);
  EXPECT_EQ(binds(), 0);
}

TEST_F(XMeshTest, UnreadableFileEndsTheProgramWithItsMessage) {
  const std::string before = Cwd();
  XMesh m;
  for (const char* name : {"broken.x", "missing.x"}) {
    try {
      m.Attach(name, cache_, &device_);
      ADD_FAILURE() << name << " loaded";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.code(), 1);
      EXPECT_EQ(e.show(), FatalError::Show::MessageBox);
      EXPECT_EQ(e.caption(), "Error");
      EXPECT_EQ(e.text(), std::string("Error read X file   ") + name);
    }
    EXPECT_EQ(Cwd(), before);  // back out of "xfiles" on the error path too
  }
  EXPECT_EQ(cache_.Count(), 0);
}

TEST_F(XMeshTest, A101stDistinctFileIsRefusedLikeAFailedLoad) {
  for (int i = 0; i <= XMeshCache::kCapacity; ++i)
    WriteText("xfiles/bare" + std::to_string(i) + ".x", kBare);
  XMesh m;
  for (int i = 0; i < XMeshCache::kCapacity; ++i)
    m.Attach("bare" + std::to_string(i) + ".x", cache_, &device_);
  EXPECT_EQ(cache_.Count(), 100);
  EXPECT_THROW(m.Attach("bare100.x", cache_, &device_), FatalError);
  m.Attach("bare7.x", cache_, &device_);  // present entries still attach
  EXPECT_EQ(cache_.Count(), 100);
}

}  // namespace
}  // namespace kv
