// Soak platform: see soak_platform.h.
#include "soak_platform.h"

#include <cstdlib>

#include "app/app_framework.h"

namespace kv::soak {
namespace {

// Builds an AppPlatform that needs no display hardware or user. MakeSoakPlatform hands one log to
// both the Direct3D object and the message boxes, and through it a test sees the devices made and
// the messages shown. Each device gets the log's counters and passes them to its textures and
// vertex buffers, which add one when built and take one off when destroyed, so the totals span all
// devices. Time moves only when frameStarted runs; frameTimer just reads it.
constexpr D3DFORMAT kFormat = D3DFMT_X8R8G8B8;

// Shares ownership of the counters, so the destructor can still take its one off when the texture
// outlives the device or the log.
class CountedTexture : public Texture {
 public:
  CountedTexture(std::uint32_t w, std::uint32_t h, std::uint32_t levels, D3DFORMAT format,
                 D3DPOOL pool, std::shared_ptr<ResourceCounts> counts)
      : Texture(w, h, levels, format, pool), counts_(std::move(counts)) {
    ++counts_->textures;
  }
  ~CountedTexture() override { --counts_->textures; }

 private:
  std::shared_ptr<ResourceCounts> counts_;
};

class CountedVertexBuffer : public VertexBuffer {
 public:
  CountedVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, D3DPOOL pool,
                      std::shared_ptr<ResourceCounts> counts)
      : VertexBuffer(length, usage, fvf, pool), counts_(std::move(counts)) {
    ++counts_->vertexBuffers;
  }
  ~CountedVertexBuffer() override { --counts_->vertexBuffers; }

 private:
  std::shared_ptr<ResourceCounts> counts_;
};

// Offers one adapter with one mode and answers S_OK to every query, so no choice of format or
// depth buffer is turned down here.
class SoakDirect3D : public Direct3D {
 public:
  explicit SoakDirect3D(std::shared_ptr<SoakPlatformLog> log) : log_(std::move(log)) {}
  std::uint32_t GetAdapterCount() const override { return 1; }
  Result GetAdapterIdentifier(std::uint32_t, std::uint32_t,
                              D3DADAPTER_IDENTIFIER8*) const override {
    return S_OK;
  }
  std::uint32_t GetAdapterModeCount(std::uint32_t) const override { return 1; }
  // The mode index can be ignored because the only mode is the current display mode.
  Result EnumAdapterModes(std::uint32_t, std::uint32_t, D3DDISPLAYMODE* out) const override {
    return GetAdapterDisplayMode(0, out);
  }
  Result GetAdapterDisplayMode(std::uint32_t, D3DDISPLAYMODE* out) const override {
    out->width = 800;
    out->height = 600;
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
    // Everything except the type and the windowed flag stays zero from the reset above, so any
    // other capability reads as absent.
    out->deviceType = type;
    out->caps2 = D3DCAPS2_CANRENDERWINDOWED;
    return S_OK;
  }
  Result CreateDevice(std::uint32_t, D3DDEVTYPE type, Window*, std::uint32_t,
                      D3DPRESENT_PARAMETERS* params, std::unique_ptr<Device>* out) override {
    auto device = std::make_unique<NullDevice>(*params, type, log_->counts);
    // The log only borrows the device, so its pointer is valid just as long as the owner of *out
    // keeps the device. It has to be taken before the move below, which leaves `device` null.
    log_->devices.push_back(device.get());
    *out = std::move(device);
    return S_OK;
  }

 private:
  std::shared_ptr<SoakPlatformLog> log_;
};

// Answers OK at once, since a box waiting for a click would stall an unattended run; the text is
// kept so that a test can fail on it.
class QuietBoxes : public MessageBoxes {
 public:
  explicit QuietBoxes(std::shared_ptr<SoakPlatformLog> log) : log_(std::move(log)) {}
  int Show(const std::string& caption, const std::string& text, MessageIcon) override {
    log_->boxes.push_back(caption + ": " + text);
    return kMessageOk;
  }

 private:
  std::shared_ptr<SoakPlatformLog> log_;
};

class StillInput : public InputSystem {
 public:
  bool KeyDown(int) override { return false; }
  std::unique_ptr<MouseDevice> CreateMouse(Window*) override { return nullptr; }
};

}  // namespace

std::unique_ptr<Texture> NullDevice::MakeTexture(std::uint32_t width, std::uint32_t height,
                                                 std::uint32_t levels, D3DFORMAT format,
                                                 D3DPOOL pool) {
  return std::make_unique<CountedTexture>(width, height, levels, format, pool, counts_);
}

std::unique_ptr<VertexBuffer> NullDevice::MakeVertexBuffer(std::uint32_t length,
                                                           std::uint32_t usage, std::uint32_t fvf,
                                                           D3DPOOL pool) {
  return std::make_unique<CountedVertexBuffer>(length, usage, fvf, pool, counts_);
}

// Call this before SDL's video starts, because the driver name is read from the environment at
// that point. The last argument of setenv replaces a driver that is already set.
AppPlatform MakeSoakPlatform(std::shared_ptr<SoakPlatformLog> log, double step) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  AppPlatform p;
  p.createDirect3D = [log] { return std::make_unique<SoakDirect3D>(log); };
  p.messages = std::make_shared<QuietBoxes>(log);
  p.input = std::make_shared<StillInput>();
  p.registry = std::make_shared<Registry>();
  // Scene time grows by `step` every frame and every delta is the step.
  auto now = std::make_shared<double>(0.0);
  // Shared, like `now`, so that copies of the timer callable work on one clock state instead of
  // each keeping its own.
  auto last = std::make_shared<double>(0.0);
  p.frameStarted = [now, step] { *now += step; };
  p.frameTimer = [now, last](TimerCommand command) -> double {
    switch (command) {
      // Moves the start of the next delta to the present, so time before the resume is not handed
      // out as one large step.
      case kTimerResume:
        *last = *now;
        return 0;
      // Freezing changes nothing: the clock still moves with each started frame, and scene time
      // with it.
      case kTimerFreeze:
        return 0;
      case kTimerAbsolute:
      case kTimerSceneTime:
        return *now;
      // With a step of 0.05, one call per frame returns about 0.05. A second call in the same
      // frame returns 0, and a frame without a call leaves about 0.10 for the next.
      case kTimerDelta: {
        const double d = *now - *last;
        *last = *now;
        return d;
      }
      default:
        return -1;
    }
  };
  return p;
}

}  // namespace kv::soak
