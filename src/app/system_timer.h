// The frame timer the program runs with: the real clocks, or a stepping clock.
//
// Normally the frame timer reads the monotonic counter (or the millisecond
// clock without one). With --fixed-step the clock instead advances by exactly
// the step at the start of every frame, so each frame's elapsed time is the
// step and runs replay frame by frame.
#pragma once

#include <optional>

#include "app/app_framework.h"

namespace kv {

// Fills platform->frameTimer and platform->frameStarted.
void UseSystemTimer(std::optional<double> fixedStep, AppPlatform* platform);

}  // namespace kv
