// Vertex stage: see ref_vertex.h.
#include "platform/ref/ref_vertex.h"

#include <cstring>

#include "platform/ref/ref_lighting.h"
#include "platform/ref/ref_math.h"

namespace kv {
namespace ref {

namespace {

// Byte offsets of the parts of one flexible-format vertex; -1 when absent.
struct VertexLayout {
  int position = -1, normal = -1, diffuse = -1, specular = -1, texcoord = -1;
  bool rhw = false;
};

// Walks the vertex in its fixed order of position, normal, diffuse, specular and texture
// coordinates, advancing the offset past each part present. With XYZ, normal and diffuse, the
// normal is at 12, the diffuse at 24 and the coordinates start at 28. Any other position format
// returns with position still -1, which both callers test before using the layout.
VertexLayout LayoutOf(std::uint32_t fvf, std::uint32_t texIndex) {
  VertexLayout l;
  int offset = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
      l.position = 0;
      offset = 12;
      break;
    case D3DFVF_XYZRHW:
      l.position = 0;
      l.rhw = true;
      offset = 16;
      break;
    default:
      return l;
  }
  if (fvf & D3DFVF_NORMAL) {
    l.normal = offset;
    offset += 12;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    l.diffuse = offset;
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    l.specular = offset;
    offset += 4;
  }
  const std::uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // Every set is taken to be two floats, 8 bytes: with sets starting at 28, index 1 is read at 36.
  // An index past the last set stays -1, and the vertex gets coordinates 0, 0.
  if (texIndex < sets) l.texcoord = offset + 8 * static_cast<int>(texIndex);
  return l;
}

float ReadFloat(const std::uint8_t* p) {
  float f;
  // Copied rather than cast, since the stride and offsets need not leave the value aligned for a
  // float.
  std::memcpy(&f, p, 4);
  return f;
}

std::uint32_t ReadWord(const std::uint8_t* p) {
  std::uint32_t u;
  std::memcpy(&u, p, 4);
  return u;
}

ColourValue UnpackColour(std::uint32_t argb) {
  return ColourValue{((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f,
                     (argb & 255) / 255.0f, (argb >> 24) / 255.0f};
}

// Where the material-source state asks for a vertex colour the vertex does not have,
// the material's own colour is used.
ColourValue Source(std::uint32_t source, bool colourVertex, const ColourValue& material,
                   const ColourValue* diffuse, const ColourValue* specular) {
  if (!colourVertex) return material;
  if (source == D3DMCS_COLOR1 && diffuse) return *diffuse;
  if (source == D3DMCS_COLOR2 && specular) return *specular;
  return material;
}

// Writes the seven interpolated colour channels; the alpha of the specular colour is dropped here.
void Store(ClipVertex* v, const ColourValue& d, const ColourValue& s) {
  v->attr[kDiffR] = d.r;
  v->attr[kDiffG] = d.g;
  v->attr[kDiffB] = d.b;
  v->attr[kDiffA] = d.a;
  v->attr[kHighlightR] = s.r;
  v->attr[kHighlightG] = s.g;
  v->attr[kHighlightB] = s.b;
}

}  // namespace

// Returns false, leaving the mapping untouched, when the vertex format has no position the layout
// understands.
bool MappingFor(const DrawCall& call, const DeviceState& state, ScreenMapping* mapping) {
  const VertexLayout layout = LayoutOf(call.fvf, state.Tss(0, D3DTSS_TEXCOORDINDEX) & 0xFFFF);
  if (layout.position < 0) return false;
  const D3DVIEWPORT8& vp = state.viewport;

  // The platform samples pixels at integer screen coordinates, for pre-transformed and
  // transformed vertices alike; our rasterizer samples at +0.5, so both shift by half a pixel.
  if (layout.rhw) {
    *mapping = ScreenMapping{0.5f, 1.0f, 0.5f, 1.0f, 0.0f, 1.0f, false};
  } else {
    // For a 640 x 480 viewport at the origin hw is 320, so x/w = -1 maps to 0.5 and x/w = 1 to
    // 640.5. The y scale is negative because clip space points up and the screen down: y/w = 1
    // lands on the top row.
    const float hw = vp.width * 0.5f, hh = vp.height * 0.5f;
    *mapping = ScreenMapping{vp.x + hw + 0.5f,  hw,  vp.y + hh + 0.5f, -hh, vp.minZ,
                             vp.maxZ - vp.minZ, true};
  }
  return true;
}

// Each result goes to the index of its source vertex, so calls over disjoint ranges write disjoint
// parts of `out`. Entries that are skipped as unused, or the whole range when the format has no
// position, are left unwritten.
void ProcessVertices(const DrawCall& call, const DeviceState& state, const std::uint8_t* used,
                     std::uint32_t begin, std::uint32_t end, ClipVertex* out) {
  const VertexLayout layout = LayoutOf(call.fvf, state.Tss(0, D3DTSS_TEXCOORDINDEX) & 0xFFFF);
  if (layout.position < 0) return;

  const bool lit = !layout.rhw && state.Rs(D3DRS_LIGHTING) != 0;
  // Vertices are row vectors, so the matrices multiply in the order they apply: world, view, then
  // projection.
  const Matrix worldView = Multiply(state.world, state.view);
  const Matrix wvp = Multiply(worldView, state.projection);
  const Matrix normalMatrix = NormalMatrix(worldView);
  LightSetup lights;
  if (lit) lights = PrepareLights(state);
  const bool colourVertex = state.Rs(D3DRS_COLORVERTEX) != 0;
  const bool normalize = state.Rs(D3DRS_NORMALIZENORMALS) != 0;
  const ColourValue white{1, 1, 1, 1}, black{0, 0, 0, 0};

  for (std::uint32_t i = begin; i < end; ++i) {
    // A null `used` means that the whole range is processed.
    if (used && !used[i]) continue;
    const std::uint8_t* src = call.vertices + std::size_t(i) * call.stride;
    ClipVertex& v = out[i];
    const float x = ReadFloat(src), y = ReadFloat(src + 4), z = ReadFloat(src + 8);
    ColourValue diffuse = white, specular = black;
    const bool hasDiffuse = layout.diffuse >= 0, hasSpecular = layout.specular >= 0;
    if (hasDiffuse) diffuse = UnpackColour(ReadWord(src + layout.diffuse));
    if (hasSpecular) specular = UnpackColour(ReadWord(src + layout.specular));
    if (layout.texcoord >= 0) {
      v.attr[kTexU] = ReadFloat(src + layout.texcoord);
      v.attr[kTexV] = ReadFloat(src + layout.texcoord + 4);
    } else {
      v.attr[kTexU] = v.attr[kTexV] = 0;
    }

    if (layout.rhw) {
      const float rhw = ReadFloat(src + 12);
      // A non-positive or non-finite rhw has no place in front of the viewer; such
      // vertices get w = 0, which the clipper's w > 0 plane removes.
      const float w = (rhw > 0 && rhw < 3.0e38f) ? 1.0f / rhw : 0.0f;
      // Multiplying by w undoes in advance the division in SetupTriangle, which brings back the
      // given screen position while 1/w still drives perspective. With x = 100 and rhw = 0.5, w is
      // 2 and pos[0] is 200; setup then computes 200 * 0.5 = 100.
      v.pos[0] = x * w;
      v.pos[1] = y * w;
      v.pos[2] = z * w;
      v.pos[3] = w;
      Store(&v, diffuse, specular);
      continue;
    }

    // Row vector times matrix with an implied fourth component of 1, so row 3 adds the
    // translation.
    v.pos[0] = x * wvp.m[0][0] + y * wvp.m[1][0] + z * wvp.m[2][0] + wvp.m[3][0];
    v.pos[1] = x * wvp.m[0][1] + y * wvp.m[1][1] + z * wvp.m[2][1] + wvp.m[3][1];
    v.pos[2] = x * wvp.m[0][2] + y * wvp.m[1][2] + z * wvp.m[2][2] + wvp.m[3][2];
    v.pos[3] = x * wvp.m[0][3] + y * wvp.m[1][3] + z * wvp.m[2][3] + wvp.m[3][3];
    if (!lit) {
      Store(&v, diffuse, specular);
      continue;
    }
    Vec3 normal;  // a format without a normal lights with a zero normal
    if (layout.normal >= 0) {
      const Vec3 n{ReadFloat(src + layout.normal), ReadFloat(src + layout.normal + 4),
                   ReadFloat(src + layout.normal + 8)};
      normal = TransformDirection(n, normalMatrix);
      // Scaling in the world or view matrix changes the length of the normal, so it is brought
      // back to unit length when the state asks for it.
      if (normalize) normal = UnitOrZero(normal);
    }
    const Vec3 position = TransformPoint(Vec3{x, y, z}, worldView);
    // Null tells Source that the vertex has no such colour. Passing the white and black defaults
    // instead would make them override the material.
    const ColourValue* vd = hasDiffuse ? &diffuse : nullptr;
    const ColourValue* vs = hasSpecular ? &specular : nullptr;
    VertexMaterial m;
    m.diffuse =
        Source(state.Rs(D3DRS_DIFFUSEMATERIALSOURCE), colourVertex, state.material.diffuse, vd, vs);
    m.ambient =
        Source(state.Rs(D3DRS_AMBIENTMATERIALSOURCE), colourVertex, state.material.ambient, vd, vs);
    m.specular = Source(state.Rs(D3DRS_SPECULARMATERIALSOURCE), colourVertex,
                        state.material.specular, vd, vs);
    m.emissive = Source(state.Rs(D3DRS_EMISSIVEMATERIALSOURCE), colourVertex,
                        state.material.emissive, vd, vs);
    m.power = state.material.power;
    ColourValue litDiffuse, litSpecular;
    LightVertex(lights, m, position, normal, &litDiffuse, &litSpecular);
    Store(&v, litDiffuse, litSpecular);
  }
}

}  // namespace ref
}  // namespace kv
