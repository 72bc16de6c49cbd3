// Conformance scenes: see conformance_scenes.h.
#include "conformance/support/conformance_scenes.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "actors/draw_recipes.h"
#include "anim/draw_recipes.h"
#include "assets/draw_recipes.h"
#include "environment/draw_recipes.h"
#include "platform/state_steps.h"
#include "scene/draw_recipes.h"

namespace kv {
namespace testing {

namespace {

// Draws a fixed list of small scenes through the Device interface, so that frames from different
// devices can be compared pixel by pixel. ConformanceParameters gives the common frame format, and
// ConformanceScenes pairs each scene's name with its drawing function. A scene builds its
// textures, clears and opens the frame, sets states directly or through the step tables of the
// drawing code, draws, then ends and presents, after which the caller reads the frame. Scenes
// leave states behind and many start from a new device's defaults, so each needs a device of its
// own. Textures and geometry are computed from constants and coordinates, which keeps the input
// identical from run to run.
constexpr std::uint32_t kWidth = 96, kHeight = 72;

// ---- Vertices -------------------------------------------------------------------

struct V142 {  // XYZ | DIFFUSE | TEX1
  // The member order is the one the vertex format prescribes, without padding: 12 bytes of
  // position, 4 of colour and 8 of texture coordinates, 24 in all. sizeof(V142) is passed as the
  // stride, so adding or reordering a member shifts what the device reads for every later vertex.
  float x, y, z;
  std::uint32_t colour;
  float u, v;
};
struct V144 {  // XYZRHW | DIFFUSE | TEX1
  // Positions are already in pixels and skip the matrices. The scenes put 1 in rhw, so colours and
  // texture coordinates interpolate linearly across the screen, without perspective. The stride is
  // 28 bytes.
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
struct V112 {  // XYZ | NORMAL | TEX1
  // The normal comes between position and texture coordinates, as the vertex format demands; the
  // stride is 32 bytes.
  float x, y, z, nx, ny, nz, u, v;
};
struct V012 {  // XYZ | NORMAL
  float x, y, z, nx, ny, nz;
};
// The struct names are the flag sums in hexadecimal: 0x002 for XYZ, 0x040 for DIFFUSE and 0x100
// for TEX1 give 0x142. Each constant must stay in step with the struct of the same number, since
// the device sees only the flags and the stride.
constexpr std::uint32_t kFvf142 = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr std::uint32_t kFvf144 = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr std::uint32_t kFvf112 = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr std::uint32_t kFvf012 = D3DFVF_XYZ | D3DFVF_NORMAL;

// ---- Matrices (row vectors, left-handed) ------------------------------------------

Matrix Perspective(float fovY, float aspect, float zn, float zf) {
  // The vertical scale comes from half the field of view and the horizontal one is narrowed by the
  // aspect. For 45 degrees and 96 x 72, ys is about 2.414 and xs about 1.811.
  const float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
  Matrix m;
  m.m[0][0] = xs;
  m.m[1][1] = ys;
  // Together with m[3][2] this maps view depth zn to 0 and zf to 1 after the divide by w. With zn
  // = 1 and zf = 40, a point at depth 2 gets (2 - 1) * 40 / 39 / 2, about 0.51, so half the depth
  // range is spent close to the eye.
  m.m[2][2] = zf / (zf - zn);
  m.m[2][3] = 1;
  m.m[3][2] = -zn * zf / (zf - zn);
  // The zero here and the one in m[2][3] make w equal to the view depth, which is what produces
  // the perspective divide.
  m.m[3][3] = 0;
  return m;
}

Matrix LookAt(float ex, float ey, float ez, float ax, float ay, float az) {
  auto norm = [](float* v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) v[i] /= l;
  };
  // The forward axis runs from the eye to the target, so the two points must differ. The direction
  // must not be vertical either, because its cross product with the up vector below would have
  // zero length and could not be normalised.
  float z[3] = {ax - ex, ay - ey, az - ez};
  norm(z);
  const float up[3] = {0, 1, 0};
  // Up cross forward gives the right-hand axis of a left-handed view: looking along (0, 0, 1) it
  // is (1, 0, 0).
  float x[3] = {up[1] * z[2] - up[2] * z[1], up[2] * z[0] - up[0] * z[2],
                up[0] * z[1] - up[1] * z[0]};
  norm(x);
  // Forward and right are already unit length and perpendicular, so their cross product needs no
  // normalising.
  const float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2],
                      z[0] * x[1] - z[1] * x[0]};
  const float e[3] = {ex, ey, ez};
  Matrix m;
  for (int i = 0; i < 3; ++i) {
    // With row vectors the camera axes go into the columns, so that multiplying a point takes its
    // dot product with each axis.
    m.m[i][0] = x[i];
    m.m[i][1] = y[i];
    m.m[i][2] = z[i];
    m.m[i][3] = 0;
  }
  // The eye is projected on each axis and negated, which moves the eye itself to the view-space
  // origin.
  m.m[3][0] = -(x[0] * e[0] + x[1] * e[1] + x[2] * e[2]);
  m.m[3][1] = -(y[0] * e[0] + y[1] * e[1] + y[2] * e[2]);
  m.m[3][2] = -(z[0] * e[0] + z[1] * e[1] + z[2] * e[2]);
  m.m[3][3] = 1;
  return m;
}

Matrix Translation(float x, float y, float z) {
  Matrix m;
  // Only the translation row is written. The rest keeps Matrix's initial value, which has to be
  // identity for this to be a pure move; RotationY depends on the same thing.
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

Matrix RotationY(float a) {
  Matrix m;
  // For row vectors, a quarter turn sends +x to -z and +z to +x. Swapping the signs of the two
  // sines would turn the other way.
  m.m[0][0] = std::cos(a);
  m.m[0][2] = -std::sin(a);
  m.m[2][0] = std::sin(a);
  m.m[2][2] = std::cos(a);
  return m;
}

// ---- Procedural textures ------------------------------------------------------------

std::uint32_t Hash(std::uint32_t x) {
  // Shifts and multiplications mix every input bit into the low bits that the callers mask out.
  // Unsigned arithmetic wraps, so the result is the same on every platform; changing a constant
  // changes every noise texture and so the stored goldens.
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// Smooth value noise in 0..255, periodic over `period` cells.
int Noise(int x, int y, int cell, int period, std::uint32_t seed) {
  // The lattice cell and, below, the position inside it as a fraction of 256. With cell = 8, x =
  // 13 gives cell 1 and fraction 160. Both coordinates must be non-negative for the division and
  // remainder to work this way.
  const int cx = x / cell, cy = y / cell;
  const int fx = (x % cell) * 256 / cell, fy = (y % cell) * 256 / cell;
  auto at = [&](int i, int j) {
    return int(
        Hash((std::uint32_t((i % period) * 73856093) ^ std::uint32_t((j % period) * 19349663)) +
             seed) &
        255);
  };
  // The four corners of the cell. The modulo in `at` joins the last cell to the first, so the
  // texture tiles when cell * period equals its size: 16 * 4 and 8 * 8 both fit the 64-texel
  // textures.
  const int a = at(cx, cy), b = at(cx + 1, cy), c = at(cx, cy + 1), d = at(cx + 1, cy + 1);
  const int top = a * (256 - fx) + b * fx, bottom = c * (256 - fx) + d * fx;
  // Each interpolation multiplies by weights that add up to 256, so two of them scale by 65536,
  // which the shift removes. Four corners of 255 give 255 * 65536 >> 16 = 255, so the result stays
  // within a byte.
  return (top * (256 - fy) + bottom * fy) >> 16;
}

std::uint32_t Argb(int a, int r, int g, int b) {
  // Clamping lets the texture formulas overshoot. In Ice, for instance, green can reach 235 + 255
  // / 12 = 256, which without the clamp would carry into the red byte.
  auto c = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
  a = c(a), r = c(r), g = c(g), b = c(b);
  return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) |
         std::uint32_t(b);
}

using TexelFn = std::function<std::uint32_t(int x, int y)>;

// Level 0 from `texel`, smaller levels by 2x2 averages.
std::unique_ptr<Texture> MakeTexture(Device& d, int w, int h, std::uint32_t levels,
                                     D3DFORMAT format, const TexelFn& texel) {
  std::unique_ptr<Texture> t;
  // A level count of 0 asks for the whole chain down to 1 x 1; 1 gives a texture without smaller
  // levels.
  d.CreateTexture(w, h, levels, 0, format, D3DPOOL_MANAGED, &t);
  D3DLOCKED_RECT r;
  t->LockRect(0, &r);
  // Texels are written as 32-bit words with rows packed tightly, whatever the format, R8G8B8
  // included. This relies on the locked memory having that layout; the pitch in the lock result is
  // not consulted.
  auto* p = static_cast<std::uint32_t*>(r.bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[y * w + x] = texel(x, y);
  t->UnlockRect(0);
  for (std::uint32_t l = 1; l < t->LevelCount(); ++l) {
    // Each level is computed from the one before it, so the levels must be filled in ascending
    // order, with the source still locked for reading while the next is written.
    const int pw = t->Width(l - 1), ph = t->Height(l - 1), lw = t->Width(l), lh = t->Height(l);
    D3DLOCKED_RECT src, dst;
    t->LockRect(l - 1, &src);
    t->LockRect(l, &dst);
    auto* s = static_cast<std::uint32_t*>(src.bits);
    auto* o = static_cast<std::uint32_t*>(dst.bits);
    for (int y = 0; y < lh; ++y)
      for (int x = 0; x < lw; ++x) {
        // The clamp matters once an axis has shrunk to one texel. A 32 x 4 texture has an 8 x 1
        // level, and for the 4 x 1 level below it both source rows become row 0, which is simply
        // counted twice.
        const int x0 = std::min(2 * x, pw - 1), x1 = std::min(2 * x + 1, pw - 1);
        const int y0 = std::min(2 * y, ph - 1), y1 = std::min(2 * y + 1, ph - 1);
        const std::uint32_t q[4] = {s[y0 * pw + x0], s[y0 * pw + x1], s[y1 * pw + x0],
                                    s[y1 * pw + x1]};
        std::uint32_t out = 0;
        for (int sh = 0; sh < 32; sh += 8) {
          // Starting at 2 rounds the average to nearest: 255, 255, 0 and 0 give 512 / 4 = 128. The
          // largest sum, 1022, still gives 255, so no channel spills into its neighbour.
          std::uint32_t sum = 2;
          for (std::uint32_t v : q) sum += (v >> sh) & 255;
          out |= (sum / 4) << sh;
        }
        o[y * lw + x] = out;
      }
    t->UnlockRect(l);
    t->UnlockRect(l - 1);
  }
  return t;
}

std::unique_ptr<Texture> Checker(Device& d, int size, int cell, std::uint32_t a, std::uint32_t b,
                                 std::uint32_t levels = 1) {
  // Colour `a` fills the top left cell and every cell whose column and row add up to an even
  // number. The default of one level keeps the pattern sharp; callers that draw it receding pass 0
  // to get mips.
  return MakeTexture(d, size, size, levels, D3DFMT_A8R8G8B8,
                     [=](int x, int y) { return ((x / cell + y / cell) & 1) ? b : a; });
}

// A texture whose four quadrants differ, to show orientation and addressing.
std::unique_ptr<Texture> Quadrants(Device& d, int size) {
  return MakeTexture(d, size, size, 1, D3DFMT_A8R8G8B8, [=](int x, int y) {
    // No two quadrants share a colour, so a mirrored, shifted or transposed copy cannot be
    // mistaken for the right one.
    const bool right = x >= size / 2, bottom = y >= size / 2;
    if (!right && !bottom) return Argb(255, 230, 40, 40);
    if (right && !bottom) return Argb(255, 40, 200, 60);
    if (!right) return Argb(255, 40, 80, 230);
    return Argb(255, 240, 220, 60);
  });
}

std::unique_ptr<Texture> SnowFlake(Device& d) {
  return MakeTexture(d, 16, 16, 0, D3DFMT_A8R8G8B8, [](int x, int y) {
    // The centre lies between texels 7 and 8, which keeps the spot symmetric. Alpha falls off with
    // the square of the distance and is 0 in the corners, where r is about 1.33.
    const float dx = x - 7.5f, dy = y - 7.5f;
    const float r = std::sqrt(dx * dx + dy * dy) / 8.0f;
    const int a = r >= 1 ? 0 : int((1 - r * r) * 255);
    // The colour stays white where alpha is 0, so filtering across the edge fades the flake
    // without a dark fringe.
    return Argb(a, 255, 255, 255);
  });
}

std::unique_ptr<Texture> Water(Device& d) {
  return MakeTexture(d, 64, 64, 0, D3DFMT_A8R8G8B8, [](int x, int y) {
    // Both layers repeat every 64 texels (8 * 8 and 4 * 16), so the water can be tiled many times
    // without seams.
    const int n = Noise(x, y, 8, 8, 11), m = Noise(x, y, 4, 16, 5);
    return Argb(150 + n / 3, 20 + m / 6, 90 + n / 3, 110 + n / 3);
  });
}

std::unique_ptr<Texture> Clouds(Device& d) {
  return MakeTexture(d, 64, 64, 0, D3DFMT_A8R8G8B8, [](int x, int y) {
    const int n = (Noise(x, y, 16, 4, 3) * 2 + Noise(x, y, 8, 8, 9)) / 3;
    // Noise below 90 leaves clear sky, and from there alpha climbs by three per step until it
    // saturates at n = 175.
    const int a = n < 90 ? 0 : std::min(255, (n - 90) * 3);
    return Argb(a, 200 + n / 5, 200 + n / 5, 210 + n / 6);
  });
}

std::unique_ptr<Texture> Fur(Device& d) {
  return MakeTexture(d, 32, 32, 0, D3DFMT_X8R8G8B8, [](int x, int y) {
    // Multiplying y by the cell size puts every texel row exactly on a lattice row. The noise is
    // therefore smooth along x but jumps from row to row, which makes strands.
    const int n = Noise(x, y * 4, 4, 8, 21);
    return Argb(255, 200 + n / 5, 190 + n / 6, 160 + n / 8);
  });
}

std::unique_ptr<Texture> Ice(Device& d) {
  return MakeTexture(d, 64, 64, 0, D3DFMT_R8G8B8, [](int x, int y) {
    const int n = Noise(x, y, 8, 8, 7), v = Noise(x, y, 2, 32, 1);
    // The fine noise darkens red by 60 and green by 30 where it exceeds 200, leaving thin bluish
    // marks. The alpha of 0 passed below lies outside R8G8B8 and must not affect sampling.
    const int vein = v > 200 ? 60 : 0;
    return Argb(0, 220 - vein + n / 8, 235 - vein / 2 + n / 12, 250);
  });
}

// A glyph sheet of 16 x 7 cells of 8 x 8 texels: white with an alpha pattern per glyph.
std::unique_ptr<Texture> Glyphs(Device& d) {
  return MakeTexture(d, 128, 56, 0, D3DFMT_A8R8G8B8, [](int x, int y) {
    // The texel's glyph number and its place inside the 8 x 8 cell. Texel (10, 17) belongs to cell
    // 2 * 16 + 1 = 33 at (2, 1).
    const int cell = (y / 8) * 16 + x / 8, cx = x % 8, cy = y % 8;
    // The empty border around each glyph keeps linear filtering from pulling in the neighbouring
    // cell.
    const bool frame = cx >= 1 && cx <= 5 && cy >= 1 && cy <= 6;
    // The pattern is made of 2 x 2 texel blocks. Multiplying the cell by 64 leaves room for the
    // block number, at most 15, so no two blocks hash the same input; about three quarters come
    // out set.
    const bool bit = (Hash(std::uint32_t(cell * 64 + (cy / 2) * 4 + (cx / 2))) & 3) != 0;
    return Argb(frame && bit ? 255 : 0, 255, 255, 255);
  });
}

// ---- Drawing helpers ------------------------------------------------------------------

void Begin(Device& d, std::uint32_t colour) {
  // Depth is cleared to 1.0, the far end, so that the first geometry drawn passes the usual
  // less-or-equal test.
  d.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
  d.BeginScene();
}

void End(Device& d) {
  d.EndScene();
  d.Present();
}

void Camera(Device& d, float ex, float ey, float ez, float ax, float ay, float az, float zn = 1,
            float zf = 1000) {
  // This replaces the projection that RenderSetup installs, so scenes that use both must call
  // Camera second. The water and cloud scenes set just the view, to keep the 20 to 10000 range.
  d.SetTransform(D3DTS_PROJECTION, Perspective(0.785398f, float(kWidth) / kHeight, zn, zf));
  d.SetTransform(D3DTS_VIEW, LookAt(ex, ey, ez, ax, ay, az));
  // The world matrix is reset as well, so a scene's own world transform has to come after this
  // call.
  d.SetTransform(D3DTS_WORLD, Matrix::Identity());
}

void Material(Device& d, float r, float g, float b, float a) {
  D3DMATERIAL8 m;
  // Only diffuse and ambient are given; specular, emissive and power keep the struct's initial
  // values.
  m.diffuse = ColourValue{r, g, b, a};
  m.ambient = ColourValue{r, g, b, a};
  d.SetMaterial(m);
}

void Strip142(Device& d, const V142 (&v)[4]) {
  // The array reference in the signature makes the compiler insist on exactly four vertices. The
  // first three decide the facing of the whole strip, since the winding of every second triangle
  // is flipped.
  d.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V142));
}

// Screen rectangle with pre-transformed vertices in strip order TL, TR, BL, BR.
void ScreenQuad(Device& d, float x0, float y0, float x1, float y1, float z, std::uint32_t colour,
                float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
  // This order is clockwise on screen, so the quad survives culling of counter-clockwise faces.
  const V144 v[4] = {{x0, y0, z, 1, colour, u0, v0},
                     {x1, y0, z, 1, colour, u1, v0},
                     {x0, y1, z, 1, colour, u0, v1},
                     {x1, y1, z, 1, colour, u1, v1}};
  // The vertex format stays selected afterwards: a scene that goes on to draw V142 data must set
  // kFvf142 again, as PixelCentres does.
  d.SetVertexShader(kFvf144);
  d.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V144));
}

// The render setup the scene leaves on the device after every reload.
void RenderSetup(Device& d) {
  d.SetTransform(D3DTS_PROJECTION, Perspective(0.785398f, float(kWidth) / kHeight, 20, 10000));
  Material(d, 1, 1, 1, 1);
  ApplyStateSteps(&d, kSceneSetupStates);
}

// Two lights like the scene's lights file: a warm sun and a cool fill.
void SceneLights(Device& d) {
  D3DLIGHT8 sun;
  sun.type = D3DLIGHT_DIRECTIONAL;
  sun.diffuse = ColourValue{1.0f, 0.85f, 0.7f, 0};
  sun.ambient = ColourValue{0.1f, 0.1f, 0.1f, 0};
  sun.direction = Vector3f{0.6f, -0.5f, 0.6f};
  sun.range = 1000;
  // The copy carries over type and range. The ambient part is then cleared, so the two lights
  // together add the sun's 0.1 and no more.
  D3DLIGHT8 fill = sun;
  fill.diffuse = ColourValue{0.3f, 0.4f, 0.6f, 0};
  fill.ambient = ColourValue{0, 0, 0, 0};
  fill.direction = Vector3f{-0.7f, -0.2f, 0.3f};
  d.SetLight(0, sun);
  d.LightEnable(0, true);
  d.SetLight(1, fill);
  d.LightEnable(1, true);
  d.SetRenderState(D3DRS_AMBIENT, 0xFF404850u);
}

// A unit sphere as an indexed triangle list.
void Sphere(int rings, int segments, std::vector<V112>* verts, std::vector<std::uint16_t>* idx) {
  // The loops run to `rings` and `segments` inclusive, giving (rings + 1) * (segments + 1)
  // vertices; 10 by 16 makes 187. The column at the seam is stored twice, at u = 0 and u = 2,
  // because one shared vertex would squeeze the texture backwards across the last segment.
  for (int r = 0; r <= rings; ++r) {
    const float phi = 3.14159265f * r / rings;
    for (int s = 0; s <= segments; ++s) {
      const float th = 6.2831853f * s / segments;
      const float x = std::sin(phi) * std::cos(th), y = std::cos(phi),
                  z = std::sin(phi) * std::sin(th);
      // On a unit sphere around the origin the position is also the normal. u runs to 2, so the
      // addressing mode shows on the second half.
      verts->push_back(V112{x, y, z, x, y, z, float(s) / segments * 2, float(r) / rings});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // `b` is the vertex below `a` in the next ring. With 16 segments the first cell uses 0, 1,
      // 17 and 1, 18, 17. Indices count from 0, so the vertex vector must be empty on entry, and
      // the vertex count has to fit 16 bits.
      const int a = r * (segments + 1) + s, b = a + segments + 1;
      // Clockwise seen from outside (left-handed: the platform's front faces).
      idx->insert(idx->end(), {std::uint16_t(a), std::uint16_t(a + 1), std::uint16_t(b)});
      idx->insert(idx->end(), {std::uint16_t(a + 1), std::uint16_t(b + 1), std::uint16_t(b)});
    }
}

// ---- The system's draws -----------------------------------------------------------------

// Camera-facing sprites (snowflakes) with the sprite draw's state sequence, depth on.
void SpriteFacing(Device& d) {
  auto flake = SnowFlake(d);
  auto ground = Checker(d, 32, 8, Argb(255, 60, 90, 120), Argb(255, 90, 120, 150), 0);
  Begin(d, 0xFF203040u);
  RenderSetup(d);
  Camera(d, 0, 0, -10, 0, 0, 0);
  d.SetRenderState(D3DRS_LIGHTING, 0);
  d.SetVertexShader(kFvf142);
  d.SetTexture(0, ground.get());
  const V142 floor[4] = {{-8, -2, -4, 0xFFFFFFFF, 0, 0},
                         {8, -2, -4, 0xFFFFFFFF, 4, 0},
                         {-8, -2, 12, 0xFFFFFFFF, 0, 4},
                         {8, -2, 12, 0xFFFFFFFF, 4, 4}};
  // Floor: the strip's first triangle must face the camera (clockwise on screen).
  const V142 floorCw[4] = {floor[2], floor[3], floor[0], floor[1]};
  Strip142(d, floorCw);
  d.SetTexture(0, flake.get());
  for (int i = 0; i < 12; ++i) {
    // Twelve flakes in four columns and three rows, with depth cycling through 0, 3 and 6. Size
    // follows depth, so the farther ones are also larger.
    const float x = -4.5f + (i % 4) * 3.0f, y = -1.0f + (i / 4) * 1.3f, z = (i % 3) * 3.0f;
    const float w = 0.5f + (i % 3) * 0.2f;
    // Alpha rises from 155 to 243 and green falls from 255 to 189, so each flake has its own tint
    // and a swapped channel or a vertex colour left out would show.
    const std::uint32_t colour = Argb(155 + (i * 8) % 100, 255, 255 - i * 6, 255);
    // The sprite's side axis faces away from the camera's right: P + X w lies to the left.
    const V142 v[4] = {{x - w, y + w, z, colour, 0, 0},
                       {x + w, y + w, z, colour, 1, 0},
                       {x - w, y - w, z, colour, 0, 1},
                       {x + w, y - w, z, colour, 1, 1}};
    DrawInputs in;
    in.values[kSpriteDepth] = 1;
    in.values[kSpriteSrcBlend] = D3DBLEND_SRCALPHA;
    // Odd flakes add their light to the background and even ones blend normally, so both modes
    // alternate within one sequence of draws and each application of the table has to switch the
    // factor.
    in.values[kSpriteDestBlend] = i % 2 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA;
    in.values[kSpriteColourOp] = D3DTOP_MODULATE;
    in.values[kSpriteAlphaOp] = D3DTOP_MODULATE;
    ApplyStateSteps(&d, kFacingSpriteStates, in);
    Strip142(d, v);
  }
  End(d);
}

// The bear's shadow: a fixed sprite lying flat, alpha-tested at 8 or more.
void SpriteShadow(Device& d) {
  auto shade = MakeTexture(d, 32, 32, 0, D3DFMT_A8R8G8B8, [](int x, int y) {
    const float dx = (x - 15.5f) / 16, dy = (y - 15.5f) / 16;
    const float r = std::sqrt(dx * dx + dy * dy);
    // Alpha falls linearly from about 191 at the centre to 0 at the rim, so the alpha test cuts
    // the disc where it is nearly transparent already.
    return Argb(r >= 1 ? 0 : int((1 - r) * 200), 10, 20, 40);
  });
  auto ice = Ice(d);
  Begin(d, 0xFF8090A0u);
  RenderSetup(d);
  Camera(d, 0, 6, -8, 0, 0, 0);
  d.SetRenderState(D3DRS_LIGHTING, 0);
  d.SetVertexShader(kFvf142);
  d.SetTexture(0, ice.get());
  const V142 floe[4] = {{-5, 0, 5, 0xFFFFFFFF, 0, 0},
                        {5, 0, 5, 0xFFFFFFFF, 2, 0},
                        {-5, 0, -5, 0xFFFFFFFF, 0, 2},
                        {5, 0, -5, 0xFFFFFFFF, 2, 2}};
  Strip142(d, floe);
  d.SetTexture(0, shade.get());
  DrawInputs in;
  in.values[kSpriteDepth] = 0;
  in.values[kSpriteSrcBlend] = D3DBLEND_SRCALPHA;
  in.values[kSpriteDestBlend] = D3DBLEND_INVSRCALPHA;
  ApplyStateSteps(&d, kFixedSpriteStates, in);
  // The test itself on, which the sprite's table leaves to what drew before.
  d.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  const std::uint32_t c = 0xC0FFFFFFu;
  const V142 v[4] = {{2.5f, 0.01f, 1.5f, c, 0, 0},
                     {-2.5f, 0.01f, 1.5f, c, 1, 0},
                     {2.5f, 0.01f, -1.5f, c, 0, 1},
                     {-2.5f, 0.01f, -1.5f, c, 1, 1}};
  // The quad runs from +x to -x, which is counter-clockwise from the camera, so culling of such
  // faces would remove it.
  d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  Strip142(d, v);
  End(d);
}

// A run of glyph quads as the bitmap font draws them: z = -2, depth off, shadow first.
void FontText(Device& d) {
  auto glyphs = Glyphs(d);
  Begin(d, 0xFF305070u);
  auto run = [&](float x, float y, float scale, float height, std::uint32_t colour) {
    DrawInputs in;
    in.values[kTextSrcBlend] = D3DBLEND_SRCALPHA;
    in.values[kTextDestBlend] = D3DBLEND_INVSRCALPHA;
    in.texture = glyphs.get();
    // The scene does not select a vertex format itself; it depends on this table for it. The table
    // has to be applied before the first glyph of each run, since the previous run ended with the
    // restore steps.
    ApplyStateSteps(&d, kTextRunStates, in);
    float pen = 0;
    for (int k = 33; k < 45; ++k) {
      // Widths cycle through 0.55, 0.65 and 0.75 of a cell, so glyph edges land at varying
      // fractions of a pixel.
      const float w = 0.55f + (k % 3) * 0.1f;
      const int col = k % 16, row = k / 16;
      // Texture coordinates are in units of the 16 x 7 sheet. Glyph 33 is column 1, row 2, so u
      // starts at 1/16. The 0.06 skips about half a texel at the top of the cell.
      const float uL = col / 16.0f, uR = uL + w / 16.0f, vT = (row + 0.06f) / 7,
                  vB = (row + 1.0f) / 7;
      const float l = x + pen, r = x + pen + scale * w, t = y, b = y + height;
      // Bottom left, top left, bottom right is clockwise on screen. The depth of -2 is outside 0
      // to 1, so the glyphs appear only if the device neither rejects nor clips them by depth.
      const V144 v[4] = {{l, b, -2, 1, colour, uL, vB},
                         {l, t, -2, 1, colour, uL, vT},
                         {r, b, -2, 1, colour, uR, vB},
                         {r, t, -2, 1, colour, uR, vT}};
      d.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V144));
      pen += scale * w;
    }
    ApplyStateSteps(&d, kTextRunRestore);
  };
  for (int line = 0; line < 3; ++line) {
    // The scale grows from 10 to 18 pixels. Twelve glyphs advance 7.8 times the scale, so the
    // first line ends near x = 81 while the other two run past the right edge of the frame and
    // test clipping there.
    const float scale = 10.0f + line * 4, y = 6.0f + line * 21.3f, x = 3.3f;
    // The shadow goes first, one pixel right and down, because with depth off the later run covers
    // the earlier.
    run(x + 1, y + 1, scale, scale, 0xFF640064u);  // shadow (100, 0, 100)
    run(x, y, scale, scale, 0xFFFFFF00u);
  }
  End(d);
}

// The loading screen: picture and progress line as overlay quads.
void LoadingScreen(Device& d) {
  auto picture = MakeTexture(d, 64, 48, 1, D3DFMT_R8G8B8, [](int x, int y) {
    const int n = Noise(x, y, 8, 8, 4);
    return Argb(0, 40 + y * 3, 60 + n / 3, 120 + x);
  });
  auto line = MakeTexture(d, 32, 4, 0, D3DFMT_R8G8B8,
                          [](int x, int) { return Argb(0, 255, 128 + x * 4, 40); });
  d.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000u, 1.0f, 0);
  d.BeginScene();
  // Overlay positions are in a space 1000 units wide, so one unit is 0.096 pixels here.
  const float s = kWidth * 0.001f;
  auto quad = [&](Texture* tex, float cx, float cy, float hw, float hh, std::uint32_t colour,
                  float uRight) {
    DrawInputs in;
    in.values[kOverlayMipFilter] = D3DTEXF_LINEAR;
    in.values[kOverlayMinFilter] = D3DTEXF_LINEAR;
    in.values[kOverlayMagFilter] = D3DTEXF_LINEAR;
    in.texture = tex;
    ApplyStateSteps(&d, kOverlayQuadStates, in);
    // The texture coordinates stop just short of 0 and 1, which keeps most of the filter footprint
    // from reaching across to the opposite edge.
    ScreenQuad(d, (cx - hw) * s, (cy - hh) * s, (cx + hw) * s, (cy + hh) * s, 0.9f, colour, 0.001f,
               0.001f, uRight, 0.999f);
    ApplyStateSteps(&d, kOverlayQuadRestore);
  };
  const float p = 0.6f;
  // Centre and half size cover 0 to 1000 by 0 to 748, which is 96 x 71.8 pixels: the last pixel
  // centre, at 71, is still inside.
  quad(picture.get(), 500, 374, 500, 374, 0xFFFFFFFFu, 0.999f);
  // Centre and half width both grow with p, so the left edge stays at 667 while the right one
  // moves: p = 0.6 gives 667 to 856.6. Ending u at p as well uncovers the texture instead of
  // squeezing it.
  quad(line.get(), 667 + 158 * p, 725, 158 * p, 7 * 1.8f, 0x96FFFFFFu, p);
  d.EndScene();
  d.Present();
}

// The far sea plane and the near wave tiles, with the water passes' state sequences.
void WaterPasses(Device& d) {
  auto water = Water(d);
  Begin(d, 0x999999FFu);
  RenderSetup(d);
  const float cx = 0, cz = 1100;
  // The eye is 60 units above the water level of -200 and looks slightly down. The projection is
  // still the one from RenderSetup.
  d.SetTransform(D3DTS_VIEW, LookAt(0, -140, cz, 0, -175, cz + 400));
  d.SetTransform(D3DTS_WORLD, Matrix::Identity());
  // Far plane.
  DrawInputs in;
  in.texture = water.get();
  ApplyStateSteps(&d, kFarWaterStates, in);
  const std::uint32_t white = 0xFFFFFFFFu;
  // The plane extends 10000 units around the eye, also behind it, so it has to be clipped at the
  // near plane. Thirty repeats over 20000 units need wrap addressing and the smaller mip levels.
  const V142 far[4] = {{cx + 10000, -200, cz + 10000, white, 0, 0},
                       {cx + 10000, -200, cz - 10000, white, 0, 30},
                       {cx - 10000, -200, cz + 10000, white, 30, 0},
                       {cx - 10000, -200, cz - 10000, white, 30, 30}};
  d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  Strip142(d, far);
  d.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  ApplyStateSteps(&d, kFarWaterRestore);
  // Something standing in the water: an opaque box that the tiles must cover below y = -200.
  d.SetTexture(0, nullptr);
  // Without a texture the box takes its colour from the vertices alone. The second argument is put
  // back to D3DTA_CURRENT after the draw, so that the setting does not leak into the tiles.
  d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  d.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  const std::uint32_t box = 0xFFE0D0B0u;
  const V142 front[4] = {{-60, -140, 1500, box, 0, 0},
                         {60, -140, 1500, box, 0, 0},
                         {-60, -260, 1500, box, 0, 0},
                         {60, -260, 1500, box, 0, 0}};
  Strip142(d, front);
  d.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // Near tiles.
  ApplyStateSteps(&d, kNearWaterStates, in);
  std::vector<V142> tiles;
  auto height = [](float x, float z) {
    // Heights lie between -210 and -190 and depend only on world position. Corners shared by
    // neighbouring tiles of one step therefore meet exactly, with no cracks.
    return 5.0f * (std::sin((z + 30) / 20.0f) + std::sin((x + 30) / 20.0f)) - 200.0f;
  };
  auto add = [&](float x0, float z0, float x1, float z1, float step) {
    // The step is not clipped at the far end: z from 5900 to 7500 in steps of 300 makes six rows,
    // the last reaching 7700.
    for (float x = x0; x < x1; x += step)
      for (float z = z0; z < z1; z += step) {
        const float wx = x + cx - 5000, wz = z + cz - 5000;
        // Texture coordinates come from world position too, one repeat per 166.7 units, so the
        // pattern continues across tiles and across the coarse and fine areas. They go negative
        // left of x = 0 and rely on wrapping.
        const float u0 = wx / 10000 * 60, u1 = (wx + step) / 10000 * 60;
        const float v0 = wz / 10000 * 60, v1 = (wz + step) / 10000 * 60;
        const V142 c0{wx, height(wx, wz), wz, white, u0, v0};
        const V142 c1{wx, height(wx, wz + step), wz + step, white, u0, v1};
        const V142 c2{wx + step, height(wx + step, wz), wz, white, u1, v0};
        const V142 c3{wx + step, height(wx + step, wz + step), wz + step, white, u1, v1};
        // Both triangles are clockwise seen from above, the side the camera is on.
        tiles.insert(tiles.end(), {c0, c1, c2, c1, c3, c2});
      }
  };
  // Three coarse bands lie around the fine patch, and each overlaps it by 100 units so that no gap
  // opens where the steps differ. The four calls make 60 + 8 + 8 + 200 = 276 tiles, or 552
  // triangles.
  add(3500, 5900, 6500, 7500, 300);
  add(3500, 4500, 4100, 5500, 300);
  add(5900, 4500, 6500, 5500, 300);
  add(4000, 5000, 6000, 6000, 100);
  std::unique_ptr<VertexBuffer> vb;
  d.CreateVertexBuffer(static_cast<std::uint32_t>(tiles.size() * sizeof(V142)), 0, kFvf142,
                       D3DPOOL_SYSTEMMEM, &vb);
  std::uint8_t* p = nullptr;
  vb->Lock(0, 0, &p);
  // The buffer is sized from the tile vector, so this copy fills it exactly.
  std::memcpy(p, tiles.data(), tiles.size() * sizeof(V142));
  vb->Unlock();
  d.SetStreamSource(0, vb.get(), sizeof(V142));
  d.DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<std::uint32_t>(tiles.size() / 3));
  End(d);
}

// The two cloud layers: a sloping 3 x 3 grid fading to its rim, modulate 2x.
void CloudLayers(Device& d) {
  auto clouds = Clouds(d);
  Begin(d, 0x999999FFu);
  RenderSetup(d);
  d.SetTransform(D3DTS_VIEW, LookAt(0, -140, 1100, 0, -130, 1500));
  d.SetTransform(D3DTS_WORLD, Matrix::Identity());
  const float px = 0, py = -140, pz = 1100, S = 6000;
  struct Layer {
    float uOffset, vOffset, tiling;
  } layers[2] = {{0.3f, 0.2f, 6.0f}, {1.7f, 0.5f, 4.0f}};
  std::unique_ptr<VertexBuffer> vb;
  d.CreateVertexBuffer(54 * sizeof(V142), 0, kFvf142, D3DPOOL_SYSTEMMEM, &vb);
  for (const Layer& layer : layers) {
    std::uint8_t* p = nullptr;
    vb->Lock(0, 0, &p);
    auto* v = reinterpret_cast<V142*>(p);
    // Grid lines relative to the eye: -9000, -3000, 3000 and 9000.
    auto g = [&](int k) { return k * S - 1.5f * S; };
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const float xs[6] = {g(i), g(i + 1), g(i), g(i), g(i + 1), g(i + 1)};
        const float zs[6] = {g(j), g(j), g(j + 1), g(j + 1), g(j), g(j + 1)};
        for (int k = 0; k < 6; ++k) {
          V142& o = v[(i * 3 + j) * 6 + k];
          float x = xs[k], z = zs[k];
          // Texture coordinates and fade use the position relative to the eye, so they must be
          // computed before px and pz are added below. With tiling 6 and offset 0.3, u runs from
          // -1.2 to 7.8.
          o.u = (x + S) / (2 * S) * layer.tiling + layer.uOffset;
          o.v = (z + S) / (2 * S) * layer.tiling + layer.vOffset;
          float dd = std::max(std::fabs(x), std::fabs(z)) / (1.5f * S);
          // The four inner corners are at 3000 / 9000 = 0.33 and are lowered to 0.2, a level of
          // 204. The rim is at 1 and gets 0, so the layer fades out before its edge could be seen.
          if (dd < 0.35f) dd = 0.2f;
          const int level = int((1 - dd) * 255);
          o.colour = Argb(level, level, level, level);
          x += px;
          z += pz;
          o.x = x;
          o.z = z;
          // The slope uses the world z, after the offset. The sheet is at y = 222.5 over the eye
          // and comes down by one unit for every eight farther away, dropping below eye level
          // towards the horizon.
          o.y = py + 500 - z * 0.125f;
        }
      }
    // Both layers share this buffer, which is refilled once the first layer has been drawn. A
    // device that put off reading the vertices would show the second layer twice.
    vb->Unlock();
    DrawInputs in;
    in.texture = clouds.get();
    in.stream = vb.get();
    in.streamStride = sizeof(V142);
    ApplyStateSteps(&d, kCloudLayerStates, in);
    d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 18);
    ApplyStateSteps(&d, kCloudLayerRestore);
  }
  End(d);
}

// The skinned model draw: 0x142 vertices with baked grey light, lit by the device
// without a normal (so only ambient light remains), texture times vertex colour.
void SkinnedModel(Device& d) {
  auto fur = Fur(d);
  Begin(d, 0xFF506070u);
  RenderSetup(d);
  SceneLights(d);
  Camera(d, 0, 1, -6, 0, 0, 0);
  std::vector<V142> tris;
  for (int i = 0; i < 10; ++i) {
    const float a0 = 6.2831853f * i / 10, a1 = 6.2831853f * (i + 1) / 10;
    // The two greys of a triangle run in opposite directions around the fan, so neighbours
    // disagree along their shared edge and every triangle stays visible.
    const std::uint8_t g0 = std::uint8_t(80 + 15 * i), g1 = std::uint8_t(230 - 10 * i);
    const V142 c{0, 0, 0, Argb(255, 200, 200, 200), 0.5f, 0.5f};
    const V142 p0{2.2f * std::cos(a0),   2.2f * std::sin(a0), 0.4f,
                  Argb(255, g0, g0, g0), 0.5f + std::cos(a0), 0.5f + std::sin(a0)};
    const V142 p1{2.2f * std::cos(a1),   2.2f * std::sin(a1), 0.4f,
                  Argb(255, g1, g1, g1), 0.5f + std::cos(a1), 0.5f + std::sin(a1)};
    // Rim points go counter-clockwise on screen as i grows, so p1 comes before p0 to make the
    // triangle clockwise and front-facing.
    tris.insert(tris.end(), {c, p1, p0});
  }
  std::unique_ptr<VertexBuffer> vb;
  // Room for 6000 vertices of 24 bytes, of which the draw uses 30. The rest stays unwritten, so
  // the primitive count below must match the triangles copied.
  d.CreateVertexBuffer(144000, 0, kFvf142, D3DPOOL_SYSTEMMEM, &vb);
  std::uint8_t* p = nullptr;
  vb->Lock(0, 0, &p);
  std::memcpy(p, tris.data(), tris.size() * sizeof(V142));
  vb->Unlock();
  DrawInputs in;
  in.stream = vb.get();
  in.streamStride = sizeof(V142);
  in.texture = fur.get();
  ApplyStateSteps(&d, kModelMeshStates, in);
  d.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 10);
  d.SetTransform(D3DTS_WORLD, Matrix::Identity());
  End(d);
}

// The X-file mesh draw: lit with normals, material from the mesh, vertex-colour source
// without a vertex colour (so the material applies), mirror addressing, indexed.
void XMeshDraw(Device& d) {
  auto ice = Ice(d);
  Begin(d, 0xFF405060u);
  RenderSetup(d);
  SceneLights(d);
  Camera(d, 0, 1.5f, -5, 0, 0, 0);
  std::vector<V112> verts;
  std::vector<std::uint16_t> idx;
  Sphere(10, 16, &verts, &idx);
  for (int m = 0; m < 2; ++m) {
    // Scaled along its own x, turned, then placed (scale, rotate, translate).
    Matrix world = RotationY(m == 0 ? 0.4f : -0.8f);
    // With row vectors, scaling row 0 stretches the mesh along its own x before the turn. Scaling
    // column 0 would stretch it along the world's x instead. The translation row is set afterwards
    // and is not scaled.
    for (int k = 0; k < 3; ++k) world.m[0][k] *= 1.2f;
    world.m[3][0] = m == 0 ? -1.3f : 1.3f;
    d.SetTransform(D3DTS_WORLD, world);
    ApplyStateSteps(&d, kMeshStates);
    D3DMATERIAL8 material;
    material.diffuse =
        m == 0 ? ColourValue{0.5f, 0.5f, 0.5f, 1} : ColourValue{0.9f, 0.95f, 1.0f, 1};
    // The two meshes differ in material alone, apart from their placement, so a material kept from
    // the first draw would make the second too dark.
    material.ambient = material.diffuse;
    d.SetMaterial(material);
    // Texture and material are set between the two tables, so each mesh goes through the full
    // order: mesh states, material, texture, subset states, format, draw.
    d.SetTexture(0, ice.get());
    ApplyStateSteps(&d, kMeshSubsetStates);
    d.SetVertexShader(kFvf112);
    d.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<std::uint32_t>(verts.size()),
                             static_cast<std::uint32_t>(idx.size() / 3), idx.data(), false,
                             verts.data(), sizeof(V112));
  }
  d.SetTransform(D3DTS_WORLD, Matrix::Identity());
  Material(d, 1, 1, 1, 1);
  // The world matrix and the white material are put back by hand before the restore steps.
  ApplyStateSteps(&d, kMeshRestore);
  End(d);
}

// The sky box: a mesh around the camera drawn without depth, then something in front.
void SkyBox(Device& d) {
  auto sky = MakeTexture(d, 32, 32, 0, D3DFMT_X8R8G8B8,
                         [](int x, int y) { return Argb(255, 120 + y * 3, 140 + y * 2, 200 - x); });
  Begin(d, 0xFF000000u);
  RenderSetup(d);
  SceneLights(d);
  Camera(d, 0, 0, 0, 0.3f, 0.2f, 1, 1, 1000);
  // A cube of side 200 around the camera, faces seen from inside (clockwise from inside).
  const float s = 100;
  struct Face {
    float n[3];
    float c[4][3];
  } faces[6] = {
      {{0, 0, -1}, {{-s, s, s}, {s, s, s}, {-s, -s, s}, {s, -s, s}}},
      {{0, 0, 1}, {{s, s, -s}, {-s, s, -s}, {s, -s, -s}, {-s, -s, -s}}},
      {{-1, 0, 0}, {{s, s, s}, {s, s, -s}, {s, -s, s}, {s, -s, -s}}},
      {{1, 0, 0}, {{-s, s, -s}, {-s, s, s}, {-s, -s, -s}, {-s, -s, s}}},
      {{0, -1, 0}, {{-s, s, -s}, {s, s, -s}, {-s, s, s}, {s, s, s}}},
      {{0, 1, 0}, {{-s, -s, s}, {s, -s, s}, {-s, -s, -s}, {s, -s, -s}}},
  };
  std::vector<V112> verts;
  std::vector<std::uint32_t> idx;
  for (const Face& f : faces) {
    // Each face has its own four vertices, because normals and texture coordinates differ between
    // faces meeting at a corner. `b` is the face's first vertex, so the indices have to be built
    // before the next face is added.
    const std::uint32_t b = static_cast<std::uint32_t>(verts.size());
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k)
      verts.push_back(
          V112{f.c[k][0], f.c[k][1], f.c[k][2], f.n[0], f.n[1], f.n[2], uv[k][0], uv[k][1]});
    idx.insert(idx.end(), {b, b + 1, b + 2, b + 1, b + 3, b + 2});
  }
  // The sky box's tables around its mesh's, as the sky box draws (the mesh's turn lighting on).
  ApplyStateSteps(&d, kSkyBoxStates);
  ApplyStateSteps(&d, kMeshStates);
  Material(d, 0.5f, 0.5f, 0.5f, 1);
  d.SetTexture(0, sky.get());
  ApplyStateSteps(&d, kMeshSubsetStates);
  d.SetVertexShader(kFvf112);
  // The 24 vertices would fit 16-bit indices; passing `true` with 32-bit ones covers the other
  // index size, which the sphere scenes do not use.
  d.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<std::uint32_t>(verts.size()), 12,
                           idx.data(), true, verts.data(), sizeof(V112));
  d.SetTransform(D3DTS_WORLD, Matrix::Identity());
  Material(d, 1, 1, 1, 1);
  ApplyStateSteps(&d, kMeshRestore);
  // The restores run in reverse order of the set-up, mesh first and sky box last. The object that
  // follows depends on depth being back on.
  ApplyStateSteps(&d, kSkyBoxRestore);
  // A near object drawn with depth: must cover the box although the box came first.
  d.SetRenderState(D3DRS_LIGHTING, 0);
  d.SetTexture(0, nullptr);
  d.SetVertexShader(kFvf142);
  const V142 q[4] = {{0.2f, 0.5f, 5, 0xFFFF8040u, 0, 0},
                     {1.0f, 0.5f, 5, 0xFFFF8040u, 0, 0},
                     {0.2f, -0.3f, 5, 0xFF40FF80u, 0, 0},
                     {1.0f, -0.3f, 5, 0xFF40FF80u, 0, 0}};
  Strip142(d, q);
  End(d);
}

// ---- One scene per feature -------------------------------------------------------------

// Cull modes: each column draws one clockwise and one counter-clockwise triangle.
void CullModes(Device& d) {
  Begin(d, 0xFF202020u);
  d.SetRenderState(D3DRS_LIGHTING, 0);
  d.SetTexture(0, nullptr);
  // Column by column the frame should show both triangles, then the lower one alone, then the
  // upper one alone, since each mode names the winding that is dropped.
  const std::uint32_t modes[3] = {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW};
  for (int c = 0; c < 3; ++c) {
    d.SetRenderState(D3DRS_CULLMODE, modes[c]);
    const float x = 4.0f + c * 31;
    // In screen space y points down: top left, top right, bottom left is clockwise. The second
    // triangle swaps the last two corners.
    const V144 cw[3] = {{x, 6, 0.5f, 1, 0xFFFF4040u, 0, 0},
                        {x + 26, 6, 0.5f, 1, 0xFFFF4040u, 0, 0},
                        {x, 32, 0.5f, 1, 0xFFFFC040u, 0, 0}};
    const V144 ccw[3] = {{x, 38, 0.5f, 1, 0xFF4080FFu, 0, 0},
                         {x, 64, 0.5f, 1, 0xFF40FFC0u, 0, 0},
                         {x + 26, 38, 0.5f, 1, 0xFF4080FFu, 0, 0}};
    d.SetVertexShader(kFvf144);
    d.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(V144));
    d.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(V144));
  }
  // Transformed geometry keeps the same rule: a clockwise quad in world space (left-handed).
  Camera(d, 0, 0, -10, 0, 0, 0);
  d.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  d.SetVertexShader(kFvf142);
  const V142 front[3] = {
      {-1, 1, 0, 0xFFFFFFFFu, 0, 0}, {1, 1, 0, 0xFFFFFFFFu, 0, 0}, {-1, -1, 0, 0xFFFFFFFFu, 0, 0}};
  // This magenta triangle fills the other half of the square but is counter-clockwise, so it must
  // not appear. It would if the winding were judged before the flip of y in the viewport
  // transform.
  const V142 back[3] = {
      {1, -1, 0, 0xFFFF00FFu, 0, 0}, {1, 1, 0, 0xFFFF00FFu, 0, 0}, {-1, -1, 0, 0xFFFF00FFu, 0, 0}};
  d.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, front, sizeof(V142));
  d.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, back, sizeof(V142));
  End(d);
}

// Depth: a tilted plane against quads with each compare function; depth write off for one.
void DepthFunctions(Device& d) {
  Begin(d, 0xFF101018u);
  d.SetRenderState(D3DRS_LIGHTING, 0);
  d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d.SetTexture(0, nullptr);
  // A ramp from depth 0.2 (left) to 0.8 (right).
  const V144 ramp[4] = {{0, 0, 0.2f, 1, 0xFF808080u, 0, 0},
                        {96, 0, 0.8f, 1, 0xFF808080u, 0, 0},
                        {0, 72, 0.2f, 1, 0xFF808080u, 0, 0},
                        {96, 72, 0.8f, 1, 0xFF808080u, 0, 0}};
  d.SetVertexShader(kFvf144);
  d.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, ramp, sizeof(V144));
  const std::uint32_t funcs[8] = {D3DCMP_NEVER,        D3DCMP_LESS,    D3DCMP_EQUAL,
                                  D3DCMP_LESSEQUAL,    D3DCMP_GREATER, D3DCMP_NOTEQUAL,
                                  D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS};
  for (int i = 0; i < 8; ++i) {
    d.SetRenderState(D3DRS_ZFUNC, funcs[i]);
    // Writing is off for the last strip, D3DCMP_ALWAYS, so its colour covers the ramp while the
    // ramp's depth stays underneath.
    d.SetRenderState(D3DRS_ZWRITEENABLE, i != 7);
    const float y = 2.0f + i * 8.5f;
    const std::uint32_t c = Argb(255, 60 + i * 25, 200 - i * 20, 120);
    // 0.503 crosses the ramp between two pixel centres (no pixel has equal depth).
    ScreenQuad(d, 4, y, 92, y + 7, 0.503f, c);
  }
  // Equal depth where a block was drawn at exactly 0.25.
  d.SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  d.SetRenderState(D3DRS_ZWRITEENABLE, 1);
  // Drawn with D3DCMP_ALWAYS so that its depth of 0.25 replaces what is there, although the ramp
  // is already farther away at this point.
  ScreenQuad(d, 70, 20, 90, 26, 0.25f, 0xFF404040u);
  d.SetRenderState(D3DRS_ZFUNC, D3DCMP_EQUAL);
  // The strip spans x = 60 to 94 but passes only over the block, at 70 to 89. The ramp has depth
  // 0.25 at x = 8, outside the strip.
  ScreenQuad(d, 60, 22, 94, 24, 0.25f, 0xFFFFFF00u);
  // With ALWAYS and depth writes off, the ramp's depth remains for this last strip.
  d.SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  d.SetRenderState(D3DRS_ZWRITEENABLE, 1);
  // The ramp passes 0.4523 between pixels 40 and 41, so white starts at 41. Had the strip
  // underneath written its 0.503, white would start at pixel 4 in the rows they share.
  ScreenQuad(d, 4, 62, 92, 70, 0.4523f, 0xFFFFFFFFu);
  End(d);
}

// Near and far planes: a long strip from in front of the near plane to beyond the far plane.
void NearFarClip(Device& d) {
  Begin(d, 0xFF000020u);
  d.SetRenderState(D3DRS_LIGHTING, 0);
  d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  auto checker = Checker(d, 32, 4, Argb(255, 255, 255, 255), Argb(255, 40, 120, 220), 0);
  d.SetTexture(0, checker.get());
  d.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  d.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  Camera(d, 0, 2, 0, 0, 1.2f, 10, 1, 40);
  d.SetVertexShader(kFvf142);
  // The road begins five units behind the eye, where w is negative. It must be cut at the near
  // plane before the divide, or those corners would land on the wrong side of the screen. It also
  // runs to 80, twice the far distance.
  const V142 road[4] = {{-3, 0, -5, 0xFFFFFFFFu, 0, 0},
                        {3, 0, -5, 0xFFFFFFFFu, 1, 0},
                        {-3, 0, 80, 0xFFFFFFFFu, 0, 20},
                        {3, 0, 80, 0xFFFFFFFFu, 1, 20}};
  Strip142(d, road);
  // A wall crossing the far plane: the part beyond it is cut away.
  const V142 wall[4] = {{-8, 4, 30, 0xFFFF6060u, 0, 0},
                        {8, 4, 50, 0xFF60FF60u, 4, 0},
                        {-8, -1, 30, 0xFFFF6060u, 0, 1},
                        {8, -1, 50, 0xFF60FF60u, 4, 1}};
  Strip142(d, wall);
  End(d);
}

// Point and spot lights with range and attenuation on a tessellated floor, plus global ambient.
void PointAndSpotLights(Device& d) {
  Begin(d, 0xFF000000u);
  Camera(d, 0, 6, -6, 0, 0, 1);
  d.SetRenderState(D3DRS_LIGHTING, 1);
  d.SetRenderState(D3DRS_AMBIENT, 0xFF101820u);
  D3DLIGHT8 point;
  point.type = D3DLIGHT_POINT;
  point.diffuse = ColourValue{1, 0.6f, 0.2f, 0};
  point.ambient = ColourValue{0.05f, 0.02f, 0, 0};
  point.position = Vector3f{-2.5f, 1.0f, 1.5f};
  // From a height of 1 a range of 3.5 reaches about 3.35 units along the floor, so the light ends
  // in a hard-edged circle instead of fading to nothing.
  point.range = 3.5f;
  // Attenuation is 1 / (0.2 + 0.3 d). Directly under the light, at d = 1, that is 2, so the red
  // channel passes 1 and must be clamped.
  point.attenuation0 = 0.2f;
  point.attenuation1 = 0.3f;
  D3DLIGHT8 spot;
  spot.type = D3DLIGHT_SPOT;
  spot.diffuse = ColourValue{0.3f, 0.7f, 1.0f, 0};
  spot.position = Vector3f{2.0f, 3.0f, 1.0f};
  spot.direction = Vector3f{0.0f, -1.0f, 0.2f};
  spot.range = 10;
  spot.attenuation0 = 1;
  // The angles are full cone widths in radians: full light within 0.25 of the axis, none beyond
  // 0.5, and a linear fade between them because falloff is 1.
  spot.theta = 0.5f;
  spot.phi = 1.0f;
  spot.falloff = 1;
  d.SetLight(0, point);
  d.LightEnable(0, true);
  // Slot 3 leaves a gap after slot 0, so the device has to go by each slot's enable flag and not
  // stop at the first unused one.
  d.SetLight(3, spot);
  d.LightEnable(3, true);
  D3DLIGHT8 off = point;  // set but never enabled: must not light anything
  off.diffuse = ColourValue{0, 1, 0, 0};
  off.range = 100;
  d.SetLight(1, off);
  Material(d, 0.9f, 0.9f, 0.9f, 1);
  d.SetTexture(0, nullptr);
  std::vector<V012> verts;
  std::vector<std::uint16_t> idx;
  // Lighting is computed per vertex, so the floor needs a fine grid for the circle and the cone to
  // show: 625 vertices, half a unit apart in x.
  const int n = 24;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      verts.push_back(V012{-6 + 12.0f * i / n, 0, -3 + 10.0f * j / n, 0, 1, 0});
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const std::uint16_t a = std::uint16_t(j * (n + 1) + i), b = std::uint16_t(a + n + 1);
      idx.insert(idx.end(),
                 {b, std::uint16_t(b + 1), a, std::uint16_t(b + 1), std::uint16_t(a + 1), a});
    }
  d.SetVertexShader(kFvf012);
  d.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<std::uint32_t>(verts.size()),
                           static_cast<std::uint32_t>(idx.size() / 3), idx.data(), false,
                           verts.data(), sizeof(V012));
  End(d);
}

// Specular highlights with a local viewer, and a format without a normal (ambient only).
void HighlightAndNoNormal(Device& d) {
  Begin(d, 0xFF102030u);
  RenderSetup(d);
  Camera(d, 0, 0, -5, 0, 0, 0);
  D3DLIGHT8 sun;
  sun.type = D3DLIGHT_DIRECTIONAL;
  sun.diffuse = ColourValue{0.8f, 0.8f, 0.8f, 0};
  sun.specular = ColourValue{1, 1, 1, 0};
  sun.ambient = ColourValue{0.1f, 0.1f, 0.1f, 0};
  sun.direction = Vector3f{-0.3f, -0.4f, 1.0f};
  d.SetLight(0, sun);
  d.LightEnable(0, true);
  d.SetRenderState(D3DRS_AMBIENT, 0xFF202020u);
  d.SetRenderState(D3DRS_SPECULARENABLE, 1);
  D3DMATERIAL8 m;
  m.diffuse = ColourValue{0.2f, 0.4f, 0.8f, 1};
  m.ambient = m.diffuse;
  m.specular = ColourValue{1, 1, 1, 1};
  m.power = 20;
  d.SetMaterial(m);
  d.SetTexture(0, nullptr);
  // With no texture bound, the texture argument counts as white, so modulating by diffuse passes
  // the lit colour through unchanged.
  d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  std::vector<V112> verts;
  std::vector<std::uint16_t> idx;
  Sphere(12, 20, &verts, &idx);
  d.SetTransform(D3DTS_WORLD, Translation(-1.1f, 0, 0));
  d.SetVertexShader(kFvf112);
  d.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<std::uint32_t>(verts.size()),
                           static_cast<std::uint32_t>(idx.size() / 3), idx.data(), false,
                           verts.data(), sizeof(V112));
  // The same sphere without normals: only ambient light (global and the light's) remains.
  d.SetRenderState(D3DRS_SPECULARENABLE, 0);
  std::vector<V142> flatVerts;
  // Vertex order is kept, so the same index list serves both spheres. The white vertex colour is a
  // probe: it must have no influence once the sources below point at the material.
  for (const V112& v : verts) flatVerts.push_back(V142{v.x, v.y, v.z, 0xFFFFFFFFu, v.u, v.v});
  d.SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  // The ambient sum of about 0.23 times the material gives roughly (12, 23, 46). Taken from the
  // white vertices instead, the sphere would be grey.
  d.SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  d.SetTransform(D3DTS_WORLD, Translation(1.1f, 0, 0));
  d.SetVertexShader(kFvf142);
  d.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<std::uint32_t>(flatVerts.size()),
                           static_cast<std::uint32_t>(idx.size() / 3), idx.data(), false,
                           flatVerts.data(), sizeof(V142));
  d.SetTransform(D3DTS_WORLD, Matrix::Identity());
  End(d);
}

// Flat against Gouraud shading on strips and fans (flat takes each triangle's first vertex).
void ShadeModes(Device& d) {
  Begin(d, 0xFF000000u);
  d.SetRenderState(D3DRS_LIGHTING, 0);
  d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d.SetTexture(0, nullptr);
  d.SetVertexShader(kFvf144);
  // Six distinct colours, so a flat triangle's colour tells which vertex supplied it; the fan's
  // white centre serves the same end.
  const std::uint32_t cols[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
  for (int mode = 0; mode < 2; ++mode) {
    d.SetRenderState(D3DRS_SHADEMODE, mode == 0 ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
    const float y = 3.0f + mode * 36;
    V144 strip[6];
    for (int i = 0; i < 6; ++i)
      strip[i] = V144{3.0f + (i / 2) * 14.0f, y + (i % 2) * 30.0f, 0.5f, 1, cols[i], 0, 0};
    d.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 4, strip, sizeof(V144));
    V144 fan[6];
    const float cx = 70, cy = y + 15;
    fan[0] = V144{cx, cy, 0.5f, 1, 0xFFFFFFFFu, 0, 0};
    for (int i = 1; i < 6; ++i) {
      const float a = -1.6f + (i - 1) * 0.8f;
      fan[i] = V144{cx + 22 * std::cos(a), cy + 15 * std::sin(a), 0.5f, 1, cols[i], 0, 0};
    }
    d.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 4, fan, sizeof(V144));
  }
  End(d);
}

// Wrap, mirror and clamp addressing, per axis, on quads with coordinates from -1 to 2.
void AddressModes(Device& d) {
  auto quads = Quadrants(d, 8);
  Begin(d, 0xFF000000u);
  d.SetRenderState(D3DRS_LIGHTING, 0);
  d.SetTexture(0, quads.get());
  d.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  d.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  const std::uint32_t modes[3] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP};
  for (int i = 0; i < 3; ++i) {
    d.SetTextureStageState(0, D3DTSS_ADDRESSU, modes[i]);
    d.SetTextureStageState(0, D3DTSS_ADDRESSV, modes[i]);
    // 24 pixels for 24 texels (-1..2 of an 8-texel texture): pixel centres at texel centres.
    ScreenQuad(d, 3.5f + i * 31.0f, 3.5f, 27.5f + i * 31.0f, 27.5f, 0.5f, 0xFFFFFFFFu, -1, -1, 2,
               2);
    // The lower row uses the next mode for u and keeps the current one for v: mirror and wrap,
    // clamp and mirror, wrap and clamp. A device that applied one setting to both axes would fail
    // here.
    d.SetTextureStageState(0, D3DTSS_ADDRESSU, modes[(i + 1) % 3]);
    d.SetTextureStageState(0, D3DTSS_ADDRESSV, modes[i]);
    d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    ScreenQuad(d, 3.5f + i * 31.0f, 38.5f, 27.5f + i * 31.0f, 62.5f, 0.5f, 0xFFFFFFFFu, -1, -1, 2,
               2);
    // Back to point filtering for the upper quad of the next column.
    d.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  }
  End(d);
}

// Filters and mip selection on receding planes: point, linear, mip none / point / linear.
void FiltersAndMips(Device& d) {
  // Each level a different tint, so the chosen level shows.
  std::unique_ptr<Texture> t;
  // The levels are filled by hand instead of by MakeTexture, whose averages would blur the tints
  // away. A 32-texel texture has six levels, matching the six tints.
  d.CreateTexture(32, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
  const std::uint32_t tints[6] = {0xFFFFFFFFu, 0xFFFF8080u, 0xFF80FF80u,
                                  0xFF8080FFu, 0xFFFFFF80u, 0xFF80FFFFu};
  for (std::uint32_t l = 0; l < t->LevelCount(); ++l) {
    D3DLOCKED_RECT r;
    t->LockRect(l, &r);
    auto* p = static_cast<std::uint32_t*>(r.bits);
    // Cells of 4, 2 and 1 texels keep the board at 8 x 8 for the first three levels; below that
    // the cell cannot shrink further. The 1 x 1 level holds just the dark colour.
    const int w = t->Width(l), cell = std::max(1, 4 >> l);
    for (int y = 0; y < w; ++y)
      for (int x = 0; x < w; ++x)
        p[y * w + x] = ((x / cell + y / cell) & 1) ? tints[l] : 0xFF202020u;
    t->UnlockRect(l);
  }
  Begin(d, 0xFF000000u);
  d.SetRenderState(D3DRS_LIGHTING, 0);
  d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d.SetTexture(0, t.get());
  Camera(d, 0, 1.5f, -1, 0, 0.0f, 6, 0.5f, 100);
  // The columns are magnification, minification and mip filter, in the order they are set below.
  const std::uint32_t configs[4][3] = {{D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE},
                                       {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE},
                                       {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT},
                                       {D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_LINEAR}};
  d.SetVertexShader(kFvf142);
  for (int i = 0; i < 4; ++i) {
    d.SetTextureStageState(0, D3DTSS_MAGFILTER, configs[i][0]);
    d.SetTextureStageState(0, D3DTSS_MINFILTER, configs[i][1]);
    d.SetTextureStageState(0, D3DTSS_MIPFILTER, configs[i][2]);
    const float x0 = -2.0f + i * 1.0f, x1 = x0 + 0.95f;
    const V142 plane[4] = {{x0, 0, 30, 0xFFFFFFFFu, 0, 24},
                           {x1, 0, 30, 0xFFFFFFFFu, 1, 24},
                           {x0, 0, 0.5f, 0xFFFFFFFFu, 0, 0},
                           {x1, 0, 0.5f, 0xFFFFFFFFu, 1, 0}};
    Strip142(d, plane);
  }
  End(d);
}

// Every blend factor as source and as destination over a striped background.
void BlendFactors(Device& d) {
  Begin(d, 0xFF000000u);
  d.SetRenderState(D3DRS_LIGHTING, 0);
  d.SetTexture(0, nullptr);
  // All quads share one depth, so draw order alone decides what lies on top.
  d.SetRenderState(D3DRS_ZENABLE, 0);
  for (int i = 0; i < 8; ++i)
    ScreenQuad(d, 0, i * 9.0f, 96, i * 9.0f + 9, 0.5f, Argb(255, 30 * i, 255 - 30 * i, 128));
  d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  for (int s = 0; s < 11; ++s) {
    for (int t = 0; t < 8; ++t) {
      // The eleven factors have consecutive values starting at D3DBLEND_ZERO, so adding s steps
      // through them.
      d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO + s);
      // Shifting the start by s gives each source factor eight of the eleven destinations, and
      // over the whole grid every destination factor turns up eight times.
      d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO + (t + s) % 11);
      // Rows are as far apart as the background stripes, so each value of t blends against one
      // stripe colour.
      const float x = 1 + s * 8.6f, y = 1 + t * 9.0f;
      ScreenQuad(d, x, y, x + 7, y + 7, 0.5f, Argb(96 + t * 20, 240, 120 + s * 10, 30));
    }
  }
  End(d);
}

// Alpha test with each compare function against a horizontal alpha ramp.
void AlphaTest(Device& d) {
  // 32 texels over 96 pixels: pixel centres fall at 1/6, 1/2 and 5/6 of a texel, never on
  // an edge, where two rasterizers may round to different texels.
  auto ramp = MakeTexture(d, 32, 1, 1, D3DFMT_A8R8G8B8,
                          [](int x, int) { return Argb(x * 8, 250, 250, 250); });
  Begin(d, 0xFF302010u);
  d.SetRenderState(D3DRS_LIGHTING, 0);
  d.SetTexture(0, ramp.get());
  d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  d.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  d.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  // Texel 16 has alpha 16 * 8 = 128, exactly the reference. D3DCMP_EQUAL therefore leaves three
  // pixels, 48 to 50; D3DCMP_LESS keeps 0 to 47 and D3DCMP_GREATEREQUAL 48 to 95.
  d.SetRenderState(D3DRS_ALPHAREF, 128);
  const std::uint32_t funcs[8] = {D3DCMP_NEVER,        D3DCMP_LESS,    D3DCMP_EQUAL,
                                  D3DCMP_LESSEQUAL,    D3DCMP_GREATER, D3DCMP_NOTEQUAL,
                                  D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS};
  for (int i = 0; i < 8; ++i) {
    d.SetRenderState(D3DRS_ALPHAFUNC, funcs[i]);
    ScreenQuad(d, -0.5f, i * 9.0f - 0.5f, 95.5f, i * 9.0f + 7.5f, 0.5f,
               Argb(255, 255, 200 - i * 20, 80 + i * 20), 0, 0, 1, 1);
  }
  End(d);
}

// Stage 0 operations with texture, diffuse and factor arguments; no texture reads as white.
void StageOperations(Device& d) {
  auto tex = MakeTexture(d, 8, 8, 1, D3DFMT_A8R8G8B8, [](int x, int y) {
    return Argb(64 + y * 24, 40 + x * 24, 200 - y * 20, 120);
  });
  Begin(d, 0xFF000000u);
  d.SetRenderState(D3DRS_LIGHTING, 0);
  // Blending over a plain background makes the alpha result visible too; without it a wrong alpha
  // operation would leave the frame unchanged.
  d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d.SetRenderState(D3DRS_TEXTUREFACTOR, 0xC0408060u);
  d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  ScreenQuad(d, 0, 0, 96, 72, 0.5f, 0xFF303848u);
  struct Case {
    std::uint32_t op, a1, a2, aop;
    bool textured;
  } cases[12] = {
      {D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, true},
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, true},
      {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, true},
      {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, true},
      {D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, true},
      {D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, true},
      {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, true},
      {D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, true},
      {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, false},
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, false},
      {D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, false},
      {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, false},
  };
  for (int i = 0; i < 12; ++i) {
    const Case& c = cases[i];
    d.SetTexture(0, c.textured ? tex.get() : nullptr);
    // Every case sets both operations and all four arguments, so nothing carries over from the
    // case before. In the untextured doubled case, diffuse (120, 160, 230) becomes (240, 255, 255)
    // after clamping.
    d.SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    d.SetTextureStageState(0, D3DTSS_COLORARG1, c.a1);
    d.SetTextureStageState(0, D3DTSS_COLORARG2, c.a2);
    d.SetTextureStageState(0, D3DTSS_ALPHAOP, c.aop);
    d.SetTextureStageState(0, D3DTSS_ALPHAARG1, c.a1);
    d.SetTextureStageState(0, D3DTSS_ALPHAARG2, c.a2);
    // 16 pixels for 8 texels, pixel centres a quarter texel from the edges.
    const float x = 4.5f + (i % 4) * 23, y = 4.5f + (i / 4) * 23;
    ScreenQuad(d, x, y, x + 16, y + 16, 0.5f, Argb(200, 120, 160, 230));
  }
  End(d);
}

// Pre-transformed pixel rectangles at integer and half-integer coordinates, and two
// triangles sharing an edge drawn with additive blending (no pixel twice, none missed).
void PixelCentres(Device& d) {
  Begin(d, 0xFF000000u);
  d.SetRenderState(D3DRS_LIGHTING, 0);
  d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d.SetTexture(0, nullptr);
  // Pixel centres are at whole coordinates, and a centre on the top or left edge counts as inside
  // while one on the bottom or right edge does not. This square covers pixels 2 to 9, the next 13
  // to 20 across, and the third 23 to 30: eight each.
  ScreenQuad(d, 2, 2, 10, 10, 0.5f, 0xFFFF0000u);
  ScreenQuad(d, 12.5f, 2.5f, 20.5f, 10.5f, 0.5f, 0xFF00FF00u);
  ScreenQuad(d, 22.49f, 2.51f, 30.51f, 10.49f, 0.5f, 0xFF0000FFu);
  // One-texel-per-pixel texture mapping: each pixel shows exactly one texel.
  auto checker = Checker(d, 8, 1, 0xFFFFFFFFu, 0xFF000000u);
  d.SetTexture(0, checker.get());
  d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  d.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  // Starting at 35.5 puts the centre of pixel 36 on the centre of the first texel, so even linear
  // filtering must give pure black and white.
  ScreenQuad(d, 35.5f, 2.5f, 43.5f, 10.5f, 0.5f, 0xFFFFFFFFu);
  d.SetTexture(0, nullptr);
  d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  // A fan of thin triangles around a centre: overlaps would show brighter, gaps black.
  V144 fan[18];
  fan[0] = V144{48.3f, 42.7f, 0.5f, 1, 0xFF606060u, 0, 0};
  // Seventeen rim points close the ring: the last, at a full turn, falls on the first. Each pixel
  // inside should receive 96 once; a pixel hit twice would show 192.
  for (int i = 1; i < 18; ++i) {
    const float a = (i - 1) * 6.2831853f / 16;
    fan[i] = V144{48.3f + 40 * std::cos(a), 42.7f + 27 * std::sin(a), 0.5f, 1, 0xFF606060u, 0, 0};
  }
  d.SetVertexShader(kFvf144);
  d.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 16, fan, sizeof(V144));
  // Transformed geometry through the viewport: a quad exactly covering the left half.
  d.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  D3DVIEWPORT8 vp{4, 60, 40, 10, 0, 1};
  d.SetViewport(vp);
  // With all three matrices at identity, positions are clip coordinates with w = 1. Here x from -1
  // to 0 maps to pixels 4 to 24, the left half of the 40-pixel viewport.
  d.SetTransform(D3DTS_PROJECTION, Matrix::Identity());
  d.SetTransform(D3DTS_VIEW, Matrix::Identity());
  d.SetTransform(D3DTS_WORLD, Matrix::Identity());
  d.SetVertexShader(kFvf142);
  const V142 half[4] = {{-1, 1, 0.5f, 0xFFFFFF00u, 0, 0},
                        {0, 1, 0.5f, 0xFFFFFF00u, 0, 0},
                        {-1, -1, 0.5f, 0xFFFF8000u, 0, 0},
                        {0, -1, 0.5f, 0xFFFF8000u, 0, 0}};
  Strip142(d, half);
  End(d);
}

}  // namespace

D3DPRESENT_PARAMETERS ConformanceParameters() {
  D3DPRESENT_PARAMETERS p;
  // Devices under comparison are created from the same parameters, so their frames have the same
  // size and can be compared pixel by pixel.
  p.backBufferWidth = kWidth;
  p.backBufferHeight = kHeight;
  p.backBufferFormat = D3DFMT_X8R8G8B8;
  p.backBufferCount = 1;
  p.windowed = true;
  // The depth buffer comes with the device; the depth scenes and the depth clear in Begin need it.
  p.enableAutoDepthStencil = true;
  p.autoDepthStencilFormat = D3DFMT_D24X8;
  return p;
}

const std::vector<ConformanceScene>& ConformanceScenes() {
  // Built on the first call and shared afterwards, so the returned reference stays valid for the
  // rest of the run. The names become test names and image file names, so each must be unique and
  // made of letters, digits and underscores; renaming one means renaming its golden image.
  static const std::vector<ConformanceScene> scenes = {
      {"sprite_facing", SpriteFacing},
      {"sprite_shadow", SpriteShadow},
      {"font_text", FontText},
      {"loading_screen", LoadingScreen},
      {"water_passes", WaterPasses},
      {"cloud_layers", CloudLayers},
      {"skinned_model", SkinnedModel},
      {"xmesh_draw", XMeshDraw},
      {"sky_box", SkyBox},
      {"cull_modes", CullModes},
      {"depth_functions", DepthFunctions},
      {"near_far_clip", NearFarClip},
      {"point_spot_lights", PointAndSpotLights},
      {"highlight_no_normal", HighlightAndNoNormal},
      {"shade_modes", ShadeModes},
      {"address_modes", AddressModes},
      {"filters_mips", FiltersAndMips},
      {"blend_factors", BlendFactors},
      {"alpha_test", AlphaTest},
      {"stage_operations", StageOperations},
      {"pixel_centres", PixelCentres},
  };
  return scenes;
}

}  // namespace testing
}  // namespace kv
