// The device state of the actors' draws: X-file meshes, sprites, the sky box.
//
// One table per kind of draw, in the order the device receives it (see
// platform/state_steps.h). The orders are the recorded ones, repeats included:
// a mesh subset sets COLOROP twice and overrides the draw's ALPHAARG1, a sprite
// turns lighting off twice; they change no picture but they are the sequence.
#pragma once

#include "anim/draw_recipes.h"
#include "platform/state_steps.h"

namespace kv {

// ---- X-file mesh ----
// Once per draw, after its world matrix.
inline constexpr StateStep kMeshStates[] = {
    Tss(D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Tss(D3DTSS_ALPHAARG1, D3DTA_TEXTURE),
    Rs(D3DRS_LIGHTING, 1),
};
// Every subset, after its material and texture: lit, Gouraud, mirrored, texture x vertex colour.
inline constexpr StateStep kMeshSubsetOpaqueSteps[] = {
    Rs(D3DRS_ALPHABLENDENABLE, 0),
    Tss(D3DTSS_MIPFILTER, D3DTEXF_LINEAR),
    Tss(D3DTSS_MINFILTER, D3DTEXF_LINEAR),
    Tss(D3DTSS_MAGFILTER, D3DTEXF_LINEAR),
    Tss(D3DTSS_ALPHAARG1, D3DTA_DIFFUSE),
    Tss(D3DTSS_COLOROP, D3DTOP_MODULATE),
    Rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD),
    Tss(D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR),
    Tss(D3DTSS_ADDRESSV, D3DTADDRESS_MIRROR),
};
inline constexpr StateStep kDitherOn[] = {Rs(D3DRS_DITHERENABLE, 1)};
inline constexpr auto kMeshSubsetStates =
    JoinSteps(kMeshSubsetOpaqueSteps, kTextureTimesVertexColour, kDitherOn);
// After the subsets, once the world matrix and a white material are back.
inline constexpr StateStep kMeshRestore[] = {
    Rs(D3DRS_DITHERENABLE, 0),
};

// ---- Sprites ----
// What a sprite supplies: its depth test (0 or 1), its blend factors, its stage operations.
enum SpriteSlot {
  kSpriteDepth,
  kSpriteSrcBlend,
  kSpriteDestBlend,
  kSpriteColourOp,
  kSpriteAlphaOp,
};

// Both sprite draws start with these: depth as the sprite says, unlit, blended with its factors.
inline constexpr StateStep kSpriteBlendSteps[] = {
    RsFromDraw(D3DRS_ZWRITEENABLE, kSpriteDepth),
    RsFromDraw(D3DRS_ZENABLE, kSpriteDepth),
    Rs(D3DRS_LIGHTING, 0),
    Rs(D3DRS_ALPHABLENDENABLE, 1),
    RsFromDraw(D3DRS_SRCBLEND, kSpriteSrcBlend),
    RsFromDraw(D3DRS_DESTBLEND, kSpriteDestBlend),
    Rs(D3DRS_LIGHTING, 0),
};
// Then a point-mipped, linearly filtered texture as the first argument of both operations.
inline constexpr StateStep kSpriteTextureSteps[] = {
    Tss(D3DTSS_MIPFILTER, D3DTEXF_POINT),
    Tss(D3DTSS_MINFILTER, D3DTEXF_LINEAR),
    Tss(D3DTSS_MAGFILTER, D3DTEXF_LINEAR),
    Tss(D3DTSS_COLORARG1, D3DTA_TEXTURE),
    Tss(D3DTSS_ALPHAARG1, D3DTA_TEXTURE),
};
inline constexpr StateStep kFogOff[] = {Rs(D3DRS_FOGENABLE, 0)};
inline constexpr StateStep kSpriteOpSteps[] = {
    TssFromDraw(D3DTSS_COLOROP, kSpriteColourOp),
    TssFromDraw(D3DTSS_ALPHAOP, kSpriteAlphaOp),
};
inline constexpr StateStep kAlphaRefEight[] = {
    Rs(D3DRS_ALPHAREF, 8),
    Rs(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL),
};

// A billboard turned to the camera (the snowflakes): fog off, the sprite's own stage operations.
inline constexpr auto kFacingSpriteStates =
    JoinSteps(kSpriteBlendSteps, kFogOff, kSpriteTextureSteps, kSpriteOpSteps);
// A quad in its own plane (the bear's shadow on the ice): the stage operations as they are,
// alpha compared against 8, greater or equal.
inline constexpr auto kFixedSpriteStates =
    JoinSteps(kSpriteBlendSteps, kSpriteTextureSteps, kAlphaRefEight);

// ---- Sky box ----
// Around its mesh draw: unlit and without depth, so everything later covers it.
inline constexpr StateStep kSkyBoxStates[] = {
    Rs(D3DRS_LIGHTING, 0),
    Rs(D3DRS_ZWRITEENABLE, 0),
    Rs(D3DRS_ZENABLE, 0),
};
inline constexpr StateStep kSkyBoxRestore[] = {
    Rs(D3DRS_ZWRITEENABLE, 1),
    Rs(D3DRS_ZENABLE, 1),
    Rs(D3DRS_LIGHTING, 1),
};

}  // namespace kv
