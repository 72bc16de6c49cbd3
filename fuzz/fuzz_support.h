// Shared pieces of the fuzz harnesses: a private scratch folder that the readers which
// open files by name can be pointed at, whole-file writes, and a small deterministic
// stream of choices derived from the input itself (so a saved input replays exactly).
// The harnesses own nothing else; every reader they drive lives in src/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {
class RecordingDevice;
}

namespace kv::fuzz {

// One recording device for the whole run: a small back buffer, no call log, and its
// recorded draws dropped at every call (so each input starts from an empty record).
RecordingDevice& QuietDevice();

// Creates (once per process) an empty scratch folder with "model", "textures" and
// "xfiles" below it, makes it the current directory and sends standard output to
// /dev/null (the model reader prints its ending lines there). Returns its path.
const std::string& EnterScratchFolder();

// Replaces `path` (relative to the current directory) with `size` bytes of `data`.
void WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// Choices for a harness: a splitmix64 stream seeded from a hash of the input.
class Choices {
 public:
  Choices(const std::uint8_t* data, std::size_t size);
  std::uint64_t Next();
  // Uniform in [0, n); 0 when n is 0.
  std::uint32_t Below(std::uint32_t n) { return n ? static_cast<std::uint32_t>(Next() % n) : 0; }
  // In [lo, hi).
  float Between(float lo, float hi);

 private:
  std::uint64_t state_;
};

}  // namespace kv::fuzz
