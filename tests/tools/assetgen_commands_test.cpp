// The asset makers' commands: validate accepts the generated pack and names what is
// missing or damaged; inspect prints the JSON keys scripts rely on and fails on bad files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tool_commands.h"
#include "tools/support/pack_fixture.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Runs the generator's validate and inspect commands inside the test process and checks their
// return codes and printed text. The shared pack is only read; tests that damage files work on a
// private copy from CopyOfPack and remove it at the end. Inspect turns a list of strings into an
// argv and captures standard output, which the tests then search.
std::string CopyOfPack(const std::string& tag) {
  std::string dir = testing::MakeTempDir(tag);
  // The target folder already exists, so the pack's contents land directly in it and not in a
  // subfolder.
  fs::copy(testing::SharedPackDir(), dir,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  return dir;
}

int Inspect(std::vector<std::string> args, std::string* out) {
  std::vector<char*> argv;
  // These pointers refer into args, which is taken by value so the strings are writable and live
  // until the command returns.
  for (std::string& a : args) argv.push_back(a.data());
  ::testing::internal::CaptureStdout();
  int rc = assetgen::InspectCommand(static_cast<int>(argv.size()), argv.data());
  *out = ::testing::internal::GetCapturedStdout();
  return rc;
}

TEST(AssetgenCommands, ValidateAcceptsThePackAndRejectsMissingOrDamagedFiles) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(assetgen::ValidateCommand(testing::SharedPackDir()), 0);
  ::testing::internal::GetCapturedStdout();

  std::string dir = CopyOfPack("validate");
  fs::remove(dir + "/xfiles/ice_2.x");
  fs::resize_file(dir + "/model/gull1T.mdl", 100);  // cut inside the header
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(assetgen::ValidateCommand(dir), 1);
  std::string report = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(report.find("ice_2.x: missing"), std::string::npos) << report;
  EXPECT_NE(report.find("FAIL"), std::string::npos);
  // This text matches both gull1.mdl and its companion gull1T.mdl, so the report may name either
  // one.
  EXPECT_NE(report.find("gull1"), std::string::npos) << report;
  testing::RemoveTree(dir);
}

TEST(AssetgenCommands, InspectPrintsJsonForModelsAndXFiles) {
  std::string out;
  ASSERT_EQ(Inspect({"--json", testing::SharedPackDir() + "/model/gull1.mdl"}, &out), 0);
  // The keys are searched with their quotes, so the same word inside a longer string does not
  // count.
  for (const char* key : {"\"bones\"", "\"parent\"", "\"sequences\"", "\"fps\"", "\"frames\"",
                          "\"group\"", "\"textures\"", "\"width\"", "\"flags\"", "\"bodyparts\"",
                          "\"base\"", "\"submodels\"", "\"normals\"", "\"triangles\""})
    EXPECT_NE(out.find(key), std::string::npos) << key;
  ASSERT_EQ(Inspect({"--json", testing::SharedPackDir() + "/xfiles/resque.x"}, &out), 0);
  for (const char* key :
       {"\"vertices\"", "\"faces\"", "\"normals\"", "\"materials\"", "\"texture\""})
    EXPECT_NE(out.find(key), std::string::npos) << key;
  ASSERT_EQ(
      Inspect({testing::SharedPackDir() + "/model/bear_intro.mdl", "--pose", "Weav", "30"}, &out),
      0);
  EXPECT_NE(out.find("front_upper_r"), std::string::npos);
}

TEST(AssetgenCommands, InspectFailsOnFilesThatDoNotRead) {
  std::string dir = CopyOfPack("inspect");
  fs::resize_file(dir + "/model/bear_intro.mdl", 3000);
  // The mesh announces three vertices but the text ends after the first, so the reader runs out of
  // input.
  std::ofstream(dir + "/xfiles/broken.x") << "xof 0303txt 0032\nMesh {\n 3;\n 0;0;0;,\n";
  std::string out;
  EXPECT_EQ(Inspect({dir + "/model/bear_intro.mdl"}, &out), 1);
  EXPECT_EQ(Inspect({dir + "/xfiles/broken.x"}, &out), 1);
  EXPECT_EQ(Inspect({dir + "/model/none.mdl"}, &out), 1);
  // The model file is intact here; only the clip name is unknown.
  EXPECT_EQ(Inspect({dir + "/model/gull1.mdl", "--pose", "nosuchclip", "0"}, &out), 1);
  testing::RemoveTree(dir);
}

}  // namespace
}  // namespace kv
