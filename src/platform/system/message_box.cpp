// System message boxes: see message_box.h.
#include "platform/system/message_box.h"

#include <SDL.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system/end_signals.h"
#include "platform/system/video.h"

extern char** environ;

namespace kv {

namespace {

const char* IconName(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return "information";
    case MessageIcon::Warning:
      return "warning";
    case MessageIcon::Error:
      return "error";
  }
  return "message";
}

bool StderrOnly() {
  const char* v = std::getenv("KELVARA_MESSAGES");
  return v != nullptr && std::strcmp(v, "stderr") == 0;
}

// The box child's first argument; the rest are the parent's pid, the icon, caption and text.
constexpr char kBoxChildArgument[] = "--message-box-child";

// The answer comes back as the child's exit status.
int AnswerOf(int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == kMessageOk) return kMessageOk;
  return kMessageClosed;
}

// The box is shown by a fresh copy of the program in a process group of its own: SDL's box
// shares nothing with our X connection then, and an end signal takes the whole group down
// (SDL's box runs in a further child of it) instead of leaving a box on the desktop.
int ShowInChild(const std::string& caption, const std::string& text, MessageIcon icon) {
  const std::string parent = std::to_string(getpid());
  const std::string iconText = std::to_string(static_cast<int>(icon));
  std::string program = "/proc/self/exe";
  std::string name = "kelvara", marker = kBoxChildArgument;
  std::string captionArg = caption, textArg = text;
  std::string parentArg = parent, iconArg = iconText;
  char* argv[] = {name.data(),    marker.data(),     parentArg.data(), iconArg.data(),
                  captionArg.data(), textArg.data(), nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t child = 0;
  const int rc = posix_spawn(&child, program.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) return kMessageClosed;
  SetBoxProcessGroup(child);
  if (EndRequested()) kill(-child, SIGKILL);  // the signal came while the child started
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) break;
    if (EndRequested()) kill(-child, SIGKILL);
  }
  SetBoxProcessGroup(0);
  return EndRequested() ? kMessageClosed : AnswerOf(status);
}

class SystemMessageBoxes : public MessageBoxes {
 public:
  explicit SystemMessageBoxes(bool stderrOnly) : stderrOnly_(stderrOnly) {}

  int Show(const std::string& caption, const std::string& text, MessageIcon icon) override {
    const std::string log = MessageBoxLog(caption, text, icon);
    std::fwrite(log.data(), 1, log.size(), stderr);
    std::fflush(stderr);
    // After an end signal nothing new appears: the program is on its way out.
    if (stderrOnly_ || StderrOnly() || EndRequested()) return kMessageClosed;
    const VideoStatus& video = StartVideo();
    if (!video.hasDisplay) return kMessageClosed;
    return ShowInChild(caption, text, icon);
  }

 private:
  bool stderrOnly_;
};

}  // namespace

std::string MessageBoxLog(const std::string& caption, const std::string& text, MessageIcon icon) {
  std::string s = caption + " [" + IconName(icon) + "]:\n" + text;
  if (s.empty() || s.back() != '\n') s += '\n';
  return s;
}

std::unique_ptr<MessageBoxes> CreateSystemMessageBoxes() {
  return std::make_unique<SystemMessageBoxes>(false);
}

std::unique_ptr<MessageBoxes> CreateStderrMessageBoxes() {
  return std::make_unique<SystemMessageBoxes>(true);
}

int RunMessageBoxChild(int argc, char** argv) {
  if (argc != 6 || std::strcmp(argv[1], kBoxChildArgument) != 0) return -1;
  // Gone with the program that asked for it, even when that one is killed outright.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (std::to_string(getppid()) != argv[2]) return kMessageClosed;
  // With its video started SDL draws the box itself; without, it would start other programs.
  if (!StartVideo().hasDisplay) return kMessageClosed;
  const int icon = std::atoi(argv[3]);
  const Uint32 flags = icon == static_cast<int>(MessageIcon::Error) ? SDL_MESSAGEBOX_ERROR
                       : icon == static_cast<int>(MessageIcon::Warning)
                           ? SDL_MESSAGEBOX_WARNING
                           : SDL_MESSAGEBOX_INFORMATION;
  SDL_MessageBoxButtonData button{};
  button.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  button.buttonid = kMessageOk;
  button.text = "OK";
  SDL_MessageBoxData data{};
  data.flags = flags;
  data.window = nullptr;  // no owner window
  data.title = argv[4];
  data.message = argv[5];
  data.numbuttons = 1;
  data.buttons = &button;
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return kMessageClosed;
  // The close box and Escape give -1.
  return pressed == kMessageOk ? kMessageOk : kMessageClosed;
}

}  // namespace kv
