// Fuzzes the settings file both ways a user can damage it: the input as the enciphered
// file itself (block count, checksum, text) and the input as the text inside a well-formed
// file. A damaged file gives the defaults with a reason; a sealed text reads back as
// exactly what the text parser makes of it.
// Depends on assets/settings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/settings.h"
#include "fuzz_support.h"

namespace {

kv::SettingsReadResult CheckedRead(const char* file) {
  kv::SettingsReadResult r = kv::ReadSettingsExplained(file);
  if (r.source == kv::SettingsSource::kFile && !r.reason.empty()) __builtin_trap();
  if (r.source != kv::SettingsSource::kFile && r.reason.empty()) __builtin_trap();
  if (r.source != kv::SettingsSource::kFile && !(r.settings == kv::Settings{})) __builtin_trap();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::fuzz::EnterScratchFolder();
  kv::fuzz::WriteWholeFile("raw.dat", data, size);
  CheckedRead("raw.dat");

  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::uint8_t> sealed = kv::EncodeSettingsFile(text, kv::BuiltInSettingsKey());
  kv::fuzz::WriteWholeFile("sealed.dat", sealed.data(), sealed.size());
  const kv::SettingsReadResult back = CheckedRead("sealed.dat");
  if (!text.empty() && back.source != kv::SettingsSource::kFile) __builtin_trap();
  if (!text.empty() && !(back.settings == kv::ParseSettingsText(text))) __builtin_trap();
  std::size_t pos = 0;
  for (int i = 0; i < 16 && pos <= text.size(); ++i) kv::NextField(text, pos);
  return 0;
}
