// The reference device (REF): a software rasterizer for the fixed-function pipeline.
//
// It renders into memory behind the same Device interface as the OpenGL device,
// so the system runs without any OpenGL and every frame can be rendered
// deterministically for tests and screenshots. Showing a finished frame is left
// to the FrameSink (the window layer); with no sink the device runs headless.
// Depends on platform/device.h only (no SDL, no OpenGL).
//
// What it implements (in the platform's semantics):
//  - vertex formats with XYZ or XYZRHW, NORMAL, DIFFUSE and TEX1 in any combination
//    (0x142, 0x144 and the 0x112 mesh vertex among them); lists, strips and fans;
//    indexed draws with 16- or 32-bit indices.
//  - world/view/projection, row vectors, clip z from 0 to w; homogeneous clipping
//    against the near and far planes before the divide (x/y are scissored by the
//    viewport instead, with a guard band); viewport with minZ/maxZ.
//  - cull none/CW/CCW; the default CCW removes triangles counter-clockwise on screen.
//  - fixed-function lighting: directional, point and spot lights (range is a hard
//    cut-off, attenuation 1/(a0 + a1 d + a2 d^2), spot falloff between theta and phi),
//    global ambient (D3DRS_AMBIENT), material sources MATERIAL/COLOR1 per state with the
//    vertex colour used only when the format has it, a missing normal reads as zero,
//    LOCALVIEWER, SPECULARENABLE (specular added after the texture stage).
//  - Gouraud and flat shading (flat takes the first vertex of each triangle).
//  - perspective-correct colour and texture coordinates.
//  - textures: point/linear magnification and minification per stage, mip selection
//    none/point/linear, wrap/mirror/clamp addressing per stage.
//  - stage 0 colour and alpha operations: disable, selectarg1/2, modulate,
//    modulate2x/4x (clamped), add (clamped); arguments texture, diffuse, current,
//    tfactor; a stage with no texture reads as opaque white. Later stages are not
//    applied (the system never enables them).
//  - alpha test with every compare function; depth test with ZFUNC and depth write
//    (a float depth buffer stands in for every depth format); alpha blending with
//    every blend factor.
//  - clear of target and depth; present through the gamma lookup to the sink, which is
//    called on a thread of the device's own while the caller goes on to the next frame
//    (ref_presenter.h); ReadFrame returns the last presented frame (gamma applied).
//  - multisampling (2, 4 or 8 samples) by supersampling: the pending work is rendered once
//    for every position of the rotated sample pattern, resolved by a box filter at the
//    present (ref_supersample.h).
//
// Rasterization rule: the platform's. Screen coordinates (pre-transformed vertices as
// given, transformed ones after the viewport mapping x = X + (1 + x/w) W / 2) have
// pixel centres at integer coordinates; internally every vertex is shifted by half a
// pixel and pixel (x, y) is sampled at (x + 0.5, y + 0.5). Coverage uses a top-left fill
// rule on edge functions in 8-bit subpixel fixed point, so triangles sharing an edge
// neither overlap nor leave gaps.
//
// Not implemented (the system never asks for them): point and line primitives, fill
// modes other than solid, fog, stages after 0, dithering; back buffers keep 8 bits per
// channel whatever their format, and keep alpha only for formats that have it.
//
// Work is deferred: a draw keeps copies of its vertices, indices and state; at Present
// (and when a texture the device created is released, or when pending work grows large)
// the geometry of all pending draws is transformed, lit, clipped and set up in parallel
// chunks, the triangles are binned to 64 x 64 tiles in submission order, and the tiles
// are rasterized in parallel by a persistent pool of threads (one per core). A present's
// tiles go on after it returns, while the caller makes the next frame, until the next
// present, flush, ReadFrame, reset or release of a texture the device made; the thread
// that finishes the last tile hands the frame to the sink. Texels are read until then: a
// texture must not be rewritten from a draw that uses it until that point (a blended draw
// also reads the map of the texture's clear blocks made when it was drawn, see ref_pixel.h).
//
// Determinism: no fast-math or contraction, no C library transcendental functions in
// the pipeline (our own log2, exp2, cos), 8-bit integer colour arithmetic; every chunk
// of geometry and every tile is computed by one thread from inputs that do not depend
// on the thread count, and each tile replays its bin in submission order, so the pixels
// never depend on the number of threads or on timing. Four-lane vector code does the
// same IEEE operations as the scalar code it replaces, so the eight-lane build picked
// at run time where the processor has AVX2 gives the same bytes as the four-lane one.
#pragma once

#include <memory>

#include "platform/device.h"
#include "platform/frame_sink.h"

namespace kv {

struct RefDeviceOptions {
  unsigned threads = 0;  // rendering threads including the caller's; 0: one per core
  bool wideVectors = true;  // eight-lane pixel code where the processor has it (same pixels)
  // The sampler skips blocks of texels whose alpha 0 leaves the target of a blended draw as
  // it is (same pixels).
  bool skipClearTexels = true;
};

// Whether params.multiSampleType can be had: by supersampling (ref_supersample.h), for 2, 4
// and 8 samples.
bool RefSupersamples(D3DMULTISAMPLE_TYPE samples);

// sink is borrowed and may be null (headless). The back buffer is params' size.
std::unique_ptr<Device> CreateRefDevice(const D3DPRESENT_PARAMETERS& params, FrameSink* sink);
std::unique_ptr<Device> CreateRefDevice(const D3DPRESENT_PARAMETERS& params, FrameSink* sink,
                                        const RefDeviceOptions& options);

}  // namespace kv
