// Frame rates of the reference device on fixed scenes, and of the OpenGL device on
// the same scenes in the same run (when an X display and OpenGL are available; run
// under xvfb-run for those).
//
// Scenes: a full-screen textured blended quad, 1000 lit textured triangles, 300
// small blended sprites, and a frame built like the system's own (sky box, two
// cloud layers, far sea plane, ~1500 lit model triangles, 276 blended wave tiles,
// sprites and a line of text). Each iteration draws, presents and reads the frame
// back, so both devices have finished all work when the time is taken.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gl/gl_device.h"
#include "platform/ref/ref_device.h"

namespace kv {
namespace {

// Runs four scenes through the common Device interface, so the same drawing code measures both the
// reference and the OpenGL device. RunScene creates the device, has MakeResources build textures,
// meshes and buffers once, and then draws one chosen scene per iteration. The small helpers
// (Camera, Lights, Blend, Filters) set groups of states, and FullScene reuses LitTriangles and
// Sprites as parts of its frame. Device state persists between draws and frames, so a scene has to
// set what it depends on, and the order of draws in FullScene matters.
struct V142 {
  float x, y, z;
  std::uint32_t colour;
  float u, v;
};
// x and y are screen pixels and rhw is 1, so the camera matrices have no effect on these vertices.
struct V144 {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
struct V112 {
  float x, y, z, nx, ny, nz, u, v;
};
// The flags must describe the structs above field by field; the device reads raw bytes by them,
// with sizeof of the struct as stride.
constexpr std::uint32_t kFvf142 = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr std::uint32_t kFvf144 = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr std::uint32_t kFvf112 = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// Both kinds of device get these same parameters, which keeps their figures comparable.
D3DPRESENT_PARAMETERS Params(std::uint32_t w, std::uint32_t h) {
  D3DPRESENT_PARAMETERS p;
  p.backBufferWidth = w;
  p.backBufferHeight = h;
  p.backBufferFormat = D3DFMT_X8R8G8B8;
  p.windowed = true;
  p.enableAutoDepthStencil = true;
  p.autoDepthStencilFormat = D3DFMT_D24X8;
  return p;
}

// Left-handed projection for row vectors, with w equal to the view depth. For zn = 20 and zf =
// 10000, m[2][2] is about 1.002 and m[3][2] about -20.04, so depth 20 maps to 0 and depth 10000
// maps to 1 after the division by w. The remaining entries rely on a new Matrix being the
// identity, which is why m[3][3] has to be cleared.
Matrix Perspective(float fovY, float aspect, float zn, float zf) {
  const float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
  Matrix m;
  m.m[0][0] = xs;
  m.m[1][1] = ys;
  m.m[2][2] = zf / (zf - zn);
  m.m[2][3] = 1;
  m.m[3][2] = -zn * zf / (zf - zn);
  m.m[3][3] = 0;
  return m;
}

// Camera at (0, -140, 1100) looking straight along +z, as the scene's camera does (nearly).
Matrix View() {
  // The translation is the camera position negated: a point at (0, -150, 1500) becomes (0, -10,
  // 400), that is 400 units ahead and 10 below the centre.
  Matrix m;
  m.m[3][0] = 0;
  m.m[3][1] = 140;
  m.m[3][2] = -1100;
  return m;
}

// Shifts and multiplications by odd numbers can all be undone, so different inputs give different
// results, and 0 stays 0. Having no state, it yields the same textures and sprite places on both
// devices and in each run.
std::uint32_t Hash(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  return x ^ (x >> 16);
}

// Each mip level gets its own noise, as l goes into the hash, and is not a reduced copy of the
// level above. Texels are written as one run of w * h, so rows must be without padding.
std::unique_ptr<Texture> NoiseTexture(Device& d, int size, std::uint32_t seed, bool alpha) {
  std::unique_ptr<Texture> t;
  d.CreateTexture(size, size, 0, 0, alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t);
  for (std::uint32_t l = 0; l < t->LevelCount(); ++l) {
    D3DLOCKED_RECT r;
    t->LockRect(l, &r);
    auto* p = static_cast<std::uint32_t*>(r.bits);
    const std::uint32_t w = t->Width(l), h = t->Height(l);
    for (std::uint32_t i = 0; i < w * h; ++i) {
      const std::uint32_t n = Hash(i * 2654435761u + seed + l);
      // The masks give red 64 to 127 and green and blue 128 to 255. Alpha is 96 to 223 when
      // wanted, neither clear nor opaque, so blending has real work to do; otherwise it is 255.
      // Low bits of 10 give alpha 106 and blue 138.
      p[i] = ((alpha ? (96 + (n & 127)) : 255u) << 24) | (n & 0x3F7F7F) | 0x408080;
    }
    t->UnlockRect(l);
  }
  return t;
}

// Owns the device objects, so it must be destroyed before the device that made them. The sphere
// serves both as sky and as lit meshes. The tiles vector is copied into its buffer in every full
// frame, while model is uploaded once.
struct Resources {
  std::unique_ptr<Texture> sky, clouds, water, fur, ice, snow, font;
  std::vector<V112> sphere;
  std::vector<std::uint16_t> sphereIndices;
  std::vector<V142> model;
  std::vector<V142> tiles;
  std::unique_ptr<VertexBuffer> modelBuffer, tileBuffer;
};

// Appends (rings + 1) x (segments + 1) vertices; 20 rings and 25 segments give 21 x 26 = 546. The
// last column repeats the position of the first with another u, so that the texture can close at
// the seam. Indices count from 0, so the sphere must be empty on entry and its vertices must fit
// 16 bits.
void BuildSphere(int rings, int segments, float radius, Resources* r) {
  for (int i = 0; i <= rings; ++i) {
    const float phi = 3.14159265f * i / rings;
    for (int s = 0; s <= segments; ++s) {
      const float th = 6.2831853f * s / segments;
      const float x = std::sin(phi) * std::cos(th), y = std::cos(phi),
                  z = std::sin(phi) * std::sin(th);
      // On a sphere around the origin the unit position is also the normal, so it is scaled only
      // for the position. The texture repeats 4 times around and twice from pole to pole.
      r->sphere.push_back(V112{x * radius, y * radius, z * radius, x, y, z, float(s) / segments * 4,
                               float(i) / rings * 2});
    }
  }
  for (int i = 0; i < rings; ++i)
    for (int s = 0; s < segments; ++s) {
      // b is the vertex one ring below a. In ring 1 at segment 0, a = 26 and b = 52, giving the
      // triangles 26, 27, 52 and 27, 53, 52.
      const int a = i * (segments + 1) + s, b = a + segments + 1;
      r->sphereIndices.insert(r->sphereIndices.end(),
                              {std::uint16_t(a), std::uint16_t(a + 1), std::uint16_t(b)});
      r->sphereIndices.insert(r->sphereIndices.end(),
                              {std::uint16_t(a + 1), std::uint16_t(b + 1), std::uint16_t(b)});
    }
}

Resources MakeResources(Device& d) {
  Resources r;
  r.sky = NoiseTexture(d, 256, 1, false);
  r.clouds = NoiseTexture(d, 256, 2, true);
  r.water = NoiseTexture(d, 128, 3, true);
  r.fur = NoiseTexture(d, 128, 4, false);
  r.ice = NoiseTexture(d, 128, 5, false);
  r.snow = NoiseTexture(d, 16, 6, true);
  r.font = NoiseTexture(d, 256, 7, true);
  BuildSphere(20, 25, 60, &r);  // 1000 triangles
  // A 1500-triangle "model" of baked-lit vertices around the bear's place.
  for (int i = 0; i < 1500; ++i) {
    // The two angles advance at different rates, which scatters the triangles over x from -80 to
    // 80, y from -210 to -90 and z from 1450 to 1550, in front of the camera at z = 1100.
    const float a = i * 0.0419f, b = i * 0.1237f;
    const float cx = 80 * std::cos(a) * std::sin(b), cy = -150 + 60 * std::cos(b),
                cz = 1500 + 50 * std::sin(a);
    // The grey runs from 80 to 229, below 256, so multiplying by 0x010101 copies it into three
    // channels without a carry.
    const std::uint32_t g = 0xFF000000u | (0x010101u * (80 + i % 150));
    r.model.push_back(V142{cx, cy, cz, g, 0, 0});
    r.model.push_back(V142{cx + 9, cy + 3, cz + 2, g, 1, 0});
    r.model.push_back(V142{cx + 2, cy - 9, cz + 1, g, 0, 1});
  }
  d.CreateVertexBuffer(static_cast<std::uint32_t>(r.model.size() * sizeof(V142)), 0, kFvf142,
                       D3DPOOL_SYSTEMMEM, &r.modelBuffer);
  std::uint8_t* p = nullptr;
  r.modelBuffer->Lock(0, 0, &p);
  std::memcpy(p, r.model.data(), r.model.size() * sizeof(V142));
  r.modelBuffer->Unlock();
  // The wave tiles of the near sea: 276 tiles in four rectangles around the camera.
  const float cx = 0, cz = 1100;
  // Covers a rectangle with square tiles; 5000 in x and z stands for the camera's place. A last
  // tile may pass the far edge: from 5900 to 7500 in steps of 300 there are 6, the last from 7400
  // to 7700.
  auto add = [&](float x0, float z0, float x1, float z1, float step) {
    for (float x = x0; x < x1; x += step)
      for (float z = z0; z < z1; z += step) {
        const float wx = x + cx - 5000, wz = z + cz - 5000;
        auto h = [](float px, float pz) {
          // Height depends only on the world position, so neighbouring tiles of one size agree at
          // their shared corners and leave no gaps. It stays between -210 and -190.
          return 5.0f * (std::sin(pz / 20) + std::sin(px / 20)) - 200;
        };
        // Texture coordinates also follow the world position, so the pattern runs on across tile
        // edges: 60 repeats in 10000 units, or 0.6 for a tile of 100.
        const float u0 = wx / 10000 * 60, u1 = (wx + step) / 10000 * 60, v0 = wz / 10000 * 60,
                    v1 = (wz + step) / 10000 * 60;
        const V142 c0{wx, h(wx, wz), wz, 0xFFFFFFFFu, u0, v0},
            c1{wx, h(wx, wz + step), wz + step, 0xFFFFFFFFu, u0, v1};
        const V142 c2{wx + step, h(wx + step, wz), wz, 0xFFFFFFFFu, u1, v0};
        const V142 c3{wx + step, h(wx + step, wz + step), wz + step, 0xFFFFFFFFu, u1, v1};
        // Both triangles run clockwise seen from above, the side the camera is on, so they survive
        // the culling of counter-clockwise faces.
        r.tiles.insert(r.tiles.end(), {c0, c1, c2, c1, c3, c2});
      }
  };
  // The four calls give 10 x 6 = 60, 2 x 4 = 8, again 8, and 20 x 10 = 200 tiles, 276 together.
  // The fine tiles lie straight ahead of the camera, the coarse ones around them.
  add(3500, 5900, 6500, 7500, 300);
  add(3500, 4500, 4100, 5500, 300);
  add(5900, 4500, 6500, 5500, 300);
  add(4000, 5000, 6000, 6000, 100);
  d.CreateVertexBuffer(576000, 0, kFvf142, D3DPOOL_SYSTEMMEM, &r.tileBuffer);
  return r;
}

void Lights(Device& d) {
  D3DLIGHT8 sun;
  sun.type = D3DLIGHT_DIRECTIONAL;
  sun.diffuse = ColourValue{1, 0.9f, 0.8f, 0};
  sun.ambient = ColourValue{0.2f, 0.2f, 0.2f, 0};
  sun.direction = Vector3f{0.5f, -0.6f, 0.6f};
  d.SetLight(0, sun);
  d.LightEnable(0, true);
  // The second light keeps the type and ambient part of the first, so both contribute an ambient
  // of 0.2 on top of the global one.
  sun.diffuse = ColourValue{0.3f, 0.4f, 0.6f, 0};
  sun.direction = Vector3f{-0.6f, -0.2f, 0.3f};
  d.SetLight(1, sun);
  d.LightEnable(1, true);
  d.SetRenderState(D3DRS_AMBIENT, 0xFF303030u);
}

// Resets the world matrix as well, so vertices given in world coordinates can be drawn directly
// afterwards. LitTriangles and Sprites call it themselves, which lets them run alone or inside
// FullScene.
void Camera(Device& d, float aspect) {
  d.SetTransform(D3DTS_PROJECTION, Perspective(0.785398f, aspect, 20, 10000));
  d.SetTransform(D3DTS_VIEW, View());
  d.SetTransform(D3DTS_WORLD, Matrix::Identity());
}

// The factors are set even when blending goes off, so they do not depend on an earlier draw.
void Blend(Device& d, bool on) {
  d.SetRenderState(D3DRS_ALPHABLENDENABLE, on);
  d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void Filters(Device& d, std::uint32_t mip) {
  d.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  d.SetTextureStageState(0, D3DTSS_MIPFILTER, mip);
}

void FullScreenQuad(Device& d, Resources& r, float w, float h) {
  d.SetRenderState(D3DRS_ZENABLE, 0);
  d.SetRenderState(D3DRS_LIGHTING, 0);
  Blend(d, true);
  // Without mip filtering only level 0 is sampled, so the cost is that of plain bilinear sampling
  // and a blend over the whole target.
  Filters(d, D3DTEXF_NONE);
  d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d.SetTexture(0, r.clouds.get());
  const V144 v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                     {w, 0, 0.5f, 1, 0xFFFFFFFFu, 3, 0},
                     {0, h, 0.5f, 1, 0xFFFFFFFFu, 0, 3},
                     {w, h, 0.5f, 1, 0xFFFFFFFFu, 3, 3}};
  d.SetVertexShader(kFvf144);
  d.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V144));
}

void LitTriangles(Device& d, Resources& r, float aspect, int copies) {
  Camera(d, aspect);
  Lights(d);
  d.SetRenderState(D3DRS_LIGHTING, 1);
  d.SetRenderState(D3DRS_ZENABLE, 1);
  Blend(d, false);
  Filters(d, D3DTEXF_LINEAR);
  D3DMATERIAL8 m;
  m.diffuse = m.ambient = ColourValue{0.8f, 0.85f, 0.9f, 1};
  d.SetMaterial(m);
  d.SetTexture(0, r.ice.get());
  d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d.SetVertexShader(kFvf112);
  for (int i = 0; i < copies; ++i) {
    Matrix world;
    // Copies stand 150 units apart: a single one is at x = -150, three are at -150, 0 and 150. At
    // z = 1600 they are 500 units from the camera, where a radius of 60 fits within the view.
    world.m[3][0] = -150.0f + 150 * i;
    world.m[3][1] = -160;
    world.m[3][2] = 1600;
    d.SetTransform(D3DTS_WORLD, world);
    d.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<std::uint32_t>(r.sphere.size()),
                             static_cast<std::uint32_t>(r.sphereIndices.size() / 3),
                             r.sphereIndices.data(), false, r.sphere.data(), sizeof(V112));
  }
  // The bear and the sea in FullScene are stored in world coordinates and would otherwise be
  // shifted with the last sphere.
  d.SetTransform(D3DTS_WORLD, Matrix::Identity());
}

void Sprites(Device& d, Resources& r, float aspect, int count) {
  Camera(d, aspect);
  d.SetRenderState(D3DRS_LIGHTING, 0);
  d.SetRenderState(D3DRS_ZENABLE, 1);
  d.SetRenderState(D3DRS_ZWRITEENABLE, 1);
  Blend(d, true);
  d.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
  d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d.SetTexture(0, r.snow.get());
  d.SetVertexShader(kFvf142);
  for (int i = 0; i < count; ++i) {
    // Different bits of one hash place the sprite: x from -500 to 499, y from -300 to 199 and z
    // from 1200 to 1999. At a height of 600 pixels its 3 units cover about 22 pixels at the
    // nearest depth and about 2 at the farthest.
    const std::uint32_t h = Hash(static_cast<std::uint32_t>(i));
    const float x = float(h % 1000) - 500, y = float((h >> 10) % 500) - 300,
                z = 1200 + float((h >> 20) % 800);
    const float s = 1.5f;
    const V142 v[4] = {{x - s, y + s, z, 0xFFFFFFFFu, 0, 0},
                       {x + s, y + s, z, 0xFFFFFFFFu, 1, 0},
                       {x - s, y - s, z, 0xFFFFFFFFu, 0, 1},
                       {x + s, y - s, z, 0xFFFFFFFFu, 1, 1}};
    d.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V142));
  }
}

// A frame drawn with the system's order and state sequences.
void FullScene(Device& d, Resources& r, float w, float h) {
  // Draws go from back to front: sky, clouds and far sea without depth, then the solid meshes with
  // depth, then blended water and snow over them, and the text last.
  const float aspect = w / h;
  Camera(d, aspect);
  Lights(d);
  // Sky box: lit, no depth.
  d.SetRenderState(D3DRS_ZENABLE, 0);
  d.SetRenderState(D3DRS_ZWRITEENABLE, 0);
  d.SetRenderState(D3DRS_LIGHTING, 1);
  Blend(d, false);
  Filters(d, D3DTEXF_LINEAR);
  D3DMATERIAL8 m;
  m.diffuse = m.ambient = ColourValue{0.5f, 0.5f, 0.5f, 1};
  d.SetMaterial(m);
  d.SetTexture(0, r.sky.get());
  d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Blending is off for the sky, so no alpha is needed; the cloud pass turns the stage's alpha on
  // again.
  d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  Matrix sky;
  // Scales the radius from 60 to 4800, inside the far plane at 10000, and centres the sphere on
  // the camera.
  for (int i = 0; i < 3; ++i) sky.m[i][i] = 80;
  sky.m[3][1] = -140;
  sky.m[3][2] = 1100;
  d.SetTransform(D3DTS_WORLD, sky);
  // The camera is inside the sphere and sees the back of its faces, so culling is off for this
  // draw and restored after it.
  d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d.SetVertexShader(kFvf112);
  d.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<std::uint32_t>(r.sphere.size()),
                           static_cast<std::uint32_t>(r.sphereIndices.size() / 3),
                           r.sphereIndices.data(), false, r.sphere.data(), sizeof(V112));
  d.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  d.SetTransform(D3DTS_WORLD, Matrix::Identity());
  // Two cloud layers covering the screen.
  d.SetRenderState(D3DRS_LIGHTING, 0);
  Blend(d, true);
  d.SetTexture(0, r.clouds.get());
  d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
  d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d.SetVertexShader(kFvf142);
  for (int layer = 0; layer < 2; ++layer) {
    std::vector<V142> v;
    const float S = 6000;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        // Cell borders at -9000, -3000, 3000 and 9000, so 3 x 3 cells of two triangles make the 18
        // drawn below.
        auto g = [&](int k) { return k * S - 1.5f * S; };
        const float xs[6] = {g(i), g(i + 1), g(i), g(i), g(i + 1), g(i + 1)};
        const float zs[6] = {g(j), g(j), g(j + 1), g(j + 1), g(j), g(j + 1)};
        for (int k = 0; k < 6; ++k) {
          // Fades the layer towards its rim: at 9000 dd is 1 and l is 0, fully transparent. At
          // 3000 dd is 0.33, which is under 0.35 and becomes 0.2, so l is 204. The factor
          // 0x01010101 puts l into alpha and the colours alike.
          float dd = std::max(std::fabs(xs[k]), std::fabs(zs[k])) / (1.5f * S);
          if (dd < 0.35f) dd = 0.2f;
          const std::uint32_t l = static_cast<std::uint32_t>((1 - dd) * 255);
          const float z = zs[k] + 1100;
          // The layer slopes down ahead of the camera: 362.5 units above it at z = 1100, level
          // with it at z = 4000. The first layer repeats its texture 9 times across the whole
          // width, the second 6 times, so their patterns differ.
          v.push_back(V142{xs[k], -140 + 500 - z * 0.125f, z, l * 0x01010101u,
                           (xs[k] + S) / (2 * S) * (6.0f - 2 * layer),
                           (zs[k] + S) / (2 * S) * (6.0f - 2 * layer)});
        }
      }
    d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 18, v.data(), sizeof(V142));
  }
  d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // Far sea plane.
  Blend(d, false);
  d.SetTexture(0, r.water.get());
  const V142 far[4] = {{10000, -200, 11100, 0xFFFFFFFFu, 0, 0},
                       {10000, -200, -8900, 0xFFFFFFFFu, 0, 30},
                       {-10000, -200, 11100, 0xFFFFFFFFu, 30, 0},
                       {-10000, -200, -8900, 0xFFFFFFFFu, 30, 30}};
  d.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, far, sizeof(V142));
  d.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  // From here on depth is tested and written; the meshes and water that follow must hide one
  // another correctly.
  d.SetRenderState(D3DRS_ZENABLE, 1);
  d.SetRenderState(D3DRS_ZWRITEENABLE, 1);
  // Floes and iceberg: lit meshes.
  LitTriangles(d, r, aspect, 3);
  // The bear: 1500 baked-lit triangles, lit again by the device without a normal.
  d.SetRenderState(D3DRS_LIGHTING, 1);
  // The grey of each vertex becomes its material, so the baked shading shows instead of the
  // material set for the spheres.
  d.SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  d.SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
  d.SetTexture(0, r.fur.get());
  d.SetVertexShader(kFvf142);
  d.SetStreamSource(0, r.modelBuffer.get(), sizeof(V142));
  d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1500);
  d.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  // Near sea: 276 blended wave tiles.
  d.SetRenderState(D3DRS_LIGHTING, 0);
  Blend(d, true);
  d.SetTexture(0, r.water.get());
  d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // Opacity comes from the water texture alone, 96 to 223 in its top level; the vertex alpha plays
  // no part.
  d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  std::uint8_t* p = nullptr;
  r.tileBuffer->Lock(0, 0, &p);
  // The contents do not change, but copying all 1656 vertices per frame charges the upload that
  // moving waves would need.
  std::memcpy(p, r.tiles.data(), r.tiles.size() * sizeof(V142));
  r.tileBuffer->Unlock();
  d.SetStreamSource(0, r.tileBuffer.get(), sizeof(V142));
  d.DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<std::uint32_t>(r.tiles.size() / 3));
  // Snow.
  Sprites(d, r, aspect, 300);
  // The notice line: 40 glyph quads.
  d.SetRenderState(D3DRS_ZENABLE, 0);
  d.SetTexture(0, r.font.get());
  d.SetVertexShader(kFvf144);
  for (int i = 0; i < 40; ++i) {
    // Sizes follow the width: at 800 x 600 a glyph is 9.6 pixels, and the line runs from x = 400
    // to 784 at y = 558.
    const float x = w * 0.5f + i * w * 0.012f, y = h * 0.93f, s = w * 0.012f;
    const V144 v[4] = {{x, y + s, -2, 1, 0xFFFFFF00u, 0, 1},
                       {x, y, -2, 1, 0xFFFFFF00u, 0, 0},
                       {x + s, y + s, -2, 1, 0xFFFFFF00u, 1, 1},
                       {x + s, y, -2, 1, 0xFFFFFF00u, 1, 0}};
    d.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V144));
  }
  d.SetRenderState(D3DRS_ZENABLE, 1);
}

enum class Scene { kBlendedQuad, kLitTriangles, kSprites, kFullScene };

// The size comes from the benchmark's two arguments, width then height. threads applies to the
// reference device alone.
void RunScene(benchmark::State& state, bool gl, Scene scene, unsigned threads = 0) {
  const std::uint32_t w = static_cast<std::uint32_t>(state.range(0)),
                      h = static_cast<std::uint32_t>(state.range(1));
  std::unique_ptr<Device> device;
  if (gl) {
    std::string why;
    // Without a display or OpenGL the run is skipped with the reason, and the other benchmarks go
    // on.
    if (Failed(CreateOffscreenGlDevice(Params(w, h), &device, &why)) || !device) {
      state.SkipWithError(("no OpenGL device: " + why).c_str());
      return;
    }
  } else {
    RefDeviceOptions options;
    options.threads = threads;
    device = CreateRefDevice(Params(w, h), nullptr, options);
  }
  Device& d = *device;
  // Built outside the loop, so its cost is not measured, and declared after the device, so it is
  // released before it.
  Resources r = MakeResources(d);
  std::vector<std::uint32_t> frame;
  std::uint32_t fw = 0, fh = 0;
  for (auto _ : state) {
    d.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x999999FFu, 1.0f, 0);
    d.BeginScene();
    switch (scene) {
      case Scene::kBlendedQuad:
        FullScreenQuad(d, r, float(w), float(h));
        break;
      case Scene::kLitTriangles:
        LitTriangles(d, r, float(w) / h, 1);
        break;
      case Scene::kSprites:
        Sprites(d, r, float(w) / h, 300);
        break;
      case Scene::kFullScene:
        FullScene(d, r, float(w), float(h));
        break;
    }
    d.EndScene();
    d.Present();
    // The vector lives outside the loop, so its storage can be used again in the next iteration.
    d.ReadFrame(&frame, &fw, &fh);
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The argument order must match range(0) and range(1) in RunScene. Real time is measured because
// rendering may run on other threads, whose work the calling thread's processor time would miss.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({800, 600})->Args({1024, 768})->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_Ref_BlendedQuad(benchmark::State& s) {
  RunScene(s, false, Scene::kBlendedQuad);
}
void BM_Ref_LitTriangles(benchmark::State& s) {
  RunScene(s, false, Scene::kLitTriangles);
}
void BM_Ref_Sprites(benchmark::State& s) {
  RunScene(s, false, Scene::kSprites);
}
void BM_Ref_FullScene(benchmark::State& s) {
  RunScene(s, false, Scene::kFullScene);
}
// One rendering thread: the work per frame, free of the machine's other load.
void BM_Ref_FullScene_OneThread(benchmark::State& s) {
  RunScene(s, false, Scene::kFullScene, 1);
}
void BM_Gl_BlendedQuad(benchmark::State& s) {
  RunScene(s, true, Scene::kBlendedQuad);
}
void BM_Gl_LitTriangles(benchmark::State& s) {
  RunScene(s, true, Scene::kLitTriangles);
}
void BM_Gl_Sprites(benchmark::State& s) {
  RunScene(s, true, Scene::kSprites);
}
void BM_Gl_FullScene(benchmark::State& s) {
  RunScene(s, true, Scene::kFullScene);
}

BENCHMARK(BM_Ref_BlendedQuad)->Apply(Sizes);
BENCHMARK(BM_Ref_LitTriangles)->Apply(Sizes);
BENCHMARK(BM_Ref_Sprites)->Apply(Sizes);
BENCHMARK(BM_Ref_FullScene)->Apply(Sizes);
BENCHMARK(BM_Ref_FullScene_OneThread)->Apply(Sizes);
BENCHMARK(BM_Gl_BlendedQuad)->Apply(Sizes);
BENCHMARK(BM_Gl_LitTriangles)->Apply(Sizes);
BENCHMARK(BM_Gl_Sprites)->Apply(Sizes);
BENCHMARK(BM_Gl_FullScene)->Apply(Sizes);

}  // namespace
}  // namespace kv
