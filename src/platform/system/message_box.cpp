// System message boxes: see message_box.h.
#include "platform/system/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system/video.h"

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

class SystemMessageBoxes : public MessageBoxes {
 public:
  int Show(const std::string& caption, const std::string& text, MessageIcon icon) override {
    const std::string log = MessageBoxLog(caption, text, icon);
    std::fwrite(log.data(), 1, log.size(), stderr);
    std::fflush(stderr);
    if (StderrOnly()) return kMessageClosed;
    const VideoStatus& video = StartVideo();
    if (!video.hasDisplay) return kMessageClosed;

    Uint32 flags = icon == MessageIcon::Error     ? SDL_MESSAGEBOX_ERROR
                   : icon == MessageIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
    SDL_MessageBoxButtonData button{};
    button.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    button.buttonid = kMessageOk;
    button.text = "OK";
    SDL_MessageBoxData data{};
    data.flags = flags;
    data.window = nullptr;  // no owner window
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = 1;
    data.buttons = &button;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return kMessageClosed;
    // The close box and Escape give -1.
    return pressed == kMessageOk ? kMessageOk : kMessageClosed;
  }
};

}  // namespace

std::string MessageBoxLog(const std::string& caption, const std::string& text, MessageIcon icon) {
  std::string s = caption + " [" + IconName(icon) + "]:\n" + text;
  if (s.empty() || s.back() != '\n') s += '\n';
  return s;
}

std::unique_ptr<MessageBoxes> CreateSystemMessageBoxes() {
  return std::make_unique<SystemMessageBoxes>();
}

}  // namespace kv
