// Applying the lights file to the device: lights at indices 0 upward, the ambient
// level last, the previous lights switched off first, and the missing-file ending.
#include "assets/light_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "assets/fatal_error.h"
#include "assets/lights_file.h"
#include "platform/recording_device.h"

namespace kv {
namespace {

// Writes lights files and checks which device calls LightList makes from them. Record builds the
// text of one light with a chosen type and direction, and the fixture writes it to a file that its
// destructor removes. LoadLights then runs against a RecordingDevice, and the tests read its log
// for the order of calls and its state for the values. The remaining tests cover a second load,
// files cut short, unreadable paths and too many records.
std::string Record(int type, const std::string& direction) {
  return "type " + std::to_string(type) +
         "\ndiffuse 9999 0.5 9999 1\nspecular 9999 9999 9999 9999\nambient 0.1 0.2 0.3 9999\n"
         "position 0 100 0\ndirection " +
         direction +
         "\nrange 9999\nfalloff 3\natt0 1\natt1 9999\natt2 9999\ntheta 9999\nphi 9999\n";
}

struct LightFixture : ::testing::Test {
  RecordingDevice device;
  LightList lights;
  // The process id keeps test processes running at the same time from sharing a file.
  std::string file =
      std::string(KELVARA_BUILD_DIR) + "/light_list_test_" + std::to_string(::getpid()) + ".txt";
  ~LightFixture() override { std::remove(file.c_str()); }
  // The unnamed stream closes at the end of the statement, so the text is on disk before
  // LoadLights opens the file.
  void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  std::vector<std::string> Calls(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : device.log)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
};

TEST_F(LightFixture, SetsEachRecordThenTheAmbient) {
  // 4294967295 is the largest 32-bit value, so the ambient level must be read as unsigned.
  Write("ambient 4294967295\n" + Record(3, "9999 0 0") + Record(1, "0 -1 0"));
  lights.LoadLights(&device, file);
  const std::vector<std::string> expected = {"SetLight(0, type 3)", "LightEnable(0, 1)",
                                             "SetLight(1, type 1)", "LightEnable(1, 1)",
                                             "SetRenderState(D3DRS_AMBIENT, 4294967295)"};
  EXPECT_EQ(device.log, expected);
  ASSERT_EQ(lights.Lights().size(), 2u);
  const D3DLIGHT8& first = device.State().lights.at(0);
  EXPECT_FLOAT_EQ(first.diffuse.r, 1.0f);  // 9999 keeps the default
  EXPECT_FLOAT_EQ(first.diffuse.g, 0.5f);
  // The record gives alpha 1, but the light ends up with 0. In the same way its falloff of 3
  // arrives as 0 below.
  EXPECT_FLOAT_EQ(first.diffuse.a, 0.0f);
  EXPECT_FLOAT_EQ(first.direction.y, 1.0f);  // the normalised position
  // The record holds 9999 here, so this is the default range.
  EXPECT_FLOAT_EQ(first.range, 1000.0f);
  EXPECT_FLOAT_EQ(first.ambient.b, 0.3f);
  EXPECT_FLOAT_EQ(first.attenuation0, 1.0f);
  EXPECT_FLOAT_EQ(first.falloff, 0.0f);
  EXPECT_FLOAT_EQ(device.State().lights.at(1).direction.y, -1.0f);
}

TEST_F(LightFixture, ReadingAgainSwitchesTheOldLightsOffAndReusesTheIndices) {
  Write("ambient 255\n" + Record(3, "9999 0 0") + Record(3, "9999 0 0"));
  lights.LoadLights(&device, file);
  // Drops the calls of the first load, so that the log shows the second one alone: both old lights
  // go off before the first new one goes on.
  device.log.clear();
  lights.LoadLights(&device, file);
  EXPECT_EQ(Calls("LightEnable"),
            (std::vector<std::string>{"LightEnable(0, 0)", "LightEnable(1, 0)", "LightEnable(0, 1)",
                                      "LightEnable(1, 1)"}));
  EXPECT_EQ(lights.Lights().size(), 2u);
}

TEST_F(LightFixture, HeaderOnlyAndTruncatedFilesKeepWhatWasComplete) {
  // Ends right after the number, without a newline or a record, and the ambient level must still
  // be applied.
  Write("ambient 12345");
  lights.LoadLights(&device, file);
  EXPECT_TRUE(lights.Lights().empty());
  EXPECT_EQ(device.State().Rs(D3DRS_AMBIENT), 12345u);

  const std::string two = Record(3, "9999 0 0") + Record(1, "0 -1 0");
  // The last 30 characters are exactly the att2, theta and phi lines, so the second record ends
  // after att1 and is dropped whole. The ambient level is set all the same.
  Write("ambient 77\n" + two.substr(0, two.size() - 30));  // the second record is cut short
  lights.LoadLights(&device, file);
  EXPECT_EQ(lights.Lights().size(), 1u);
  EXPECT_EQ(device.State().Rs(D3DRS_AMBIENT), 77u);
}

TEST_F(LightFixture, MissingFileEndsTheProgramWithItsMessage) {
  Write("ambient 1\n" + Record(3, "9999 0 0"));
  // Loads one light first, so that the failing load below has something to switch off.
  lights.LoadLights(&device, file);
  device.log.clear();
  try {
    lights.LoadLights(&device, file + ".absent");
    // Reached only when LoadLights returns instead of throwing.
    FAIL() << "no FatalError";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.code(), 1);
    EXPECT_EQ(e.caption(), "Error");
    EXPECT_EQ(e.text(), "lights file not found");
  }
  // The earlier lights were switched off before the file was looked for.
  EXPECT_EQ(device.log, std::vector<std::string>{"LightEnable(0, 0)"});
  EXPECT_TRUE(lights.Lights().empty());
}

TEST_F(LightFixture, AFileThatCannotBeReadEndsTheProgramNamingIt) {
  try {
    // The path exists but is a folder, so the message must differ from the one for a missing file.
    lights.LoadLights(&device, KELVARA_BUILD_DIR);  // a folder
    FAIL() << "no FatalError";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.code(), 1);
    EXPECT_EQ(e.text(), std::string(KELVARA_BUILD_DIR) + ": not a regular file");
  }
}

// Thousands of records would cost every draw; only the first kMaxLightRecords are set,
// with one line saying so.
TEST_F(LightFixture, RecordsPastTheCapAreIgnoredWithOneLine) {
  std::string text = "ambient 1\n";
  for (int i = 0; i < 10000; ++i) text += Record(3, "9999 0 0");
  Write(text);
  ::testing::internal::CaptureStderr();
  lights.LoadLights(&device, file);
  // Ends the capture right after the load. Comparing the whole text below also proves that the
  // warning appears once and not for each surplus record.
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(lights.Lights().size(), static_cast<std::size_t>(kMaxLightRecords));
  EXPECT_EQ(said, file + ": more than 64 light records; the rest are ignored (at most 8 are lit)\n");
  // The cap must hold for the device calls too, not just for the stored list.
  EXPECT_EQ(Calls("SetLight(").size(), static_cast<std::size_t>(kMaxLightRecords));
}

}  // namespace
}  // namespace kv
