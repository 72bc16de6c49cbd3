// kelvara-config: argument handling, validation and messages.
//
// Every assignment is checked before anything is written, so a refused
// command leaves the file as it was.
#include "config_command.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "assets/settings.h"
#include "settings_lock.h"

namespace kv {

namespace {

const char kProgram[] = "kelvara-config";

// The "now ..." part of the text shows where a plain "set" would write at this moment. When the
// default file is refused, the reason for the refusal stands there instead of a path.
void PrintUsage(std::ostream& out, const DefaultSettingsFiles& defaults) {
  const std::string defaultFile = defaults.refusal.empty() ? defaults.write : defaults.refusal;
  out << "Usage: kelvara-config show [FILE]\n"
         "       kelvara-config set [FILE] NAME=VALUE ...\n"
         "\n"
         "Shows or changes the screensaver's settings file. Without a FILE: the user's\n"
         "own file ($XDG_CONFIG_HOME/kelvara/options.dat) when it exists, else options.dat\n"
         "in the installation folder the registry names; \"set\" writes the user's file\n"
         "when that folder may not be written (now "
      << defaultFile
      << ").\n\"set\" starts from the current values, or from the\n"
         "defaults when there is no usable file, and replaces the file atomically.\n"
         "\n"
         "Names and accepted values:\n"
         "  brightness     0..255       gamma level; 255 is full brightness\n"
         "  screenWidth    320..16384   width of the fullscreen mode, in pixels\n"
         "  screenHeight   320..16384   height of the fullscreen mode, in pixels\n"
         "  value2..value7, value10, value11\n"
         "                 any 32-bit integer; kept in the file, unused by the screensaver\n"
         "\n"
         "Example:\n"
         "  kelvara-config set options.dat brightness=128 screenWidth=1024 screenHeight=768\n";
}

bool IsHelp(const std::string& arg) {
  return arg == "--help" || arg == "-h" || arg == "help";
}

// Joined from the same table that Show prints and Set looks names up in, so the list in an error
// message follows that table.
std::string KnownNames() {
  std::string names;
  for (const SettingsField& f : SettingsFields()) {
    if (!names.empty()) names += ", ";
    names += f.name;
  }
  return names;
}

// Whole-string decimal integer with an optional sign.
bool ParseInteger(const std::string& text, long long& value) {
  if (text.empty()) return false;
  // i is where the digits start. A lone "+" or "-" has i equal to the length and is turned down on
  // the next line.
  std::size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  // Checked by hand because strtoll would skip leading blanks and stop quietly at trailing text,
  // taking "12x" as 12.
  for (std::size_t j = i; j < text.size(); ++j) {
    if (text[j] < '0' || text[j] > '9') return false;
  }
  // strtoll reports overflow only through errno and does not clear it on success, so a value left
  // by an earlier call would make a good number fail.
  errno = 0;
  value = std::strtoll(text.c_str(), nullptr, 10);
  return errno == 0;
}

// The user's file may be the first thing in a folder that does not exist yet.
bool MakeParentFolders(const std::string& file, std::string* error) {
  // Starting at index 1 skips the leading slash of an absolute path, which would give an empty
  // folder name. "/a/b/options.dat" makes "/a", then "/a/b"; the part after the last slash is the
  // file and is not created.
  for (std::size_t slash = file.find('/', 1); slash != std::string::npos;
       slash = file.find('/', slash + 1)) {
    const std::string folder = file.substr(0, slash);
    // Parents come first, so most calls usually find the folder already there; EEXIST is therefore
    // not a failure.
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
      *error = "cannot make the folder " + folder + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool Refused(const DefaultSettingsFiles& defaults, std::ostream& err) {
  if (defaults.refusal.empty()) return false;
  err << kProgram << ": " << defaults.refusal << "\n";
  return true;
}

// Settings are printed even when the file could not be used: the values are then the defaults, a
// "# defaults:" line gives the reason, and the status is still 0.
int Show(const std::vector<std::string>& args, const DefaultSettingsFiles& defaults,
         std::ostream& out, std::ostream& err) {
  if (args.size() > 1) {
    err << kProgram << ": show takes at most one FILE (see --help)\n";
    return 2;
  }
  const std::string file = args.empty() ? defaults.read : args[0];
  // Which of the user's and the installed file this is.
  if (args.empty()) out << "# file: " << file << "\n";
  const SettingsReadResult r = ReadSettingsExplained(file);
  if (r.source != SettingsSource::kFile) out << "# defaults: " << r.reason << "\n";
  for (const SettingsField& f : SettingsFields()) {
    out << f.name << '=' << r.settings.*f.member << '\n';
  }
  return 0;
}

int Set(const std::vector<std::string>& args, const DefaultSettingsFiles& defaults,
        std::ostream& out, std::ostream& err) {
  // Index of the first assignment in args. It also records whether a FILE was named: 0 means the
  // default files are in use, 1 means args[0] was the file.
  std::size_t first = 0;
  std::string file = defaults.write;
  std::string startFrom = defaults.read;
  // An argument without "=" in first place is the FILE. "set a.dat brightness=128" gives first =
  // 1, while "set brightness=128" leaves it 0.
  if (!args.empty() && args[0].find('=') == std::string::npos) {
    file = startFrom = args[0];
    first = 1;
  }
  if (first == args.size()) {
    err << kProgram << ": set needs at least one NAME=VALUE (see --help)\n";
    return 2;
  }
  // The refusal concerns the default file only, so a named FILE passes. It is tested before any
  // folder or lock file is made.
  if (first == 0 && Refused(defaults, err)) return 1;
  std::string error;
  // The user's file, and the lock beside it, may be the first things in their folder.
  if (first == 0 && !MakeParentFolders(file, &error)) {
    err << kProgram << ": " << error << "\n";
    return 1;
  }
  // Held from the read to the rename, so a concurrent set cannot drop this change or lose its own.
  const SettingsLock lock(file);
  // A user's first file starts from the installed settings, not from the defaults.
  struct stat st;
  // This test has to follow the lock: a command that waited for another one's first write then
  // finds the new file and builds on it.
  if (::stat(file.c_str(), &st) == 0 || startFrom.empty()) startFrom = file;
  const SettingsReadResult current = ReadSettingsExplained(startFrom);
  Settings settings = current.settings;
  // A bad argument sets this flag and the loop goes on, so one run reports all the mistakes. The
  // changes gather in the local copy, and a repeated name keeps its last value.
  bool refused = false;
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      err << kProgram << ": expected NAME=VALUE, got '" << arg << "'\n";
      refused = true;
      continue;
    }
    const std::string name = arg.substr(0, eq), text = arg.substr(eq + 1);
    const SettingsField* field = FindSettingsField(name);
    long long value = 0;
    if (!field) {
      err << kProgram << ": unknown setting '" << name << "' (known: " << KnownNames() << ")\n";
      refused = true;
    } else if (!ParseInteger(text, value)) {
      err << kProgram << ": " << name << ": '" << text << "' is not a whole number\n";
      refused = true;
    } else if (value < field->min || value > field->max) {
      err << kProgram << ": " << name << ": " << text << " is out of range (" << field->min << ".."
          << field->max << ")\n";
      refused = true;
    } else {
      settings.*field->member = static_cast<std::int32_t>(value);
    }
  }
  if (refused) {
    err << kProgram << ": nothing written\n";
    return 1;
  }

  // Reached only once all assignments are accepted, so a refused command does not claim to start
  // from the defaults.
  if (current.source == SettingsSource::kUnusable) {
    err << kProgram << ": note: " << current.reason << "; starting from the defaults\n";
  }
  if (!WriteSettings(file, settings, &error)) {
    err << kProgram << ": " << error << "\n";
    return 1;
  }
  out << kProgram << ": wrote " << file << "\n";
  return 0;
}

}  // namespace

// Uses one file for both reading and writing and leaves refusal empty, so "set" is not turned down
// for want of a default file.
int RunConfigCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const std::string& defaultFile) {
  DefaultSettingsFiles defaults;
  defaults.read = defaults.write = defaultFile;
  return RunConfigCommand(args, out, err, defaults);
}

int RunConfigCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const DefaultSettingsFiles& defaults) {
  if (args.empty()) {
    PrintUsage(err, defaults);
    return 2;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // Help is looked for in all arguments before any command runs, so "set a.dat brightness=1
  // --help" prints the usage and writes nothing. Requested help goes to out with status 0, whereas
  // an empty command line gets the same text on err with status 2.
  for (const std::string& arg : args) {
    if (IsHelp(arg)) {
      PrintUsage(out, defaults);
      return 0;
    }
  }
  if (command == "show") return Show(rest, defaults, out, err);
  if (command == "set") return Set(rest, defaults, out, err);
  err << kProgram << ": unknown command '" << command << "' (expected show or set; see --help)\n";
  return 2;
}

}  // namespace kv
