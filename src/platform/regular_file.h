// Opening the files the program reads: every asset, the registry, the settings.
//
// A path may name a FIFO, a device or a folder where a file is expected (a broken
// pack, a link to /dev/zero). Opening never blocks, only regular files are taken,
// and every refusal names the file: "PATH: not a regular file",
// "PATH: cannot open: <reason>". Formats and their messages stay with the readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// A read-only descriptor of a regular file, closed on destruction.
class RegularFile {
 public:
  RegularFile() = default;
  ~RegularFile();
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // Opens with O_NONBLOCK (a FIFO would otherwise wait for a writer), refuses what
  // fstat does not call a regular file, then clears O_NONBLOCK. *missing (optional)
  // tells a file that does not exist from one that cannot be used.
  bool Open(const std::string& path, bool* missing, std::string* error);

  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }  // at opening

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Whether path names a regular file that opens for reading.
bool RegularFileOpens(const std::string& path);

// Reads the whole regular file. A file over maxBytes is refused from its size before
// anything is allocated ("PATH: the file is N bytes, more than M"), and again if it
// grows while being read.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes,
                     std::vector<std::uint8_t>* bytes, bool* missing, std::string* error);
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string* text,
                     bool* missing, std::string* error);

}  // namespace kv
