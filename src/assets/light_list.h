// The scene's device lights, set from the lights file at every device restore.
//
// LightList remembers the lights it has set (element i at device index i) so
// that they can be switched off before the next read. Reading the file and
// building the light records is lights_file.h's job; this file applies them.
// A missing lights file ends the program (FatalError, exit code 1).
#pragma once

#include <string>
#include <vector>

#include "platform/d3d_types.h"

namespace kv {

class Device;

class LightList {
 public:
  // Disables every listed light on the device, then empties the list.
  void ClearLights(Device* device);
  // Appends a copy and sets and enables it at the next index.
  void AddLight(Device* device, const D3DLIGHT8& light);
  // Clears, reads `fileName`, adds its lights in order, then sets the ambient level.
  void LoadLights(Device* device, const std::string& fileName);

  const std::vector<D3DLIGHT8>& Lights() const { return lights_; }

 private:
  std::vector<D3DLIGHT8> lights_;
};

}  // namespace kv
