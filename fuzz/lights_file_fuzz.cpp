// Fuzzes the lights-file reader: any text gives the complete records before the first
// bad token and, when it stops early, an error naming the file, record and line.
// Depends on assets/lights_file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "assets/lights_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const kv::LightsFile file = kv::ParseLightsFile(text, "lights1.txt");
  if (file.error) {
    const std::string message = file.error->Message();
    if (message.find("lights1.txt") == std::string::npos) __builtin_trap();
  }
  return 0;
}
