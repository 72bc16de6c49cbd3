// Which options.dat the saver reads and kelvara-config writes.
//
// The installed file lies in the asset folder that the registry's init_in names
// (in the current folder only when there is no init_in). A user may have a file
// of their own, $XDG_CONFIG_HOME/kelvara/options.dat: it is read over the
// installed one, and it is where settings are written when the installed folder
// is not the user's to change.
#pragma once

#include <optional>
#include <string>

namespace kv {

struct SettingsPaths {
  std::string installed;      // ".../options.dat", absolute (the current folder's without init_in)
  std::string user;           // the user's file; empty when no home is known
  std::string missingFolder;  // init_in names this folder, and it cannot be entered
};

// initIn: the registry's value, if any; userFolder: the user's kelvara configuration folder
// (empty: none).
SettingsPaths FindSettingsPaths(const std::optional<std::string>& initIn,
                                const std::string& userFolder);

// The file the saver reads: the user's when it exists, else the installed one.
std::string SettingsFileToRead(const SettingsPaths& paths);
// The file a change goes to: the one read when that is the user's; else the installed one
// when its folder may be written; else the user's (empty when there is none).
std::string SettingsFileToWrite(const SettingsPaths& paths);

}  // namespace kv
