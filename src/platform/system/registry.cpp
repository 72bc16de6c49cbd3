// The registry files: see registry.h.
#include "platform/system/registry.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "platform/regular_file.h"

namespace kv {

namespace {

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// A registry holds a handful of lines; this keeps a link to a device or a huge
// file from being read whole.
constexpr std::size_t kMaxRegistryBytes = 1 << 20;

std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

Registry Registry::Load(const std::string& userFile, const std::string& defaultsFile) {
  Registry r;
  r.Merge(defaultsFile);
  r.Merge(userFile);  // later files win
  return r;
}

Registry Registry::LoadStandard() {
  return Load(UserRegistryPath(), DefaultsRegistryPath());
}

void Registry::Merge(const std::string& file) {
  if (file.empty()) return;
  std::string text, why;
  bool missing = false;
  if (!ReadRegularFile(file, kMaxRegistryBytes, &text, &missing, &why)) {
    if (!missing) problems_.push_back(why);
    return;
  }
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;  // not a value line
    const std::string name = Trim(line.substr(0, eq));
    if (name.empty()) continue;
    values_[name] = line.substr(eq + 1);
    sources_[name] = file;
  }
}

bool Registry::Read(const std::string& name, std::string* value) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return false;
  if (value) *value = it->second;
  return true;
}

std::string Registry::SourceOf(const std::string& name) const {
  const auto it = sources_.find(name);
  return it == sources_.end() ? std::string() : it->second;
}

std::string UserConfigFolder() {
  const std::string xdg = EnvOrEmpty("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is invalid by the base-directory rules and is ignored.
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/kelvara";
  const std::string home = EnvOrEmpty("HOME");
  if (!home.empty()) return home + "/.config/kelvara";
  return "";
}

std::string UserRegistryPath() {
  const std::string folder = UserConfigFolder();
  return folder.empty() ? "" : folder + "/registry";
}

std::string DefaultsRegistryPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string exe(path, static_cast<std::size_t>(n));
  const auto slash = exe.rfind('/');
  if (slash == std::string::npos) return "";
  const std::string folder = exe.substr(0, slash);
  // The build tree keeps it beside the program; an install keeps data out of bin/.
  const std::string beside = folder + "/kelvara.registry";
  if (::access(beside.c_str(), F_OK) == 0) return beside;
  return folder + "/../share/kelvara/registry";
}

}  // namespace kv
