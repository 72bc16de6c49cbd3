// Texture pools: one entry per exact name, shared within a pool and separate across
// pools, the current-directory-then-media-folder lookup, clearing and reloading,
// failed loads that keep their slot, and the limits on names and pool size.
#include "assets/texture_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "assets/asset_path.h"
#include "assets/media_folder.h"
#include "assets/scoped_directory.h"
#include "assets/texture_loader.h"
#include "platform/image/png_codec.h"
#include "platform/recording_device.h"

namespace kv {
namespace {

// A failed ASSERT here leaves just this helper, not the SetUp that called it. The default size of
// 4 gives a mipmap chain of three levels, which the tests count.
void WriteFlat(const std::string& path, std::uint32_t colour, std::uint32_t size = 4) {
  std::vector<std::uint32_t> px(size * size, colour);
  std::string err;
  ASSERT_TRUE(WritePng(path, px.data(), size, size, &err)) << err;
}

// A folder with "textures" and a media folder beside it, entered for the test.
class TextureCacheTest : public ::testing::Test {
 protected:
  // The folders stay in place after a run, so the mkdir results are not checked: a folder that
  // already exists is fine, and the images are written again. Paths are relative, so this must
  // happen before the folder is entered.
  void SetUp() override {
    ::mkdir("texture_cache_fixture", 0755);
    ::mkdir("texture_cache_fixture/textures", 0755);
    ::mkdir("texture_cache_fixture/media", 0755);
    ::mkdir("texture_cache_fixture/media/Media", 0755);
    // This name and the next differ only in case and hold different colours, which needs a file
    // system that tells case apart.
    WriteFlat("texture_cache_fixture/textures/snow.png", 0xFFFFFFFF);
    WriteFlat("texture_cache_fixture/textures/Snow.png", 0xFF808080);
    // The same name is red here and blue in the media folder, so the first texel shows which file
    // was loaded.
    WriteFlat("texture_cache_fixture/textures/both.png", 0xFFFF0000);
    WriteFlat("texture_cache_fixture/media/Media/both.png", 0xFF0000FF);
    WriteFlat("texture_cache_fixture/media/Media/only_media.png", 0xFF00FF00);
    folder_ = std::make_unique<ScopedDirectory>("texture_cache_fixture/textures");
    ASSERT_TRUE(folder_->Entered());
    // An absolute path, because the current directory has just changed. It leads to the fixture
    // only when the tests are started in the build folder.
    media_ = MediaFolder(std::string(KELVARA_BUILD_DIR) + "/texture_cache_fixture/media");
  }
  // SetUp uses paths relative to the starting directory, so the folder must be left before the
  // next test.
  void TearDown() override { folder_.reset(); }

  RecordingDevice device_;
  std::unique_ptr<ScopedDirectory> folder_;
  std::string media_;
};

TEST_F(TextureCacheTest, OneEntryPerExactNameAndOnePerPool) {
  TextureCache pool(100), other(500);
  EXPECT_EQ(pool.FindIndex("snow.png"), 0);  // empty: equals the count, not found
  pool.Load("snow.png", &device_);
  pool.Load("snow.png", &device_);
  EXPECT_EQ(pool.Count(), 1);
  EXPECT_EQ(pool.FindIndex("snow.png"), 0);
  ASSERT_NE(pool.At(0), nullptr);
  EXPECT_EQ(pool.At(0)->debugName, "snow.png");
  EXPECT_EQ(pool.At(0)->LevelCount(), 3u);  // full chain: 4x4, 2x2, 1x1
  // Loading the same name into another pool creates a separate texture, so clearing one pool does
  // not take it from the other.
  other.Load("snow.png", &device_);
  ASSERT_NE(other.At(0), nullptr);
  EXPECT_NE(other.At(0), pool.At(0));
  // Case matters: a second entry, a different file.
  pool.Load("Snow.png", &device_);
  EXPECT_EQ(pool.Count(), 2);
  EXPECT_EQ(pool.FindIndex("Snow.png"), 1);
  EXPECT_EQ(pool.At(1)->Texels(0)[0], 0xFF808080u);
  // No entry matches this spelling, so the result is the count, now 2. Callers must compare the
  // index with Count() before using it.
  EXPECT_EQ(pool.FindIndex("SNOW.PNG"), 2);
}

TEST_F(TextureCacheTest, CurrentDirectoryFirstThenMediaFolder) {
  TextureCache pool(100);
  pool.SetMediaFolder(media_);
  pool.Load("both.png", &device_);
  pool.Load("only_media.png", &device_);
  pool.Load("nowhere.png", &device_);
  ASSERT_EQ(pool.Count(), 3);
  EXPECT_EQ(pool.At(0)->Texels(0)[0], 0xFFFF0000u);
  ASSERT_NE(pool.At(1), nullptr);
  EXPECT_EQ(pool.At(1)->Texels(0)[0], 0xFF00FF00u);
  // The entry keeps the name as requested, not the media path it was found under, so later lookups
  // by that name still match.
  EXPECT_EQ(pool.At(1)->debugName, "only_media.png");
  EXPECT_EQ(pool.At(2), nullptr);  // a failed load keeps its slot, empty
  EXPECT_EQ(pool.FindIndex("nowhere.png"), 2);
  // Without a media folder the fallback is off.
  TextureCache plain(100);
  plain.Load("only_media.png", &device_);
  EXPECT_EQ(plain.At(0), nullptr);
  // The lookup itself.
  std::string path;
  EXPECT_EQ(ResolveAssetPath(&path, "only_media.png", media_), S_OK);
  EXPECT_EQ(path, media_ + "only_media.png");
  EXPECT_EQ(ResolveAssetPath(&path, "nowhere.png", media_), E_FAIL);
  // When neither place has the file, the path is set to the bare name and not to the media path
  // tried last.
  EXPECT_EQ(path, "nowhere.png");
  EXPECT_EQ(ResolveAssetPath(nullptr, "snow.png", media_), E_INVALIDARG);
  EXPECT_EQ(ResolveAssetPath(&path, "", media_), E_INVALIDARG);
  EXPECT_EQ(MediaFolder(""), "");
  // The trailing slash is not doubled; the fixture's folder has none and gets one added.
  EXPECT_EQ(MediaFolder("/opt/kit/"), "/opt/kit/Media/");
}

TEST_F(TextureCacheTest, ClearThenReloadInAnotherOrder) {
  TextureCache pool(100);
  pool.Load("snow.png", &device_);
  pool.Load("both.png", &device_);
  pool.Clear();
  EXPECT_EQ(pool.Count(), 0);
  EXPECT_EQ(pool.At(0), nullptr);
  pool.Load("both.png", &device_);
  pool.Load("snow.png", &device_);
  // Indices follow the order of loading and start again at 0 after Clear, so an index kept from
  // before may now mean another texture: both.png was 1 and is 0 here.
  EXPECT_EQ(pool.FindIndex("both.png"), 0);
  EXPECT_EQ(pool.FindIndex("snow.png"), 1);
  EXPECT_EQ(pool.At(0)->Texels(0)[0], 0xFFFF0000u);
}

TEST_F(TextureCacheTest, LoadWithFormatUsesTheGivenLevelsAndFormatOnly) {
  TextureCache screen(100);
  screen.SetMediaFolder(media_);
  screen.LoadWithFormat("snow.png", &device_, 1, D3DFMT_R8G8B8);
  // A level count of 0 asks for the full chain, three levels for a 4 x 4 image; 1 gives the top
  // level alone.
  screen.LoadWithFormat("both.png", &device_, 0, D3DFMT_R8G8B8);
  screen.LoadWithFormat("only_media.png", &device_, 1, D3DFMT_R8G8B8);  // no fallback here
  ASSERT_EQ(screen.Count(), 3);
  EXPECT_EQ(screen.At(0)->LevelCount(), 1u);
  EXPECT_EQ(screen.At(0)->Format(), D3DFMT_R8G8B8);
  EXPECT_EQ(screen.At(1)->LevelCount(), 3u);
  EXPECT_EQ(screen.At(2), nullptr);
  // Loading a name again is ignored here too, so the count stays at 3.
  screen.LoadWithFormat("snow.png", &device_, 1, D3DFMT_R8G8B8);
  EXPECT_EQ(screen.Count(), 3);
}

TEST_F(TextureCacheTest, LongNamesAndFullPoolsAreRefusedNotOverflowed) {
  TextureCache pool(2);
  const std::string fits(51, 'a'), tooLong(52, 'a');
  // No file has this name, yet the name fits, so it takes a slot with an empty texture. The
  // 52-character name takes no slot at all, which is why the count stays at 1.
  pool.Load(fits, &device_);
  pool.Load(tooLong, &device_);
  EXPECT_EQ(pool.Count(), 1);
  EXPECT_EQ(pool.FindIndex(tooLong), 1);
  // This fills the second and last slot. The load after it is refused, and its lookup returns the
  // count, 2.
  pool.Load("snow.png", &device_);
  pool.Load("both.png", &device_);
  EXPECT_EQ(pool.Count(), 2);
  EXPECT_EQ(pool.FindIndex("both.png"), 2);
  EXPECT_EQ(pool.At(2), nullptr);
}

TEST_F(TextureCacheTest, LoadTextureUsesTheStandardParameters) {
  std::unique_ptr<Texture> tex;
  ASSERT_EQ(LoadTexture(&device_, "snow.png", &tex, D3DFMT_UNKNOWN), S_OK);
  EXPECT_EQ(tex->Pool(), D3DPOOL_MANAGED);
  EXPECT_EQ(tex->LevelCount(), 3u);
  EXPECT_EQ(tex->Format(), D3DFMT_A8R8G8B8);  // the file's own: the writer stores RGBA
  // The pointer still holds the texture loaded above; a failed load has to clear it, so a caller
  // is not left with the old image.
  EXPECT_TRUE(Failed(LoadTexture(&device_, "nowhere.png", &tex, D3DFMT_UNKNOWN)));
  EXPECT_EQ(tex, nullptr);
}

}  // namespace
}  // namespace kv
