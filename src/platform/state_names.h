// Names of render states and texture-stage states ("D3DRS_ZENABLE"), for call logs.
#pragma once

#include <cstdint>

#include "platform/d3d_types.h"

namespace kv {

const char* RenderStateName(std::int32_t state);
const char* TextureStageStateName(std::int32_t state);

}  // namespace kv
