// The registry: a small store of named text values in plain files.
//
// Two files of `name=value` lines: the user file
// ($XDG_CONFIG_HOME/kelvara/registry, else ~/.config/kelvara/registry) and the
// defaults file, written by the build (`kelvara.registry` next to the program)
// and by the install (`share/kelvara/registry`). A name in the user file wins. Blank lines and lines
// starting with '#' are ignored; whitespace around names is not part of them;
// a value runs to the end of its line; a UTF-8 byte-order mark that an editor
// put at the start of a file is not part of the first name. Unknown names read
// as missing. The program only reads the store.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kv {

class Registry {
 public:
  Registry() = default;
  // Reads both files; a missing or unusable file contributes nothing, and an unusable
  // one (a FIFO, a folder, unreadable) is named in Problems().
  static Registry Load(const std::string& userFile, const std::string& defaultsFile);
  // The standard locations for this process (environment and program folder).
  static Registry LoadStandard();

  bool Read(const std::string& name, std::string* value) const;
  // One message per file that is present but could not be read, naming it.
  const std::vector<std::string>& Problems() const { return problems_; }
  // The file the value was read from (for messages); empty when it is missing.
  std::string SourceOf(const std::string& name) const;

 private:
  void Merge(const std::string& file);
  std::map<std::string, std::string> values_;
  std::vector<std::string> problems_;
  std::map<std::string, std::string> sources_;
};

// $XDG_CONFIG_HOME/kelvara, or $HOME/.config/kelvara; empty if neither is set.
std::string UserConfigFolder();
// The registry file in that folder; empty if neither is set.
std::string UserRegistryPath();
// `kelvara.registry` in the folder of the running program (the build tree), else
// `../share/kelvara/registry` from there (an install).
std::string DefaultsRegistryPath();

}  // namespace kv
