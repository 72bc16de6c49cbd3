// The device state of a text run of the bitmap font.
//
// In the order the device receives it (see platform/state_steps.h): screen
// quads without depth, lighting or fog, the glyph sheet modulated by the text
// colour and blended with the caller's factors.
#pragma once

#include "platform/state_steps.h"

namespace kv {

// What a text run supplies: its blend factors.
enum TextSlot { kTextSrcBlend, kTextDestBlend };

inline constexpr StateStep kTextRunStates[] = {
    Rs(D3DRS_ZENABLE, 0),
    Rs(D3DRS_ZWRITEENABLE, 0),
    Rs(D3DRS_LIGHTING, 0),
    Rs(D3DRS_FOGENABLE, 0),
    Rs(D3DRS_ALPHABLENDENABLE, 1),
    Tss(D3DTSS_MIPFILTER, D3DTEXF_POINT),
    Tss(D3DTSS_MINFILTER, D3DTEXF_LINEAR),
    Tss(D3DTSS_MAGFILTER, D3DTEXF_LINEAR),
    Tss(D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Tss(D3DTSS_ALPHAARG1, D3DTA_TEXTURE),
    Tss(D3DTSS_COLOROP, D3DTOP_MODULATE),
    Tss(D3DTSS_ALPHAOP, D3DTOP_MODULATE),
    RsFromDraw(D3DRS_SRCBLEND, kTextSrcBlend),
    RsFromDraw(D3DRS_DESTBLEND, kTextDestBlend),
    VertexFormat(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1),
    BindTexture(),
};
// Blending stays on for whatever draws next; depth comes back.
inline constexpr StateStep kTextRunRestore[] = {
    Rs(D3DRS_ZWRITEENABLE, 1),
    Rs(D3DRS_ZENABLE, 1),
};

}  // namespace kv
