// How the program ends on a missing or unreadable scene file.
//
// A missing model, X file or lights file ends the program with exit code 1
// after its message. Library code throws FatalError instead of exiting, so that
// tests can observe it; the program entry catches it, shows the message (a
// message box, or a line on standard output), runs the final clean-up and exits
// with `code`.
#pragma once

#include <stdexcept>
#include <string>

namespace kv {

class FatalError : public std::runtime_error {
 public:
  enum class Show { MessageBox, StandardOutput };

  FatalError(int code, Show show, std::string caption, std::string text)
      : std::runtime_error(text), code_(code), show_(show), caption_(std::move(caption)),
        text_(std::move(text)) {}

  int code() const { return code_; }
  Show show() const { return show_; }
  const std::string& caption() const { return caption_; }
  const std::string& text() const { return text_; }

 private:
  int code_;
  Show show_;
  std::string caption_;
  std::string text_;
};

}  // namespace kv
