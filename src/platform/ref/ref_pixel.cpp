// Pixel stage: see ref_pixel.h.
#include "platform/ref/ref_pixel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kv {
namespace ref {

namespace {

inline int ToByte(float f) {
  if (!(f > 0.0f)) return 0;  // also NaN
  if (f >= 1.0f) return 255;
  return static_cast<int>(f * 255.0f + 0.5f);
}

// a * b / 255, rounded, for bytes.
inline int Mul8(int a, int b) {
  const int t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

inline int MulScaled(int a, int b, int scale) { return std::min(255, (a * b * scale + 127) / 255); }

inline std::int64_t FloorToInt(float f) {
  if (!(f > -1.0e12f)) return -1000000000000LL;  // also NaN
  if (f > 1.0e12f) return 1000000000000LL;
  return static_cast<std::int64_t>(std::floor(f));
}

inline int Address(std::int64_t x, int size, int mask, std::uint32_t mode) {
  if (mode == D3DTADDRESS_CLAMP) return x < 0 ? 0 : (x >= size ? size - 1 : static_cast<int>(x));
  if (mode == D3DTADDRESS_MIRROR) {
    const std::int64_t period = 2 * std::int64_t(size);
    std::int64_t m = x % period;
    if (m < 0) m += period;
    return static_cast<int>(m >= size ? period - 1 - m : m);
  }
  if (mask >= 0) return static_cast<int>(x & mask);
  std::int64_t m = x % size;
  if (m < 0) m += size;
  return static_cast<int>(m);
}

// Per-channel blend of two packed texels, f in 0..256 (weight of b).
inline std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
  const std::uint32_t g = 256 - f;
  const std::uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f + 0x00800080u) >> 8) & 0x00FF00FFu;
  const std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f + 0x00800080u) & 0xFF00FF00u;
  return rb | ag;
}

std::uint32_t SamplePoint(const TextureLevel& l, float u, float v, std::uint32_t au, std::uint32_t av) {
  const int x = Address(FloorToInt(u * l.width), l.width, l.widthMask, au);
  const int y = Address(FloorToInt(v * l.height), l.height, l.heightMask, av);
  return l.texels[std::size_t(y) * l.width + x];
}

std::uint32_t SampleLinear(const TextureLevel& l, float u, float v, std::uint32_t au, std::uint32_t av) {
  // Texel centres at (i + 0.5) / size; 8 bits of sub-texel weight.
  const std::int64_t iu = FloorToInt((u * l.width - 0.5f) * 256.0f);
  const std::int64_t iv = FloorToInt((v * l.height - 0.5f) * 256.0f);
  const std::int64_t tx = iu >> 8, ty = iv >> 8;
  const std::uint32_t fx = static_cast<std::uint32_t>(iu & 255), fy = static_cast<std::uint32_t>(iv & 255);
  const int x0 = Address(tx, l.width, l.widthMask, au), x1 = Address(tx + 1, l.width, l.widthMask, au);
  const int y0 = Address(ty, l.height, l.heightMask, av), y1 = Address(ty + 1, l.height, l.heightMask, av);
  const std::uint32_t* r0 = l.texels + std::size_t(y0) * l.width;
  const std::uint32_t* r1 = l.texels + std::size_t(y1) * l.width;
  return Lerp(Lerp(r0[x0], r0[x1], fx), Lerp(r1[x0], r1[x1], fx), fy);
}

inline std::uint32_t SampleLevel(const PixelState& s, int level, std::uint32_t filter, float u, float v) {
  const TextureLevel& l = s.levels[level];
  return filter == D3DTEXF_LINEAR ? SampleLinear(l, u, v, s.addressU, s.addressV)
                                  : SamplePoint(l, u, v, s.addressU, s.addressV);
}

// log2 to about 1e-4, from the float's bits (exact and fast).
inline float FastLog2(float x) {
  std::uint32_t bits;
  std::memcpy(&bits, &x, 4);
  const int e = static_cast<int>((bits >> 23) & 255) - 127;
  bits = (bits & 0x007FFFFFu) | 0x3F800000u;
  float m;
  std::memcpy(&m, &bits, 4);  // [1, 2)
  const float p = -1.7417939f + (2.8212026f + (-1.4699568f + (0.44717955f - 0.056570851f * m) * m) * m) * m;
  return static_cast<float>(e) + p;
}

// Sample with level of detail lod (log2 of texels per pixel).
std::uint32_t SampleTexture(const PixelState& s, float u, float v, float lod) {
  if (!s.needsLod || lod <= 0.0f) return SampleLevel(s, 0, lod <= 0.0f ? s.magFilter : s.minFilter, u, v);
  const int last = s.levelCount - 1;
  switch (s.mipFilter) {
    case D3DTEXF_POINT: {
      const int level = std::min(last, static_cast<int>(lod + 0.5f));
      return SampleLevel(s, level, s.minFilter, u, v);
    }
    case D3DTEXF_LINEAR: {
      const int level = static_cast<int>(lod);
      if (level >= last) return SampleLevel(s, last, s.minFilter, u, v);
      const std::uint32_t f = static_cast<std::uint32_t>((lod - level) * 256.0f);
      return Lerp(SampleLevel(s, level, s.minFilter, u, v), SampleLevel(s, level + 1, s.minFilter, u, v), f);
    }
    default:
      return SampleLevel(s, 0, s.minFilter, u, v);
  }
}

inline bool Compare(std::uint32_t func, float a, float b) {
  switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return a < b;
    case D3DCMP_EQUAL: return a == b;
    case D3DCMP_LESSEQUAL: return a <= b;
    case D3DCMP_GREATER: return a > b;
    case D3DCMP_NOTEQUAL: return a != b;
    case D3DCMP_GREATEREQUAL: return a >= b;
    default: return true;
  }
}

inline bool CompareInt(std::uint32_t func, int a, int b) {
  switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return a < b;
    case D3DCMP_EQUAL: return a == b;
    case D3DCMP_LESSEQUAL: return a <= b;
    case D3DCMP_GREATER: return a > b;
    case D3DCMP_NOTEQUAL: return a != b;
    case D3DCMP_GREATEREQUAL: return a >= b;
    default: return true;
  }
}

struct Rgba {
  int r, g, b, a;
};

inline Rgba Unpack(std::uint32_t c) {
  return Rgba{int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255), int(c >> 24)};
}

inline int Op(std::uint32_t op, int a1, int a2) {
  switch (op) {
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return Mul8(a1, a2);
    case D3DTOP_MODULATE2X: return MulScaled(a1, a2, 2);
    case D3DTOP_MODULATE4X: return MulScaled(a1, a2, 4);
    case D3DTOP_ADD: return std::min(255, a1 + a2);
    default: return a1;  // SELECTARG1 and operations the system never sets
  }
}

inline const Rgba& Arg(std::uint32_t arg, const Rgba& diffuse, const Rgba& tex, const Rgba& factor,
                       const Rgba& specular) {
  switch (arg & 0xF) {
    case D3DTA_TEXTURE: return tex;
    case D3DTA_TFACTOR: return factor;
    case D3DTA_SPECULAR: return specular;
    default: return diffuse;  // DIFFUSE, and CURRENT at stage 0
  }
}

// The blend factor for one channel: s/d are the source and destination channel values.
inline int Factor(std::uint32_t blend, int s, int d, int sa, int da, bool alphaChannel) {
  switch (blend) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 255;
    case D3DBLEND_SRCCOLOR: return s;
    case D3DBLEND_INVSRCCOLOR: return 255 - s;
    case D3DBLEND_SRCALPHA: return sa;
    case D3DBLEND_INVSRCALPHA: return 255 - sa;
    case D3DBLEND_DESTALPHA: return da;
    case D3DBLEND_INVDESTALPHA: return 255 - da;
    case D3DBLEND_DESTCOLOR: return d;
    case D3DBLEND_INVDESTCOLOR: return 255 - d;
    case D3DBLEND_SRCALPHASAT: return alphaChannel ? 255 : std::min(sa, 255 - da);
    default: return 255;
  }
}

inline int BlendChannel(const PixelState& s, int src, int dst, int sa, int da, bool alphaChannel) {
  const int fs = Factor(s.srcBlend, src, dst, sa, da, alphaChannel);
  const int fd = Factor(s.destBlend, src, dst, sa, da, alphaChannel);
  return std::min(255, Mul8(src, fs) + Mul8(dst, fd));
}

bool ReadsTexture(std::uint32_t op, std::uint32_t a1, std::uint32_t a2) {
  if (op == D3DTOP_DISABLE) return false;
  const bool one = (a1 & 0xF) == D3DTA_TEXTURE, two = (a2 & 0xF) == D3DTA_TEXTURE;
  if (op == D3DTOP_SELECTARG1) return one;
  if (op == D3DTOP_SELECTARG2) return two;
  return one || two;
}

}  // namespace

PixelState MakePixelState(const DeviceState& state, bool depthBuffer, bool targetHasAlpha) {
  PixelState s;
  std::memset(&s, 0, sizeof s);  // padding too: states are compared bytewise
  const Texture* tex = state.textures[0];
  s.hasTexture = tex != nullptr && tex->LevelCount() > 0;
  if (s.hasTexture) {
    s.alphaOr = tex->HasAlpha() ? 0u : 0xFF000000u;
    s.levelCount = static_cast<int>(std::min<std::uint32_t>(tex->LevelCount(), kMaxLevels));
    for (int i = 0; i < s.levelCount; ++i) {
      TextureLevel& l = s.levels[i];
      l.texels = tex->Texels(i);
      l.width = static_cast<int>(tex->Width(i));
      l.height = static_cast<int>(tex->Height(i));
      l.widthMask = (l.width & (l.width - 1)) == 0 ? l.width - 1 : -1;
      l.heightMask = (l.height & (l.height - 1)) == 0 ? l.height - 1 : -1;
    }
  }
  s.magFilter = state.Tss(0, D3DTSS_MAGFILTER);
  s.minFilter = state.Tss(0, D3DTSS_MINFILTER);
  s.mipFilter = s.levelCount > 1 ? state.Tss(0, D3DTSS_MIPFILTER) : D3DTEXF_NONE;
  s.addressU = state.Tss(0, D3DTSS_ADDRESSU);
  s.addressV = state.Tss(0, D3DTSS_ADDRESSV);
  s.needsLod = s.mipFilter != D3DTEXF_NONE || s.magFilter != s.minFilter;
  s.colourOp = state.Tss(0, D3DTSS_COLOROP);
  s.colourArg1 = state.Tss(0, D3DTSS_COLORARG1);
  s.colourArg2 = state.Tss(0, D3DTSS_COLORARG2);
  s.alphaOp = state.Tss(0, D3DTSS_ALPHAOP);
  s.alphaArg1 = state.Tss(0, D3DTSS_ALPHAARG1);
  s.alphaArg2 = state.Tss(0, D3DTSS_ALPHAARG2);
  if (s.colourOp == D3DTOP_DISABLE) s.alphaOp = D3DTOP_DISABLE;  // the whole stage is off
  s.textureFactor = state.Rs(D3DRS_TEXTUREFACTOR);
  s.usesTexture = s.hasTexture && (ReadsTexture(s.colourOp, s.colourArg1, s.colourArg2) ||
                                   ReadsTexture(s.alphaOp, s.alphaArg1, s.alphaArg2));
  s.addSpecular = state.Rs(D3DRS_SPECULARENABLE) != 0;
  s.alphaTest = state.Rs(D3DRS_ALPHATESTENABLE) != 0;
  s.alphaFunc = state.Rs(D3DRS_ALPHAFUNC);
  s.alphaRef = state.Rs(D3DRS_ALPHAREF) & 255;
  s.depthTest = depthBuffer && state.Rs(D3DRS_ZENABLE) != D3DZB_FALSE;
  s.depthWrite = s.depthTest && state.Rs(D3DRS_ZWRITEENABLE) != 0;
  s.depthFunc = state.Rs(D3DRS_ZFUNC);
  s.blend = state.Rs(D3DRS_ALPHABLENDENABLE) != 0;
  s.srcBlend = state.Rs(D3DRS_SRCBLEND);
  s.destBlend = state.Rs(D3DRS_DESTBLEND);
  if (s.blend && s.srcBlend == D3DBLEND_ONE && s.destBlend == D3DBLEND_ZERO) s.blend = false;
  s.targetHasAlpha = targetHasAlpha;
  return s;
}

void ShadeSpan(const RasterTriangle& t, const PixelState& s, int y, int x0, int x1,
               const SpanTarget& target) {
  const float zRow = t.z.RowBase(y), zdx = t.z.dx;
  const float qRow = t.q.RowBase(y), qdx = t.q.dx;
  float row[kAttrCount], dx[kAttrCount];
  for (int i = 0; i < kAttrCount; ++i) {
    row[i] = t.attr[i].RowBase(y);
    dx[i] = t.attr[i].dx;
  }
  const Rgba factor = Unpack(s.textureFactor);
  Rgba diffuse{255, 255, 255, 255}, specular{0, 0, 0, 0};
  if (t.flat) {
    diffuse = Rgba{ToByte(t.flatColour[0]), ToByte(t.flatColour[1]), ToByte(t.flatColour[2]),
                   ToByte(t.flatColour[3])};
    specular = Rgba{ToByte(t.flatColour[4]), ToByte(t.flatColour[5]), ToByte(t.flatColour[6]), 0};
  }
  const bool sampling = s.usesTexture;
  // Level of detail: constant over the triangle when it is affine in screen space.
  float constLod = 0.0f;
  if (sampling && s.needsLod && !t.perspective) {
    const float w0 = static_cast<float>(s.levels[0].width), h0 = static_cast<float>(s.levels[0].height);
    const float ux = t.attr[kTexU].dx * w0, vx = t.attr[kTexV].dx * h0;
    const float uy = t.attr[kTexU].dy * w0, vy = t.attr[kTexV].dy * h0;
    const float r2 = std::max(ux * ux + vx * vx, uy * uy + vy * vy);
    constLod = r2 > 1e-20f ? 0.5f * FastLog2(r2) : -64.0f;
  }
  std::uint32_t* colour = target.colour;
  float* depth = target.depth;

  for (int x = x0; x <= x1; ++x) {
    const float fx = static_cast<float>(x);
    float z = zRow + zdx * fx;
    z = z < 0.0f ? 0.0f : (z > 1.0f ? 1.0f : z);
    if (s.depthTest && !Compare(s.depthFunc, z, depth[x])) continue;
    float w = 1.0f;
    if (t.perspective) {
      float q = qRow + qdx * fx;
      if (!(q > 1e-30f)) q = 1e-30f;
      w = 1.0f / q;
    }
    if (!t.flat) {
      diffuse.r = ToByte((row[kDiffR] + dx[kDiffR] * fx) * w);
      diffuse.g = ToByte((row[kDiffG] + dx[kDiffG] * fx) * w);
      diffuse.b = ToByte((row[kDiffB] + dx[kDiffB] * fx) * w);
      diffuse.a = ToByte((row[kDiffA] + dx[kDiffA] * fx) * w);
      if (s.addSpecular) {
        specular.r = ToByte((row[kSpecR] + dx[kSpecR] * fx) * w);
        specular.g = ToByte((row[kSpecG] + dx[kSpecG] * fx) * w);
        specular.b = ToByte((row[kSpecB] + dx[kSpecB] * fx) * w);
      }
    }
    Rgba tex{255, 255, 255, 255};
    if (sampling) {
      const float u = (row[kTexU] + dx[kTexU] * fx) * w;
      const float v = (row[kTexV] + dx[kTexV] * fx) * w;
      float lod = constLod;
      if (s.needsLod && t.perspective) {
        // d(U/q)/dx = (dU/dx - u dq/dx) / q, in texels of level 0.
        const float w0 = static_cast<float>(s.levels[0].width), h0 = static_cast<float>(s.levels[0].height);
        const float ux = (dx[kTexU] - u * qdx) * w * w0, vx = (dx[kTexV] - v * qdx) * w * h0;
        const float uy = (t.attr[kTexU].dy - u * t.q.dy) * w * w0;
        const float vy = (t.attr[kTexV].dy - v * t.q.dy) * w * h0;
        const float r2 = std::max(ux * ux + vx * vx, uy * uy + vy * vy);
        lod = r2 > 1e-20f ? 0.5f * FastLog2(r2) : -64.0f;
      }
      tex = Unpack(SampleTexture(s, u, v, lod) | s.alphaOr);
    }
    Rgba out;
    if (s.colourOp == D3DTOP_DISABLE) {
      out = diffuse;
    } else {
      const Rgba& c1 = Arg(s.colourArg1, diffuse, tex, factor, specular);
      const Rgba& c2 = Arg(s.colourArg2, diffuse, tex, factor, specular);
      out.r = Op(s.colourOp, c1.r, c2.r);
      out.g = Op(s.colourOp, c1.g, c2.g);
      out.b = Op(s.colourOp, c1.b, c2.b);
      if (s.alphaOp == D3DTOP_DISABLE) {
        out.a = diffuse.a;
      } else {
        out.a = Op(s.alphaOp, Arg(s.alphaArg1, diffuse, tex, factor, specular).a,
                   Arg(s.alphaArg2, diffuse, tex, factor, specular).a);
      }
    }
    if (s.addSpecular) {
      out.r = std::min(255, out.r + specular.r);
      out.g = std::min(255, out.g + specular.g);
      out.b = std::min(255, out.b + specular.b);
    }
    if (s.alphaTest && !CompareInt(s.alphaFunc, out.a, static_cast<int>(s.alphaRef))) continue;
    if (s.blend) {
      const Rgba d = Unpack(colour[x]);
      const int da = s.targetHasAlpha ? d.a : 255;
      out = Rgba{BlendChannel(s, out.r, d.r, out.a, da, false), BlendChannel(s, out.g, d.g, out.a, da, false),
                 BlendChannel(s, out.b, d.b, out.a, da, false), BlendChannel(s, out.a, da, out.a, da, true)};
    }
    const int a = s.targetHasAlpha ? out.a : 255;
    colour[x] = (std::uint32_t(a) << 24) | (std::uint32_t(out.r) << 16) | (std::uint32_t(out.g) << 8) |
                std::uint32_t(out.b);
    if (s.depthWrite) depth[x] = z;
  }
}

}  // namespace ref
}  // namespace kv
