// Opening a web address: see shell_open.h.
#include "platform/system/shell_open.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kv {

bool IsWebAddress(const std::string& address) {
  const bool scheme = address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0;
  if (!scheme) return false;
  for (unsigned char c : address)
    if (c < 0x21 || c == 0x7F) return false;  // no spaces or control characters
  return true;
}

bool OpenWebAddress(const std::string& address) {
  if (!IsWebAddress(address)) return false;
  pid_t pid = 0;
  std::string program = "xdg-open";
  std::string argument = address;
  char* argv[] = {program.data(), argument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", 0, 0);
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  // xdg-open hands the address to the browser and returns; reap it briefly if it already did.
  int status = 0;
  waitpid(pid, &status, WNOHANG);
  return true;
}

}  // namespace kv
