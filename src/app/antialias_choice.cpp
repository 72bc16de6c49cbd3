// The antialiasing request: see antialias_choice.h.
#include "app/antialias_choice.h"

namespace kv {

AntialiasRequest ChooseAntialias(const ProgramOptions& options, const Registry& registry) {
  AntialiasRequest request;
  if (options.antialias) {
    request.samples = *options.antialias;
    return request;
  }
  // The value stays as its source holds it, so blanks are trimmed first: " 4\t" becomes "4". A
  // value of blanks alone makes both searches return npos, and substr would throw on that
  // position, hence the separate case.
  std::string value;
  if (!registry.Read("antialias", &value)) return request;
  const auto first = value.find_first_not_of(" \t"), last = value.find_last_not_of(" \t");
  const std::string number =
      first == std::string::npos ? "" : value.substr(first, last - first + 1);
  int samples = 0;
  if (ParseAntialias(number, &samples)) {
    request.samples = samples;
  } else {
    // samples is left at its default here. The message quotes the untrimmed value, so the user
    // sees exactly what the registry source holds.
    request.warning = registry.SourceOf("antialias") + ": antialias must be 0, 2, 4 or 8, not '" +
                      value + "'; the default is used";
  }
  return request;
}

std::string AntialiasShortfall(int asked, const DeviceRecord& device,
                               const AdapterRecord& adapter) {
  // Only a positive request can fall short. For example, asked 8 on a device with 4 gives a line
  // ending in "drawing with 4 samples", while asked 4 on the same device gives nothing.
  if (asked <= 0 || device.multiSampleType >= asked) return "";
  const std::string renderer = device.type == D3DDEVTYPE_HAL ? std::string("the OpenGL renderer ") +
                                                                   adapter.identifier.description
                                                             : "the " + device.typeName + " device";
  const std::string got =
      device.multiSampleType == D3DMULTISAMPLE_NONE
          ? "drawing without antialiasing"
          : "drawing with " + std::to_string(device.multiSampleType) + " samples";
  return renderer + " offers no antialiasing with " + std::to_string(asked) +
         " samples per pixel; " + got;
}

}  // namespace kv
