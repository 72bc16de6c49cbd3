// Light list: see light_list.h.
#include "assets/light_list.h"

#include <cstdio>

#include "assets/fatal_error.h"
#include "assets/lights_file.h"
#include "platform/device.h"

namespace kv {

void LightList::ClearLights(Device* device) {
  for (std::size_t i = 0; i < lights_.size(); ++i)
    device->LightEnable(static_cast<std::uint32_t>(i), false);
  lights_.clear();
}

void LightList::AddLight(Device* device, const D3DLIGHT8& light) {
  lights_.push_back(light);
  const std::uint32_t index = static_cast<std::uint32_t>(lights_.size() - 1);
  device->SetLight(index, lights_.back());
  device->LightEnable(index, true);
}

void LightList::LoadLights(Device* device, const std::string& fileName) {
  ClearLights(device);
  const LightsFile file = ReadLightsFile(fileName);
  if (file.error && file.error->kind == LightsFileError::Kind::kMissing)
    throw FatalError(1, FatalError::Show::MessageBox, "Error", "lights file not found");
  // One that is there but cannot be read (a folder, a FIFO, no permission) is as absent.
  if (file.error && file.error->kind == LightsFileError::Kind::kUnreadable)
    throw FatalError(1, FatalError::Show::MessageBox, "Error", file.error->Message());
  // A damaged record ends the reading; the lights before it and the ambient level
  // still apply, and the reason is worth a line for whoever edits the file.
  if (file.error) std::fprintf(stderr, "%s\n", file.error->Message().c_str());
  for (const D3DLIGHT8& light : file.lights) AddLight(device, light);
  device->SetRenderState(D3DRS_AMBIENT, file.ambient);
}

}  // namespace kv
