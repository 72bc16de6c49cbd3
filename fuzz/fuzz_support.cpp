// Fuzz harness support: see fuzz_support.h.
#include "fuzz_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/recording_device.h"

namespace kv::fuzz {

// All the setup runs in the initializer of a function-local static, so later calls only hand back
// the path and do not change directory again.
const std::string& EnterScratchFolder() {
  static const std::string path = [] {
    // Memory-backed when there is such a folder: the model harness writes several files a run.
    std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/kv-fuzz-XXXXXX"
                                                       : "/tmp/kv-fuzz-XXXXXX";
    // KV_FUZZ_TMP wins over both defaults. The six X's must stay last, since mkdtemp rewrites them
    // in place in base.
    if (const char* shm = std::getenv("KV_FUZZ_TMP")) base = std::string(shm) + "/kv-fuzz-XXXXXX";
    if (!::mkdtemp(base.data())) std::abort();
    for (const char* sub : {"/model", "/textures", "/xfiles"}) ::mkdir((base + sub).c_str(), 0700);
    if (::chdir(base.c_str()) != 0) std::abort();
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      // Flushed first, so text already buffered still reaches the old output.
      std::fflush(stdout);
      ::dup2(null, STDOUT_FILENO);
      ::close(null);
    }
    // The folder goes when the process ends, however it ends normally.
    static std::string made = base;
    // atexit takes a plain function pointer, so the lambda cannot capture base and reads the
    // static copy instead.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return base;
  }();
  return path;
}

RecordingDevice& QuietDevice() {
  static RecordingDevice* device = [] {
    D3DPRESENT_PARAMETERS params = RecordingDevice::DefaultParameters();
    params.backBufferWidth = 64;
    params.backBufferHeight = 64;
    auto* d = new RecordingDevice(params);
    d->SetCallLog(nullptr);
    return d;
  }();
  device->draws.clear();
  return *device;
}

// Aborts on failure, so a harness never goes on to read a stale or short file; size 0 leaves an
// empty file.
void WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

// An empty input skips the loop and still gets a fixed stream.
Choices::Choices(const std::uint8_t* data, std::size_t size) : state_(0xcbf29ce484222325ull) {
  for (std::size_t i = 0; i < size; ++i) state_ = (state_ ^ data[i]) * 0x100000001b3ull;
}

std::uint64_t Choices::Next() {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// Keeps the top 24 bits, which a float holds exactly: for -2 to 2, a draw of 2^23 gives -2 + 4 *
// 0.5 = 0.
float Choices::Between(float lo, float hi) {
  return lo + (hi - lo) * static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24);
}

}  // namespace kv::fuzz
