// The start's store of prepared work: what a load finds there is what it would have made
// itself, a file changed since is read again, bad files are never kept and fail with the
// same message, and X files come back as the same mesh.
#include "platform/d3dx/prepared_assets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/d3dx/load_mesh_from_x.h"
#include "platform/d3dx/texture_from_file.h"
#include "platform/recording_device.h"

namespace kv {
namespace {

// A 32-bit top-left-origin TGA of w x h texels, texel i = seed + i * 0x010307.
void WriteTga(const std::string& path, std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
  // Width and height go low byte first: 64 x 32 is stored as 64, 0, 32, 0.
  std::vector<std::uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, std::uint8_t(w),
                                 std::uint8_t(w >> 8), std::uint8_t(h), std::uint8_t(h >> 8),
                                 32, 0x28};
  for (std::uint32_t i = 0; i < w * h; ++i) {
    // Unsigned arithmetic wraps, so any seed and size are valid, and texel 0 is exactly the seed.
    const std::uint32_t c = seed + i * 0x010307u;
    // Bytes go out lowest first, so 0x80102030 is written as 30 20 10 80: blue, green, red, alpha.
    for (int k = 0; k < 4; ++k) b.push_back(std::uint8_t(c >> (8 * k)));
  }
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // load or helper can open it.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Copies the texels out, so results can be compared after their texture is gone. Comparing two
// results covers the whole mip chain, not just the top level.
std::vector<std::vector<std::uint32_t>> Levels(const Texture& t) {
  std::vector<std::vector<std::uint32_t>> all;
  for (std::uint32_t l = 0; l < t.LevelCount(); ++l)
    all.emplace_back(t.Texels(l), t.Texels(l) + std::size_t(t.Width(l)) * t.Height(l));
  return all;
}

TextureRequest Scene() {
  TextureRequest r;
  r.filter = r.mipFilter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR;
  return r;
}

struct StoreTest : ::testing::Test {
  PreparedAssets store;  // the loaders consult the shared one; this one tests the queue
  RecordingDevice device;
  // Runs after a failed ASSERT too, so a test that leaves the shared store open cannot pass kept
  // entries on to the next one.
  void TearDown() override { PreparedAssets::Shared().Close(); }

  // An empty result means the load failed. Two failures would compare equal, so callers check the
  // size or emptiness before trusting a comparison.
  std::vector<std::vector<std::uint32_t>> Load(const std::string& path, const TextureRequest& r,
                                               std::string* error = nullptr) {
    std::unique_ptr<Texture> tex;
    if (Failed(CreateTextureFromFileWith(&device, path, r, 0, D3DPOOL_MANAGED, nullptr, &tex,
                                         error)))
      return {};
    return Levels(*tex);
  }
};

TEST_F(StoreTest, WorkAheadAndKeptWorkGiveTheTexelsOfAPlainLoad) {
  WriteTga("prepared_a.tga", 64, 32, 0x80102030u);
  const TextureRequest requests[] = {Scene(), TextureRequest{}};
  for (const TextureRequest& r : requests) {
    const auto plain = Load("prepared_a.tga", r);  // the store is closed
    // Halving 64 x 32 down to 1 x 1 gives widths 64, 32, 16, 8, 4, 2, 1: seven levels.
    ASSERT_EQ(plain.size(), 7u);
    PreparedAssets& shared = PreparedAssets::Shared();
    shared.Open(2);
    shared.TextureAhead("prepared_a.tga", r);
    EXPECT_EQ(Load("prepared_a.tga", r), plain);  // made ahead (or here, if not begun)
    EXPECT_EQ(Load("prepared_a.tga", r), plain);  // kept
    // Timing decides the first load. If it takes the work made ahead, loadedHere is 0 and both
    // loads count as found, 2 in all. If it does the work itself, only the second is found, giving
    // 1.
    EXPECT_EQ(shared.counts().found, 1 + (shared.counts().loadedHere == 0));
    shared.Close();
    EXPECT_TRUE(shared.LastCoverage().notAhead.empty());
    EXPECT_TRUE(shared.LastCoverage().unused.empty());
  }
}

TEST_F(StoreTest, AFileChangedAfterItWasKeptIsReadAgain) {
  WriteTga("prepared_b.tga", 8, 8, 0xFF000000u);
  PreparedAssets& shared = PreparedAssets::Shared();
  shared.Open(0);
  const auto first = Load("prepared_b.tga", Scene());
  // Same size, new contents, put in place as packs are updated: written beside, renamed over.
  WriteTga("prepared_b.new", 8, 8, 0xFF404040u);
  // Replacing an existing target is what POSIX rename does; the C++ standard leaves that case to
  // the implementation.
  ASSERT_EQ(std::rename("prepared_b.new", "prepared_b.tga"), 0);
  const auto second = Load("prepared_b.tga", Scene());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second, first);
  EXPECT_EQ(second[0][0], 0xFF404040u);
  // Neither load may count as found: the first had nothing kept, and the second must reject the
  // outdated entry.
  EXPECT_EQ(shared.counts().found, 0);
}

TEST_F(StoreTest, BadFilesAreNeverKeptAndFailWithTheLoadsOwnMessage) {
  std::ofstream("prepared_bad.tga", std::ios::binary) << "not a picture at all, nothing here";
  // Three ways to fail: unreadable contents, no file, and a directory in place of a file.
  for (const char* path : {"prepared_bad.tga", "prepared_missing.tga", "."}) {
    SCOPED_TRACE(path);
    std::string closedError, openError, keptError;
    EXPECT_TRUE(Load(path, Scene(), &closedError).empty());
    PreparedAssets& shared = PreparedAssets::Shared();
    shared.Open(1);
    shared.TextureAhead(path, Scene());
    EXPECT_TRUE(Load(path, Scene(), &openError).empty());
    EXPECT_TRUE(Load(path, Scene(), &keptError).empty());
    EXPECT_EQ(shared.counts().found, 0);
    shared.Close();
    // Without this check, the two comparisons below would also pass if no load reported anything.
    EXPECT_FALSE(closedError.empty());
    EXPECT_EQ(openError, closedError);
    EXPECT_EQ(keptError, closedError);
  }
}

TEST_F(StoreTest, AnXFileComesBackAsTheSameMeshEveryTime) {
  std::ofstream("prepared.x") << "xof 0303txt 0032\n"
                                 "Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4;0,1,2,3;;\n"
                                 " MeshMaterialList { 1; 1; 0;; Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;;\n"
                                 "  TextureFilename { \"dir\\\\skin.tga\"; } } } }\n";
  // Flattens vertices and indices into one list, so a single exact comparison covers the mesh. It
  // uses EXPECT because ASSERT returns without a value, which a lambda returning a vector cannot
  // do.
  auto load = [](std::vector<XMaterial>* materials) {
    std::unique_ptr<Mesh> mesh;
    std::string error;
    EXPECT_EQ(LoadMeshFromX("prepared.x", D3DXMESH_SYSTEMMEM, nullptr, materials, &mesh, &error),
              S_OK)
        << error;
    std::vector<float> flat;
    if (!mesh) return flat;
    for (std::uint32_t i = 0; i < mesh->NumVertices(); ++i) {
      const MeshVertex& v = mesh->Vertices()[i];
      flat.insert(flat.end(), {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v});
    }
    for (std::uint32_t i : mesh->Indices()) flat.push_back(float(i));
    return flat;
  };
  std::vector<XMaterial> plainMaterials;
  const std::vector<float> plain = load(&plainMaterials);
  ASSERT_FALSE(plain.empty());
  PreparedAssets& shared = PreparedAssets::Shared();
  shared.Open(1);
  shared.MeshAhead("prepared.x");
  // The second pass shows that handing out the mesh once neither uses up nor alters what is kept.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<XMaterial> materials;
    EXPECT_EQ(load(&materials), plain);
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0].textureFilename, "skin.tga");
  }
  shared.Close();
  EXPECT_TRUE(shared.LastCoverage().unused.empty());
}

TEST_F(StoreTest, CloseEndsTheHelpersWithWorkStillQueued) {
  for (int i = 0; i < 8; ++i) WriteTga("prepared_q" + std::to_string(i) + ".tga", 256, 256, i);
  // Uses the fixture's own store, which the loaders never consult, so all eight requests must end
  // up unused, whether finished, under way or not begun.
  store.Open(1);
  for (int i = 0; i < 8; ++i) store.TextureAhead("prepared_q" + std::to_string(i) + ".tga", Scene());
  store.Close();  // must not wait for all eight
  EXPECT_FALSE(store.IsOpen());
  EXPECT_EQ(store.LastCoverage().unused.size(), 8u);  // none was asked for
}

}  // namespace
}  // namespace kv
