// An X display for tests that open windows (OpenGL device, window tests).
//
// When DISPLAY is unset or names a display that accepts no connection, starts
// a private Xvfb (1024x768x24) on a free display number, waits until it is
// ready, points DISPLAY at it for this process and stops it when the process
// ends. Tests that get no display skip (GTEST_SKIP) with the reason; a machine
// without Xvfb is never a failure. Depends on POSIX only.
#pragma once

#include <string>

namespace kv {
namespace testing {

// True when DISPLAY now names a usable display; otherwise false and *error says why.
// Safe to call many times: the first call decides, later calls repeat its answer.
bool EnsureXDisplay(std::string* error);

}  // namespace testing
}  // namespace kv
