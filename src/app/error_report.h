// The framework's own result codes and the texts of its error boxes.
//
// Codes carry the facility bits 0x8200; each code, and the two platform codes
// the framework knows, has a fixed text, and the severity adds its suffix.
// Showing the box and closing the window is AppFramework::ReportError's part.
#pragma once

#include <string>

#include "platform/d3d_types.h"

namespace kv {

constexpr Result ErrDirect3DCreate = static_cast<Result>(0x82000001u);
constexpr Result ErrNoUsableDevice = static_cast<Result>(0x82000003u);
constexpr Result ErrNoWindowedDevice = static_cast<Result>(0x82000004u);
constexpr Result ErrNoHardwareDevice = static_cast<Result>(0x82000005u);
constexpr Result ErrHardwareUnfit = static_cast<Result>(0x82000006u);
constexpr Result ErrHardwareNoWindow = static_cast<Result>(0x82000007u);
constexpr Result ErrHardwareNoDesktopWindow = static_cast<Result>(0x82000008u);
constexpr Result ErrHardwareUnfitOnDesktop = static_cast<Result>(0x82000009u);
constexpr Result ErrDeviceReset = static_cast<Result>(0x8200000Cu);

// How bad a reported error is: what the box's text adds and what follows it.
enum ErrorSeverity : int {
  kSeverityNone = 0,         // the code's text alone
  kSeverityFatal = 1,        // the program ends
  kSeveritySwitchToRef = 2,  // the software device takes over
};

// The box text for a code: its table text and the severity's suffix.
std::string ErrorMessageText(Result code, ErrorSeverity severity);

}  // namespace kv
