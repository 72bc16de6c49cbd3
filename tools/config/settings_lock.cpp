// The advisory lock of a settings file: see settings_lock.h.
#include "settings_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace kv {

std::string SettingsLockPath(const std::string& settingsFile) {
  const std::size_t slash = settingsFile.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : settingsFile.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? settingsFile : settingsFile.substr(slash + 1);
  return folder + "." + base + ".lock";
}

SettingsLock::SettingsLock(const std::string& settingsFile) {
  const std::string path = SettingsLockPath(settingsFile);
  // O_NOFOLLOW: a link planted under the lock's name must not make us create files elsewhere.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  // A lock file made by another user can still be locked through a read-only descriptor.
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  int r;
  while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (r != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

SettingsLock::~SettingsLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace kv
