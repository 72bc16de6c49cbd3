// The pack generator writes the same bytes on every run.
#include <gtest/gtest.h>

#include "tools/support/pack_fixture.h"

namespace kv {
namespace {

// Generates the pack twice into separate folders and compares file lists and bytes, then checks
// that the shared pack lists each name from ExpectedFiles.
TEST(AssetgenDeterminism, TwoRunsWriteIdenticalFiles) {
  std::string a = testing::MakeTempDir("det-a"), b = testing::MakeTempDir("det-b");
  assetgen::GeneratedPack ra, rb;
  std::string error;
  ASSERT_TRUE(assetgen::GeneratePack(a, assetgen::DefaultFontPath(), &ra, &error)) << error;
  ASSERT_TRUE(assetgen::GeneratePack(b, assetgen::DefaultFontPath(), &rb, &error)) << error;
  // The loop below walks only the first run's list, so the lists must match first.
  ASSERT_EQ(ra.files, rb.files);
  for (const std::string& f : ra.files) {
    std::vector<unsigned char> x = testing::ReadBytes(a + "/" + f),
                               y = testing::ReadBytes(b + "/" + f);
    // ReadBytes gives an empty vector for a file it cannot open, so two unreadable files would
    // otherwise compare equal.
    EXPECT_FALSE(x.empty()) << f;
    EXPECT_TRUE(x == y) << f << " differs between runs";
  }
  testing::RemoveTree(a);
  testing::RemoveTree(b);
}

TEST(AssetgenDeterminism, PackHoldsEveryExpectedFile) {
  const assetgen::GeneratedPack& pack = testing::SharedPack();
  for (const std::string& f : assetgen::ExpectedFiles())
    EXPECT_NE(std::find(pack.files.begin(), pack.files.end(), f), pack.files.end()) << f;
}

}  // namespace
}  // namespace kv
