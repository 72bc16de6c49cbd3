// The kelvara-config command line: "show [FILE]" and "set [FILE] name=value ...".
//
// Output and messages go to the given streams so the command can be driven
// from tests; the file format itself lives in assets/settings.h.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kv {

// The files meant when the command names none (settings_location.h chooses them).
struct DefaultSettingsFiles {
  std::string read;     // what show reads, and what set starts from while `write` is missing
  std::string write;    // what set writes
  std::string refusal;  // non-empty: set has no default file, for this reason
};

// Exit status: 0 done, 1 refused or failed (bad name or value, write error), 2 usage error.
// defaultFile is used when the command names no file.
int RunConfigCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const std::string& defaultFile = "options.dat");
int RunConfigCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const DefaultSettingsFiles& defaults);

}  // namespace kv
