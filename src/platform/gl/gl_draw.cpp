// One draw of the OpenGL device: the platform's state translated into GL.
//
// Conventions (the platform's, not OpenGL's defaults):
// - the framebuffer's row 0 is the top row; projections flip y to match, so a
//   face that is clockwise on screen is counter-clockwise to GL;
// - clip z runs from 0 to w: the projection is followed by z' = 2z - w;
// - pixel centres sit at integer coordinates: everything shifts half a pixel;
// - pre-transformed vertices are screen pixels with w = 1/rhw, never lit, never
//   clipped by depth (depth clamping stands in for the platform's behaviour);
// - lighting is done on the processor (vertex_lighting.h); GL lighting is off;
// - texture stages map onto the fixed-function combiner, stopping at the first
//   disabled stage; filters and address modes live in per-unit sampler objects.
// Not drawn: fog (the system never enables it). The combiner cannot read the
// specular colour as a stage argument; the specular colour is added after the
// stages when specular lighting is on.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gl/gl_device_impl.h"
#include "platform/gl/gl_view_cull.h"
#include "platform/gl/row_matrix.h"
#include "platform/gl/vertex_layout.h"

namespace kv {

namespace {

GLenum CompareFunc(std::uint32_t f) {
  switch (f) {
    case D3DCMP_NEVER:
      return GL_NEVER;
    case D3DCMP_LESS:
      return GL_LESS;
    case D3DCMP_EQUAL:
      return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
      return GL_LEQUAL;
    case D3DCMP_GREATER:
      return GL_GREATER;
    case D3DCMP_NOTEQUAL:
      return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
      return GL_GEQUAL;
    default:
      return GL_ALWAYS;
  }
}

GLenum BlendFactor(std::uint32_t b) {
  switch (b) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_ONE:
      return GL_ONE;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
      return GL_SRC_ALPHA_SATURATE;
    default:
      return GL_ONE;
  }
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE t) {
  switch (t) {
    case D3DPT_POINTLIST:
      return GL_POINTS;
    case D3DPT_LINELIST:
      return GL_LINES;
    case D3DPT_LINESTRIP:
      return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST:
      return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP:
      return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
      return GL_TRIANGLE_FAN;
  }
  return GL_TRIANGLES;
}

GLenum CombineSource(std::uint32_t arg) {
  switch (arg & 0xF) {
    case D3DTA_DIFFUSE:
      return GL_PRIMARY_COLOR;
    case D3DTA_CURRENT:
      return GL_PREVIOUS;  // at unit 0 this is the diffuse colour too
    case D3DTA_TEXTURE:
      return GL_TEXTURE;
    case D3DTA_TFACTOR:
      return GL_CONSTANT;
    default:
      return GL_PRIMARY_COLOR;  // D3DTA_SPECULAR: see the file comment
  }
}

GLint AddressMode(std::uint32_t a) {
  switch (a) {
    case D3DTADDRESS_MIRROR:
      return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
      return GL_CLAMP_TO_EDGE;
    default:
      return GL_REPEAT;
  }
}

}  // namespace

void GlDevice::LoadMatrix(GLenum mode, const float m[16], float cache[16]) {
  if (std::memcmp(m, cache, 16 * sizeof(float)) == 0) return;
  std::memcpy(cache, m, 16 * sizeof(float));
  glMatrixMode(mode);
  // A row-vector matrix read column by column is its own transpose: GL's form.
  glLoadMatrixf(m);
}

void GlDevice::ApplyRasterState(bool pretransformed) {
  const DeviceState& s = state_;
  if (s.Rs(D3DRS_ZENABLE) != D3DZB_FALSE) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunc(s.Rs(D3DRS_ZFUNC)));
  } else {
    glDisable(GL_DEPTH_TEST);  // also stops depth writes, as on the platform
  }
  glDepthMask(s.Rs(D3DRS_ZWRITEENABLE) ? GL_TRUE : GL_FALSE);

  if (s.Rs(D3DRS_ALPHABLENDENABLE)) {
    glEnable(GL_BLEND);
    glBlendFunc(BlendFactor(s.Rs(D3DRS_SRCBLEND)), BlendFactor(s.Rs(D3DRS_DESTBLEND)));
  } else {
    glDisable(GL_BLEND);
  }
  if (s.Rs(D3DRS_ALPHATESTENABLE)) {
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(CompareFunc(s.Rs(D3DRS_ALPHAFUNC)), (s.Rs(D3DRS_ALPHAREF) & 0xFF) / 255.0f);
  } else {
    glDisable(GL_ALPHA_TEST);
  }

  // Faces clockwise on screen are the platform's front faces; with the y flip
  // they are counter-clockwise to GL.
  glFrontFace(GL_CCW);
  switch (s.Rs(D3DRS_CULLMODE)) {
    case D3DCULL_NONE:
      glDisable(GL_CULL_FACE);
      break;
    case D3DCULL_CW:  // removes faces clockwise on screen
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
      break;
    default:  // D3DCULL_CCW removes faces counter-clockwise on screen
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      break;
  }
  glShadeModel(s.Rs(D3DRS_SHADEMODE) == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
  switch (s.Rs(D3DRS_FILLMODE)) {
    case D3DFILL_POINT:
      glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
      break;
    case D3DFILL_WIREFRAME:
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      break;
    default:
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      break;
  }

  const D3DVIEWPORT8& vp = s.viewport;
  glViewport(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width),
             static_cast<GLsizei>(vp.height));
  // Rows the scene will draw over anyway are cut off (rows count from the top, as drawn).
  if (rowsCoveredFrom_ < backBuffer_.Height()) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, static_cast<GLsizei>(backBuffer_.Width()),
              static_cast<GLsizei>(rowsCoveredFrom_));
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  if (pretransformed) {
    glDepthRange(0.0, 1.0);
    glEnable(GL_DEPTH_CLAMP);
  } else {
    glDepthRange(vp.minZ, vp.maxZ);
    glDisable(GL_DEPTH_CLAMP);
  }
}

void GlDevice::ApplyTransforms(bool pretransformed) {
  const DeviceState& s = state_;
  const float vw = static_cast<float>(s.viewport.width ? s.viewport.width : 1);
  const float vh = static_cast<float>(s.viewport.height ? s.viewport.height : 1);
  float modelview[16], projection[16];
  if (pretransformed) {
    // Screen pixels (centres at integers, y down) to GL's clip space of the
    // viewport, with the y flip of a top-first framebuffer; depth z as given.
    const float x0 = static_cast<float>(s.viewport.x), y0 = static_cast<float>(s.viewport.y);
    // clang-format off
    const float p[16] = {2 / vw,                0,                     0,  0,
                         0,                     2 / vh,                0,  0,
                         0,                     0,                     2,  0,
                         (1 - 2 * x0) / vw - 1, (1 - 2 * y0) / vh - 1, -1, 1};
    // clang-format on
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(modelview, identity, sizeof modelview);
    std::memcpy(projection, p, sizeof projection);
  } else {
    MultiplyRowMatrices(&s.world.m[0][0], &s.view.m[0][0], modelview);
    // After the platform's projection: z' = 2z - w (depth 0..1 to GL's -1..1),
    // y' = -y (top-first rows), and half a pixel right and down.
    // clang-format off
    const float fix[16] = {1,      0,      0,  0,
                           0,      -1,     0,  0,
                           0,      0,      2,  0,
                           1 / vw, 1 / vh, -1, 1};
    // clang-format on
    MultiplyRowMatrices(&s.projection.m[0][0], fix, projection);
  }
  LoadMatrix(GL_MODELVIEW, modelview, modelviewLoaded_);
  LoadMatrix(GL_PROJECTION, projection, projectionLoaded_);
}

void GlDevice::ApplySampler(int unit) {
  const DeviceState& s = state_;
  UnitCache& c = units_[unit];
  const std::uint32_t minF = s.Tss(unit, D3DTSS_MINFILTER), magF = s.Tss(unit, D3DTSS_MAGFILTER);
  const std::uint32_t mipF = s.Tss(unit, D3DTSS_MIPFILTER);
  const std::uint32_t au = s.Tss(unit, D3DTSS_ADDRESSU), av = s.Tss(unit, D3DTSS_ADDRESSV);
  const GLuint sampler = samplers_[unit];
  if (!c.valid || c.minFilter != minF || c.mipFilter != mipF || c.magFilter != magF) {
    const bool linear = minF >= D3DTEXF_LINEAR;
    GLint min;
    if (mipF == D3DTEXF_NONE)
      min = linear ? GL_LINEAR : GL_NEAREST;
    else if (mipF == D3DTEXF_POINT)
      min = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else
      min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, min);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                        magF >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    c.minFilter = minF;
    c.magFilter = magF;
    c.mipFilter = mipF;
  }
  if (!c.valid || c.addressU != au || c.addressV != av) {
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressMode(au));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressMode(av));
    c.addressU = au;
    c.addressV = av;
  }
  glBindSampler(static_cast<GLuint>(unit), sampler);
}

void GlDevice::ApplyCombine(int unit) {
  const DeviceState& s = state_;
  UnitCache& c = units_[unit];
  const std::uint32_t cop = s.Tss(unit, D3DTSS_COLOROP), ca1 = s.Tss(unit, D3DTSS_COLORARG1),
                      ca2 = s.Tss(unit, D3DTSS_COLORARG2), aop = s.Tss(unit, D3DTSS_ALPHAOP),
                      aa1 = s.Tss(unit, D3DTSS_ALPHAARG1), aa2 = s.Tss(unit, D3DTSS_ALPHAARG2),
                      factor = s.Rs(D3DRS_TEXTUREFACTOR);
  if (c.valid && c.colourOp == cop && c.colourArg1 == ca1 && c.colourArg2 == ca2 &&
      c.alphaOp == aop && c.alphaArg1 == aa1 && c.alphaArg2 == aa2 && c.factor == factor)
    return;
  c.colourOp = cop;
  c.colourArg1 = ca1;
  c.colourArg2 = ca2;
  c.alphaOp = aop;
  c.alphaArg1 = aa1;
  c.alphaArg2 = aa2;
  c.factor = factor;

  const float f[4] = {((factor >> 16) & 0xFF) / 255.0f, ((factor >> 8) & 0xFF) / 255.0f,
                      (factor & 0xFF) / 255.0f, (factor >> 24) / 255.0f};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, f);

  struct Channel {
    GLenum combine, src0, src1, operand0, operand1, scale, operandValue;
    std::uint32_t op, arg1, arg2;
  };
  const Channel channels[2] = {{GL_COMBINE_RGB, GL_SRC0_RGB, GL_SRC1_RGB, GL_OPERAND0_RGB,
                                GL_OPERAND1_RGB, GL_RGB_SCALE, GL_SRC_COLOR, cop, ca1, ca2},
                               {GL_COMBINE_ALPHA, GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_OPERAND0_ALPHA,
                                GL_OPERAND1_ALPHA, GL_ALPHA_SCALE, GL_SRC_ALPHA, aop, aa1, aa2}};
  for (const Channel& ch : channels) {
    GLint mode = GL_MODULATE;
    GLenum src0 = CombineSource(ch.arg1), src1 = CombineSource(ch.arg2);
    float scale = 1.0f;
    switch (ch.op) {
      case D3DTOP_DISABLE:  // only reached for alpha: the current alpha passes through
        mode = GL_REPLACE;
        src0 = GL_PREVIOUS;
        break;
      case D3DTOP_SELECTARG1:
        mode = GL_REPLACE;
        break;
      case D3DTOP_SELECTARG2:
        mode = GL_REPLACE;
        src0 = src1;
        break;
      case D3DTOP_MODULATE2X:
        scale = 2.0f;
        break;  // the combiner clamps the result
      case D3DTOP_MODULATE4X:
        scale = 4.0f;
        break;
      case D3DTOP_ADD:
        mode = GL_ADD;
        break;
      default:
        break;  // D3DTOP_MODULATE
    }
    glTexEnvi(GL_TEXTURE_ENV, ch.combine, mode);
    glTexEnvi(GL_TEXTURE_ENV, ch.src0, static_cast<GLint>(src0));
    glTexEnvi(GL_TEXTURE_ENV, ch.src1, static_cast<GLint>(src1));
    glTexEnvi(GL_TEXTURE_ENV, ch.operand0, static_cast<GLint>(ch.operandValue));
    glTexEnvi(GL_TEXTURE_ENV, ch.operand1, static_cast<GLint>(ch.operandValue));
    glTexEnvf(GL_TEXTURE_ENV, ch.scale, scale);
  }
}

int GlDevice::ApplyStages() {
  const DeviceState& s = state_;
  int active = 0;
  for (int u = 0; u < maxUnits_; ++u) {
    if (s.Tss(u, D3DTSS_COLOROP) == D3DTOP_DISABLE) break;  // later stages are off too
    glActiveTexture(GL_TEXTURE0 + u);
    if (u >= enabledUnits_) glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D,
                  u == 0 && unit0Name_ ? unit0Name_ : textures_->Bindable(s.textures[u]));
    ApplySampler(u);
    ApplyCombine(u);
    units_[u].valid = true;
    active = u + 1;
  }
  for (int u = active; u < enabledUnits_; ++u) {
    glActiveTexture(GL_TEXTURE0 + u);
    glDisable(GL_TEXTURE_2D);
  }
  enabledUnits_ = active;
  glActiveTexture(GL_TEXTURE0);
  return active;
}

namespace {

template <typename T>
void Append(std::vector<std::uint8_t>* key, const T& value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  key->insert(key->end(), bytes, bytes + sizeof value);
}

}  // namespace

bool GlDevice::KeyFirstDraw(const DrawCall& call, std::uint32_t drawn) {
  const DeviceState& s = state_;
  // The kept picture is colour only: the draw must leave depth alone.
  if (s.Rs(D3DRS_ZENABLE) != D3DZB_FALSE && s.Rs(D3DRS_ZWRITEENABLE)) return false;
  std::vector<std::uint8_t>& key = firstDraw_.Key();
  key = clearKey_;
  Append(&key, s.world);
  Append(&key, s.view);
  Append(&key, s.projection);
  Append(&key, s.renderStates);
  Append(&key, s.stageStates);
  for (const Texture* t : s.textures) {
    Append(&key, t);
    // A texture's picture changes with its revision; one freed and made again at the same
    // address starts its revisions over, so the table's count of losses goes in too.
    Append(&key, t ? t->Revision() : 0);
  }
  Append(&key, textures_->Losses());
  Append(&key, s.material);
  for (const auto& [index, light] : s.lights) {
    Append(&key, index);
    Append(&key, light);
  }
  for (const auto& [index, enabled] : s.lightEnabled) {
    Append(&key, index);
    Append(&key, enabled);
  }
  Append(&key, s.viewport);
  Append(&key, rowsCoveredFrom_);
  Append(&key, call.type);
  Append(&key, call.primitiveCount);
  Append(&key, call.stride);
  Append(&key, call.fvf);
  Append(&key, call.indices32);
  const bool indexed = call.indices != nullptr;
  Append(&key, indexed);
  const std::size_t vertexBytes = std::size_t(indexed ? call.vertexCount : drawn) * call.stride;
  key.insert(key.end(), call.vertices, call.vertices + vertexBytes);
  if (indexed) {
    const auto* i = static_cast<const std::uint8_t*>(call.indices);
    key.insert(key.end(), i, i + std::size_t(drawn) * (call.indices32 ? 4 : 2));
  }
  return true;
}

Result GlDevice::Draw(const DrawCall& call) {
  const VertexLayout layout = LayoutOf(call.fvf);
  if (!layout.valid || call.stride < layout.size || !call.vertices) return D3DERR_INVALIDCALL;
  MakeCurrent();
  if (held_.active) {
    if (HeldTwinIs(call, layout)) {
      DrawHeldPair(call, layout);
      return S_OK;
    }
    DrawHeld();
  }
  return DrawNow(call, layout);
}

Result GlDevice::DrawNow(const DrawCall& call, const VertexLayout& layout) {
  const DeviceState& s = state_;
  const std::uint32_t stride = call.stride;
  const std::uint8_t* base = call.vertices;
  const std::uint32_t drawn = VerticesForPrimitives(call.type, call.primitiveCount);
  const std::uint32_t count = call.indices ? call.vertexCount : drawn;
  if (drawn == 0 || count == 0) return S_OK;
  const bool firstAfterClear = afterFullClear_;
  afterFullClear_ = false;
  const bool keyed = firstAfterClear && KeyFirstDraw(call, drawn);
  if (keyed && keptInPlace_ && firstDraw_.Holds()) {
    keptInPlace_ = false;  // the picture in place is this draw's
    backBuffer_.MarkDrawn();
    return S_OK;
  }
  SettleKeptPicture();
  if (!keyed && !drawingHeld_ && layerPair_.Program() && maxUnits_ >= 2 &&
      backBuffer_.ColourFormat() == GL_RGB8 && MayHoldForTwin(s, call, layout) &&
      textures_->Owns(s.textures[0])) {
    HoldForTwin(call, drawn);
    return S_OK;
  }
  // Filled triangles wholly outside the view make no pixel (gl_view_cull.h).
  if (!layout.pretransformed && !keyed && s.Rs(D3DRS_FILLMODE) == D3DFILL_SOLID &&
      (call.type == D3DPT_TRIANGLELIST || call.type == D3DPT_TRIANGLESTRIP ||
       call.type == D3DPT_TRIANGLEFAN)) {
    float clip[16];
    ClipMatrix(s, clip);
    if (AllBeyondOnePlane(clip, call.vertices, call.stride, count)) {
      backBuffer_.MarkDrawn();
      return S_OK;
    }
  }
  ApplyRasterState(layout.pretransformed);
  ApplyTransforms(layout.pretransformed);
  const int units = ApplyStages();

  // Positions.
  if (layout.pretransformed) {
    // Only the range an indexed draw reaches is converted.
    std::uint32_t first = 0, last = count - 1;
    if (call.indices) {
      first = count - 1;
      last = 0;
      for (std::uint32_t k = 0; k < drawn; ++k) {
        const std::uint32_t i = call.indices32 ? static_cast<const std::uint32_t*>(call.indices)[k]
                                               : static_cast<const std::uint16_t*>(call.indices)[k];
        first = std::min(first, i);
        last = std::max(last, i);
      }
    }
    positions_.resize(std::size_t(count) * 4);
    for (std::uint32_t i = first; i <= last; ++i) {
      float v[4];
      std::memcpy(v, base + std::size_t(i) * stride, sizeof v);
      const float w = (v[3] > 0 && std::isfinite(v[3])) ? 1.0f / v[3] : 1.0f;
      float* out = &positions_[std::size_t(i) * 4];
      out[0] = v[0] * w;
      out[1] = v[1] * w;
      out[2] = v[2] * w;
      out[3] = w;
    }
    glVertexPointer(4, GL_FLOAT, 0, positions_.data());
  } else {
    glVertexPointer(3, GL_FLOAT, static_cast<GLsizei>(stride), base);
  }

  // Colours: lit on the processor, or the vertex's own, or opaque white.
  const bool lit = !layout.pretransformed && s.Rs(D3DRS_LIGHTING) != 0;
  const bool specularOn = s.Rs(D3DRS_SPECULARENABLE) != 0;
  bool sum = false;
  if (lit) {
    lighting_.Prepare(s, layout);
    diffuse_.resize(count);
    specular_.resize(count);
    if (call.indices) {
      // Meshes draw each subset with the whole vertex array: light each vertex
      // the indices name, once (a stamp per draw marks the done ones).
      if (litStamp_.size() < count) litStamp_.resize(count, 0);
      if (++stamp_ == 0) {  // wrapped: old marks could match again
        std::fill(litStamp_.begin(), litStamp_.end(), 0);
        stamp_ = 1;
      }
      for (std::uint32_t k = 0; k < drawn; ++k) {
        const std::uint32_t i = call.indices32 ? static_cast<const std::uint32_t*>(call.indices)[k]
                                               : static_cast<const std::uint16_t*>(call.indices)[k];
        if (litStamp_[i] == stamp_) continue;
        litStamp_[i] = stamp_;
        lighting_.Light(base + std::size_t(i) * stride, &diffuse_[i], &specular_[i]);
      }
    } else {
      for (std::uint32_t i = 0; i < count; ++i)
        lighting_.Light(base + std::size_t(i) * stride, &diffuse_[i], &specular_[i]);
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, sizeof(Rgba), diffuse_.data());
    if (specularOn) {
      glSecondaryColorPointer(3, GL_FLOAT, sizeof(Rgba), specular_.data());
      sum = true;
    }
  } else {
    if (layout.diffuse >= 0) {
      glEnableClientState(GL_COLOR_ARRAY);
      glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(stride),
                     base + layout.diffuse);
    } else {
      glDisableClientState(GL_COLOR_ARRAY);
      glColor4f(1, 1, 1, 1);
    }
    if (specularOn && layout.specular >= 0) {
      glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(stride),
                              base + layout.specular);
      sum = true;
    }
  }
  if (sum) {
    glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
    glEnable(GL_COLOR_SUM);
  } else {
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    glDisable(GL_COLOR_SUM);
  }

  // Texture coordinates of each unit in use, by the stage's coordinate index.
  for (int u = 0; u < maxUnits_; ++u) {
    const int set = static_cast<int>(s.Tss(u, D3DTSS_TEXCOORDINDEX) & 0xFFFF);
    const bool use = u < units && set < layout.texCoordSets;
    if (!use && !units_[u].coordsEnabled) continue;
    glClientActiveTexture(GL_TEXTURE0 + u);
    if (use) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, static_cast<GLsizei>(stride),
                        base + layout.texCoords + 8 * set);
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      glMultiTexCoord4f(GL_TEXTURE0 + u, 0, 0, 0, 1);
    }
    units_[u].coordsEnabled = use;
  }
  glClientActiveTexture(GL_TEXTURE0);

  const GLenum mode = PrimitiveMode(call.type);
  if (call.indices)
    glDrawElements(mode, static_cast<GLsizei>(drawn),
                   call.indices32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, call.indices);
  else
    glDrawArrays(mode, 0, static_cast<GLsizei>(drawn));
  backBuffer_.MarkDrawn();
  if (keyed) {
    firstDraw_.Drawn(backBuffer_.DrawFramebuffer(), backBuffer_.Width(), backBuffer_.Height(),
                     backBuffer_.ColourFormat());
    units_[0].valid = false;  // a new copy bound its texture to unit 0
  }
  return S_OK;
}

void GlDevice::HoldForTwin(const DrawCall& call, std::uint32_t drawn) {
  held_.vertices.assign(call.vertices, call.vertices + std::size_t(drawn) * call.stride);
  held_.call = call;
  held_.call.vertices = held_.vertices.data();
  held_.call.vertexCount = drawn;
  held_.state = state_;
  held_.rowsCoveredFrom = rowsCoveredFrom_;
  held_.texture = textures_->Pin(state_.textures[0]);
  held_.revision = state_.textures[0]->Revision();
  held_.losses = textures_->Losses();
  held_.active = true;
}

bool GlDevice::HeldTwinIs(const DrawCall& call, const VertexLayout& layout) const {
  // No texture forgotten since (so the held one lives) and its texels as they were.
  return !afterFullClear_ && rowsCoveredFrom_ == held_.rowsCoveredFrom &&
         textures_->Losses() == held_.losses &&
         held_.state.textures[0]->Revision() == held_.revision &&
         IsTwin(held_.state, held_.call, state_, call, layout);
}

void GlDevice::DrawHeld() {
  if (!held_.active) return;
  std::swap(state_, held_.state);
  std::swap(rowsCoveredFrom_, held_.rowsCoveredFrom);
  unit0Name_ = held_.texture;
  drawingHeld_ = true;
  DrawNow(held_.call, LayoutOf(held_.call.fvf));
  drawingHeld_ = false;
  unit0Name_ = 0;
  std::swap(state_, held_.state);
  std::swap(rowsCoveredFrom_, held_.rowsCoveredFrom);
  DropHeld();
}

void GlDevice::DropHeld() {
  if (!held_.active) return;
  held_.active = false;
  held_.state = DeviceState();  // lets go of its lights
  if (textures_) textures_->Unpin();
}

void GlDevice::DrawHeldPair(const DrawCall& second, const VertexLayout& layout) {
  const DeviceState& s = state_;
  ApplyRasterState(false);
  ApplyTransforms(false);
  // Both layers sample as the stage says: unit 1 shares unit 0's sampler.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, textures_->Bindable(s.textures[0]));
  glBindSampler(1, samplers_[0]);
  units_[1].valid = false;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, held_.texture);
  ApplySampler(0);

  const GLsizei stride = static_cast<GLsizei>(second.stride);
  const std::size_t uv = layout.texCoords + 8u * (s.Tss(0, D3DTSS_TEXCOORDINDEX) & 0xFFFF);
  glVertexPointer(3, GL_FLOAT, stride, second.vertices);
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, second.vertices + layout.diffuse);
  glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
  glDisable(GL_COLOR_SUM);
  const std::uint8_t* coords[2] = {held_.vertices.data() + uv, second.vertices + uv};
  for (int u = 0; u < 2; ++u) {
    glClientActiveTexture(GL_TEXTURE0 + u);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, coords[u]);
    units_[u].coordsEnabled = true;
  }
  glClientActiveTexture(GL_TEXTURE0);

  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the layers' colour comes premultiplied
  glUseProgram(layerPair_.Program());
  glDrawArrays(PrimitiveMode(second.type), 0,
               static_cast<GLsizei>(VerticesForPrimitives(second.type, second.primitiveCount)));
  glUseProgram(0);
  backBuffer_.MarkDrawn();
  DropHeld();
}

}  // namespace kv
