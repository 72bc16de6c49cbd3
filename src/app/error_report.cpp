// Error texts: see error_report.h.
#include "app/error_report.h"

namespace kv {

namespace {

// Builds the text of an error box from a result code and a severity. The code selects one fixed
// text, and the severity alone selects what is appended, so any code can go with any severity. The
// line breaks inside the texts set the box's layout. No state is kept and nothing is displayed
// here.
const char* CodeText(Result code) {
  switch (code) {
    case E_OUTOFMEMORY:
      return "Not enough memory.";
    case ErrDirect3DCreate:
      return "Could not initialize Direct3D. You may\n"
             "want to check that the latest version of\n"
             "DirectX is correctly installed on your\n"
             "system.  Also make sure that this program\n"
             "was compiled with header files that match\n"
             "the installed DirectX DLLs.";
    case ErrNoUsableDevice:
      return "Could not find any compatible Direct3D\ndevices.";
    case ErrNoWindowedDevice:
      return "This game cannot run with\n"
             "the current display settings.\n"
             "Please change your desktop settings to a\n"
             "16- or 32-bit display mode and re-run this\n"
             "sample.";
    case ErrNoHardwareDevice:
      return "No hardware-accelerated Direct3D devices\nwere found.";
    case ErrHardwareUnfit:
      return "This game requires functionality that is\n"
             "not available on your Direct3D hardware\n"
             "accelerator.";
    case ErrHardwareNoWindow:
      return "Your Direct3D hardware accelerator cannot\nrender into a window.\n";
    case ErrHardwareNoDesktopWindow:
      return "Your Direct3D hardware accelerator cannot\n"
             "render into a window with the current\n"
             "desktop display settings.\n"
             "Press F2 while the app is running to see a\n"
             "list of available devices and modes.";
    case ErrHardwareUnfitOnDesktop:
      return "This sample requires functionality that is\n"
             "not available on your Direct3D hardware\n"
             "accelerator with the current desktop display\n"
             "settings.\n"
             "Press F2 while the app is running to see a\n"
             "list of available devices and modes.";
    case ErrDeviceReset:
      return "Could not reset the Direct3D device.";
    case D3DERR_OUTOFVIDEOMEMORY:
      return "Not enough video memory.";
    // Takes every code not listed above, S_OK included, so callers should pass only real failures.
    default:
      return "Generic application error. Enable\ndebug output for detailed information.";
  }
}

}  // namespace

std::string ErrorMessageText(Result code, ErrorSeverity severity) {
  std::string text = CodeText(code);
  // kSeverityNone matches neither branch and leaves the code's text as it is. Both suffixes begin
  // with two line breaks to leave an empty line; after the ErrHardwareNoWindow text, which already
  // ends in a break, that makes two empty lines.
  if (severity == kSeverityFatal) {
    text += "\n\nThis sample will now exit.";
  } else if (severity == kSeveritySwitchToRef) {
    text +=
        "\n\nSwitching to the reference rasterizer,\n"
        "a software device that implements the entire\n"
        "Direct3D feature set, but runs very slowly.";
  }
  return text;
}

}  // namespace kv
