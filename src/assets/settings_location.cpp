// Settings file locations: see settings_location.h.
#include "assets/settings_location.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FolderOf(const std::string& file) {
  const auto slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// Absolute, so that the same file is meant before and after the saver enters its asset folder.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

}  // namespace

SettingsPaths FindSettingsPaths(const std::optional<std::string>& initIn,
                                const std::string& userFolder) {
  SettingsPaths paths;
  paths.installed = Absolute("options.dat");
  if (initIn && !initIn->empty()) {
    paths.installed = Absolute(*initIn + "/options.dat");
    if (!IsFolder(*initIn)) paths.missingFolder = *initIn;
  }
  if (!userFolder.empty()) paths.user = userFolder + "/options.dat";
  return paths;
}

std::string SettingsFileToRead(const SettingsPaths& paths) {
  // Any entry counts, also one that is not a regular file: its reader then says what is wrong
  // with it, rather than the installed settings standing in unnoticed.
  struct stat st;
  if (!paths.user.empty() && ::lstat(paths.user.c_str(), &st) == 0) return paths.user;
  return paths.installed;
}

std::string SettingsFileToWrite(const SettingsPaths& paths) {
  // A user's own file, once there, is the one read: changes go there too.
  if (SettingsFileToRead(paths) == paths.user) return paths.user;
  if (paths.missingFolder.empty() &&
      ::access(FolderOf(paths.installed).c_str(), W_OK | X_OK) == 0)
    return paths.installed;
  return paths.user;
}

}  // namespace kv
