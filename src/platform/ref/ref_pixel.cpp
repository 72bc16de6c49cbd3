// Pixel state of a draw and the choice of its stage functions: see ref_pixel.h.
#include "platform/ref/ref_pixel.h"

#include <algorithm>
#include <cstring>

#include "platform/ref/ref_span.h"

namespace kv {
namespace ref {

namespace {

// The select operations read a single argument, so a texture named in the other one does not
// count. The low four bits of an argument pick its source; the mask drops the modifier flags above
// them.
bool ReadsTexture(std::uint32_t op, std::uint32_t a1, std::uint32_t a2) {
  if (op == D3DTOP_DISABLE) return false;
  const bool one = (a1 & 0xF) == D3DTA_TEXTURE, two = (a2 & 0xF) == D3DTA_TEXTURE;
  if (op == D3DTOP_SELECTARG1) return one;
  if (op == D3DTOP_SELECTARG2) return two;
  return one || two;
}

// Wraps c into 0..size-1.
int Wrap(int c, int size) {
  // The remainder takes the sign of c in C++: with size 8, c = -1 leaves -1 and becomes 7, while c
  // = 8 gives 0.
  const int m = c % size;
  return m < 0 ? m + size : m;
}

}  // namespace

// Works in two passes per level: each texel row is first reduced to one byte per block column,
// then the rows of a block and its border are combined. Neighbouring blocks share border rows, so
// no row is scanned again for them. The texture's address and revision are the key that decides
// whether the work is skipped.
void ClearBlockMaps::Refresh(const Texture& texture) {
  if (texture_ == &texture && revision_ == texture.Revision()) return;
  texture_ = &texture;
  revision_ = texture.Revision();
  const int count = static_cast<int>(std::min<std::uint32_t>(texture.LevelCount(), kMaxLevels));
  levels_.resize(count);
  std::vector<std::uint8_t> hits;  // per row and block: an opaque texel in the block's columns
  for (int i = 0; i < count; ++i) {
    Map& m = levels_[i];
    const int w = static_cast<int>(texture.Width(i)), h = static_cast<int>(texture.Height(i));
    // Rounded up so that a partial block at the edge gets its own bit: a width of 10 gives (10 +
    // 3) >> 2 = 3 blocks.
    const int bw = (w + kClearBlockSide - 1) >> kClearBlockShift,
              bh = (h + kClearBlockSide - 1) >> kClearBlockShift;
    m.row = bw;
    // For 3 x 3 blocks the 9 bits take 2 bytes, and 3 more let a four-byte read start at the last
    // of them.
    m.bits.assign((std::size_t(bw) * bh + 7) / 8 + 3, 0);
    m.any = false;
    // Texels of a format without alpha read as opaque, so the level keeps its zeroed map and Level
    // returns null for it.
    if (!texture.HasAlpha() || w == 0 || h == 0) continue;
    const std::uint32_t* texels = texture.Texels(i);
    hits.assign(std::size_t(h) * bw, 0);
    for (int y = 0; y < h; ++y) {
      const std::uint32_t* row = texels + std::size_t(y) * w;
      for (int bx = 0; bx < bw; ++bx) {
        std::uint8_t hit = 0;
        // Six columns per block: with w = 8, block 0 looks at -1..4, where -1 wraps to 7, and
        // block 1 at 3..8, where 8 wraps to 0. The border on the low side matters for mirroring,
        // where the second texel of a footprint can lie before the first.
        for (int c = bx * kClearBlockSide - 1; c <= (bx + 1) * kClearBlockSide && !hit; ++c)
          hit = (row[Wrap(c, w)] >> 24) != 0;
        hits[std::size_t(y) * bw + bx] = hit;
      }
    }
    for (int by = 0; by < bh; ++by) {
      for (int bx = 0; bx < bw; ++bx) {
        bool clear = true;
        for (int r = by * kClearBlockSide - 1; r <= (by + 1) * kClearBlockSide && clear; ++r)
          clear = hits[std::size_t(Wrap(r, h)) * bw + bx] == 0;
        const std::size_t bit = std::size_t(by) * bw + bx;
        // Block 13, for example, is bit 5 of byte 1.
        if (clear) m.bits[bit >> 3] |= std::uint8_t(1u << (bit & 7));
        m.any = m.any || clear;
      }
    }
  }
}

const std::uint8_t* ClearBlockMaps::Level(int i) const {
  return levels_[i].any ? levels_[i].bits.data() : nullptr;
}

// With these blend factors a source alpha of 0 gives source * 0 + target * 1, the target itself. A
// non-zero alphaOr would force the texture's alpha to opaque.
bool ClearTexelsLeaveTarget(const PixelState& s) {
  if (!s.usesTexture || !s.trilinearFast || s.alphaOr != 0) return false;
  if (!s.blend || s.srcBlend != D3DBLEND_SRCALPHA || s.destBlend != D3DBLEND_INVSRCALPHA)
    return false;
  const bool one = (s.alphaArg1 & 0xF) == D3DTA_TEXTURE, two = (s.alphaArg2 & 0xF) == D3DTA_TEXTURE;
  switch (s.alphaOp) {
    case D3DTOP_DISABLE:
    // An addition can still yield alpha from its other argument: 0 + 80 is 80.
    case D3DTOP_ADD:
      return false;
    // One zero factor is enough, since the product stays 0 after scaling by 2 or 4.
    case D3DTOP_MODULATE:
    case D3DTOP_MODULATE2X:
    case D3DTOP_MODULATE4X:
      return one || two;
    case D3DTOP_SELECTARG2:
      return two;
    default:
      return one;  // SELECTARG1, and the operations the stage takes as it
  }
}

void AttachClearBlocks(PixelState* s, const ClearBlockMaps& maps) {
  // Returning here leaves skipsClear at the false set by MakePixelState, so the sampler reads
  // every texel.
  if (!ClearTexelsLeaveTarget(*s) || maps.LevelCount() != s->levelCount) return;
  bool any = false;
  for (int i = 0; i < s->levelCount; ++i) {
    // The state borrows this pointer, so the maps must outlive the shading of the draw.
    s->levels[i].clear = maps.Level(i);
    s->levels[i].clearRow = maps.BlocksPerRow(i);
    any = any || s->levels[i].clear != nullptr;
  }
  s->skipsClear = any;
}

bool WideVectorsAvailable() {
  static const bool available = lanes8::Available();
  return available;
}

PixelState MakePixelState(const DeviceState& state, bool depthBuffer, bool targetHasAlpha,
                          bool wideVectors) {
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
      // A width of 8 gives mask 7 (8 & 7 is 0); a width of 6 gives -1 (6 & 5 is 4).
      l.widthMask = (l.width & (l.width - 1)) == 0 ? l.width - 1 : -1;
      l.heightMask = (l.height & (l.height - 1)) == 0 ? l.height - 1 : -1;
      l.widthF = static_cast<float>(l.width);
      l.heightF = static_cast<float>(l.height);
    }
  }
  s.magFilter = state.Tss(0, D3DTSS_MAGFILTER);
  s.minFilter = state.Tss(0, D3DTSS_MINFILTER);
  // With a single level, or no texture, there is nothing to choose between, and forcing NONE here
  // can spare the level-of-detail work below.
  s.mipFilter = s.levelCount > 1 ? state.Tss(0, D3DTSS_MIPFILTER) : D3DTEXF_NONE;
  s.addressU = state.Tss(0, D3DTSS_ADDRESSU);
  s.addressV = state.Tss(0, D3DTSS_ADDRESSV);
  s.needsLod = s.mipFilter != D3DTEXF_NONE || s.magFilter != s.minFilter;
  // Addressing on vectors needs power-of-two sizes for wrap and mirror (clamp takes any).
  auto known = [](std::uint32_t m) {
    return m == D3DTADDRESS_WRAP || m == D3DTADDRESS_MIRROR || m == D3DTADDRESS_CLAMP;
  };
  const bool linear = s.hasTexture && s.minFilter == D3DTEXF_LINEAR && s.magFilter == D3DTEXF_LINEAR;
  s.trilinearFast = linear && s.mipFilter == D3DTEXF_LINEAR;
  s.nearestLevelFast = linear && s.mipFilter == D3DTEXF_POINT;
  for (int i = 0; i < s.levelCount; ++i) {
    TextureLevel& l = s.levels[i];
    // A level 6 texels wide fails under wrap or mirror but passes under clamp. One failing level
    // turns off both fast paths for the whole draw.
    l.fastAddress = known(s.addressU) && known(s.addressV) &&
                    (s.addressU == D3DTADDRESS_CLAMP || l.widthMask >= 0) &&
                    (s.addressV == D3DTADDRESS_CLAMP || l.heightMask >= 0);
    if (!l.fastAddress) s.trilinearFast = s.nearestLevelFast = false;
  }
  s.colourOp = state.Tss(0, D3DTSS_COLOROP);
  s.colourArg1 = state.Tss(0, D3DTSS_COLORARG1);
  s.colourArg2 = state.Tss(0, D3DTSS_COLORARG2);
  s.alphaOp = state.Tss(0, D3DTSS_ALPHAOP);
  s.alphaArg1 = state.Tss(0, D3DTSS_ALPHAARG1);
  s.alphaArg2 = state.Tss(0, D3DTSS_ALPHAARG2);
  if (s.colourOp == D3DTOP_DISABLE) s.alphaOp = D3DTOP_DISABLE;  // the whole stage is off
  s.textureFactor = state.Rs(D3DRS_TEXTUREFACTOR);
  // Must follow the override of alphaOp above, or a disabled stage could still count as reading
  // the texture through its alpha arguments.
  s.usesTexture = s.hasTexture && (ReadsTexture(s.colourOp, s.colourArg1, s.colourArg2) ||
                                   ReadsTexture(s.alphaOp, s.alphaArg1, s.alphaArg2));
  s.addSpecular = state.Rs(D3DRS_SPECULARENABLE) != 0;
  s.needsSpecular =
      s.addSpecular || (s.colourArg1 & 0xF) == D3DTA_SPECULAR ||
      (s.colourArg2 & 0xF) == D3DTA_SPECULAR || (s.alphaArg1 & 0xF) == D3DTA_SPECULAR ||
      (s.alphaArg2 & 0xF) == D3DTA_SPECULAR;
  s.alphaTest = state.Rs(D3DRS_ALPHATESTENABLE) != 0;
  s.alphaFunc = state.Rs(D3DRS_ALPHAFUNC);
  s.alphaRef = state.Rs(D3DRS_ALPHAREF) & 255;
  s.depthTest = depthBuffer && state.Rs(D3DRS_ZENABLE) != D3DZB_FALSE;
  // Depth is written only while the test is on, so disabling ZENABLE stops the writes too,
  // whatever ZWRITEENABLE says.
  s.depthWrite = s.depthTest && state.Rs(D3DRS_ZWRITEENABLE) != 0;
  s.depthFunc = state.Rs(D3DRS_ZFUNC);
  s.blend = state.Rs(D3DRS_ALPHABLENDENABLE) != 0;
  s.srcBlend = state.Rs(D3DRS_SRCBLEND);
  s.destBlend = state.Rs(D3DRS_DESTBLEND);
  // ONE and ZERO give source * 1 + target * 0, the plain source, so the draw is treated as
  // unblended.
  if (s.blend && s.srcBlend == D3DBLEND_ONE && s.destBlend == D3DBLEND_ZERO) s.blend = false;
  s.targetHasAlpha = targetHasAlpha;
  // Comes last because the stages are picked from the fields resolved above; a field changed later
  // would not alter the choice.
  if (wideVectors && WideVectorsAvailable()) {
    lanes8::PickSpanStages(&s);
  } else {
    lanes4::PickSpanStages(&s);
  }
  return s;
}

}  // namespace ref
}  // namespace kv
