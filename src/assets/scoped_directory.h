// Enters an asset folder for the lifetime of the object.
//
// Loaders change into "textures", "model" or "xfiles" before opening files and
// must come back on every path, errors included. Coming back restores the
// directory that was current before (not ".."), so a folder that is a symbolic
// link cannot leave the process somewhere else.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace kv {

class ScopedDirectory {
 public:
  explicit ScopedDirectory(const std::string& folder) {
    // O_PATH: coming back needs no right to list the folder (a pack in mode 0711).
    previous_ = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    entered_ = previous_ >= 0 && ::chdir(folder.c_str()) == 0;
  }
  ~ScopedDirectory() {
    if (previous_ >= 0) {
      if (entered_ && ::fchdir(previous_) != 0) {
        // Nowhere sensible to go; relative asset paths will fail and say so.
      }
      ::close(previous_);
    }
  }
  ScopedDirectory(const ScopedDirectory&) = delete;
  ScopedDirectory& operator=(const ScopedDirectory&) = delete;

  // False when the folder could not be entered; the directory is then unchanged.
  bool Entered() const { return entered_; }

 private:
  int previous_ = -1;
  bool entered_ = false;
};

}  // namespace kv
