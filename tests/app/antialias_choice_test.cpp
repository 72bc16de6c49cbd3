// Antialiasing: what is asked for (option, registry, defaults), what each device gets from the
// enumeration, and the line that says when it falls short.
#include "app/antialias_choice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "support/fake_platform.h"

namespace kv {
namespace {

using testing::FakeDirect3D;

// Checks antialiasing in three stages against fakes: device enumeration turns a requested sample
// count into one per device, AntialiasShortfall words the gap between the two, and ChooseAntialias
// finds the request in options and registry files. Enumerate() runs the first stage on a fake
// Direct3D and DeviceOf() picks a device out of the resulting table. DeviceOf() returns a
// reference into that table, so the table must be kept in a local. If the type is absent it
// records a failure and falls back to the first device, letting the test carry on.
const DeviceRecord& DeviceOf(const AdapterTable& table, D3DDEVTYPE type) {
  for (const DeviceRecord& d : table.adapters.at(0).devices)
    if (d.type == type) return d;
  ADD_FAILURE() << "no device of type " << type;
  return table.adapters.at(0).devices.at(0);
}

AdapterTable Enumerate(const FakeDirect3D& d3d, int antialias) {
  DeviceRequest request;
  request.useDepthBuffer = true;
  request.antialias = antialias;
  AdapterTable table;
  bool windowed = false;
  // EXPECT rather than ASSERT, since a fatal assertion returns void and can't be used in a
  // function that returns a value.
  EXPECT_EQ(EnumerateDevices(d3d, request, &table, &windowed).code, S_OK);
  return table;
}

// The result is the largest offered count that doesn't exceed the request. With only 4 offered,
// asking 8 gives 4 but asking 2 gives 0: a count is never rounded up.
TEST(AntialiasEnumeration, TheMostOfferedSamplesUpToTheRequest) {
  struct Case {
    std::set<int> offered;
    int asked;
    int got;
  } cases[] = {
      {{2, 4, 8}, 8, 8}, {{2, 4, 8}, 4, 4}, {{2, 4, 8}, 2, 2}, {{2, 4, 8}, 0, 0},
      {{4}, 8, 4},       {{4}, 4, 4},       {{4}, 2, 0},       {{2}, 8, 2},
      {{}, 8, 0},        {{}, 4, 0},        {{16}, 8, 0},
  };
  for (const Case& c : cases) {
    FakeDirect3D d3d;
    d3d.hal.sampleCounts = c.offered;
    const AdapterTable table = Enumerate(d3d, c.asked);
    EXPECT_EQ(DeviceOf(table, D3DDEVTYPE_HAL).multiSampleType, c.got)
        << "asked " << c.asked << ", offered " << c.offered.size() << " counts";
  }
}

TEST(AntialiasEnumeration, BothTheDesktopAndTheFullscreenFormatMustTakeTheSamples) {
  FakeDirect3D d3d;
  d3d.modes = {{800, 600, 60, D3DFMT_R5G6B5}, {800, 600, 60, D3DFMT_X8R8G8B8}};
  d3d.hal.sampleCounts = {2, 4, 8};
  // Only one of the two formats refuses samples. The other would accept the requested 4, so a
  // result of none shows that a single refusal is enough.
  d3d.hal.noSamplesFor = {D3DFMT_R5G6B5};  // the preferred 16-bit fullscreen mode
  const AdapterTable table = Enumerate(d3d, 4);
  const DeviceRecord& hal = DeviceOf(table, D3DDEVTYPE_HAL);
  // Confirms that the refusing format really is the current mode; without this the next check
  // could be testing something else.
  ASSERT_EQ(hal.CurrentMode().format, D3DFMT_R5G6B5);
  EXPECT_EQ(hal.multiSampleType, D3DMULTISAMPLE_NONE);
}

TEST(AntialiasEnumeration, DefaultsAreFourOnAGraphicsCardAndNoneInSoftware) {
  // The AMD entry contains "LLVM" yet expects 4, so that word alone must not mark a renderer as
  // software.
  struct Case {
    const char* renderer;
    int hal;
  } cases[] = {
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 4},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", 4},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", 0},
      {"softpipe", 0},
  };
  for (const Case& c : cases) {
    FakeDirect3D d3d;
    d3d.description = c.renderer;
    d3d.hal.sampleCounts = d3d.ref.sampleCounts = {2, 4, 8};
    const AdapterTable table = Enumerate(d3d, kDefaultAntialias);
    EXPECT_EQ(DeviceOf(table, D3DDEVTYPE_HAL).multiSampleType, c.hal) << c.renderer;
    // The reference device gets none by default even when the renderer is a graphics card.
    EXPECT_EQ(DeviceOf(table, D3DDEVTYPE_REF).multiSampleType, D3DMULTISAMPLE_NONE) << c.renderer;
  }
  // Asked for by name, the software devices draw with samples too.
  FakeDirect3D d3d;
  d3d.description = "llvmpipe (LLVM 15.0.6, 256 bits)";
  d3d.hal.sampleCounts = {4};
  d3d.ref.sampleCounts = {2, 4, 8};
  // Each device is matched against its own list: the request for 8 becomes 4 on HAL, which offers
  // just 4, and stays 8 on the reference device.
  const AdapterTable table = Enumerate(d3d, 8);
  EXPECT_EQ(DeviceOf(table, D3DDEVTYPE_HAL).multiSampleType, 4);
  EXPECT_EQ(DeviceOf(table, D3DDEVTYPE_REF).multiSampleType, 8);
}

TEST(AntialiasShortfall, SaysWhatTheDeviceOffersOnlyWhenACountWasChosen) {
  AdapterRecord adapter;
  std::snprintf(adapter.identifier.description, sizeof adapter.identifier.description, "softpipe");
  // Built by hand, with multiSampleType left at its initial value, which the first message expects
  // to mean no antialiasing.
  DeviceRecord hal;
  hal.type = D3DDEVTYPE_HAL;
  hal.typeName = "HAL";
  EXPECT_EQ(AntialiasShortfall(4, hal, adapter),
            "the OpenGL renderer softpipe offers no antialiasing with 4 samples per pixel; "
            "drawing without antialiasing");
  hal.multiSampleType = D3DMULTISAMPLE_4_SAMPLES;
  EXPECT_EQ(AntialiasShortfall(8, hal, adapter),
            "the OpenGL renderer softpipe offers no antialiasing with 8 samples per pixel; "
            "drawing with 4 samples");
  // The device now has exactly the 4 samples requested, so there is nothing to report.
  EXPECT_EQ(AntialiasShortfall(4, hal, adapter), "");
  hal.multiSampleType = D3DMULTISAMPLE_NONE;
  EXPECT_EQ(AntialiasShortfall(0, hal, adapter), "");                  // asked for none
  EXPECT_EQ(AntialiasShortfall(kDefaultAntialias, hal, adapter), "");  // the default's choice
}

class AntialiasRegistry : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = std::string(KELVARA_BUILD_DIR) + "/antialias_test_" + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test loads it. Writing the same name again replaces the old content.
    std::ofstream(path) << text;
    return path;
  }
};

// Each step adds one stronger source and leaves the weaker ones in place, so the result moves from
// the device default to 2, then 8, then 0.
TEST_F(AntialiasRegistry, OptionOverUserFileOverDefaultsOverDeviceDefault) {
  const std::string defaults = Write("defaults", "init_in=/x\nantialias=2\n");
  const std::string user =
      Write("user", "antialias = 8 \n");  // spaces around a number do not count
  // A readable file without the antialias key, so the value counts as not set there.
  const std::string none = Write("none", "init_in=/x\n");
  ProgramOptions options;
  EXPECT_EQ(ChooseAntialias(options, Registry::Load(none, none)).samples, kDefaultAntialias);
  EXPECT_EQ(ChooseAntialias(options, Registry::Load(none, defaults)).samples, 2);
  EXPECT_EQ(ChooseAntialias(options, Registry::Load(user, defaults)).samples, 8);
  // Zero is a real choice meaning none. It must beat the user file's 8 and not be taken for an
  // option left unset.
  options.antialias = 0;
  EXPECT_EQ(ChooseAntialias(options, Registry::Load(user, defaults)).samples, 0);
}

TEST_F(AntialiasRegistry, ABadValueIsNamedWithItsFileAndTheDefaultApplies) {
  // Covers numbers outside the accepted set, a word, an empty value, trailing characters and a
  // negative.
  for (const char* bad : {"3", "16", "four", "", "4x", "-4"}) {
    const std::string user = Write("bad", std::string("antialias=") + bad + "\n");
    // The defaults file holds a valid 2, yet kDefaultAntialias is expected: a bad user value
    // doesn't fall through to the next file.
    const std::string defaults = Write("good", "antialias=2\n");
    const AntialiasRequest r = ChooseAntialias(ProgramOptions{}, Registry::Load(user, defaults));
    EXPECT_EQ(r.samples, kDefaultAntialias) << bad;
    EXPECT_EQ(r.warning,
              user + ": antialias must be 0, 2, 4 or 8, not '" + bad + "'; the default is used");
  }
}

}  // namespace
}  // namespace kv
