// Pixel stage: see ref_pixel.h.
#include "platform/ref/ref_pixel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ref/ref_math.h"
#include "platform/ref/ref_simd.h"

namespace kv {
namespace ref {

namespace {

inline int ToByte(float f) {
  if (!(f > 0.0f)) return 0;  // also NaN
  if (f >= 1.0f) return 255;
  return static_cast<int>(f * 255.0f + 0.5f);
}

// floor(f) for texel coordinates; absurd values (and NaN) are pinned at +-2^30.
inline std::int64_t FloorToInt(float f) {
  if (!(f > -1073741824.0f)) return -1073741824LL;
  if (f > 1073741824.0f) return 1073741824LL;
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
  const std::uint32_t rb =
      (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f + 0x00800080u) >> 8) & 0x00FF00FFu;
  const std::uint32_t ag =
      (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f + 0x00800080u) & 0xFF00FF00u;
  return rb | ag;
}

std::uint32_t SamplePoint(const TextureLevel& l, float u, float v, std::uint32_t au,
                          std::uint32_t av) {
  const int x = Address(FloorToInt(u * l.width), l.width, l.widthMask, au);
  const int y = Address(FloorToInt(v * l.height), l.height, l.heightMask, av);
  return l.texels[std::size_t(y) * l.width + x];
}

std::uint32_t SampleLinear(const TextureLevel& l, float u, float v, std::uint32_t au,
                           std::uint32_t av) {
  // Texel centres at (i + 0.5) / size; 8 bits of sub-texel weight.
  const std::int64_t iu = FloorToInt((u * l.width - 0.5f) * 256.0f);
  const std::int64_t iv = FloorToInt((v * l.height - 0.5f) * 256.0f);
  const std::int64_t tx = iu >> 8, ty = iv >> 8;
  const std::uint32_t fx = static_cast<std::uint32_t>(iu & 255),
                      fy = static_cast<std::uint32_t>(iv & 255);
  const int x0 = Address(tx, l.width, l.widthMask, au),
            x1 = Address(tx + 1, l.width, l.widthMask, au);
  const int y0 = Address(ty, l.height, l.heightMask, av),
            y1 = Address(ty + 1, l.height, l.heightMask, av);
  const std::uint32_t* r0 = l.texels + std::size_t(y0) * l.width;
  const std::uint32_t* r1 = l.texels + std::size_t(y1) * l.width;
  return Lerp(Lerp(r0[x0], r0[x1], fx), Lerp(r1[x0], r1[x1], fx), fy);
}

// Bilinear sample with wrap addressing on a power-of-two level: the common case.
inline std::uint32_t SampleLinearWrap(const TextureLevel& l, float u, float v) {
  const std::int64_t iu = FloorToInt((u * l.widthF - 0.5f) * 256.0f);
  const std::int64_t iv = FloorToInt((v * l.heightF - 0.5f) * 256.0f);
  const int tx = static_cast<int>(iu >> 8), ty = static_cast<int>(iv >> 8);
  const std::uint32_t fx = static_cast<std::uint32_t>(iu & 255),
                      fy = static_cast<std::uint32_t>(iv & 255);
  const int x0 = tx & l.widthMask, x1 = (tx + 1) & l.widthMask;
  const std::uint32_t* r0 = l.texels + std::size_t(ty & l.heightMask) * l.width;
  const std::uint32_t* r1 = l.texels + std::size_t((ty + 1) & l.heightMask) * l.width;
  return Lerp(Lerp(r0[x0], r0[x1], fx), Lerp(r1[x0], r1[x1], fx), fy);
}

inline std::uint32_t SampleLevel(const PixelState& s, int level, std::uint32_t filter, float u,
                                 float v) {
  const TextureLevel& l = s.levels[level];
  if (filter != D3DTEXF_LINEAR) return SamplePoint(l, u, v, s.addressU, s.addressV);
  if (s.wrapBoth && l.widthMask >= 0 && l.heightMask >= 0) return SampleLinearWrap(l, u, v);
  return SampleLinear(l, u, v, s.addressU, s.addressV);
}

// DetLog2 (ref_math.h) on four lanes, to about 1e-6, from the floats' bits and a short
// series (no library call).
inline F4 FastLog2x4(F4 x) {
  I4 bits;
  std::memcpy(&bits, &x, 16);
  I4 e = ((bits >> 23) & SplatI(255)) - SplatI(127);
  bits = (bits & SplatI(0x007FFFFF)) | SplatI(0x3F800000);
  F4 m;
  std::memcpy(&m, &bits, 16);
  const I4 big = m > Splat(1.41421356f);
  m = Select(big, m * Splat(0.5f), m);
  e = e - big;  // big lanes are -1
  const F4 t = (m - Splat(1.0f)) / (m + Splat(1.0f)), t2 = t * t;
  const F4 ln =
      Splat(2.0f) * t *
      (Splat(1.0f) + t2 * (Splat(1.0f / 3) + t2 * (Splat(1.0f / 5) + t2 * Splat(1.0f / 7))));
  return ToFloat(e) + ln * Splat(1.44269504f);
}

// Sample with level of detail lod (log2 of texels per pixel).
std::uint32_t SampleTexture(const PixelState& s, float u, float v, float lod) {
  if (!s.needsLod || lod <= 0.0f)
    return SampleLevel(s, 0, lod <= 0.0f ? s.magFilter : s.minFilter, u, v);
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
      return Lerp(SampleLevel(s, level, s.minFilter, u, v),
                  SampleLevel(s, level + 1, s.minFilter, u, v), f);
    }
    default:
      return SampleLevel(s, 0, s.minFilter, u, v);
  }
}

// Depth values are floats, alpha values integers; the test is the same.
template <typename T>
inline bool Compare(std::uint32_t func, T a, T b) {
  switch (func) {
    case D3DCMP_NEVER:
      return false;
    case D3DCMP_LESS:
      return a < b;
    case D3DCMP_EQUAL:
      return a == b;
    case D3DCMP_LESSEQUAL:
      return a <= b;
    case D3DCMP_GREATER:
      return a > b;
    case D3DCMP_NOTEQUAL:
      return a != b;
    case D3DCMP_GREATEREQUAL:
      return a >= b;
    default:
      return true;
  }
}

inline bool CompareInt(std::uint32_t func, int a, int b) { return Compare<int>(func, a, b); }

// The blend factor for one channel: s/d are the source and destination channel values.
inline int Factor(std::uint32_t blend, int s, int d, int sa, int da, bool alphaChannel) {
  switch (blend) {
    case D3DBLEND_ZERO:
      return 0;
    case D3DBLEND_ONE:
      return 255;
    case D3DBLEND_SRCCOLOR:
      return s;
    case D3DBLEND_INVSRCCOLOR:
      return 255 - s;
    case D3DBLEND_SRCALPHA:
      return sa;
    case D3DBLEND_INVSRCALPHA:
      return 255 - sa;
    case D3DBLEND_DESTALPHA:
      return da;
    case D3DBLEND_INVDESTALPHA:
      return 255 - da;
    case D3DBLEND_DESTCOLOR:
      return d;
    case D3DBLEND_INVDESTCOLOR:
      return 255 - d;
    case D3DBLEND_SRCALPHASAT:
      return alphaChannel ? 255 : std::min(sa, 255 - da);
    default:
      return 255;
  }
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
      l.widthF = static_cast<float>(l.width);
      l.heightF = static_cast<float>(l.height);
    }
  }
  s.magFilter = state.Tss(0, D3DTSS_MAGFILTER);
  s.minFilter = state.Tss(0, D3DTSS_MINFILTER);
  s.mipFilter = s.levelCount > 1 ? state.Tss(0, D3DTSS_MIPFILTER) : D3DTEXF_NONE;
  s.addressU = state.Tss(0, D3DTSS_ADDRESSU);
  s.addressV = state.Tss(0, D3DTSS_ADDRESSV);
  s.wrapBoth = s.addressU == D3DTADDRESS_WRAP && s.addressV == D3DTADDRESS_WRAP;
  s.needsLod = s.mipFilter != D3DTEXF_NONE || s.magFilter != s.minFilter;
  // Addressing on vectors needs power-of-two sizes for wrap and mirror (clamp takes any).
  auto known = [](std::uint32_t m) {
    return m == D3DTADDRESS_WRAP || m == D3DTADDRESS_MIRROR || m == D3DTADDRESS_CLAMP;
  };
  s.trilinearFast = s.hasTexture && s.mipFilter == D3DTEXF_LINEAR &&
                    s.minFilter == D3DTEXF_LINEAR && s.magFilter == D3DTEXF_LINEAR;
  for (int i = 0; i < s.levelCount; ++i) {
    TextureLevel& l = s.levels[i];
    l.fastAddress = known(s.addressU) && known(s.addressV) &&
                    (s.addressU == D3DTADDRESS_CLAMP || l.widthMask >= 0) &&
                    (s.addressV == D3DTADDRESS_CLAMP || l.heightMask >= 0);
    if (!l.fastAddress) s.trilinearFast = false;
  }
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

namespace {

constexpr int kBatch = 64;

inline std::uint32_t Pack(int a, int r, int g, int b) {
  return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) |
         std::uint32_t(b);
}

// x / 255 rounded, for x up to 2 * 255 * 255.
inline int Div255(int x) {
  return (x + 127) / 255;
}

// The same rounding on the two 16-bit lanes of a word (each lane at most 255 * 255).
inline std::uint32_t Div255Lanes(std::uint32_t x) {
  const std::uint32_t t = x + 0x00800080u;
  return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

inline int Channel(std::uint32_t c, int shift) {
  return static_cast<int>((c >> shift) & 255);
}

template <std::uint32_t Op>
inline int ApplyOp(int a, int b) {
  switch (Op) {
    case D3DTOP_SELECTARG2:
      return b;
    case D3DTOP_MODULATE:
      return Div255(a * b);
    case D3DTOP_MODULATE2X:
      return std::min(255, Div255(2 * a * b));
    case D3DTOP_MODULATE4X:
      return std::min(255, Div255(4 * a * b));
    case D3DTOP_ADD:
      return std::min(255, a + b);
    default:
      return a;
  }
}

template <std::uint32_t Op>
void ColourLoop(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int n) {
  for (int i = 0; i < n; ++i) {
    const std::uint32_t x = a[i], y = b[i];
    out[i] =
        Pack(0, ApplyOp<Op>(Channel(x, 16), Channel(y, 16)),
             ApplyOp<Op>(Channel(x, 8), Channel(y, 8)), ApplyOp<Op>(Channel(x, 0), Channel(y, 0)));
  }
}

template <std::uint32_t Op>
void AlphaLoop(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int n) {
  for (int i = 0; i < n; ++i)
    out[i] |= std::uint32_t(ApplyOp<Op>(Channel(a[i], 24), Channel(b[i], 24))) << 24;
}

void RunColourOp(std::uint32_t op, const std::uint32_t* a, const std::uint32_t* b,
                 std::uint32_t* out, int n) {
  switch (op) {
    case D3DTOP_SELECTARG2:
      for (int i = 0; i < n; ++i) out[i] = b[i] & 0x00FFFFFFu;
      break;
    case D3DTOP_MODULATE:
      // Two pixels at a time on 16-bit lanes; odd counts leave one for the scalar loop.
      for (int i = 0; i + 1 < n; i += 2) Modulate2(a + i, b + i, out + i);
      for (int i = 0; i + 1 < n; i += 2) out[i] &= 0x00FFFFFFu, out[i + 1] &= 0x00FFFFFFu;
      if (n & 1) ColourLoop<D3DTOP_MODULATE>(a + n - 1, b + n - 1, out + n - 1, 1);
      break;
    case D3DTOP_MODULATE2X:
    case D3DTOP_MODULATE4X: {
      // min(255, (s a b + 127) / 255) on float lanes: every value is an exact integer
      // below 2^24 and the division is rounded correctly, so truncation gives the floor.
      const F4 scale = Splat(op == D3DTOP_MODULATE2X ? 2.0f : 4.0f);
      int i = 0;
      for (; i + 4 <= n; i += 4) {
        U4 ua, ub;
        std::memcpy(&ua, a + i, 16);
        std::memcpy(&ub, b + i, 16);
        U4 result = U4{0, 0, 0, 0};
        for (int shift = 0; shift <= 16; shift += 8) {
          const F4 ca = ToFloat(I4((ua >> shift) & 255u)), cb = ToFloat(I4((ub >> shift) & 255u));
          I4 c = Truncate((ca * cb * scale + Splat(127.0f)) / Splat(255.0f));
          c = c > SplatI(255) ? SplatI(255) : c;
          result |= U4(c) << shift;
        }
        Store(out + i, result);
      }
      if (op == D3DTOP_MODULATE2X)
        ColourLoop<D3DTOP_MODULATE2X>(a + i, b + i, out + i, n - i);
      else
        ColourLoop<D3DTOP_MODULATE4X>(a + i, b + i, out + i, n - i);
      break;
    }
    case D3DTOP_ADD:
      ColourLoop<D3DTOP_ADD>(a, b, out, n);
      break;
    default:
      for (int i = 0; i < n; ++i) out[i] = a[i] & 0x00FFFFFFu;
      break;  // SELECTARG1 and the rest
  }
}

void RunAlphaOp(std::uint32_t op, const std::uint32_t* a, const std::uint32_t* b,
                std::uint32_t* out, int n) {
  switch (op) {
    case D3DTOP_SELECTARG2:
      for (int i = 0; i < n; ++i) out[i] |= b[i] & 0xFF000000u;
      break;
    case D3DTOP_MODULATE: {
      std::uint32_t m[2];
      for (int i = 0; i + 1 < n; i += 2) {
        Modulate2(a + i, b + i, m);
        out[i] |= m[0] & 0xFF000000u;
        out[i + 1] |= m[1] & 0xFF000000u;
      }
      if (n & 1) AlphaLoop<D3DTOP_MODULATE>(a + n - 1, b + n - 1, out + n - 1, 1);
      break;
    }
    case D3DTOP_MODULATE2X:
      AlphaLoop<D3DTOP_MODULATE2X>(a, b, out, n);
      break;
    case D3DTOP_MODULATE4X:
      AlphaLoop<D3DTOP_MODULATE4X>(a, b, out, n);
      break;
    case D3DTOP_ADD:
      AlphaLoop<D3DTOP_ADD>(a, b, out, n);
      break;
    default:
      for (int i = 0; i < n; ++i) out[i] |= a[i] & 0xFF000000u;
      break;
  }
}

// FloorToInt on four lanes (the same clamping, the same results).
inline I4 FloorToInt4(F4 f) {
  const F4 lo = Splat(-1073741824.0f), hi = Splat(1073741824.0f);
  f = Select(f > lo, f, lo);
  f = Select(f > hi, hi, f);
  const I4 t = Truncate(f);
  return t + (ToFloat(t) > f);  // true lanes are -1
}

// Address() on four lanes, for the cases TextureLevel::fastAddress allows.
inline I4 Address4(I4 x, int size, int mask, std::uint32_t mode) {
  if (mode == D3DTADDRESS_CLAMP) {
    x = x < SplatI(0) ? SplatI(0) : x;
    return x > SplatI(size - 1) ? SplatI(size - 1) : x;
  }
  if (mode == D3DTADDRESS_MIRROR) {
    const I4 m = x & SplatI(2 * size - 1);
    return m >= SplatI(size) ? SplatI(2 * size - 1) - m : m;
  }
  return x & SplatI(mask);
}

// SampleLinear for four pixels of one level: addressing on vectors, fetches one by one.
inline void SampleLinear4(const TextureLevel& l, std::uint32_t au, std::uint32_t av, const float* u,
                          const float* v, std::uint32_t* out) {
  const I4 iu = FloorToInt4((Load(u) * Splat(l.widthF) - Splat(0.5f)) * Splat(256.0f));
  const I4 iv = FloorToInt4((Load(v) * Splat(l.heightF) - Splat(0.5f)) * Splat(256.0f));
  const I4 tx = iu >> 8, ty = iv >> 8;
  const I4 fx = iu & SplatI(255), fy = iv & SplatI(255);
  const I4 x0 = Address4(tx, l.width, l.widthMask, au),
           x1 = Address4(tx + 1, l.width, l.widthMask, au);
  const I4 r0 = Address4(ty, l.height, l.heightMask, av) * SplatI(l.width);
  const I4 r1 = Address4(ty + 1, l.height, l.heightMask, av) * SplatI(l.width);
  const std::uint32_t* t = l.texels;
  std::uint32_t t00[4], t10[4], t01[4], t11[4], top[4], bottom[4];
  for (int k = 0; k < 4; ++k) {
    t00[k] = t[r0[k] + x0[k]];
    t10[k] = t[r0[k] + x1[k]];
    t01[k] = t[r1[k] + x0[k]];
    t11[k] = t[r1[k] + x1[k]];
  }
  for (int k = 0; k < 4; k += 2) {
    const std::uint32_t f0 = static_cast<std::uint32_t>(fx[k]),
                        f1 = static_cast<std::uint32_t>(fx[k + 1]);
    Lerp2(t00 + k, t10 + k, f0, f1, top + k);
    Lerp2(t01 + k, t11 + k, f0, f1, bottom + k);
    Lerp2(top + k, bottom + k, static_cast<std::uint32_t>(fy[k]),
          static_cast<std::uint32_t>(fy[k + 1]), out + k);
  }
}

// Address4 with a size and mask per lane.
inline I4 Address4(I4 x, I4 size, I4 mask, std::uint32_t mode) {
  if (mode == D3DTADDRESS_CLAMP) {
    x = x < SplatI(0) ? SplatI(0) : x;
    return x > size - 1 ? size - 1 : x;
  }
  if (mode == D3DTADDRESS_MIRROR) {
    const I4 m = x & (size + size - 1);
    return m >= size ? size + size - 1 - m : m;
  }
  return x & mask;
}

// SampleLinear4 where each of the four pixels reads its own level.
inline void SampleLinear4Mixed(const PixelState& s, const int* level, const float* u,
                               const float* v, std::uint32_t* out) {
  const TextureLevel* l[4] = {&s.levels[level[0]], &s.levels[level[1]], &s.levels[level[2]],
                              &s.levels[level[3]]};
  const F4 wf = {l[0]->widthF, l[1]->widthF, l[2]->widthF, l[3]->widthF};
  const F4 hf = {l[0]->heightF, l[1]->heightF, l[2]->heightF, l[3]->heightF};
  const I4 w = {l[0]->width, l[1]->width, l[2]->width, l[3]->width};
  const I4 h = {l[0]->height, l[1]->height, l[2]->height, l[3]->height};
  const I4 wm = {l[0]->widthMask, l[1]->widthMask, l[2]->widthMask, l[3]->widthMask};
  const I4 hm = {l[0]->heightMask, l[1]->heightMask, l[2]->heightMask, l[3]->heightMask};
  const I4 iu = FloorToInt4((Load(u) * wf - Splat(0.5f)) * Splat(256.0f));
  const I4 iv = FloorToInt4((Load(v) * hf - Splat(0.5f)) * Splat(256.0f));
  const I4 tx = iu >> 8, ty = iv >> 8;
  const I4 fx = iu & SplatI(255), fy = iv & SplatI(255);
  const I4 x0 = Address4(tx, w, wm, s.addressU), x1 = Address4(tx + 1, w, wm, s.addressU);
  const I4 r0 = Address4(ty, h, hm, s.addressV) * w, r1 = Address4(ty + 1, h, hm, s.addressV) * w;
  std::uint32_t t00[4], t10[4], t01[4], t11[4], top[4], bottom[4];
  for (int k = 0; k < 4; ++k) {
    const std::uint32_t* t = l[k]->texels;
    t00[k] = t[r0[k] + x0[k]];
    t10[k] = t[r0[k] + x1[k]];
    t01[k] = t[r1[k] + x0[k]];
    t11[k] = t[r1[k] + x1[k]];
  }
  for (int k = 0; k < 4; k += 2) {
    const std::uint32_t f0 = static_cast<std::uint32_t>(fx[k]),
                        f1 = static_cast<std::uint32_t>(fx[k + 1]);
    Lerp2(t00 + k, t10 + k, f0, f1, top + k);
    Lerp2(t01 + k, t11 + k, f0, f1, bottom + k);
    Lerp2(top + k, bottom + k, static_cast<std::uint32_t>(fy[k]),
          static_cast<std::uint32_t>(fy[k + 1]), out + k);
  }
}

// SampleTexture for linear filters and linear mip-mapping, unrolled.
void Trilinear(const PixelState& s, const float* u, const float* v, const float* lods, int n,
               std::uint32_t* out) {
  const int last = s.levelCount - 1;
  auto one = [&](int i) {
    const float lod = lods[i];
    std::uint32_t c;
    if (lod <= 0.0f) {
      c = SampleLinear(s.levels[0], u[i], v[i], s.addressU, s.addressV);
    } else {
      const int level = static_cast<int>(lod);
      if (level >= last) {
        c = SampleLinear(s.levels[last], u[i], v[i], s.addressU, s.addressV);
      } else {
        const std::uint32_t f = static_cast<std::uint32_t>((lod - level) * 256.0f);
        c = Lerp(SampleLinear(s.levels[level], u[i], v[i], s.addressU, s.addressV),
                 SampleLinear(s.levels[level + 1], u[i], v[i], s.addressU, s.addressV), f);
      }
    }
    out[i] = c | s.alphaOr;
  };
  int i = 0;
  // Groups of four pixels on the same pair of levels (the usual case) go four-wide.
  for (; i + 4 <= n; i += 4) {
    int levels[4];
    for (int k = 0; k < 4; ++k) {
      const float lod = lods[i + k];
      levels[k] = lod <= 0.0f ? -1 : std::min(last, static_cast<int>(lod));
    }
    if (levels[0] != levels[1] || levels[0] != levels[2] || levels[0] != levels[3]) {
      // Lanes on different levels: each blends its own pair (a single level blends with
      // itself at weight 0, which leaves it unchanged).
      int a[4], b[4];
      std::uint32_t f[4], sa[4], sb[4];
      for (int k = 0; k < 4; ++k) {
        const float lod = lods[i + k];
        if (levels[k] < 0 || levels[k] >= last) {
          a[k] = b[k] = levels[k] < 0 ? 0 : last;
          f[k] = 0;
        } else {
          a[k] = levels[k];
          b[k] = levels[k] + 1;
          f[k] = static_cast<std::uint32_t>((lod - levels[k]) * 256.0f);
        }
      }
      SampleLinear4Mixed(s, a, u + i, v + i, sa);
      SampleLinear4Mixed(s, b, u + i, v + i, sb);
      Lerp2(sa, sb, f[0], f[1], out + i);
      Lerp2(sa + 2, sb + 2, f[2], f[3], out + i + 2);
      for (int k = 0; k < 4; ++k) out[i + k] |= s.alphaOr;
      continue;
    }
    const int level = levels[0];
    if (level < 0 || level >= last) {
      SampleLinear4(s.levels[level < 0 ? 0 : last], s.addressU, s.addressV, u + i, v + i, out + i);
    } else {
      std::uint32_t a[4], b[4];
      SampleLinear4(s.levels[level], s.addressU, s.addressV, u + i, v + i, a);
      SampleLinear4(s.levels[level + 1], s.addressU, s.addressV, u + i, v + i, b);
      std::uint32_t f[4];
      for (int k = 0; k < 4; ++k) f[k] = static_cast<std::uint32_t>((lods[i + k] - level) * 256.0f);
      Lerp2(a, b, f[0], f[1], out + i);
      Lerp2(a + 2, b + 2, f[2], f[3], out + i + 2);
    }
    for (int k = 0; k < 4; ++k) out[i + k] |= s.alphaOr;
  }
  for (; i < n; ++i) one(i);
}

void SampleBatch(const RasterTriangle& t, const PixelState& s, const float* u, const float* v,
                 const float* w, int n, float constLod, std::uint32_t* out) {
  if (s.needsLod && t.perspective) {
    const float w0 = static_cast<float>(s.levels[0].width),
                h0 = static_cast<float>(s.levels[0].height);
    const float udx = t.attr[kTexU].dx, vdx = t.attr[kTexV].dx, udy = t.attr[kTexU].dy,
                vdy = t.attr[kTexV].dy;
    const float qdx = t.q.dx, qdy = t.q.dy;
    float lods[kBatch];
    for (int i = 0; i < n; i += 4) {
      // d(U/q)/dx = (dU/dx - u dq/dx) / q, in texels of level 0.
      const F4 uu = Load(u + i), vv = Load(v + i), ww = Load(w + i);
      const F4 ux = (Splat(udx) - uu * Splat(qdx)) * ww * Splat(w0),
               vx = (Splat(vdx) - vv * Splat(qdx)) * ww * Splat(h0);
      const F4 uy = (Splat(udy) - uu * Splat(qdy)) * ww * Splat(w0),
               vy = (Splat(vdy) - vv * Splat(qdy)) * ww * Splat(h0);
      const F4 rx = ux * ux + vx * vx, ry = uy * uy + vy * vy;
      const F4 r2 = Select(rx > ry, rx, ry);
      const F4 lod = Select(r2 > Splat(1e-20f), Splat(0.5f) * FastLog2x4(r2), Splat(-64.0f));
      Store(lods + i, lod);
    }
    if (s.trilinearFast) {
      Trilinear(s, u, v, lods, n, out);
      return;
    }
    for (int i = 0; i < n; ++i) out[i] = SampleTexture(s, u[i], v[i], lods[i]) | s.alphaOr;
    return;
  }
  // One level and filter for the whole batch.
  int level = 0;
  std::uint32_t filter = s.magFilter;
  if (s.needsLod && constLod > 0.0f) {
    filter = s.minFilter;
    const int last = s.levelCount - 1;
    if (s.mipFilter == D3DTEXF_POINT) {
      level = std::min(last, static_cast<int>(constLod + 0.5f));
    } else if (s.mipFilter == D3DTEXF_LINEAR) {
      if (s.trilinearFast) {
        float lods[kBatch];
        for (int i = 0; i < n; ++i) lods[i] = constLod;
        Trilinear(s, u, v, lods, n, out);
        return;
      }
      for (int i = 0; i < n; ++i) out[i] = SampleTexture(s, u[i], v[i], constLod) | s.alphaOr;
      return;
    }
  }
  const TextureLevel& l = s.levels[level];
  int i = 0;
  if (filter == D3DTEXF_LINEAR && l.fastAddress) {
    for (; i + 4 <= n; i += 4) {
      SampleLinear4(l, s.addressU, s.addressV, u + i, v + i, out + i);
      for (int k = 0; k < 4; ++k) out[i + k] |= s.alphaOr;
    }
  }
  for (; i < n; ++i) out[i] = SampleLevel(s, level, filter, u[i], v[i]) | s.alphaOr;
}

void BlendGeneric(const PixelState& s, std::uint32_t* out, const std::uint32_t* dst, int n) {
  for (int i = 0; i < n; ++i) {
    const std::uint32_t sc = out[i], dc = dst[i];
    const int sa = Channel(sc, 24), da = s.targetHasAlpha ? Channel(dc, 24) : 255;
    int res[4];
    for (int c = 0; c < 4; ++c) {
      const int shift = c == 3 ? 24 : 16 - 8 * c;
      const int sv = Channel(sc, shift), dv = c == 3 ? da : Channel(dc, shift);
      const int fs = Factor(s.srcBlend, sv, dv, sa, da, c == 3);
      const int fd = Factor(s.destBlend, sv, dv, sa, da, c == 3);
      res[c] = std::min(255, Div255(sv * fs + dv * fd));
    }
    out[i] = Pack(res[3], res[0], res[1], res[2]);
  }
}

}  // namespace

void ShadeSpan(const RasterTriangle& t, const PixelState& s, int y, int x0, int x1,
               const SpanTarget& target) {
  const float zRow = t.z.RowBase(y), zdx = t.z.dx;
  const float qRow = t.q.RowBase(y), qdx = t.q.dx;
  float row[kAttrCount], dx[kAttrCount];
  for (int i = 0; i < kAttrCount; ++i) {
    row[i] = t.attr[i].RowBase(y);
    dx[i] = t.attr[i].dx;
  }
  const bool sampling = s.usesTexture;
  // Level of detail: constant over the triangle when it is affine in screen space.
  float constLod = 0.0f;
  if (sampling && s.needsLod && !t.perspective) {
    const float w0 = static_cast<float>(s.levels[0].width),
                h0 = static_cast<float>(s.levels[0].height);
    const float ux = t.attr[kTexU].dx * w0, vx = t.attr[kTexV].dx * h0;
    const float uy = t.attr[kTexU].dy * w0, vy = t.attr[kTexV].dy * h0;
    const float r2 = std::max(ux * ux + vx * vx, uy * uy + vy * vy);
    constLod = r2 > 1e-20f ? 0.5f * DetLog2(r2) : -64.0f;
  }
  std::uint32_t flatDiffuse = 0, flatSpecular = 0;
  if (t.flat) {
    flatDiffuse = Pack(ToByte(t.flatColour[3]), ToByte(t.flatColour[0]), ToByte(t.flatColour[1]),
                       ToByte(t.flatColour[2]));
    flatSpecular =
        Pack(0, ToByte(t.flatColour[4]), ToByte(t.flatColour[5]), ToByte(t.flatColour[6]));
  }
  const bool readsSpecular =
      (s.colourArg1 & 0xF) == D3DTA_SPECULAR || (s.colourArg2 & 0xF) == D3DTA_SPECULAR ||
      (s.alphaArg1 & 0xF) == D3DTA_SPECULAR || (s.alphaArg2 & 0xF) == D3DTA_SPECULAR;
  const bool needSpecular = s.addSpecular || readsSpecular;

  for (int start = x0; start <= x1; start += kBatch) {
    const int end = std::min(x1, start + kBatch - 1);
    if (target.counts) target.counts->covered += end - start + 1;
    int px[kBatch];
    float z[kBatch];
    int n = 0;
    // Depth test first: a pixel that fails it is never shaded.
    if (s.depthTest && (s.depthFunc == D3DCMP_LESSEQUAL || s.depthFunc == D3DCMP_LESS)) {
      const float* depth = target.depth;
      const bool lessEqual = s.depthFunc == D3DCMP_LESSEQUAL;
      int x = start;
      for (; x + 3 <= end; x += 4) {
        F4 zv = Splat(zRow) + Splat(zdx) * ToFloat(I4{x, x + 1, x + 2, x + 3});
        zv = Select(zv < Splat(0.0f), Splat(0.0f), zv);
        zv = Select(zv > Splat(1.0f), Splat(1.0f), zv);
        const F4 dv = Load(depth + x);
        const I4 pass = lessEqual ? (zv <= dv) : (zv < dv);
        for (int k = 0; k < 4; ++k) {
          px[n] = x + k;
          z[n] = zv[k];
          n += pass[k] != 0;
        }
      }
      for (; x <= end; ++x) {
        float zv = zRow + zdx * static_cast<float>(x);
        zv = zv < 0.0f ? 0.0f : (zv > 1.0f ? 1.0f : zv);
        if (Compare(s.depthFunc, zv, depth[x])) {
          px[n] = x;
          z[n++] = zv;
        }
      }
      if (n == 0) continue;
    } else if (s.depthTest) {
      const float* depth = target.depth;
      for (int x = start; x <= end; ++x) {
        float zv = zRow + zdx * static_cast<float>(x);
        zv = zv < 0.0f ? 0.0f : (zv > 1.0f ? 1.0f : zv);
        if (Compare(s.depthFunc, zv, depth[x])) {
          px[n] = x;
          z[n++] = zv;
        }
      }
      if (n == 0) continue;
    } else {
      for (int x = start; x <= end; ++x) px[n++] = x;
    }
    if (target.counts) {
      target.counts->shaded += n;
      for (int i = 0; i < n; ++i)
        if (target.shaded[px[i]] != 0xFFFF) ++target.shaded[px[i]];
    }
    // Lanes past n repeat the last pixel, so four-wide loops may run over them.
    const int n4 = (n + 3) & ~3;
    for (int i = n; i < n4; ++i) px[i] = px[n - 1];
    float fxs[kBatch], w[kBatch];
    for (int i = 0; i < n4; i += 4) Store(fxs + i, ToFloat(LoadI(px + i)));
    if (t.perspective) {
      for (int i = 0; i < n4; i += 4) {
        F4 q = Splat(qRow) + Splat(qdx) * Load(fxs + i);
        q = Select(q > Splat(1e-30f), q, Splat(1e-30f));
        Store(w + i, Splat(1.0f) / q);
      }
    } else {
      for (int i = 0; i < n4; ++i) w[i] = 1.0f;
    }
    std::uint32_t diffuse[kBatch], specular[kBatch], tex[kBatch], out[kBatch];
    if (t.flat) {
      for (int i = 0; i < n; ++i) diffuse[i] = flatDiffuse;
      if (needSpecular)
        for (int i = 0; i < n; ++i) specular[i] = flatSpecular;
    } else {
      auto channel = [&](int a, F4 fx, F4 ww) {
        return ToByte4((Splat(row[a]) + Splat(dx[a]) * fx) * ww);
      };
      for (int i = 0; i < n4; i += 4) {
        const F4 fx = Load(fxs + i), ww = Load(w + i);
        const I4 c = (channel(kDiffA, fx, ww) << 24) | (channel(kDiffR, fx, ww) << 16) |
                     (channel(kDiffG, fx, ww) << 8) | channel(kDiffB, fx, ww);
        std::memcpy(diffuse + i, &c, sizeof c);
      }
      if (needSpecular)
        for (int i = 0; i < n4; i += 4) {
          const F4 fx = Load(fxs + i), ww = Load(w + i);
          const I4 c = (channel(kHighlightR, fx, ww) << 16) | (channel(kHighlightG, fx, ww) << 8) |
                       channel(kHighlightB, fx, ww);
          std::memcpy(specular + i, &c, sizeof c);
        }
    }
    if (sampling) {
      float u[kBatch], v[kBatch];
      for (int i = 0; i < n4; i += 4) {
        const F4 fx = Load(fxs + i), ww = Load(w + i);
        Store(u + i, (Splat(row[kTexU]) + Splat(dx[kTexU]) * fx) * ww);
        Store(v + i, (Splat(row[kTexV]) + Splat(dx[kTexV]) * fx) * ww);
      }
      SampleBatch(t, s, u, v, w, n, constLod, tex);
    } else {
      for (int i = 0; i < n; ++i) tex[i] = 0xFFFFFFFFu;  // a stage without texture reads white
    }

    // Stage 0.
    if (s.colourOp == D3DTOP_DISABLE) {
      for (int i = 0; i < n; ++i) out[i] = diffuse[i];
    } else {
      std::uint32_t factor[kBatch];
      auto source = [&](std::uint32_t arg) -> const std::uint32_t* {
        switch (arg & 0xF) {
          case D3DTA_TEXTURE:
            return tex;
          case D3DTA_SPECULAR:
            return specular;
          case D3DTA_TFACTOR:
            for (int i = 0; i < n; ++i) factor[i] = s.textureFactor;
            return factor;
          default:
            return diffuse;  // DIFFUSE, and CURRENT at stage 0
        }
      };
      RunColourOp(s.colourOp, source(s.colourArg1), source(s.colourArg2), out, n);
      if (s.alphaOp == D3DTOP_DISABLE) {
        for (int i = 0; i < n; ++i) out[i] |= diffuse[i] & 0xFF000000u;
      } else {
        RunAlphaOp(s.alphaOp, source(s.alphaArg1), source(s.alphaArg2), out, n);
      }
    }
    if (s.addSpecular) {
      for (int i = 0; i < n; ++i) {
        const std::uint32_t c = out[i], sp = specular[i];
        out[i] = Pack(Channel(c, 24), std::min(255, Channel(c, 16) + Channel(sp, 16)),
                      std::min(255, Channel(c, 8) + Channel(sp, 8)),
                      std::min(255, Channel(c, 0) + Channel(sp, 0)));
      }
    }
    if (s.alphaTest) {
      int m = 0;
      const int ref = static_cast<int>(s.alphaRef);
      for (int i = 0; i < n; ++i) {
        if (!CompareInt(s.alphaFunc, Channel(out[i], 24), ref)) continue;
        px[m] = px[i];
        z[m] = z[i];
        out[m++] = out[i];
      }
      n = m;
      if (n == 0) continue;
    }

    if (target.counts) target.counts->written += n;
    std::uint32_t* colour = target.colour;
    if (s.blend) {
      std::uint32_t dst[kBatch];
      for (int i = 0; i < n; ++i) dst[i] = colour[px[i]];
      if (s.srcBlend == D3DBLEND_SRCALPHA && s.destBlend == D3DBLEND_INVSRCALPHA) {
        for (int i = 0; i < n; ++i) {
          const std::uint32_t sc = out[i], dc = s.targetHasAlpha ? dst[i] : (dst[i] | 0xFF000000u);
          const std::uint32_t a = sc >> 24, ia = 255 - a;
          const std::uint32_t rb = Div255Lanes((sc & 0x00FF00FFu) * a + (dc & 0x00FF00FFu) * ia);
          const std::uint32_t ag =
              Div255Lanes(((sc >> 8) & 0x00FF00FFu) * a + ((dc >> 8) & 0x00FF00FFu) * ia);
          out[i] = rb | (ag << 8);
        }
      } else {
        BlendGeneric(s, out, dst, n);
      }
    }
    const std::uint32_t alphaOr = s.targetHasAlpha ? 0u : 0xFF000000u;
    for (int i = 0; i < n; ++i) colour[px[i]] = out[i] | alphaOr;
    if (s.depthWrite) {
      float* depth = target.depth;
      for (int i = 0; i < n; ++i) depth[px[i]] = z[i];
    }
  }
}

}  // namespace ref
}  // namespace kv
