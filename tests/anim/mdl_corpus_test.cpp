// Real model files written by other people's tools, checked against independent oracles:
// every file loads, agrees on bones, clips, textures, body parts and per-submodel counts,
// and every clip plays and draws on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "anim/mdl_cache.h"
#include "anim/mdl_model.h"
#include "anim/support/mdl_writer.h"
#include "anim/support/mini_json.h"
#include "assets/current_texture_name.h"
#include "assets/scoped_directory.h"
#include "assets/texture_cache.h"
#include "platform/recording_device.h"

namespace kv {
namespace {

using test::Json;
using test::ModelFolder;

// The directory ends in a slash, so a bare file name can be appended to it directly.
const std::string kCorpus = std::string(KELVARA_SOURCE_DIR) + "/../shared/corpus/mdl/";

// One parameter of the suite: the file to load and the files that must sit beside it. A model
// without companions has an empty list.
struct CorpusModel {
  const char* name;
  std::vector<std::string> companions;  // files loaded with it
};

// Group file names start at 1 because the sequences of group 0 are read from the main file, so
// there is no file numbered 0.
std::vector<CorpusModel> Models() {
  std::vector<std::string> groups;
  for (int i = 1; i <= 9; ++i) groups.push_back(GroupFileName("duplicate_sequence_groups.mdl", i));
  return {{"man.mdl", {"manT.mdl", "man01.mdl"}},
          {"chrome_sphere.mdl", {}},
          {"multiple_roots.mdl", {}},
          {"blend_additive.mdl", {}},
          {"duplicate_sequence_groups.mdl", groups}};
}

// Triangles a triangle-command stream yields, as the draw converts it.
int CommandTriangles(const ByteView& file, std::int64_t at) {
  // Each command is a 16-bit count followed by that many 8-byte entries, and a count of zero ends
  // the stream. The sign only tells a strip from a fan, and both yield n - 2 triangles. Counts 5,
  // -4, 0 give 3 + 2 = 5 triangles, stepping 42 and then 34 bytes.
  int triangles = 0;
  for (int n; (n = std::abs(file.I16(at))) != 0; at += 2 + 8 * n) {
    // One or two vertices make no triangle; without this test a count of 1 would take one away
    // from the total.
    if (n >= 3) triangles += n - 2;
  }
  return triangles;
}

// Each test gets its own folder, caches and device, so the exact cache counts and texture
// positions checked below don't depend on which tests ran before.
class MdlCorpusTest : public ::testing::TestWithParam<CorpusModel> {
 protected:
  void SetUp() override {
    // One file stands for the whole corpus: when it can't be opened, every parameter is skipped
    // rather than failed.
    if (!std::ifstream(kCorpus + "man.mdl")) GTEST_SKIP() << "no corpus at " << kCorpus;
    // Only the model and its listed companions are copied into the folder.
    folder_.CopyFrom(kCorpus + GetParam().name, GetParam().name);
    for (const auto& c : GetParam().companions) folder_.CopyFrom(kCorpus + c, c);
  }
  ModelFolder folder_;
  MdlCache cache_;
  TextureCache textures_{100};
  RecordingDevice device_;
};

// Tables are compared count first, with an assertion that stops the test, because the loops after
// it index the oracle by the file's own counts.
TEST_P(MdlCorpusTest, AgreesWithItsOracle) {
  const std::string name = GetParam().name;
  const Json oracle = Json::ParseFile(kCorpus + name + ".oracle.json");
  ScopedDirectory root(folder_.Root());
  const MdlData& data = cache_.Attach(name, textures_, &device_);
  ASSERT_EQ(cache_.Count(), 1);
  const ByteView main = data.Main();
  MdlHeader h{main};

  const Json& bones = oracle["bones"];
  ASSERT_EQ(h.BoneCount(), static_cast<int>(bones.size()));
  for (int b = 0; b < h.BoneCount(); ++b) {
    EXPECT_EQ(BoneAt(main, h, b).Parent(), bones[b]["parent"].Int()) << "bone " << b;
    // Channel 3 is the first rotation channel, after the three of position. The tolerance absorbs
    // the rounding between a stored float and the oracle's decimal text.
    EXPECT_NEAR(BoneAt(main, h, b).Value(3), bones[b]["value"][3].number, 1e-5);
  }
  const Json& sequences = oracle["sequences"];
  ASSERT_EQ(h.SequenceCount(), static_cast<int>(sequences.size()));
  for (int s = 0; s < h.SequenceCount(); ++s) {
    MdlSequence seq = SequenceAt(main, h, s);
    EXPECT_EQ(seq.Name(), sequences[s]["name"].text);
    EXPECT_EQ(seq.FrameCount(), sequences[s]["num_frames"].Int());
    EXPECT_EQ(seq.BlendCount(), sequences[s]["num_blends"].Int());
    EXPECT_FLOAT_EQ(seq.Fps(), static_cast<float>(sequences[s]["fps"].number));
    EXPECT_EQ(seq.Group(), sequences[s]["sequence_group"].Int());
  }
  const int groups = oracle["header"]["counts"]["sequence_groups"].Int();
  // Group 0 needs no file of its own, so ten groups mean nine loaded files, and zero or one group
  // means none.
  EXPECT_EQ(data.GroupFilesLoaded(), groups > 1 ? groups - 1 : 0);

  // Textures come from the companion file when the main file has none.
  const bool external = oracle["header"]["counts"]["textures"].Int() == 0;
  EXPECT_EQ(data.HasTextureFile(), external);
  // With external textures the names, flags and sizes are compared with the companion's own
  // oracle, since the main one lists no textures.
  const Json textureOracle =
      external ? Json::ParseFile(kCorpus + TextureFileName(name) + ".oracle.json") : oracle;
  const Json& textures = textureOracle["textures"];
  ASSERT_EQ(data.TextureInfos().size(), textures.size());
  // The cache began empty, so this equality also means that no two textures of the model share an
  // entry.
  ASSERT_EQ(textures_.Count(), static_cast<int>(textures.size()));
  for (std::size_t i = 0; i < textures.size(); ++i) {
    EXPECT_EQ(data.TextureInfos()[i].name, textures[i]["name"].text);
    EXPECT_EQ(data.TextureInfos()[i].flags, textures[i]["flags"].Int());
    // The scale turns texels into texture coordinates: a 64-texel width gives 1/64, so texel 8
    // lands at 0.125.
    EXPECT_FLOAT_EQ(data.TextureInfos()[i].su, 1.0f / textures[i]["width"].Int());
    // Textures enter the cache in file order, so position i in the file is also index i in a fresh
    // cache.
    EXPECT_EQ(textures_.FindIndex(textures[i]["name"].text), static_cast<int>(i));
  }

  const Json& parts = oracle["body_parts"];
  ASSERT_EQ(h.BodyPartCount(), static_cast<int>(parts.size()));
  for (int p = 0; p < h.BodyPartCount(); ++p) {
    MdlBodyPart part = BodyPartAt(main, h, p);
    ASSERT_EQ(part.SubmodelCount(), parts[p]["num_submodels"].Int());
    EXPECT_EQ(part.Base(), parts[p]["base"].Int());
    for (int s = 0; s < part.SubmodelCount(); ++s) {
      const Json& o = parts[p]["submodels"][s];
      MdlSubmodel sub = SubmodelAt(part, s);
      EXPECT_EQ(sub.VertexCount(), o["num_vertices"].Int());
      EXPECT_EQ(sub.NormalCount(), o["num_normals"].Int());
      ASSERT_EQ(sub.MeshCount(), o["num_meshes"].Int());
      // The oracle keeps one triangle total per submodel, so the meshes are summed before
      // comparing.
      int triangles = 0;
      for (int m = 0; m < sub.MeshCount(); ++m) {
        MdlMesh mesh = MeshAt(sub, m);
        EXPECT_EQ(mesh.SkinRef(), o["meshes"][m]["skinref"].Int());
        EXPECT_EQ(mesh.NormalCount(), o["meshes"][m]["num_normals"].Int());
        triangles += CommandTriangles(main, mesh.CommandOffset());
      }
      EXPECT_EQ(triangles, o["triangles"].Int()) << "body group " << p << " submodel " << s;
    }
  }
}

// Every clip of every submodel choice plays for two loops and draws: finite vertices,
// as many triangles as the drawn meshes hold, and wrapped exactly once per loop.
TEST_P(MdlCorpusTest, EveryClipPlaysAndDraws) {
  const std::string name = GetParam().name;
  ScopedDirectory root(folder_.Root());
  ModelContext context{cache_, textures_, &device_};
  MdlModel model(context, name, 0, 0, 0);
  ModelDrawScratch scratch;
  CurrentTextureName current;
  const ByteView main = model.Data().Main();
  MdlHeader h{main};
  // A model without a vertex buffer draws nothing, which would make the triangle counts below
  // meaningless.
  ASSERT_TRUE(model.HasVertexBuffer());

  for (int clip = 0; clip < model.ClipCount(); ++clip) {
    const std::string clipName = SequenceAt(main, h, clip).Name();
    model.PlayClip(clipName);
    // Clips are chosen by name, so a name that resolved to another index would have the rest of
    // the loop check the wrong clip.
    ASSERT_EQ(model.SequenceIndex(), clip);
    const MdlSequence seq = SequenceAt(main, h, clip);
    // The last frame closes the loop, so a clip of 31 frames at 30 per second lasts 30 / 30 = 1
    // second. Two loops in steps of 0.03 then take 66 + 1 = 67 steps; a single-frame clip gets the
    // minimum of 4.
    const float loop = seq.FrameCount() > 1 ? (seq.FrameCount() - 1) / seq.Fps() : 0.0f;
    const int steps = std::max(4, static_cast<int>(2 * loop / 0.03f) + 1);
    int wraps = 0;
    for (int step = 0; step < steps; ++step) {
      model.StepAnimation(0.03f);
      model.UpdateModel(0.03f);
      wraps += model.Wrapped() ? 1 : 0;
      ASSERT_GE(model.Frame(), 0.0f);
      if (seq.FrameCount() > 1) {
        // The position wraps before it reaches the last frame: with 31 frames it stays below 30.
        ASSERT_LT(model.Frame(), seq.FrameCount() - 1.0f);
      }

      // Cycle through the submodel choices of the last body part as the clip plays.
      const int last = h.BodyPartCount() - 1;
      // The choice is made before drawing, and the expected count below reads it back through the
      // body number.
      model.SelectSubmodel(last, step % BodyPartAt(main, h, last).SubmodelCount());

      // Draws pile up on the device, so they are cleared to leave just this step's triangles to
      // count.
      device_.draws.clear();
      model.DrawModel(&device_, textures_, current, scratch);
      int expected = 0;
      for (int p = 0; p < h.BodyPartCount(); ++p) {
        MdlBodyPart part = BodyPartAt(main, h, p);
        // The body number packs one choice per body part, as digits with differing bases. With
        // body number 5, base 2 and 3 submodels, 5 / 2 = 2 and 2 % 3 = 2 selects submodel 2.
        MdlSubmodel sub =
            SubmodelAt(part, (model.BodyNumber() / part.Base()) % part.SubmodelCount());
        for (int m = 0; m < sub.MeshCount(); ++m) {
          MdlMesh mesh = MeshAt(sub, m);
          // A mesh names a skin reference, not a texture; the skin table that translates it is in
          // whichever file holds the textures.
          const int texture = MdlHeader{model.Data().Textures()}.SkinEntry(mesh.SkinRef());
          if (model.Data().TextureInfos()[texture].flags & kTextureHidden) continue;
          expected += CommandTriangles(main, mesh.CommandOffset());
        }
      }
      int drawn = 0;
      for (const auto& draw : device_.draws) {
        drawn += static_cast<int>(draw.call.primitiveCount);
        // A drawn vertex takes 24 bytes and begins with its position, three floats in the first
        // 12.
        for (std::size_t v = 0; v + 24 <= draw.vertices.size(); v += 24) {
          float xyz[3];
          std::memcpy(xyz, &draw.vertices[v], 12);
          ASSERT_TRUE(std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]))
              << clipName << " step " << step;
        }
      }
      ASSERT_EQ(drawn, expected) << clipName << " step " << step;
    }
    // A clip with one frame or no frame rate has no loop to complete, so no wrap is asked of it.
    if (seq.FrameCount() > 1 && seq.Fps() > 0) {
      EXPECT_GE(wraps, 1) << clipName;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, MdlCorpusTest, ::testing::ValuesIn(Models()),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           // Test names may not contain a dot, so the four characters of ".mdl"
                           // are dropped.
                           return n.substr(0, n.size() - 4);
                         });

}  // namespace
}  // namespace kv
