// Serialises kelvara-config's read-modify-write of one settings file.
//
// Two "set" commands at once would each read the old values and the later rename
// would drop the other's change. An advisory lock on ".NAME.lock" beside the file
// (the settings file itself cannot carry it: every write replaces it) makes the
// second wait for the first. The lock file stays; it holds nothing.
#pragma once

#include <string>

namespace kv {

class SettingsLock {
 public:
  // Blocks until the lock is held. When no lock file can be made (a folder that is
  // missing or not writable) nothing is held: the write will fail there anyway, and
  // says why.
  explicit SettingsLock(const std::string& settingsFile);
  ~SettingsLock();
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;

  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// ".options.dat.lock" beside "FOLDER/options.dat".
std::string SettingsLockPath(const std::string& settingsFile);

}  // namespace kv
