// The display's modes as the device enumeration sees them.
//
// Reads SDL's display modes and maps SDL pixel formats to the device layer's
// format values. Without a real display (the headless driver) the adapter
// offers a fixed list of common sizes, since nothing is shown anyway.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d_types.h"

namespace kv {

struct DisplayModeList {
  D3DDISPLAYMODE desktop;
  std::vector<D3DDISPLAYMODE> modes;  // in the order SDL reports them
};

// D3DFMT_UNKNOWN for formats the devices cannot show.
D3DFORMAT FormatFromSdlPixelFormat(std::uint32_t sdlFormat);

// The desktop mode and all modes of display 0.
DisplayModeList ReadDisplayModes();
// The desktop mode of display 0 as it is now.
D3DDISPLAYMODE ReadDesktopMode();
// The modes offered when there is no display.
DisplayModeList HeadlessDisplayModes();

}  // namespace kv
