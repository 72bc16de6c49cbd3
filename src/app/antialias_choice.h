// How many samples per pixel to ask the devices for, and what to say when they fall short.
//
// --antialias wins; else the registry value antialias (the user file over the
// installation defaults); else each device's own default (device_enumeration.h).
// A registry value other than 0, 2, 4 or 8 is refused with a message naming its
// file, and the default applies. Depends on program_options.h,
// device_enumeration.h and the registry.
#pragma once

#include <string>

#include "app/device_enumeration.h"
#include "app/program_options.h"
#include "platform/system/registry.h"

namespace kv {

struct AntialiasRequest {
  int samples = kDefaultAntialias;
  std::string warning;  // non-empty: the registry's value was refused, and why
};

AntialiasRequest ChooseAntialias(const ProgramOptions& options, const Registry& registry);

// The one line for standard error when `device` draws with fewer samples than `asked`
// (a count the user chose); empty when it has them or nothing was asked.
std::string AntialiasShortfall(int asked, const DeviceRecord& device, const AdapterRecord& adapter);

}  // namespace kv
