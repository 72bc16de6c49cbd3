// The SDL-backed Direct3D object: see direct3d_sdl.h.
#include "platform/system/direct3d_sdl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gl/gl_device.h"
#include "platform/ref/ref_device.h"
#include "platform/system/display_modes.h"
#include "platform/system/video.h"
#include "platform/system/window.h"
#include "platform/system/window_sdl.h"

namespace kv {

namespace {

// Answers Direct3D capability questions for a single adapter and creates its OpenGL or software
// device. CreateDirect3D starts video first and gives null if that fails; the constructor then
// settles which device types are offered and which display modes are listed. The check methods and
// CreateDevice consult those settled values, so a type that was not offered at construction is
// refused by both. The OpenGL device draws through the window itself, while the software device is
// handed a frame sink, or null when nothing is shown.
bool DisplayFormatSupported(D3DFORMAT f) {
  // Both devices render in 32 bits internally and convert when they present.
  return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5;
}

bool DepthFormatSupported(D3DDEVTYPE type, D3DFORMAT f) {
  switch (f) {
    case D3DFMT_D16:
    case D3DFMT_D24X8:
    case D3DFMT_D24S8:
      return true;
    case D3DFMT_D32:  // the software device's float depth stands in for every format
      return type == D3DDEVTYPE_REF;
    default:
      return false;
  }
}

class SdlDirect3D : public Direct3D {
 public:
  SdlDirect3D(DeviceTypes types, const VideoStatus& video)
      : hasDisplay_(video.hasDisplay), driver_(video.driver) {
    // The order matters: without a display the test stops before OpenGL is asked about.
    // hasDisplay_ is already set by the initializer list.
    hal_ = types.hal && hasDisplay_ && OpenGlAvailable();
    ref_ = types.ref;
    modes_ = hasDisplay_ ? ReadDisplayModes() : HeadlessDisplayModes();
  }

  std::uint32_t GetAdapterCount() const override { return 1; }

  Result GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t,
                              D3DADAPTER_IDENTIFIER8* out) const override {
    if (adapter != 0 || out == nullptr) return D3DERR_INVALIDCALL;
    *out = D3DADAPTER_IDENTIFIER8{};
    // snprintf cuts a long name to the size of the field and still terminates it.
    std::snprintf(out->driver, sizeof out->driver, "sdl-%s", driver_.c_str());
    // As a graphics adapter names its chip, the OpenGL device names its renderer.
    const std::string description =
        hal_ ? ProbeOpenGl().renderer : (hasDisplay_ ? "display 0" : "headless");
    std::snprintf(out->description, sizeof out->description, "%s", description.c_str());
    return S_OK;
  }

  std::uint32_t GetAdapterModeCount(std::uint32_t adapter) const override {
    return adapter == 0 ? static_cast<std::uint32_t>(modes_.modes.size()) : 0;
  }

  Result EnumAdapterModes(std::uint32_t adapter, std::uint32_t mode,
                          D3DDISPLAYMODE* out) const override {
    // Modes are numbered from 0, so with 5 modes the last valid index is 4, and an empty list
    // refuses every index.
    if (adapter != 0 || mode >= modes_.modes.size() || out == nullptr) return D3DERR_INVALIDCALL;
    *out = modes_.modes[mode];
    return S_OK;
  }

  Result GetAdapterDisplayMode(std::uint32_t adapter, D3DDISPLAYMODE* out) const override {
    if (adapter != 0 || out == nullptr) return D3DERR_INVALIDCALL;
    *out = hasDisplay_ ? ReadDesktopMode() : modes_.desktop;
    return S_OK;
  }

  Result CheckDeviceType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                         D3DFORMAT backBufferFormat, bool) const override {
    if (adapter != 0 || !Offered(type)) return D3DERR_NOTAVAILABLE;
    if (!DisplayFormatSupported(displayFormat)) return D3DERR_NOTAVAILABLE;
    // The back buffer must have exactly the display's format: X8R8G8B8 on an R5G6B5 display is
    // refused although both are supported alone.
    if (backBufferFormat != displayFormat) return D3DERR_NOTAVAILABLE;
    return S_OK;
  }

  Result CheckDeviceFormat(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                           std::uint32_t usage, D3DRESOURCETYPE resourceType,
                           D3DFORMAT checkFormat) const override {
    if (adapter != 0 || !Offered(type) || !DisplayFormatSupported(adapterFormat))
      return D3DERR_NOTAVAILABLE;
    // Only depth-stencil usage looks at checkFormat and the resource type; other usages pass once
    // the adapter, device type and display format do.
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
      return resourceType == D3DRTYPE_SURFACE && DepthFormatSupported(type, checkFormat)
                 ? S_OK
                 : D3DERR_NOTAVAILABLE;
    }
    return S_OK;
  }

  Result CheckDepthStencilMatch(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                D3DFORMAT renderTargetFormat,
                                D3DFORMAT depthStencilFormat) const override {
    if (adapter != 0 || !Offered(type) || !DisplayFormatSupported(renderTargetFormat))
      return D3DERR_NOTAVAILABLE;
    return DepthFormatSupported(type, depthStencilFormat) ? S_OK : D3DERR_NOTAVAILABLE;
  }

  Result CheckDeviceMultiSampleType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT format, bool,
                                    D3DMULTISAMPLE_TYPE samples) const override {
    if (adapter != 0 || !Offered(type) || !DisplayFormatSupported(format))
      return D3DERR_NOTAVAILABLE;
    if (samples == D3DMULTISAMPLE_NONE) return S_OK;
    if (type == D3DDEVTYPE_REF)  // supersampling: any of the grids the device knows
      return RefSupersamples(samples) ? S_OK : D3DERR_NOTAVAILABLE;
    const std::vector<int>& counts = ProbeOpenGl().sampleCounts;
    // The enum value is compared as a plain number of samples: if the probe lists 2 and 4, a
    // request whose value is 8 is not available.
    return std::find(counts.begin(), counts.end(), int(samples)) != counts.end()
               ? S_OK
               : D3DERR_NOTAVAILABLE;
  }

  Result GetDeviceCaps(std::uint32_t adapter, D3DDEVTYPE type, D3DCAPS8* out) const override {
    if (adapter != 0 || out == nullptr) return D3DERR_INVALIDCALL;
    *out = D3DCAPS8{};
    out->deviceType = type;
    out->caps2 = D3DCAPS2_CANRENDERWINDOWED;
    out->devCaps = type == D3DDEVTYPE_HAL ? D3DDEVCAPS_HWTRANSFORMANDLIGHT : 0;
    return S_OK;
  }

  Result CreateDevice(std::uint32_t adapter, D3DDEVTYPE type, Window* focusWindow, std::uint32_t,
                      D3DPRESENT_PARAMETERS* params, std::unique_ptr<Device>* out) override {
    // Cleared before any check, so every failing return leaves the caller with no device, not an
    // earlier one.
    if (out) out->reset();
    if (adapter != 0 || params == nullptr || out == nullptr || !Offered(type))
      return D3DERR_NOTAVAILABLE;
    Window* window = params->deviceWindow ? params->deviceWindow : focusWindow;
    // One zero dimension replaces both: 0 by 480 in an 800 by 600 client area becomes 800 by 600.
    // The result is written into the caller's params, where the caller can read the size used. A
    // full-screen request keeps its values.
    if (params->windowed && window &&
        (params->backBufferWidth == 0 || params->backBufferHeight == 0)) {
      const WindowRect client = window->ClientRect();
      params->backBufferWidth = static_cast<std::uint32_t>(client.width);
      params->backBufferHeight = static_cast<std::uint32_t>(client.height);
    }
    if (type == D3DDEVTYPE_HAL) {
      // The OpenGL device needs a window that was made for OpenGL; there is no fallback to the
      // software device here, so the caller has to ask for that type itself.
      if (window == nullptr || !window->OpenGl()) return D3DERR_NOTAVAILABLE;
      std::string error;
      const Result r = CreateGlDevice(SdlWindowOf(*window), *params, out, &error);
      // CreateDevice answers with its result only; the reason goes where the user sees it.
      if (Failed(r)) std::fprintf(stderr, "kelvara: no OpenGL device: %s\n", error.c_str());
      return r;
    }
    ReleaseProbeContext();  // no OpenGL device will take it now
    // The sink stays null without a window or when the window is not on a display; the software
    // device is created either way.
    FrameSink* sink = window && window->OnDisplay() ? window->SurfaceSink() : nullptr;
    *out = CreateRefDevice(*params, sink);
    // A null pointer is the only failure seen from the software device, and it is reported as lack
    // of memory.
    return *out ? S_OK : E_OUTOFMEMORY;
  }

 private:
  bool Offered(D3DDEVTYPE type) const {
    return (type == D3DDEVTYPE_HAL && hal_) || (type == D3DDEVTYPE_REF && ref_);
  }

  bool hasDisplay_;
  std::string driver_;
  bool hal_ = false;
  bool ref_ = false;
  DisplayModeList modes_;
};

}  // namespace

std::unique_ptr<Direct3D> CreateDirect3D(DeviceTypes types) {
  const VideoStatus& video = StartVideo();
  // The reason goes to stderr because the caller receives only a null pointer.
  if (!video.started) {
    std::fprintf(stderr, "kelvara: %s\n", video.error.c_str());
    return nullptr;
  }
  return std::make_unique<SdlDirect3D>(types, video);
}

}  // namespace kv
