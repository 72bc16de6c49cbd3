// Opening and reading regular files without blocking: see regular_file.h.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kv {

namespace {

// Opens a path, lets only a regular file through and reads it whole into a byte vector or a string
// under a size limit. Both ReadRegularFile overloads share ReadAll, which opens a RegularFile and
// reads its descriptor to the end; the object's destructor closes it on each way out. Refusals go
// through Fail, which fills the optional message and returns false.
bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

std::string TooLarge(const std::string& path, std::uint64_t size, std::size_t maxBytes) {
  return path + ": the file is " + std::to_string(size) + " bytes, more than " +
         std::to_string(maxBytes);
}

template <typename Bytes>
bool ReadAll(const std::string& path, std::size_t maxBytes, Bytes* out, bool* missing,
             std::string* error) {
  RegularFile file;
  if (!file.Open(path, missing, error)) return false;
  if (file.size() > maxBytes) return Fail(error, TooLarge(path, file.size(), maxBytes));
  // Filled locally and moved to *out only on success, so a failed read leaves the caller's data as
  // it was.
  Bytes bytes;
  // The size at opening plus one byte: a file that grew meanwhile shows as longer.
  bytes.resize(static_cast<std::size_t>(file.size()) + 1);
  std::size_t used = 0;
  for (;;) {
    // A 10-byte file gets 11 bytes: once 10 are read, the next read returns 0 and ends the loop.
    // If growth fills byte 11, the buffer goes to 65547 bytes and doubles after that.
    if (used == bytes.size()) {
      if (used > maxBytes) return Fail(error, TooLarge(path, used, maxBytes));
      bytes.resize(used + (used < 65536 ? 65536 : used));
    }
    const ssize_t got = ::read(file.fd(), &bytes[used], bytes.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(error, path + ": read error: " + std::strerror(errno));
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  // The check in the loop runs only when the buffer is full; growth that ends inside an enlarged
  // buffer is caught here.
  if (used > maxBytes) return Fail(error, TooLarge(path, used, maxBytes));
  bytes.resize(used);
  *out = std::move(bytes);
  return true;
}

}  // namespace

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

RegularFile::RegularFile(RegularFile&& other) noexcept : fd_(other.fd_), size_(other.size_) {
  // -1 marks the source as empty, so its destructor does not close the descriptor now owned here.
  other.fd_ = -1;
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
  }
  return *this;
}

bool RegularFile::Open(const std::string& path, bool* missing, std::string* error) {
  if (missing) *missing = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (missing) *missing = errno == ENOENT;
    return Fail(error, path + ": cannot open: " + std::strerror(errno));
  }
  struct stat st;
  // A folder opens read-only without error, so this test is what refuses it. Asking the
  // descriptor, not the path, ties the answer to the file actually opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(error, path + ": not a regular file");
  }
  // Reads of a regular file never wait anyway; clearing the flag keeps the
  // descriptor ordinary for whoever reads it.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool RegularFileOpens(const std::string& path) {
  RegularFile file;
  return file.Open(path, nullptr, nullptr);
}

bool ReadRegularFile(const std::string& path, std::size_t maxBytes,
                     std::vector<std::uint8_t>* bytes, bool* missing, std::string* error) {
  return ReadAll(path, maxBytes, bytes, missing, error);
}

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string* text,
                     bool* missing, std::string* error) {
  return ReadAll(path, maxBytes, text, missing, error);
}

}  // namespace kv
