// A platform for driving SceneApp through the framework without a display:
// a Direct3D object with one adapter whose devices are RecordingDevices, quiet
// message boxes, an input system with no keys and no mouse, an empty registry
// and a clock that advances a fixed step per frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/app_framework.h"
#include "platform/recording_device.h"

namespace kv::test {

struct FakePlatformLog {
  std::vector<RecordingDevice*> devices;  // every device created, borrowed
  std::vector<std::string> boxes;         // captions and texts of the message boxes
  std::vector<int> keysDown;              // virtual keys reported as held
  RecordingDevice* Last() const { return devices.empty() ? nullptr : devices.back(); }
};

// Uses the headless video driver for the window. `step` is the seconds per frame.
AppPlatform MakeFakePlatform(std::shared_ptr<FakePlatformLog> log, double step = 0.05);

// The same services around the system's own Direct3D object and window (the devices
// chosen by the program options), for runs on a real display.
AppPlatform MakeQuietPlatform(std::shared_ptr<FakePlatformLog> log, double step = 0.05);

}  // namespace kv::test
