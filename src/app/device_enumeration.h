// Device enumeration and selection: which adapter, device type and modes to use.
//
// Walks a Direct3D object's adapters, display modes and format checks and fills
// the adapter table the framework starts its devices from: the first device
// that can render into a window on the desktop, with its fullscreen mode preset
// to the wanted screen size (a 16-bit mode of that size preferred). Showing the
// warning for a reference-only machine is left to the caller (the framework's
// error report). Depends on platform/direct3d.h only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d_types.h"
#include "platform/direct3d.h"

namespace kv {

// Table limits; anything a system reports beyond them is ignored.
constexpr std::size_t kMaxAdapters = 10;
constexpr std::size_t kMaxDevices = 5;
constexpr std::size_t kMaxModesPerDevice = 150;
constexpr std::size_t kMaxWorkingModes = 100;
constexpr std::size_t kMaxWorkingFormats = 20;

// Samples per pixel asked for: 0 (none), 2, 4 or 8. kDefaultAntialias leaves it to each
// device: 4 on a graphics card, none on a software renderer (the reference device, and
// OpenGL drawn by Mesa's llvmpipe or softpipe), where it would cost the frame rate.
constexpr int kDefaultAntialias = -1;
constexpr int kHardwareAntialias = 4;

struct DisplayModeRecord {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  std::uint32_t behaviour = 0;  // D3DCREATE_* for device creation
  D3DFORMAT depthStencilFormat = D3DFMT_UNKNOWN;
};

struct DeviceRecord {
  D3DDEVTYPE type = D3DDEVTYPE_HAL;
  D3DCAPS8 caps;
  std::string typeName;  // "HAL" or "REF"
  bool canRenderWindowed = false;
  std::vector<DisplayModeRecord> modes;
  std::uint32_t currentMode = 0;
  bool windowed = false;  // the device is to be used in a window
  // The most samples, up to the request, that the device offers in the desktop format and in
  // the current mode's.
  D3DMULTISAMPLE_TYPE multiSampleType = D3DMULTISAMPLE_NONE;

  const DisplayModeRecord& CurrentMode() const { return modes[currentMode]; }
};

struct AdapterRecord {
  std::uint32_t ordinal = 0;  // the Direct3D adapter number
  D3DADAPTER_IDENTIFIER8 identifier;
  D3DDISPLAYMODE desktopMode;
  std::vector<DeviceRecord> devices;
  std::uint32_t currentDevice = 0;

  DeviceRecord& CurrentDevice() { return devices[currentDevice]; }
  const DeviceRecord& CurrentDevice() const { return devices[currentDevice]; }
};

struct AdapterTable {
  std::vector<AdapterRecord> adapters;
  std::uint32_t currentAdapter = 0;

  AdapterRecord& CurrentAdapter() { return adapters[currentAdapter]; }
  const AdapterRecord& CurrentAdapter() const { return adapters[currentAdapter]; }
};

// What the application asks of the devices.
struct DeviceRequest {
  bool useDepthBuffer = false;
  std::uint32_t minDepthBits = 16;
  std::uint32_t minStencilBits = 0;
  std::uint32_t screenWidth = 800;  // the wanted fullscreen size
  std::uint32_t screenHeight = 600;
  int antialias = kDefaultAntialias;
  // The application's AcceptDeviceMode hook: non-negative accepts.
  std::function<Result(const D3DCAPS8&, std::uint32_t behaviour, D3DFORMAT)> acceptDeviceMode;
};

struct EnumerationResult {
  Result code = S_OK;     // ErrNoUsableDevice, ErrNoWindowedDevice or S_OK
  Result warning = S_OK;  // set when only a reference device can start: show with severity 2
};

// Fills `table` (replacing its contents) and picks the starting device; *windowed is set when a
// windowed-capable device was found.
EnumerationResult EnumerateDevices(const Direct3D& d3d, const DeviceRequest& request,
                                   AdapterTable* table, bool* windowed);

// Whether an adapter description names a software renderer.
bool IsSoftwareRenderer(const std::string& description);

// The samples `type` on an adapter so described wants for the request.
int WantedSamples(D3DDEVTYPE type, const std::string& adapterDescription, int antialias);

// The most samples, at most `wanted`, offered for every format given (windowed for the first,
// fullscreen for the rest): 8, 4, 2 or none.
D3DMULTISAMPLE_TYPE ChooseMultiSample(const Direct3D& d3d, std::uint32_t adapter, D3DDEVTYPE type,
                                      const std::vector<D3DFORMAT>& formats, int wanted);

// The first depth-stencil format, in the fixed candidate order, that the adapter confirms for
// `adapterFormat`; false when none is.
bool ChooseDepthFormat(const Direct3D& d3d, std::uint32_t adapter, D3DDEVTYPE type,
                       D3DFORMAT adapterFormat, const DeviceRequest& request,
                       D3DFORMAT* depthStencilFormat);

}  // namespace kv
