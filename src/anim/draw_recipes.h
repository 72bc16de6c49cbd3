// The device state of an animated model's draw, one table per mesh of a submodel.
//
// In the order the device receives it (see platform/state_steps.h): the
// model's vertex buffer, opaque and depth-tested, then its texture, then the
// texture times the baked grey of the vertices. COLOROP is set twice, first to
// SELECTARG1 and then to MODULATE; the first changes no picture but it is the
// recorded sequence.
#pragma once

#include "anim/model_scratch.h"
#include "platform/state_steps.h"

namespace kv {

// The texture times the vertex colour, which also stands for the lit material; alpha off.
// The model's draw ends with it, and so does an X-file mesh subset's (actors/draw_recipes.h).
inline constexpr StateStep kTextureTimesVertexColour[] = {
    Rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1),
    Rs(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1),
    Rs(D3DRS_COLORVERTEX, 1),
    Tss(D3DTSS_COLOROP, D3DTOP_MODULATE),
    Tss(D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Tss(D3DTSS_COLORARG2, D3DTA_DIFFUSE),
    Tss(D3DTSS_ALPHAOP, D3DTOP_DISABLE),
};

inline constexpr StateStep kModelOpaqueSteps[] = {
    VertexFormat(kModelVertexFormat),
    BindStream(),
    Rs(D3DRS_ALPHATESTENABLE, 0),
    Rs(D3DRS_ALPHABLENDENABLE, 0),
    Rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD),
    Tss(D3DTSS_COLOROP, D3DTOP_SELECTARG1),
    Tss(D3DTSS_MIPFILTER, D3DTEXF_LINEAR),
    Tss(D3DTSS_MINFILTER, D3DTEXF_LINEAR),
    Tss(D3DTSS_MAGFILTER, D3DTEXF_LINEAR),
    Rs(D3DRS_ZWRITEENABLE, 1),
    Rs(D3DRS_ZENABLE, 1),
    BindTexture(),
    Rs(D3DRS_DITHERENABLE, 1),
};
inline constexpr auto kModelMeshStates = JoinSteps(kModelOpaqueSteps, kTextureTimesVertexColour);

}  // namespace kv
