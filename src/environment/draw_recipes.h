// The device state of the environment's draws: cloud layers, far and near water.
//
// One table per kind of draw, in the order the device receives it (see
// platform/state_steps.h). All three draw unlit XYZ | DIFFUSE | TEX1 vertices
// with fog off; the bind steps mark where the draw's texture and buffer go.
#pragma once

#include "platform/state_steps.h"

namespace kv {

inline constexpr std::uint32_t kEnvironmentFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Blended by the texture's own alpha, without the alpha test.
inline constexpr StateStep kTextureAlphaBlendSteps[] = {
    Rs(D3DRS_ALPHABLENDENABLE, 1),
    Rs(D3DRS_ALPHATESTENABLE, 0),
    Rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
    Rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
    Tss(D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Tss(D3DTSS_ALPHAARG1, D3DTA_TEXTURE),
};

// ---- Cloud layer ----
// A blended sheet over everything, without depth; its texture doubled by the vertex grey.
inline constexpr StateStep kCloudLayerSteps[] = {
    Rs(D3DRS_FOGENABLE, 0),
    Rs(D3DRS_LIGHTING, 0),
    BindTexture(),
    VertexFormat(kEnvironmentFvf),
    BindStream(),
    Rs(D3DRS_ZWRITEENABLE, 0),
    Rs(D3DRS_ZENABLE, 0),
};
inline constexpr StateStep kCloudLayerOps[] = {
    Tss(D3DTSS_COLOROP, D3DTOP_MODULATE2X),
    Tss(D3DTSS_ALPHAOP, D3DTOP_MODULATE),
};
inline constexpr auto kCloudLayerStates =
    JoinSteps(kCloudLayerSteps, kTextureAlphaBlendSteps, kCloudLayerOps);
// Depth stays off for whatever the world draws next; the stage goes back to plain MODULATE.
inline constexpr StateStep kCloudLayerRestore[] = {
    Tss(D3DTSS_COLOROP, D3DTOP_MODULATE),
    Tss(D3DTSS_ALPHAOP, D3DTOP_MODULATE),
};

// ---- Far water ----
// The sea plane to the horizon: opaque (blend factors set, blending off), without depth.
inline constexpr StateStep kFarWaterStates[] = {
    Rs(D3DRS_FOGENABLE, 0),
    Rs(D3DRS_LIGHTING, 0),
    BindTexture(),
    VertexFormat(kEnvironmentFvf),
    Rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
    Rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
    Rs(D3DRS_ALPHABLENDENABLE, 0),
    Rs(D3DRS_ZWRITEENABLE, 0),
    Rs(D3DRS_ZENABLE, 0),
};
inline constexpr StateStep kFarWaterRestore[] = {
    Rs(D3DRS_ZWRITEENABLE, 1),
    Rs(D3DRS_ZENABLE, 1),
};

// ---- Near water ----
// The wave tiles, blended with depth: colour modulated, alpha the texture's own.
inline constexpr StateStep kNearWaterSteps[] = {
    Rs(D3DRS_FOGENABLE, 0),
    Rs(D3DRS_LIGHTING, 0),
    BindTexture(),
    VertexFormat(kEnvironmentFvf),
};
inline constexpr StateStep kNearWaterOps[] = {
    Tss(D3DTSS_COLOROP, D3DTOP_MODULATE),
    Tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1),
};
inline constexpr auto kNearWaterStates =
    JoinSteps(kNearWaterSteps, kTextureAlphaBlendSteps, kNearWaterOps);

}  // namespace kv
