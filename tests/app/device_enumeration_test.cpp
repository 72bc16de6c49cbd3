// Device enumeration: mode filtering and sorting, the current mode, the depth format, the
// behaviour flags and the reference-only warnings.
#include "app/device_enumeration.h"

#include <gtest/gtest.h>

#include "app/error_report.h"
#include "support/fake_platform.h"

namespace kv {
namespace {

using testing::FakeDirect3D;

// Runs the device enumeration and the depth format choice against a fake Direct3D whose modes,
// caps and formats each test sets first. One helper fills the table and keeps it with the result
// and the windowed flag, so a test can compare the error code, the warning and the chosen device
// of a single run. The tests then read the table through the first device or through the current
// selections. An error code means that no start is possible, while a warning comes with S_OK and a
// start on the reference device.
struct Enumerated {
  EnumerationResult result;
  AdapterTable table;
  bool windowed = false;
};

// The request is taken by value, so forcing the depth buffer on leaves the caller's copy alone.
// With it on, a missing depth format can cost a device its modes, which several tests below depend
// on.
Enumerated Enumerate(const FakeDirect3D& d3d, DeviceRequest request = {}) {
  Enumerated e;
  request.useDepthBuffer = true;
  e.result = EnumerateDevices(d3d, request, &e.table, &e.windowed);
  return e;
}

// at() throws on an empty table, so a run that found nothing fails the test instead of reading
// past the end. The reference points into e, so e must outlive it.
const DeviceRecord& Device0(const Enumerated& e) {
  return e.table.adapters.at(0).devices.at(0);
}

TEST(DeviceEnumeration, DropsSmallModesCollapsesRefreshRatesAndSorts) {
  FakeDirect3D d3d;
  // 640x399 and 639x480 each miss the lower limit by one in one dimension, while 640x400 sits on
  // it and stays. The two 1024x768 entries differ only in refresh rate and become one. Eight modes
  // go in, two are dropped and one is merged, which leaves five.
  d3d.modes = {{800, 600, 60, D3DFMT_X8R8G8B8},  {640, 399, 60, D3DFMT_X8R8G8B8},
               {639, 480, 60, D3DFMT_X8R8G8B8},  {640, 400, 60, D3DFMT_X8R8G8B8},
               {1024, 768, 60, D3DFMT_X8R8G8B8}, {1024, 768, 75, D3DFMT_X8R8G8B8},
               {800, 600, 60, D3DFMT_R5G6B5},    {800, 480, 60, D3DFMT_R5G6B5}};
  const Enumerated e = Enumerate(d3d);
  ASSERT_EQ(e.result.code, S_OK);
  const auto& modes = Device0(e).modes;
  // R5G6B5 (23) sorts before X8R8G8B8 (22): format descending, then width, then height.
  const std::vector<std::tuple<std::uint32_t, std::uint32_t, D3DFORMAT>> expected = {
      {800, 480, D3DFMT_R5G6B5},
      {800, 600, D3DFMT_R5G6B5},
      {640, 400, D3DFMT_X8R8G8B8},
      {800, 600, D3DFMT_X8R8G8B8},
      {1024, 768, D3DFMT_X8R8G8B8}};
  // Must stop the test on a mismatch, because the loop indexes expected by the size of modes.
  ASSERT_EQ(modes.size(), expected.size());
  for (std::size_t i = 0; i < modes.size(); ++i) {
    EXPECT_EQ(modes[i].width, std::get<0>(expected[i])) << i;
    EXPECT_EQ(modes[i].height, std::get<1>(expected[i])) << i;
    EXPECT_EQ(modes[i].format, std::get<2>(expected[i])) << i;
    EXPECT_EQ(modes[i].depthStencilFormat, D3DFMT_D16) << i;
  }
}

TEST(DeviceEnumeration, CurrentModePrefersSixteenBitsThenLastMatchThenFirstMode) {
  struct Case {
    std::uint32_t w, h;
    std::vector<D3DFORMAT> formats;
    D3DFORMAT expectFormat;
    std::uint32_t expectW;
  };
  // In the first case both formats offer 1024x768 and the 16-bit one must win. In the second only
  // the 32-bit mode matches, so it is taken.
  const Case cases[] = {
      {1024, 768, {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}, D3DFMT_R5G6B5, 1024},
      {1024, 768, {D3DFMT_X8R8G8B8}, D3DFMT_X8R8G8B8, 1024},
      // No match: the first sorted mode, the highest format value at its smallest size.
      {1234, 567, {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}, D3DFMT_R5G6B5, 640},
  };
  for (const Case& c : cases) {
    FakeDirect3D d3d;
    d3d.modes.clear();
    for (D3DFORMAT f : c.formats)
      for (std::uint32_t w : {640u, 1024u}) d3d.modes.push_back({w, w * 3 / 4, 60, f});
    // The height is three quarters of the width, so each format gets 640x480 and 1024x768. Both
    // pass the size limit, and a request for 1234x567 matches neither.
    DeviceRequest request;
    request.screenWidth = c.w;
    request.screenHeight = c.h;
    const Enumerated e = Enumerate(d3d, request);
    ASSERT_EQ(e.result.code, S_OK);
    const DisplayModeRecord& m = Device0(e).CurrentMode();
    EXPECT_EQ(m.format, c.expectFormat) << c.w;
    EXPECT_EQ(m.width, c.expectW) << c.w;
  }
}

TEST(DeviceEnumeration, StartsOnTheHardwareDeviceWhenItRendersOnTheDesktop) {
  FakeDirect3D d3d;
  const Enumerated e = Enumerate(d3d);
  EXPECT_EQ(e.result.code, S_OK);
  EXPECT_EQ(e.result.warning, S_OK);
  EXPECT_TRUE(e.windowed);
  const AdapterRecord& a = e.table.CurrentAdapter();
  // The checks of devices[1] below need this to stop the test when the REF is absent.
  ASSERT_EQ(a.devices.size(), 2u);
  EXPECT_EQ(a.CurrentDevice().type, D3DDEVTYPE_HAL);
  EXPECT_EQ(a.CurrentDevice().typeName, "HAL");
  EXPECT_EQ(a.devices[1].typeName, "REF");
  EXPECT_EQ(a.CurrentDevice().CurrentMode().behaviour, D3DCREATE_HARDWARE_VERTEXPROCESSING);
  EXPECT_EQ(a.devices[1].CurrentMode().behaviour, D3DCREATE_SOFTWARE_VERTEXPROCESSING);
}

TEST(DeviceEnumeration, BehaviourIsTheFirstAcceptedInTheFixedOrder) {
  struct Case {
    std::uint32_t devCaps;
    std::set<std::uint32_t> rejected;
    std::uint32_t expected;
  };
  // 0x50 is hardware vertex processing (0x40) with the pure device bit (0x10), 0x80 is mixed and
  // 0x20 is software. Refusing 0x40 moves the choice to 0x80, and refusing both moves it to 0x20.
  // Without hardware transform in the caps, 0x20 is chosen although nothing was refused.
  const Case cases[] = {
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, {}, 0x50},
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT, {}, 0x40},
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT, {0x40}, 0x80},
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT, {0x40, 0x80}, 0x20},
      {0, {}, 0x20},
  };
  for (const Case& c : cases) {
    FakeDirect3D d3d;
    d3d.hal.caps.devCaps = c.devCaps;
    DeviceRequest request;
    std::set<std::uint32_t> rejected = c.rejected;
    // Refuses flags only on the HAL, so the REF keeps accepting its modes. The set is captured by
    // reference and must live until Enumerate returns.
    request.acceptDeviceMode = [&](const D3DCAPS8& caps, std::uint32_t b, D3DFORMAT) {
      return caps.deviceType == D3DDEVTYPE_HAL && rejected.count(b) ? E_FAIL : S_OK;
    };
    const Enumerated e = Enumerate(d3d, request);
    EXPECT_EQ(Device0(e).CurrentMode().behaviour, c.expected) << c.devCaps;
  }
}

TEST(DeviceEnumeration, DepthFormatFollowsTheCandidateOrder) {
  FakeDirect3D d3d;
  DeviceRequest request;
  D3DFORMAT f = D3DFMT_UNKNOWN;
  // The three formats are a set of what the HAL supports, so their order here has no effect; D24X8
  // wins by its place in the candidate order.
  d3d.hal.depthFormats = {D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D24X8};
  ASSERT_TRUE(ChooseDepthFormat(d3d, 0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, request, &f));
  EXPECT_EQ(f, D3DFMT_D24X8);
  d3d.hal.depthFormats = {D3DFMT_D15S1, D3DFMT_D24X4S4};  // D15S1 needs D <= 15
  ASSERT_TRUE(ChooseDepthFormat(d3d, 0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, request, &f));
  EXPECT_EQ(f, D3DFMT_D24X4S4);
  // With 15 depth bits and 1 stencil bit asked for, D15S1 qualifies and comes before D24X4S4,
  // which was the answer a moment ago with the same supported formats.
  request.minDepthBits = 15;
  request.minStencilBits = 1;
  ASSERT_TRUE(ChooseDepthFormat(d3d, 0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, request, &f));
  EXPECT_EQ(f, D3DFMT_D15S1);
  // The request still asks for a stencil bit, which a lockable D16 does not have, so the choice
  // fails.
  d3d.hal.depthFormats = {D3DFMT_D16_LOCKABLE};
  EXPECT_FALSE(ChooseDepthFormat(d3d, 0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, request, &f));
}

TEST(DeviceEnumeration, DesktopFormatWithoutDepthGivesNoWindowedFlag) {
  FakeDirect3D d3d;
  d3d.hal.depthMismatchFor = {D3DFMT_X8R8G8B8};  // the desktop's format
  const Enumerated e = Enumerate(d3d);
  ASSERT_EQ(e.result.code, S_OK);
  const AdapterRecord& a = e.table.CurrentAdapter();
  EXPECT_FALSE(a.devices[0].windowed);
  EXPECT_FALSE(a.devices[0].canRenderWindowed);
  // The HAL keeps its 16-bit modes; the start is on the REF, with the desktop warning.
  for (const DisplayModeRecord& m : a.devices[0].modes) EXPECT_EQ(m.format, D3DFMT_R5G6B5);
  EXPECT_EQ(a.CurrentDevice().type, D3DDEVTYPE_REF);
  EXPECT_EQ(e.result.warning, ErrHardwareUnfitOnDesktop);
}

TEST(DeviceEnumeration, ReferenceOnlyWarningsInTheirOrder) {
  struct Case {
    const char* name;
    std::function<void(FakeDirect3D&)> setUp;
    Result warning;
  };
  // Each case lets the hardware get one step further: no device, a device without modes, modes but
  // no windowed ability, and last a windowed ability that lacks the desktop's format. The REF is
  // untouched in each, so enumeration still succeeds.
  const Case cases[] = {
      {"no hardware at all", [](FakeDirect3D& d) { d.hal.offered = false; }, ErrNoHardwareDevice},
      {"hardware accepts no mode", [](FakeDirect3D& d) { d.hal.depthFormats.clear(); },
       ErrHardwareUnfit},
      {"hardware cannot render windowed", [](FakeDirect3D& d) { d.hal.caps.caps2 = 0; },
       ErrHardwareNoWindow},
      {"hardware lacks the desktop format",
       [](FakeDirect3D& d) { d.hal.displayFormats = {D3DFMT_R5G6B5}; }, ErrHardwareNoDesktopWindow},
  };
  for (const Case& c : cases) {
    FakeDirect3D d3d;
    c.setUp(d3d);
    const Enumerated e = Enumerate(d3d);
    EXPECT_EQ(e.result.code, S_OK) << c.name;
    EXPECT_EQ(e.result.warning, c.warning) << c.name;
    EXPECT_EQ(e.table.CurrentAdapter().CurrentDevice().type, D3DDEVTYPE_REF) << c.name;
    EXPECT_TRUE(e.windowed) << c.name;
  }
}

TEST(DeviceEnumeration, FailuresWhenNothingIsUsable) {
  FakeDirect3D none;
  none.hal.offered = none.ref.offered = false;
  EXPECT_EQ(Enumerate(none).result.code, ErrNoUsableDevice);

  FakeDirect3D noWindow;  // modes exist, but no device can draw into a window
  noWindow.hal.caps.caps2 = noWindow.ref.caps.caps2 = 0;
  // Differs from the run above in that devices with modes were found, so the code names the
  // missing window support instead of a missing device.
  const Enumerated e = Enumerate(noWindow);
  EXPECT_EQ(e.result.code, ErrNoWindowedDevice);
  EXPECT_FALSE(e.windowed);

  FakeDirect3D tiny;  // only modes below 640 x 400
  tiny.modes = {{320, 240, 60, D3DFMT_X8R8G8B8}};
  EXPECT_EQ(Enumerate(tiny).result.code, ErrNoUsableDevice);
}

}  // namespace
}  // namespace kv
