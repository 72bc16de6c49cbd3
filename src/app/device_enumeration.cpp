// Device enumeration: see device_enumeration.h.
#include "app/device_enumeration.h"

#include <algorithm>

#include "app/error_report.h"

namespace kv {

namespace {

// Fills the adapter table in one pass and picks the starting device in a second. Each adapter's
// modes and formats are collected once. HAL and then REF judge the same format entries, and modes
// whose format passed become that device's records. Notes about hardware build up over all
// adapters and are read only if a reference device gets picked, to choose the warning. The desktop
// format must stay at index 0 of the format list, because the windowed checks go by that position.
struct FormatEntry {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  bool accepted = false;
  std::uint32_t behaviour = 0;
  D3DFORMAT depthStencil = D3DFMT_UNKNOWN;
};

// Notes kept across all adapters of one enumeration.
struct HardwareNotes {
  // Set as soon as a HAL device passes CheckDeviceType for some format, before the application's
  // hook or the depth check has a say.
  bool acceptedFormat = false;
  // Needs more than acceptedFormat: a HAL format also passed the hook and any depth check, and a
  // listed mode uses it.
  bool receivedMode = false;
  bool canRenderWindowed = false;
  bool canRenderWindowedOnDesktop = false;
};

bool Is16Bit(D3DFORMAT f) {
  return f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A1R5G5B5;
}

// The distinct modes of at least 640 x 400 (refresh rates collapsed) and their formats, the
// desktop format first.
void CollectModes(const Direct3D& d3d, std::uint32_t adapter, D3DFORMAT desktopFormat,
                  std::vector<D3DDISPLAYMODE>* modes, std::vector<FormatEntry>* formats) {
  // Added without any check, so the list is never empty and EnumerateDevices may read formats[0]
  // even when no mode qualifies.
  formats->push_back(FormatEntry{desktopFormat});
  const std::uint32_t count = d3d.GetAdapterModeCount(adapter);
  for (std::uint32_t i = 0; i < count; ++i) {
    D3DDISPLAYMODE m;
    if (Failed(d3d.EnumAdapterModes(adapter, i, &m))) continue;
    if (m.width < 640 || m.height < 400) continue;
    // The refresh rate is left out of the comparison, so 800 x 600 at 60 Hz and at 75 Hz in one
    // format give a single entry.
    const bool listed = std::any_of(modes->begin(), modes->end(), [&](const D3DDISPLAYMODE& o) {
      return o.width == m.width && o.height == m.height && o.format == m.format;
    });
    // Once the mode list is full, a new mode is skipped together with its format, so no format is
    // listed for a mode that was dropped.
    if (listed || modes->size() >= kMaxWorkingModes) continue;
    m.refreshRate = 0;
    modes->push_back(m);
    const bool formatListed =
        std::any_of(formats->begin(), formats->end(),
                    [&](const FormatEntry& f) { return f.format == m.format; });
    if (!formatListed && formats->size() < kMaxWorkingFormats)
      formats->push_back(FormatEntry{m.format});
  }
  std::stable_sort(
      modes->begin(), modes->end(), [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
        // Higher format numbers come first, then sizes ascend. PickCurrentMode scans in this
        // order, so it decides which of several 16-bit formats wins.
        if (a.format != b.format)
          return static_cast<std::int32_t>(a.format) > static_cast<std::int32_t>(b.format);
        if (a.width != b.width) return a.width < b.width;
        return a.height < b.height;
      });
}

// The first behaviour the application accepts for this format; false when none.
bool ChooseBehaviour(const D3DCAPS8& caps, D3DFORMAT format, const DeviceRequest& request,
                     std::uint32_t* behaviour) {
  // Ordered from the most hardware work to the least. Software processing is added for every
  // device, so there is at least one candidate.
  std::vector<std::uint32_t> tries;
  if (caps.devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
    if (caps.devCaps & D3DDEVCAPS_PUREDEVICE)
      tries.push_back(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE);
    tries.push_back(D3DCREATE_HARDWARE_VERTEXPROCESSING);
    tries.push_back(D3DCREATE_MIXED_VERTEXPROCESSING);
  }
  tries.push_back(D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  for (std::uint32_t b : tries) {
    // Without a hook everything is accepted and the first candidate wins, for example pure
    // hardware processing when both caps bits are set.
    const Result r = request.acceptDeviceMode ? request.acceptDeviceMode(caps, b, format) : S_OK;
    if (Succeeded(r)) {
      *behaviour = b;
      return true;
    }
  }
  return false;
}

// Without a size match currentMode stays 0. A match that is not 16-bit is kept only provisionally:
// with matches at 3 (32-bit) and 9 (16-bit), index 3 is stored, then replaced by 9, and the scan
// ends.
void PickCurrentMode(DeviceRecord* device, const DeviceRequest& request) {
  for (std::uint32_t i = 0; i < device->modes.size(); ++i) {
    const DisplayModeRecord& m = device->modes[i];
    if (m.width != request.screenWidth || m.height != request.screenHeight) continue;
    device->currentMode = i;
    if (Is16Bit(m.format)) break;
  }
}

}  // namespace

bool IsSoftwareRenderer(const std::string& description) {
  return description.find("llvmpipe") != std::string::npos ||
         description.find("softpipe") != std::string::npos;
}

int WantedSamples(D3DDEVTYPE type, const std::string& adapterDescription, int antialias) {
  // An explicit request applies to every device type, so 8 is also asked of the reference device;
  // ChooseMultiSample then lowers it to what is offered.
  if (antialias != kDefaultAntialias) return antialias;
  if (type != D3DDEVTYPE_HAL || IsSoftwareRenderer(adapterDescription)) return 0;
  return kHardwareAntialias;
}

D3DMULTISAMPLE_TYPE ChooseMultiSample(const Direct3D& d3d, std::uint32_t adapter, D3DDEVTYPE type,
                                      const std::vector<D3DFORMAT>& formats, int wanted) {
  const D3DMULTISAMPLE_TYPE kCounts[] = {D3DMULTISAMPLE_8_SAMPLES, D3DMULTISAMPLE_4_SAMPLES,
                                         D3DMULTISAMPLE_2_SAMPLES};
  for (D3DMULTISAMPLE_TYPE samples : kCounts) {
    // Compares the enumerator's number with a sample count. A wanted value of 6 skips 8 and starts
    // at 4; 0 or 1 skips all three and ends in none.
    if (samples > wanted) continue;
    bool offered = true;
    // Stops at the first format that refuses. The position matters: i == 0 asks for windowed use,
    // so callers must put the desktop format first.
    for (std::size_t i = 0; i < formats.size() && offered; ++i)
      offered =
          Succeeded(d3d.CheckDeviceMultiSampleType(adapter, type, formats[i], i == 0, samples));
    if (offered) return samples;
  }
  return D3DMULTISAMPLE_NONE;
}

bool ChooseDepthFormat(const Direct3D& d3d, std::uint32_t adapter, D3DDEVTYPE type,
                       D3DFORMAT adapterFormat, const DeviceRequest& request,
                       D3DFORMAT* depthStencilFormat) {
  const std::uint32_t d = request.minDepthBits, s = request.minStencilBits;
  struct Candidate {
    D3DFORMAT format;
    bool allowed;
  };
  // Order decides, not depth: with the default minimums of 16 and 0, D16 is tried first and D15S1
  // is ruled out. With 16 and 1, only D24S8 and then D24X4S4 remain.
  const Candidate candidates[] = {
      {D3DFMT_D16, d <= 16 && s == 0},     {D3DFMT_D15S1, d <= 15 && s <= 1},
      {D3DFMT_D24X8, d <= 24 && s == 0},   {D3DFMT_D24S8, d <= 24 && s <= 8},
      {D3DFMT_D24X4S4, d <= 24 && s <= 4}, {D3DFMT_D32, d <= 32 && s == 0},
  };
  for (const Candidate& c : candidates) {
    if (!c.allowed) continue;
    if (Failed(d3d.CheckDeviceFormat(adapter, type, adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                     D3DRTYPE_SURFACE, c.format)))
      continue;
    // The adapter format is passed as the render target format too, matching EnumerateDevices,
    // which tests each format as both display and back buffer.
    if (Failed(d3d.CheckDepthStencilMatch(adapter, type, adapterFormat, adapterFormat, c.format)))
      continue;
    *depthStencilFormat = c.format;
    return true;
  }
  return false;
}

EnumerationResult EnumerateDevices(const Direct3D& d3d, const DeviceRequest& request,
                                   AdapterTable* table, bool* windowed) {
  table->adapters.clear();
  table->currentAdapter = 0;
  HardwareNotes notes;
  // HAL comes before REF, so within one adapter the selection pass meets the hardware device
  // first.
  const D3DDEVTYPE kTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF};

  const std::uint32_t adapterCount = d3d.GetAdapterCount();
  for (std::uint32_t a = 0; a < adapterCount && table->adapters.size() < kMaxAdapters; ++a) {
    AdapterRecord adapter;
    // Adapters without usable devices are left out of the table, so a table index can differ from
    // the Direct3D number kept here.
    adapter.ordinal = a;
    d3d.GetAdapterIdentifier(a, 0, &adapter.identifier);
    d3d.GetAdapterDisplayMode(a, &adapter.desktopMode);

    std::vector<D3DDISPLAYMODE> modes;
    std::vector<FormatEntry> formats;
    CollectModes(d3d, a, adapter.desktopMode.format, &modes, &formats);

    for (D3DDEVTYPE type : kTypes) {
      if (adapter.devices.size() >= kMaxDevices) break;
      DeviceRecord device;
      device.type = type;
      d3d.GetDeviceCaps(a, type, &device.caps);
      device.typeName = type == D3DDEVTYPE_HAL ? "HAL" : "REF";
      const bool hal = type == D3DDEVTYPE_HAL;
      const bool rendersWindowed = (device.caps.caps2 & D3DCAPS2_CANRENDERWINDOWED) != 0;

      for (std::size_t j = 0; j < formats.size(); ++j) {
        FormatEntry& f = formats[j];
        // The entries still hold the previous device type's verdict, so it is cleared before any
        // check can skip the rest.
        f.accepted = false;
        f.depthStencil = D3DFMT_UNKNOWN;
        if (Failed(d3d.CheckDeviceType(a, type, f.format, f.format, false))) continue;
        if (hal) {
          notes.acceptedFormat = true;
          if (rendersWindowed) {
            notes.canRenderWindowed = true;
            if (j == 0) notes.canRenderWindowedOnDesktop = true;
          }
        }
        if (!ChooseBehaviour(device.caps, f.format, request, &f.behaviour)) continue;
        f.accepted = true;
        // Runs after the behaviour choice and can withdraw the acceptance, so a format without a
        // fitting depth buffer yields no modes.
        if (request.useDepthBuffer &&
            !ChooseDepthFormat(d3d, a, type, f.format, request, &f.depthStencil)) {
          f.accepted = false;
        }
      }

      // Modes form the outer loop so that the device's list keeps the sorted order from
      // CollectModes.
      for (const D3DDISPLAYMODE& m : modes) {
        for (const FormatEntry& f : formats) {
          if (m.format != f.format || !f.accepted) continue;
          if (device.modes.size() >= kMaxModesPerDevice) break;
          device.modes.push_back(
              DisplayModeRecord{m.width, m.height, m.format, f.behaviour, f.depthStencil});
          if (hal) notes.receivedMode = true;
        }
      }
      // Must precede the sample choice, which reads the current mode's format. The check for an
      // empty list guards CurrentMode, which indexes without a test.
      PickCurrentMode(&device, request);
      if (!device.modes.empty()) {
        device.multiSampleType = ChooseMultiSample(
            d3d, a, type, {adapter.desktopMode.format, device.CurrentMode().format},
            WantedSamples(type, adapter.identifier.description, request.antialias));
      }

      // Only the desktop format counts here, since a window shares the desktop's display mode. A
      // device without any fullscreen mode is still dropped below.
      if (formats[0].accepted && rendersWindowed) {
        device.canRenderWindowed = true;
        device.windowed = true;
      }
      if (!device.modes.empty()) adapter.devices.push_back(std::move(device));
    }
    if (!adapter.devices.empty()) table->adapters.push_back(std::move(adapter));
  }

  EnumerationResult result;
  if (table->adapters.empty()) {
    result.code = ErrNoUsableDevice;
    return result;
  }
  // Adapter order outranks device type: a windowed REF device on adapter 0 is taken before a HAL
  // device on adapter 1.
  for (std::uint32_t a = 0; a < table->adapters.size(); ++a) {
    AdapterRecord& adapter = table->adapters[a];
    for (std::uint32_t d = 0; d < adapter.devices.size(); ++d) {
      if (!adapter.devices[d].windowed) continue;
      adapter.currentDevice = d;
      table->currentAdapter = a;
      *windowed = true;
      if (adapter.devices[d].type == D3DDEVTYPE_REF) {
        // Tests run from the earliest hurdle to the last, so the warning names the first one no
        // hardware cleared. The final case means hardware can draw in a desktop window but was not
        // picked, for example because the hook refused that format.
        if (!notes.acceptedFormat) {
          result.warning = ErrNoHardwareDevice;
        } else if (!notes.receivedMode) {
          result.warning = ErrHardwareUnfit;
        } else if (!notes.canRenderWindowed) {
          result.warning = ErrHardwareNoWindow;
        } else if (!notes.canRenderWindowedOnDesktop) {
          result.warning = ErrHardwareNoDesktopWindow;
        } else {
          result.warning = ErrHardwareUnfitOnDesktop;
        }
      }
      return result;
    }
  }
  // Devices exist, but none can use a window on the desktop. The table stays filled, and *windowed
  // keeps the caller's value.
  result.code = ErrNoWindowedDevice;
  return result;
}

}  // namespace kv
