// What a table of state steps sends, as call-log lines, for checks of whole draws.
//
// A draw's test builds its expected log from the draw's own tables (and the few
// calls between them) instead of typing the tables' lines again: the check then
// says "this draw sends exactly this table, here", and a table changes in one
// place. The lines come from applying the table to a recording device, so they
// are in the device's own log format.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/recording_device.h"
#include "platform/state_steps.h"

namespace kv {
namespace testing {

inline std::vector<std::string> TableCalls(StateTable table, const DrawInputs& inputs = {}) {
  RecordingDevice device;
  device.log.clear();
  ApplyStateSteps(&device, table, inputs);
  return device.log;
}

// Pieces of an expected log, one after the other.
inline std::vector<std::string> Calls(std::initializer_list<std::vector<std::string>> pieces) {
  std::vector<std::string> all;
  for (const std::vector<std::string>& piece : pieces)
    all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

}  // namespace testing
}  // namespace kv
