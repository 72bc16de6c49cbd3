// Switch decoding: see command_line.h.
#include "app/command_line.h"

#include <cctype>

namespace kv {

std::string BuildCommandLine(const std::string& program, const std::vector<std::string>& args) {
  // The decoding only skips the program name, and its rules know no quote inside a quoted
  // name (the host's paths cannot hold one): a Linux path's quotes are left out, else the
  // rest of the path after such a quote would be read as the switch.
  std::string name;
  for (char c : program)
    if (c != '"') name += c;
  std::string line = name.find(' ') != std::string::npos ? "\"" + name + "\"" : name;
  for (const std::string& a : args) line += " " + a;
  return line;
}

SwitchDecode DecodeSwitch(const std::string& commandLine) {
  SwitchDecode d;
  const std::size_t n = commandLine.size();
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return k < n ? commandLine[k] : '\0'; };

  // The program name: quoted up to the closing quote, else up to the first space.
  if (at(0) == '"') {
    i = 1;
    while (i < n && commandLine[i] != '"') ++i;
  } else {
    while (i < n && commandLine[i] != ' ') ++i;
  }
  if (i < n) ++i;  // the closing quote or the space
  while (at(i) == ' ') ++i;

  if (i >= n) {
    d.mode = kRunModeConfigure;
    d.owner = SwitchDecode::Owner::None;
    return d;
  }
  if (at(i) == '-' || at(i) == '/') ++i;
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(at(i))));
  if (i < n) ++i;
  auto skipSpacesAndColons = [&]() {
    while (at(i) == ' ' || at(i) == ':') ++i;
  };
  auto readNumber = [&]() {
    std::uint64_t v = 0;
    while (std::isdigit(static_cast<unsigned char>(at(i)))) {
      v = v * 10 + static_cast<std::uint64_t>(at(i) - '0');
      ++i;
    }
    return v;
  };
  switch (letter) {
    case 'p':
    case 'l':
      skipSpacesAndColons();
      d.mode = kRunModePreview;
      break;
    case 'a':
      skipSpacesAndColons();
      readNumber();
      d.mode = kRunModePassword;
      break;
    case 'c':
      skipSpacesAndColons();
      d.mode = kRunModeConfigure;
      if (i >= n) {
        d.owner = SwitchDecode::Owner::Foreground;
      } else {
        d.owner = SwitchDecode::Owner::Handle;
        d.ownerHandle = readNumber();
      }
      break;
    case 's':
      d.mode = kRunModeRun;
      break;
    default:
      break;
  }
  return d;
}

}  // namespace kv
