// The files a start loads, in the order it asks for them, with the loaders' parameters,
// so that helper threads can prepare them while the main thread opens the display and the
// device (platform/d3dx/prepared_assets.h).
//
// Only a hint: a file missing here still loads, just not ahead, and one listed but not
// asked for costs a helper's time only. The scene tests run a start on the default pack
// and check this list against what it loaded.
#pragma once

#include <string>

namespace kv {

class PreparedAssets;

// Queues the start's files of the installation folder `folder` (as InitOnce enters it:
// relative to the current directory).
void QueueStartFiles(PreparedAssets& store, const std::string& folder);

}  // namespace kv
