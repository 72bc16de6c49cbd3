// Private Xvfb for tests: see xvfb.h.
#include "xvfb.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace kv {
namespace testing {

namespace {

// Makes sure tests have a display that accepts connections, starting at most one private X server
// per process. EnsureXDisplay probes the current DISPLAY through DisplayAnswers, which chooses the
// Unix socket or TCP by the host part. If that probe fails, PrivateServer forks Xvfb, reads its
// display number from a pipe, probes until it answers and then sets DISPLAY. The result and the
// server sit in function-local statics, so the server lives until static destruction.
bool ConnectUnix(int number) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "/tmp/.X11-unix/X%d", number);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

bool ConnectTcp(const std::string& host, int number) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Display n listens on TCP port 6000 + n, so localhost:10.0 is probed on port 6010.
  const std::string port = std::to_string(6000 + number);
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
  bool ok = false;
  for (addrinfo* a = found; a && !ok; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd < 0) continue;
    ok = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
    close(fd);
  }
  freeaddrinfo(found);
  return ok;
}

// "[host]:number[.screen]": whether its server accepts a connection.
bool DisplayAnswers(const char* display) {
  if (!display || !*display) return false;
  const std::string d = display;
  // Splitting at the last colon keeps a host that itself contains colons whole. atoi then stops at
  // the dot, so "localhost:10.1" gives number 10.
  const std::size_t colon = d.rfind(':');
  if (colon == std::string::npos) return false;
  const int number = std::atoi(d.c_str() + colon + 1);
  const std::string host = d.substr(0, colon);
  if (host.empty() || host == "unix") return ConnectUnix(number);
  return ConnectTcp(host, number);
}

// The Xvfb this process started, stopped when the process ends.
class PrivateServer {
 public:
  ~PrivateServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Allows 50 polls of 20 ms, about a second, for a normal exit before SIGKILL. Either way
    // waitpid reaps the child, so no zombie stays behind.
    for (int i = 0; i < 50; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  bool Start(std::string* error) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
      *error = "no pipe for Xvfb";
      return false;
    }
    char fdText[16];
    std::snprintf(fdText, sizeof fdText, "%d", pipeFds[1]);
    const pid_t pid = fork();
    if (pid < 0) {
      close(pipeFds[0]);
      close(pipeFds[1]);
      *error = "cannot fork for Xvfb";
      return false;
    }
    if (pid == 0) {
      // The server must not outlive a test that crashes.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(pipeFds[0]);
      const int devNull = open("/dev/null", O_RDWR);
      if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
      }
      // -displayfd: Xvfb picks a free display and writes its number when ready.
      // -noreset: by default a server resets when its last client leaves, and our readiness
      // probe is such a client: a test's own connection made during that reset was refused.
      execlp("Xvfb", "Xvfb", "-displayfd", fdText, "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    pid_ = pid;
    close(pipeFds[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{pipeFds[0], POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char c;
      const ssize_t n = read(pipeFds[0], &c, 1);
      if (n <= 0) break;  // the server ended (or was never there)
      if (c == '\n') break;
      number += c;
    }
    close(pipeFds[0]);
    if (number.empty()) {
      *error = "Xvfb could not be started (is it installed?)";
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return false;
    }
    const std::string display = ":" + number;
    for (int i = 0; i < 100 && !DisplayAnswers(display.c_str()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!DisplayAnswers(display.c_str())) {
      *error = "the private Xvfb on " + display + " accepts no connection";
      return false;
    }
    setenv("DISPLAY", display.c_str(), 1);
    return true;
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace

bool EnsureXDisplay(std::string* error) {
  static PrivateServer server;
  static std::string reason;
  // The initialiser runs on the first call only, and concurrent first callers wait for it. It uses
  // server and reason, so both are declared before it.
  static const bool ready = [] {
    if (DisplayAnswers(std::getenv("DISPLAY"))) return true;
    return server.Start(&reason);
  }();
  if (!ready && error) *error = reason;
  return ready;
}

}  // namespace testing
}  // namespace kv
