// Writing a temporary file and renaming it over the target: see replace_file.h.
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kv {

namespace {

// Replaces a file by writing the new bytes to a temporary file and renaming that over the target.
// ReplaceFile first learns the target's mode, then writes, flushes and closes, and renames only
// when all of that succeeded. A failure after the temporary file exists unlinks it before
// returning.
bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

std::string FolderOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the substring before the slash would be empty, so the root is returned by name.
  if (slash == 0) return "/";
  return file.substr(0, slash);
}

std::string BaseOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

bool ReplaceFile(const std::string& path, const std::uint8_t* data, std::size_t size,
                 std::string* error) {
  const std::string folder = FolderOf(path);
  mode_t mode = 0644;
  struct stat old;
  if (::stat(path.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) return Fail(error, path + ": not a regular file");
    mode = old.st_mode & 07777;
  }

  // A rename cannot cross filesystems, hence the target's own folder. "cfg/a.ini" gives
  // "cfg/.a.ini.XXXXXX", whose X's mkstemp replaces in place.
  std::string temp = folder + "/." + BaseOf(path) + ".XXXXXX";
  const int fd = ::mkstemp(&temp[0]);
  if (fd < 0)
    return Fail(error, path + ": cannot create a temporary file in " + folder + ": " +
                           std::strerror(errno));
  // mkstemp gives access to the owner only, so the mode is set explicitly. The fsync must precede
  // the rename, or a crash could leave the new name on incomplete data.
  const bool written = WriteAll(fd, data, size) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  // Saved because the close below can overwrite errno.
  const int writeErrno = errno;
  if (::close(fd) != 0 || !written) {
    const std::string reason = std::strerror(written ? errno : writeErrno);
    ::unlink(temp.c_str());
    return Fail(error, path + ": cannot write: " + reason);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(temp.c_str());
    return Fail(error, path + ": cannot replace: " + reason);
  }
  // Make the rename itself durable; O_PATH would not do for fsync.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace kv
