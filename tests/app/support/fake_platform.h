// Fakes for the framework's platform services: a scriptable Direct3D object that hands out
// recording devices, message boxes that remember what they showed, input with scripted keys,
// and a timer driven by hand (support/stepping_clock.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/app_framework.h"
#include "platform/direct3d.h"
#include "platform/recording_device.h"
#include "support/stepping_clock.h"

namespace kv::testing {

struct FakeDeviceType {
  bool offered = true;
  D3DCAPS8 caps;
  std::set<D3DFORMAT> displayFormats{D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
  std::set<D3DFORMAT> depthFormats{D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
  // Formats whose depth match fails although the format itself is offered.
  std::set<D3DFORMAT> depthMismatchFor;
  // Multisample counts offered, and formats that take none of them.
  std::set<int> sampleCounts;
  std::set<D3DFORMAT> noSamplesFor;
  Result createResult = S_OK;
};

class FakeDirect3D : public Direct3D {
 public:
  FakeDirect3D();

  D3DDISPLAYMODE desktop{1024, 768, 60, D3DFMT_X8R8G8B8};
  std::vector<D3DDISPLAYMODE> modes;
  std::string description;  // the adapter identifier's
  FakeDeviceType hal, ref;
  // Every device created, in order (owned by whoever received it).
  std::vector<RecordingDevice*> created;
  std::vector<D3DDEVTYPE> createdTypes;
  std::vector<D3DPRESENT_PARAMETERS> createParams;

  std::uint32_t GetAdapterCount() const override { return 1; }
  Result GetAdapterIdentifier(std::uint32_t, std::uint32_t, D3DADAPTER_IDENTIFIER8*) const override;
  std::uint32_t GetAdapterModeCount(std::uint32_t) const override {
    return static_cast<std::uint32_t>(modes.size());
  }
  Result EnumAdapterModes(std::uint32_t, std::uint32_t mode, D3DDISPLAYMODE* out) const override;
  Result GetAdapterDisplayMode(std::uint32_t, D3DDISPLAYMODE* out) const override;
  Result CheckDeviceType(std::uint32_t, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back,
                         bool) const override;
  Result CheckDeviceFormat(std::uint32_t, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                           std::uint32_t usage, D3DRESOURCETYPE, D3DFORMAT check) const override;
  Result CheckDepthStencilMatch(std::uint32_t, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                D3DFORMAT target, D3DFORMAT depth) const override;
  Result CheckDeviceMultiSampleType(std::uint32_t, D3DDEVTYPE type, D3DFORMAT format, bool,
                                    D3DMULTISAMPLE_TYPE samples) const override;
  Result GetDeviceCaps(std::uint32_t, D3DDEVTYPE type, D3DCAPS8* out) const override;
  Result CreateDevice(std::uint32_t, D3DDEVTYPE type, Window*, std::uint32_t,
                      D3DPRESENT_PARAMETERS* params, std::unique_ptr<Device>* out) override;

  const FakeDeviceType& Of(D3DDEVTYPE t) const { return t == D3DDEVTYPE_HAL ? hal : ref; }
};

class RecordingBoxes : public MessageBoxes {
 public:
  struct Box {
    std::string caption, text;
    MessageIcon icon;
  };
  std::vector<Box> shown;
  int answer = kMessageClosed;
  int Show(const std::string& caption, const std::string& text, MessageIcon icon) override {
    shown.push_back(Box{caption, text, icon});
    return answer;
  }
};

class FakeMouse : public MouseDevice {
 public:
  explicit FakeMouse(std::vector<MouseState2>* script) : script_(script) {}
  bool GetState(MouseState2* state) override;

 private:
  std::vector<MouseState2>* script_;  // borrowed; front is the next read
};

class FakeInput : public InputSystem {
 public:
  std::set<int> down;  // virtual keys held
  std::vector<int> polled;
  std::vector<MouseState2> mouseScript;
  bool hasMouse = true;
  int miceCreated = 0;
  bool KeyDown(int vk) override {
    polled.push_back(vk);
    return down.count(vk) != 0;
  }
  std::unique_ptr<MouseDevice> CreateMouse(Window*) override;
};

// Platform services for a framework under test; the Window comes from SDL's dummy driver.
struct FakePlatform {
  FakePlatform();
  AppPlatform Make();

  std::shared_ptr<FakeDirect3D> d3dTemplate;  // copied into each Direct3D the framework creates
  FakeDirect3D* d3d = nullptr;                // the one the framework created last
  std::shared_ptr<RecordingBoxes> boxes = std::make_shared<RecordingBoxes>();
  std::shared_ptr<FakeInput> input = std::make_shared<FakeInput>();
  // Moved by hand; starts at 100 s so that no test mistakes "no time yet" for zero.
  std::shared_ptr<SteppingClock> timer = std::make_shared<SteppingClock>(100.0);
};

// The desktop 1024x768 X8R8G8B8 display with 640x480, 800x600 and 1024x768 in both formats.
std::vector<D3DDISPLAYMODE> StandardModes();

}  // namespace kv::testing
