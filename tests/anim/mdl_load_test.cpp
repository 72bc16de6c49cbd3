// Loading model files: companions, sequence groups, the cache and texture registration.
#include <gtest/gtest.h>

#include "anim/support/model_fixture.h"
#include "assets/fatal_error.h"

namespace kv {
namespace {

using namespace kv::test;

// Runs `load` and returns the FatalError it ended with, checking the printed line too.
template <typename F>
FatalError Ending(F load) {
  ::testing::internal::CaptureStdout();
  try {
    load();
  } catch (const FatalError& e) {
    // Only a FatalError is caught, so the load has to end by throwing one. Its text travels in the
    // exception and nothing may have been printed before it.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // the entry prints it
    return e;
  }
  ::testing::internal::GetCapturedStdout();
  // Reached only when the load returned normally. The capture is closed first, then the failure is
  // recorded without stopping the test, so the caller gets an error with code 0 and empty text to
  // compare.
  ADD_FAILURE() << "the load did not end the program";
  return FatalError(0, FatalError::Show::StandardOutput, "", "");
}

TEST(MdlLoad, TexturesInTheMainFileNeedNoCompanion) {
  ModelWorld world;
  world.folder.Write("bear.mdl", TwoBoneModel().Write());
  ScopedDirectory root(world.folder.Root());
  const MdlData& data = world.cache.Attach("bear.mdl", world.textures, &world.device);
  EXPECT_FALSE(data.HasTextureFile());
  // The addresses are compared, not the contents: without a companion the texture records are read
  // straight from the main file's bytes.
  EXPECT_EQ(data.Textures().Data(), data.Main().Data());
  EXPECT_EQ(world.textures.Count(), 1);
  EXPECT_EQ(world.textures.FindIndex("skin.png"), 0);
  EXPECT_EQ(data.GroupFilesLoaded(), 0);
}

// A stored folder is dropped, as the X-file loader does: the texture is the one beside the
// model, and no name reaches outside the model folder.
TEST(MdlLoad, TextureNamesWithAFolderTakeTheBaseName) {
  // The three cases are a plain subfolder, a climb out of the folder, and a drive path with
  // backslashes. Each gets its own world, so the count of 1 below can't be met by a texture left
  // from an earlier case.
  for (const std::string stored : {"a/b.png", "../../b.png", "C:\\art\\b.png"}) {
    ModelWorld world;
    FixtureModel m = TwoBoneModel();
    m.textures[0].name = stored;
    world.folder.Write("bear.mdl", m.Write());
    ScopedDirectory root(world.folder.Root());
    const MdlData& data = world.cache.Attach("bear.mdl", world.textures, &world.device);
    // The size is asserted, not expected, because the next line indexes entry 0.
    ASSERT_EQ(data.TextureInfos().size(), 1u) << stored;
    EXPECT_EQ(data.TextureInfos()[0].name, "b.png") << stored;
    EXPECT_EQ(world.textures.FindIndex("b.png"), 0) << stored;
    EXPECT_EQ(world.textures.Count(), 1) << stored;
  }
}

TEST(MdlLoad, CompanionTextureFileAndRegistrationAfterARestore) {
  ModelWorld world;
  FixtureModel m = TwoBoneModel();
  // Both lists are copied before they are cleared, since they go into the companion. The main file
  // is then written with a texture count of 0, which sends the loader to "gull1T.mdl".
  const auto textures = m.textures;
  const auto skins = m.skins;
  m.textures.clear();
  m.skins.clear();
  world.folder.Write("gull1.mdl", m.Write());
  world.folder.Write("gull1T.mdl", FixtureModel::WriteTextureFile(textures, skins));
  ScopedDirectory root(world.folder.Root());
  const MdlData& data = world.cache.Attach("gull1.mdl", world.textures, &world.device);
  EXPECT_TRUE(data.HasTextureFile());
  ASSERT_EQ(data.TextureInfos().size(), 1u);
  EXPECT_EQ(data.TextureInfos()[0].name, "skin.png");
  EXPECT_EQ(world.textures.FindIndex("skin.png"), 0);

  // Emptying the pool leaves the cached model loaded, so its names can be registered again without
  // another Attach.
  world.textures.Clear();
  world.cache.RegisterModelTextures(world.textures, &world.device);
  EXPECT_EQ(world.textures.FindIndex("skin.png"), 0);  // the companion's names come back too
  EXPECT_EQ(world.textures.Count(), 1);
}

TEST(MdlLoad, MissingFilesEndTheProgram) {
  ModelWorld world;
  FixtureModel m = TwoBoneModel();
  // No textures in the main file and no companion on disk: the main file opens, and the load ends
  // on the second file.
  m.textures.clear();
  world.folder.Write("gull1.mdl", m.Write());
  ScopedDirectory root(world.folder.Root());
  FatalError e = Ending([&] { world.cache.Attach("gull1.mdl", world.textures, &world.device); });
  EXPECT_EQ(e.code(), 1);
  EXPECT_EQ(e.show(), FatalError::Show::StandardOutput);
  EXPECT_EQ(e.text(), "unable to open gull1T.mdl\n");
  e = Ending([&] { world.cache.Attach("nothing.mdl", world.textures, &world.device); });
  EXPECT_EQ(e.text(), "unable to open nothing.mdl\n");
  // Neither failure may leave an entry behind, including the first, where the main file had
  // already been found.
  EXPECT_EQ(world.cache.Count(), 0);
}

TEST(MdlLoad, SequenceGroupFilesByNumber) {
  ModelWorld world;
  FixtureModel m = TwoBoneModel();
  // Three groups means group 0 inside the main file plus the files numbered 01 and 02.
  m.groupCount = 3;
  m.sequences[1].group = 2;  // "walk" lives in the second group file
  world.folder.Write("bear_intro.mdl", m.Write());
  world.folder.Write("bear_intro01.mdl", m.WriteGroup(1));
  {
    ScopedDirectory root(world.folder.Root());
    FatalError e =
        Ending([&] { world.cache.Attach("bear_intro.mdl", world.textures, &world.device); });
    // Group file 01 exists by now, so the error has to name 02.
    EXPECT_EQ(e.text(), "unable to open bear_intro02.mdl\n");
  }
  // The second try uses the same cache, which shows that the failed load doesn't block a later one
  // of the same name.
  world.folder.Write("bear_intro02.mdl", m.WriteGroup(2));
  ScopedDirectory root(world.folder.Root());
  auto model = std::make_unique<MdlModel>(world.Context(), "bear_intro.mdl", 0, 0, 0);
  EXPECT_EQ(model->Data().GroupFilesLoaded(), 2);
  // A group number past the last one gives an empty block.
  EXPECT_EQ(model->Data().Group(3).Size(), 0);
  model->PlayClip("walk");
  ModelDrawScratch scratch;
  model->ComputeBoneTransforms(*scratch.bones);
  // "walk" has no streams, so each bone keeps its base values: the root at X 0 and the child 10
  // further along, giving 10.
  EXPECT_EQ(scratch.bones->transforms[1].m[0][3], 10.0f);
}

TEST(MdlLoad, CacheLoadsEachExactNameOnce) {
  ModelWorld world;
  world.folder.Write("bear.mdl", TwoBoneModel().Write());
  world.folder.Write("Bear.mdl", TwoBoneModel().Write());
  ScopedDirectory root(world.folder.Root());
  EXPECT_EQ(world.cache.Find("bear.mdl"), 0);  // empty cache: not found
  MdlModel a(world.Context(), "bear.mdl", 0, 0, 0);
  MdlModel b(world.Context(), "bear.mdl", 1, 2, 3);
  EXPECT_EQ(world.cache.Count(), 1);
  // Both models point at one loaded copy, while placement stays separate for each model.
  EXPECT_EQ(&a.Data(), &b.Data());
  EXPECT_EQ(b.Placement().position.z, 3.0f);
  EXPECT_TRUE(b.Visible());
  MdlModel c(world.Context(), "Bear.mdl", 0, 0, 0);
  // Names that differ only in case count as two files, so this needs a case-sensitive file system.
  EXPECT_EQ(world.cache.Count(), 2);
  EXPECT_EQ(world.cache.Find("Bear.mdl"), 1);
  EXPECT_EQ(world.textures.Count(), 1);  // a shared texture name is loaded once
}

TEST(MdlLoad, AModelWithoutIdleStartsOnTheFirstClip) {
  FixtureModel m = TwoBoneModel();
  m.sequences[0].name = "stand";
  ModelWorld world;
  auto model = world.Create(m);
  EXPECT_EQ(model->SequenceIndex(), 0);
  EXPECT_EQ(model->Frame(), 0.0f);
  // Sequence 0 is in use, yet the clip name stays empty because no clip was started by name.
  EXPECT_EQ(model->ClipName(), "");
}

TEST(MdlLoad, AFullCacheEndsTheProgram) {
  ModelWorld world;
  const auto bytes = TwoBoneModel().Write();
  // The bound is inclusive, so one more file is written than the cache can hold.
  for (int i = 0; i <= kMaxCachedModels; ++i) world.folder.Write(std::to_string(i) + ".mdl", bytes);
  ScopedDirectory root(world.folder.Root());
  for (int i = 0; i < kMaxCachedModels; ++i) {
    world.cache.Attach(std::to_string(i) + ".mdl", world.textures, &world.device);
  }
  // This is the extra file only while kMaxCachedModels is 100; change the name along with the
  // limit.
  FatalError e = Ending([&] { world.cache.Attach("100.mdl", world.textures, &world.device); });
  EXPECT_NE(e.text().find("100.mdl"), std::string::npos);
  EXPECT_EQ(world.cache.Count(), kMaxCachedModels);
}

}  // namespace
}  // namespace kv
