// Fake platform: see fake_platform.h.
#include "fake_platform.h"

#include <algorithm>
#include <cstdlib>

#include "support/stepping_clock.h"

namespace kv::test {

namespace {

// Stands in for the display, keyboard and message boxes, with one FakePlatformLog shared by all
// the fakes. MakeFakePlatform takes what MakeQuietPlatform builds and adds a factory for
// FakeDirect3D, whose CreateDevice hands out RecordingDevices and notes each in the log. Tests
// steer and observe through that same log: they fill keysDown before a frame, then read devices
// and boxes after it. The adapter queries have fixed answers and succeed whatever they are asked,
// so device selection gives the same result on any machine.
constexpr D3DFORMAT kFormat = D3DFMT_X8R8G8B8;

class FakeDirect3D : public Direct3D {
 public:
  explicit FakeDirect3D(std::shared_ptr<FakePlatformLog> log) : log_(std::move(log)) {}

  std::uint32_t GetAdapterCount() const override { return 1; }
  Result GetAdapterIdentifier(std::uint32_t, std::uint32_t,
                              D3DADAPTER_IDENTIFIER8*) const override {
    return S_OK;
  }
  std::uint32_t GetAdapterModeCount(std::uint32_t) const override { return 2; }
  Result EnumAdapterModes(std::uint32_t, std::uint32_t mode, D3DDISPLAYMODE* out) const override {
    // Index 0 gives 800x600 and any other index 1024x768, the same size as the desktop mode below.
    out->width = mode == 0 ? 800 : 1024;
    out->height = mode == 0 ? 600 : 768;
    out->refreshRate = 60;
    out->format = kFormat;
    return S_OK;
  }
  Result GetAdapterDisplayMode(std::uint32_t, D3DDISPLAYMODE* out) const override {
    out->width = 1024;
    out->height = 768;
    out->refreshRate = 60;
    out->format = kFormat;
    return S_OK;
  }
  Result CheckDeviceType(std::uint32_t, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, bool) const override {
    return S_OK;
  }
  Result CheckDeviceFormat(std::uint32_t, D3DDEVTYPE, D3DFORMAT, std::uint32_t, D3DRESOURCETYPE,
                           D3DFORMAT) const override {
    return S_OK;
  }
  Result CheckDepthStencilMatch(std::uint32_t, D3DDEVTYPE, D3DFORMAT, D3DFORMAT,
                                D3DFORMAT) const override {
    return S_OK;
  }
  Result GetDeviceCaps(std::uint32_t, D3DDEVTYPE type, D3DCAPS8* out) const override {
    *out = D3DCAPS8{};
    out->deviceType = type;
    out->caps2 = D3DCAPS2_CANRENDERWINDOWED;
    return S_OK;
  }
  Result CreateDevice(std::uint32_t, D3DDEVTYPE type, Window*, std::uint32_t,
                      D3DPRESENT_PARAMETERS* params, std::unique_ptr<Device>* out) override {
    auto device = std::make_unique<RecordingDevice>(*params, type);
    // The raw pointer has to be taken before the move, which leaves the local empty. The caller
    // owns the device, so the logged pointer is good only as long as the caller keeps it.
    log_->devices.push_back(device.get());
    *out = std::move(device);
    return S_OK;
  }

 private:
  std::shared_ptr<FakePlatformLog> log_;
};

class QuietBoxes : public MessageBoxes {
 public:
  explicit QuietBoxes(std::shared_ptr<FakePlatformLog> log) : log_(std::move(log)) {}
  int Show(const std::string& caption, const std::string& text, MessageIcon) override {
    log_->boxes.push_back(caption + ": " + text);
    return kMessageOk;
  }

 private:
  std::shared_ptr<FakePlatformLog> log_;
};

class StillInput : public InputSystem {
 public:
  explicit StillInput(std::shared_ptr<FakePlatformLog> log) : log_(std::move(log)) {}
  bool KeyDown(int key) override {
    // The list is searched afresh on each call, so a test can change the held keys between two
    // frames by assigning keysDown.
    return std::find(log_->keysDown.begin(), log_->keysDown.end(), key) != log_->keysDown.end();
  }
  std::unique_ptr<MouseDevice> CreateMouse(Window*) override { return nullptr; }

 private:
  std::shared_ptr<FakePlatformLog> log_;
};

}  // namespace

AppPlatform MakeFakePlatform(std::shared_ptr<FakePlatformLog> log, double step) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  AppPlatform p = MakeQuietPlatform(log, step);
  // Every object this makes writes to the same log, so Last() finds the newest device whichever
  // object created it.
  p.createDirect3D = [log] { return std::make_unique<FakeDirect3D>(log); };
  return p;
}

AppPlatform MakeQuietPlatform(std::shared_ptr<FakePlatformLog> log, double step) {
  AppPlatform p;
  p.messages = std::make_shared<QuietBoxes>(log);
  p.input = std::make_shared<StillInput>(log);
  p.registry = std::make_shared<Registry>();
  // A clock that moves `step` seconds per frame: scene time grows, every delta is the step.
  auto clock = std::make_shared<kv::testing::SteppingClock>(0.0, step);
  // Both callbacks hold the same clock, which lives as long as either of them. Were they given
  // separate clocks, starting a frame would not move the time the timer reports. With a step of
  // 0.05, 25 frames cover 1.25 seconds.
  p.frameStarted = [clock] { clock->FrameStarted(); };
  p.frameTimer = [clock](TimerCommand command) { return clock->Command(command); };
  return p;
}

}  // namespace kv::test
