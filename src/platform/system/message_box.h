// Message boxes: SDL boxes when a display exists, and always a copy on stderr.
//
// With KELVARA_MESSAGES=stderr (set by the tests), in a daemon's window, after
// an end signal or without a display the text, caption and severity go to
// standard error only and nothing blocks. A box is a child process of its own,
// taken down with us by an end signal (end_signals.h).
// The framework holds the boxes as an interface so that tests can record them.
#pragma once

#include <memory>
#include <string>

namespace kv {

enum class MessageIcon { Information, Warning, Error };

// Answers of a box: the OK button, or the box closed without it.
constexpr int kMessageOk = 1;
constexpr int kMessageClosed = 2;

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows a modal box with one OK button; returns kMessageOk or kMessageClosed.
  virtual int Show(const std::string& caption, const std::string& text, MessageIcon icon) = 0;
};

// The system's boxes: SDL when a display exists, unless KELVARA_MESSAGES=stderr.
std::unique_ptr<MessageBoxes> CreateSystemMessageBoxes();
// Standard error only: for a saver in a daemon's window, where a box would wait unseen.
std::unique_ptr<MessageBoxes> CreateStderrMessageBoxes();
// The program's first call: when these arguments are the ones a box child is started with,
// shows that box and returns the exit status (the answer); otherwise -1.
int RunMessageBoxChild(int argc, char** argv);
// What the system boxes write to stderr for one box (one header line, then the text).
std::string MessageBoxLog(const std::string& caption, const std::string& text, MessageIcon icon);

}  // namespace kv
