// The pack's ice: the floe under the bear ("iceberg1.x") and the two drifting icebergs
// ("ice_1.x" tabular, "ice_2.x" peaked), each with its textures beside it.
#pragma once

#include <vector>

#include "pack_writer.h"
#include "props.h"

namespace kv::assetgen {

void BuildIce(PackWriter* out, std::vector<BuiltMesh>* built);

}  // namespace kv::assetgen
