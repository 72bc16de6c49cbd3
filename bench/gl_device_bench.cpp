// Frame rate of the OpenGL device on a frame shaped like the scene's: a sky,
// two cloud layers, the far and near water, lit meshes of about 1500
// triangles, a skinned model, 300 snow sprites and a line of text, presented
// at 1024 x 768. Needs an X display (run it under xvfb-run); without one it
// reports an error instead of a figure.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/d3dx/d3dx_math.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/vertex_lighting.h"
#include "platform/recording_device.h"

namespace kv {
namespace {

// Two measurements share the vertex structs and the Grid helper. BM_SceneFrame builds its
// textures, mesh and buffers once, then in each iteration sets state, refills the dynamic buffers,
// draws and presents on an offscreen OpenGL device. BM_LightVertices needs no display: it uses a
// RecordingDevice merely to hold lights and render states, and runs VertexLighting over a grid.
// The struct layouts must match the vertex codes passed to SetVertexShader and LayoutOf, and
// render states carry over from one draw, and one frame, to the next.
struct V142 {
  float x, y, z;
  std::uint32_t colour;
  float u, v;
};
// Position already in screen pixels, with rhw, so the view and projection matrices do not apply.
// Its 28 bytes are the stride written out in the text draws.
struct V144 {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
// The order position, normal, texture coordinates is the one code 0x112 stands for; the size is 32
// bytes.
struct V112 {
  float x, y, z, nx, ny, nz, u, v;
};

// Level count 0 asks for the full mip chain, and every level gets its own squares of 4 x 4 texels.
// Rows are stepped by width, so the format must have 32 bits per texel and rows without padding.
// For example, texel (5, 2) gives 1 + 0, odd, the light colour, and (5, 6) gives 1 + 1, even, the
// dark one. Both colours have partial alpha, so blended layers do mix.
std::unique_ptr<Texture> Checker(Device& d, std::uint32_t size, D3DFORMAT format) {
  std::unique_ptr<Texture> t;
  d.CreateTexture(size, size, 0, 0, format, D3DPOOL_MANAGED, &t);
  for (std::uint32_t level = 0; level < t->LevelCount(); ++level) {
    D3DLOCKED_RECT r;
    t->LockRect(level, &r);
    auto* p = static_cast<std::uint32_t*>(r.bits);
    for (std::uint32_t y = 0; y < t->Height(level); ++y)
      for (std::uint32_t x = 0; x < t->Width(level); ++x)
        p[y * t->Width(level) + x] = ((x / 4 + y / 4) & 1) ? 0xC0A0B0C0u : 0x80607080u;
    t->UnlockRect(level);
  }
  return t;
}

// A bumpy grid of (n x n) cells: 2 n^2 indexed triangles with normals.
void Grid(int n, float size, float y0, std::vector<V112>* v, std::vector<std::uint16_t>* idx) {
  // (n + 1) x (n + 1) vertices, row by row, centred on the origin in x and z. The indices below
  // count from 0, so the vertex vector must be empty on entry, and 16-bit indices limit n to 255.
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float x = (i / float(n) - 0.5f) * size, z = (j / float(n) - 0.5f) * size;
      v->push_back(V112{x, y0 + 20 * std::sin(x * 0.01f) * std::cos(z * 0.01f), z, 0, 1, 0,
                        i / float(n), j / float(n)});
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // a and b lie on one row, c and d on the next. With n = 27, the cell i = 1, j = 0 has a = 1,
      // b = 2, c = 29 and d = 30.
      const std::uint16_t a = std::uint16_t(j * (n + 1) + i), b = std::uint16_t(a + 1),
                          c = std::uint16_t(a + n + 1), d = std::uint16_t(c + 1);
      idx->insert(idx->end(), {a, c, b, b, c, d});
    }
}

// An offscreen OpenGL device of w x h that presents without waiting for a refresh, or
// null with the benchmark marked skipped.
std::unique_ptr<Device> OpenDevice(benchmark::State& state, std::uint32_t w, std::uint32_t h) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY: run under xvfb-run");
    return nullptr;
  }
  D3DPRESENT_PARAMETERS p;
  p.backBufferWidth = w;
  p.backBufferHeight = h;
  p.backBufferFormat = D3DFMT_X8R8G8B8;
  p.windowed = true;
  p.enableAutoDepthStencil = true;
  p.autoDepthStencilFormat = D3DFMT_D24X8;
  p.presentationInterval = 0x80000000u;  // do not wait for a refresh
  std::unique_ptr<Device> device;
  std::string why;
  if (Failed(CreateOffscreenGlDevice(p, &device, &why))) {
    state.SkipWithError(("no OpenGL device: " + why).c_str());
    return nullptr;
  }
  return device;
}

void BM_SceneFrame(benchmark::State& state) {
  std::unique_ptr<Device> device = OpenDevice(state, 1024, 768);
  if (!device) return;
  Device& d = *device;
  auto sky = Checker(d, 256, D3DFMT_X8R8G8B8);
  auto clouds = Checker(d, 256, D3DFMT_A8R8G8B8);
  auto water = Checker(d, 128, D3DFMT_A8R8G8B8);
  auto snow = Checker(d, 32, D3DFMT_A8R8G8B8);
  auto model = Checker(d, 256, D3DFMT_X8R8G8B8);

  Matrix proj, view;
  MatrixPerspectiveFovLH(&proj, 3.14159f / 4, 1024.0f / 768, 20, 10000);
  MatrixLookAtLH(&view, Vector3f{0, 100, -600}, Vector3f{0, 0, 0}, Vector3f{0, 1, 0});
  D3DLIGHT8 light;
  light.type = D3DLIGHT_DIRECTIONAL;
  light.diffuse = ColourValue{1, 1, 1, 0};
  light.direction = Vector3f{0.3f, -1, 0.5f};
  D3DMATERIAL8 material;
  material.diffuse = material.ambient = ColourValue{1, 1, 1, 1};

  std::vector<V112> meshVerts;
  std::vector<std::uint16_t> meshIdx;
  Grid(27, 800, -150, &meshVerts, &meshIdx);  // 1458 triangles
  std::unique_ptr<VertexBuffer> modelVb, waterVb, cloudVb;
  d.CreateVertexBuffer(144000, 0, 0x142, D3DPOOL_SYSTEMMEM, &modelVb);
  d.CreateVertexBuffer(576000, 0, 0x142, D3DPOOL_SYSTEMMEM, &waterVb);
  d.CreateVertexBuffer(1296, 0, 0x142, D3DPOOL_SYSTEMMEM, &cloudVb);

  for (auto _ : state) {
    d.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1, 0);
    d.BeginScene();
    d.SetTransform(D3DTS_PROJECTION, proj);
    d.SetTransform(D3DTS_VIEW, view);
    d.SetLight(0, light);
    d.LightEnable(0, true);
    d.SetMaterial(material);
    // Sky: an unlit box side, no depth.
    d.SetRenderState(D3DRS_LIGHTING, 0);
    d.SetRenderState(D3DRS_ZENABLE, 0);
    d.SetTexture(0, sky.get());
    d.SetVertexShader(0x112);
    d.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 16, 12, meshIdx.data(), false, meshVerts.data(),
                             sizeof(V112));
    // Clouds: two blended layers of 18 triangles from a rewritten buffer.
    std::uint8_t* mem = nullptr;
    cloudVb->Lock(0, 0, &mem);
    auto* cv = reinterpret_cast<V142*>(mem);
    for (int i = 0; i < 54; ++i)
      cv[i] = V142{float((i % 6) * 3000 - 9000),
                   600,
                   float((i / 6) * 2000 - 9000),
                   0xCCCCCCCCu,
                   float(i % 3),
                   float(i % 2)};
    cloudVb->Unlock();
    d.SetVertexShader(0x142);
    d.SetTexture(0, clouds.get());
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    d.SetStreamSource(0, cloudVb.get(), 24);
    d.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 18);
    d.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 18);
    d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    // Far water plane.
    const V142 far[4] = {{10000, -200, 10000, 0xFFFFFFFFu, 0, 0},
                         {10000, -200, -10000, 0xFFFFFFFFu, 0, 30},
                         {-10000, -200, 10000, 0xFFFFFFFFu, 30, 0},
                         {-10000, -200, -10000, 0xFFFFFFFFu, 30, 30}};
    d.SetTexture(0, water.get());
    d.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, far, 24);
    d.SetRenderState(D3DRS_ZENABLE, 1);
    // Lit meshes: about 1500 triangles.
    d.SetRenderState(D3DRS_LIGHTING, 1);
    d.SetTexture(0, sky.get());
    d.SetVertexShader(0x112);
    d.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, std::uint32_t(meshVerts.size()),
                             std::uint32_t(meshIdx.size() / 3), meshIdx.data(), false,
                             meshVerts.data(), sizeof(V112));
    // The skinned model: 600 triangles written into its buffer, drawn in 4 meshes.
    modelVb->Lock(0, 0, &mem);
    auto* mv = reinterpret_cast<V142*>(mem);
    for (int i = 0; i < 1800; ++i)
      mv[i] = V142{float((i * 7) % 100) - 50,
                   float((i * 13) % 100),
                   float((i * 3) % 50),
                   0xFFB0B0B0u,
                   (i % 3) * 0.5f,
                   (i % 2) * 0.5f};
    modelVb->Unlock();
    d.SetRenderState(D3DRS_LIGHTING, 0);
    d.SetVertexShader(0x142);
    d.SetTexture(0, model.get());
    d.SetStreamSource(0, modelVb.get(), 24);
    for (int m = 0; m < 4; ++m) d.DrawPrimitive(D3DPT_TRIANGLELIST, m * 450, 150);
    // Near water: 552 triangles, blended.
    waterVb->Lock(0, 0, &mem);
    auto* wv = reinterpret_cast<V142*>(mem);
    for (int i = 0; i < 1656; ++i)
      wv[i] = V142{float((i / 6) % 20) * 100 - 1000 + (i % 2) * 100,
                   -200,
                   float((i / 120)) * 100 + ((i % 3) == 1) * 100,
                   0xFFFFFFFFu,
                   0,
                   0};
    waterVb->Unlock();
    d.SetTexture(0, water.get());
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d.SetStreamSource(0, waterVb.get(), 24);
    d.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 552);
    // 300 snow sprites, one small draw each.
    d.SetTexture(0, snow.get());
    d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    for (int s = 0; s < 300; ++s) {
      const float x = float((s * 37) % 800) - 400, y = float((s * 53) % 300), z = float(s % 200);
      const V142 q[4] = {{x + 3, y + 3, z, 0x9BFFFFFFu, 0, 0},
                         {x - 3, y + 3, z, 0x9BFFFFFFu, 1, 0},
                         {x + 3, y - 3, z, 0x9BFFFFFFu, 0, 1},
                         {x - 3, y - 3, z, 0x9BFFFFFFu, 1, 1}};
      d.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, 24);
    }
    // A line of 60 glyphs.
    d.SetRenderState(D3DRS_ZENABLE, 0);
    d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d.SetVertexShader(0x144);
    for (int g = 0; g < 60; ++g) {
      const float l = 10.0f + g * 12, r = l + 10;
      const V144 q[4] = {{l, 40, -2, 1, 0xFFFFFFFFu, 0, 1},
                         {l, 20, -2, 1, 0xFFFFFFFFu, 0, 0},
                         {r, 40, -2, 1, 0xFFFFFFFFu, 1, 1},
                         {r, 20, -2, 1, 0xFFFFFFFFu, 1, 0}};
      d.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, 28);
    }
    d.SetRenderState(D3DRS_ZENABLE, 1);
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d.EndScene();
    d.Present();
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The fill floor of the OpenGL device: a frame of N full-screen textured quads, each
// blended over the last as the scene's sky and cloud layers are, at 1024 x 768 and
// 1920 x 1080 (the second argument is the width). Process
// processor time (the software rasterizer's threads included) per frame, against N, shows
// what one screen of shaded pixels costs before any of the scene's own work.
void BM_FullScreenPasses(benchmark::State& state) {
  const float w = float(state.range(1)), h = w == 1920 ? 1080 : 768;
  std::unique_ptr<Device> device = OpenDevice(state, std::uint32_t(w), std::uint32_t(h));
  if (!device) return;
  Device& d = *device;
  auto texture = Checker(d, 512, D3DFMT_A8R8G8B8);
  const V144 quad[4] = {{0, h, 0.5f, 1, 0xFFFFFFFFu, 0, 2},
                        {0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                        {w, h, 0.5f, 1, 0xFFFFFFFFu, 3, 2},
                        {w, 0, 0.5f, 1, 0xFFFFFFFFu, 3, 0}};
  const int passes = int(state.range(0));
  for (auto _ : state) {
    d.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1, 0);
    d.BeginScene();
    d.SetRenderState(D3DRS_LIGHTING, 0);
    d.SetRenderState(D3DRS_ZENABLE, 0);
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d.SetTexture(0, texture.get());
    d.SetVertexShader(0x144);
    for (int i = 0; i < passes; ++i) d.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V144));
    d.EndScene();
    d.Present();
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullScreenPasses)
    ->ArgsProduct({{0, 1, 3, 6}, {1024, 1920}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinTime(2.0);

// Processor lighting of mesh vertices (0x112) under the scene's two
// directional lights, as the OpenGL device does it for every lit draw.
void BM_LightVertices(benchmark::State& state) {
  RecordingDevice device;
  D3DLIGHT8 sun;
  sun.type = D3DLIGHT_DIRECTIONAL;
  sun.diffuse = ColourValue{1, 0.8f, 0.6f, 0};
  sun.direction = Vector3f{-0.79f, -0.24f, 0.56f};
  // Copies the sun to keep its directional type; colour and direction are replaced below.
  D3DLIGHT8 fill = sun;
  fill.diffuse = ColourValue{0.3f, 0.42f, 0.62f, 0};
  fill.direction = Vector3f{0.92f, -0.32f, 0.22f};
  device.SetLight(0, sun);
  device.SetLight(1, fill);
  device.LightEnable(0, true);
  device.LightEnable(1, true);
  device.SetRenderState(D3DRS_AMBIENT, 0xFFF2F2F8u);
  // Takes the ambient material from the vertex colour, though layout 0x112 has none, so the
  // lighting must settle that case as well.
  device.SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
  std::vector<V112> verts;
  std::vector<std::uint16_t> idx;
  // 64 x 64 = 4096 vertices. The indices are a by-product of Grid and are not used here.
  Grid(63, 800, 0, &verts, &idx);
  std::vector<Rgba> diffuse(verts.size()), specular(verts.size());
  VertexLighting lighting;
  for (auto _ : state) {
    // Run once per iteration, as for one draw, so its cost is spread over the 4096 Light calls
    // that depend on it.
    lighting.Prepare(device.State(), LayoutOf(0x112));
    for (std::size_t i = 0; i < verts.size(); ++i)
      lighting.Light(reinterpret_cast<const std::uint8_t*>(&verts[i]), &diffuse[i], &specular[i]);
    benchmark::DoNotOptimize(diffuse.data());
  }
  // Counts vertices, so the report shows vertices lit per second and stays comparable if the grid
  // size changes.
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(verts.size()));
}
BENCHMARK(BM_LightVertices);

}  // namespace
}  // namespace kv
