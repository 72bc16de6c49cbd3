// The device state the scene sets itself: the set-up every reload leaves behind,
// the frame around the world's draws, and the overlay quads of the loading screen.
//
// One table per step, in the order the device receives it (see
// platform/state_steps.h). The frame's orders are the recorded ones, repeats
// included: depth is switched on twice at its start, and the vertex format is
// set again before the text, which sets its own.
#pragma once

#include "platform/state_steps.h"

namespace kv {

// ---- Set-up after every reload ----
// Plain texturing, Gouraud, no dither, depth and lighting on. Fog stays off; its
// parameters are set all the same (start 1000 and end 8000, as the bits of floats).
inline constexpr StateStep kSceneSetupStates[] = {
    Tss(D3DTSS_COLOROP, D3DTOP_SELECTARG1),
    Tss(D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1),
    Tss(D3DTSS_ALPHAARG1, D3DTA_TEXTURE),
    Tss(D3DTSS_MINFILTER, D3DTEXF_LINEAR),
    Tss(D3DTSS_MAGFILTER, D3DTEXF_LINEAR),
    Rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD),
    Rs(D3DRS_FOGENABLE, 0),
    Rs(D3DRS_FOGCOLOR, 0xFF333333),
    Rs(D3DRS_FOGTABLEMODE, D3DFOG_NONE),
    Rs(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR),
    Rs(D3DRS_RANGEFOGENABLE, 0),
    Rs(D3DRS_FOGSTART, 0x447A0000u),  // 1000.0f
    Rs(D3DRS_FOGEND, 0x45FA0000u),    // 8000.0f
    Rs(D3DRS_DITHERENABLE, 0),
    Rs(D3DRS_ZENABLE, 1),
    Rs(D3DRS_LIGHTING, 1),
};

// ---- The frame ----
// After the view matrix, before the world draws.
inline constexpr StateStep kFrameStates[] = {
    Rs(D3DRS_ZENABLE, 1),
    Rs(D3DRS_ZWRITEENABLE, 1),
    Rs(D3DRS_ZENABLE, 1),
    Rs(D3DRS_FOGENABLE, 0),
    Rs(D3DRS_LIGHTING, 1),
};
// Before the sprites, whose draws leave the vertex format to the scene.
inline constexpr StateStep kSpritePassStates[] = {
    VertexFormat(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1),
};
// Before the text.
inline constexpr StateStep kTextPassStates[] = {
    VertexFormat(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1),
};
// Before the frame ends.
inline constexpr StateStep kFrameRestore[] = {
    Rs(D3DRS_ZWRITEENABLE, 1),
    Rs(D3DRS_ZENABLE, 1),
    Rs(D3DRS_FOGENABLE, 0),
};

// ---- Overlay quad (the loading screen's picture and progress line) ----
// What a quad supplies: its three filters.
enum OverlaySlot { kOverlayMipFilter, kOverlayMinFilter, kOverlayMagFilter };

// Screen quads over everything, blended by the colour's alpha.
inline constexpr StateStep kOverlayQuadStates[] = {
    Rs(D3DRS_ZENABLE, 0),
    Rs(D3DRS_ZWRITEENABLE, 0),
    Rs(D3DRS_LIGHTING, 0),
    Rs(D3DRS_ALPHABLENDENABLE, 1),
    Rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
    Rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
    Rs(D3DRS_FOGENABLE, 0),
    TssFromDraw(D3DTSS_MIPFILTER, kOverlayMipFilter),
    TssFromDraw(D3DTSS_MINFILTER, kOverlayMinFilter),
    TssFromDraw(D3DTSS_MAGFILTER, kOverlayMagFilter),
    Tss(D3DTSS_COLOROP, D3DTOP_MODULATE),
    Tss(D3DTSS_ALPHAOP, D3DTOP_MODULATE),
    VertexFormat(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1),
    BindTexture(),
};
inline constexpr StateStep kOverlayQuadRestore[] = {
    Rs(D3DRS_ALPHABLENDENABLE, 0),
    Rs(D3DRS_ZWRITEENABLE, 1),
    Rs(D3DRS_ZENABLE, 1),
};

}  // namespace kv
