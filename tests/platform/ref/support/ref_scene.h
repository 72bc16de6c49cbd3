// Small helpers for the reference device's tests: a tiny device, vertices,
// quads and pixel reads.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/device.h"
#include "platform/ref/ref_device.h"

namespace kv {
namespace reftest {

// Sets up small scenes on the software device and reads the result back. MakeDevice creates the
// device in a known state, Quad and SolidTexture give it geometry and texels, and Frame presents
// before it reads the pixels. The vertex structs have to match their format constants member for
// member, because Direct3D finds the members from the format code and the stride.
struct V144 {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
struct V142 {
  float x, y, z;
  std::uint32_t colour;
  float u, v;
};
struct V012 {
  float x, y, z, nx, ny, nz;
};
// With Direct3D's values this is 0x004 | 0x040 | 0x100 = 0x144, which fixes the member order as
// position, colour, texture coordinates.
constexpr std::uint32_t kFvf144 = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr std::uint32_t kFvf142 = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr std::uint32_t kFvf012 = D3DFVF_XYZ | D3DFVF_NORMAL;

inline D3DPRESENT_PARAMETERS Params(std::uint32_t w, std::uint32_t h,
                                    D3DFORMAT format = D3DFMT_X8R8G8B8) {
  D3DPRESENT_PARAMETERS p;
  p.backBufferWidth = w;
  p.backBufferHeight = h;
  p.backBufferFormat = format;
  p.windowed = true;
  p.enableAutoDepthStencil = true;
  p.autoDepthStencilFormat = D3DFMT_D24X8;
  return p;
}

// A device with a black frame, lighting off, no culling.
inline std::unique_ptr<Device> MakeDevice(std::uint32_t w = 16, std::uint32_t h = 16,
                                          D3DFORMAT format = D3DFMT_X8R8G8B8,
                                          unsigned threads = 2) {
  RefDeviceOptions o;
  o.threads = threads;
  auto d = CreateRefDevice(Params(w, h, format), nullptr, o);
  // Direct3D starts with lighting on and counter-clockwise culling. Lighting would darken vertices
  // that carry no normal, and culling would drop triangles by their winding.
  d->SetRenderState(D3DRS_LIGHTING, 0);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Depth 1 is the far end, so a quad at the default z of 0.5 passes a less-or-equal depth test.
  d->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  return d;
}

// Pre-transformed rectangle (strip TL, TR, BL, BR).
inline void Quad(Device& d, float x0, float y0, float x1, float y1, std::uint32_t colour,
                 float z = 0.5f, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
  // With rhw 1 at all four corners, u and v are interpolated without perspective.
  const V144 v[4] = {{x0, y0, z, 1, colour, u0, v0},
                     {x1, y0, z, 1, colour, u1, v0},
                     {x0, y1, z, 1, colour, u0, v1},
                     {x1, y1, z, 1, colour, u1, v1}};
  d.SetVertexShader(kFvf144);
  d.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V144));
}

// Presents and returns the frame (RGB, alpha forced to 255 by the present).
inline std::vector<std::uint32_t> Frame(Device& d) {
  d.Present();
  std::vector<std::uint32_t> px;
  std::uint32_t w = 0, h = 0;
  // The size is read but not returned, so the caller indexes with the size it gave MakeDevice.
  d.ReadFrame(&px, &w, &h);
  return px;
}

// Drops the alpha byte, so 0xFF123456 and 0x00123456 compare as equal.
inline std::uint32_t Rgb(std::uint32_t argb) {
  return argb & 0x00FFFFFFu;
}

// Fills level 0 by repeating texels in order: two texels A, B on a 4 x 1 texture give A B A B. The
// list must not be empty, as the index is taken modulo its size, and the format must use 32 bits
// per texel.
inline std::unique_ptr<Texture> SolidTexture(Device& d, int w, int h, D3DFORMAT format,
                                             const std::vector<std::uint32_t>& texels,
                                             std::uint32_t levels = 1) {
  std::unique_ptr<Texture> t;
  d.CreateTexture(w, h, levels, 0, format, D3DPOOL_MANAGED, &t);
  D3DLOCKED_RECT r;
  t->LockRect(0, &r);
  auto* p = static_cast<std::uint32_t*>(r.bits);
  for (int i = 0; i < w * h; ++i) p[i] = texels[i % texels.size()];
  t->UnlockRect(0);
  return t;
}

}  // namespace reftest
}  // namespace kv
