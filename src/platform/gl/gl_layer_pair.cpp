// Two blended sheets drawn as one: see gl_layer_pair.h.
#include "platform/gl/gl_layer_pair.h"

#include <cstring>

#include "platform/gl/gl_shader_program.h"

namespace kv {

namespace {

// Decides whether two blended draws can be merged into one pass, and builds the program for that
// pass. MayHoldForTwin accepts a first draw only if its state is what the fragment shader
// computes. IsTwin then compares a second draw with it and lets only the textures and the
// coordinates of stage 0 differ. IsTwin repeats none of the first test's checks, so it relies on
// MayHoldForTwin having accepted the first draw with the same layout.
template <typename T>
bool Same(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The stage's colour as the fixed-function combiner makes it (texture x colour x 2, clamped;
// alpha texture x colour), each layer's own; then the two blends folded into one.
const char* kVertexShader =
    "#version 120\n"
    "void main() {\n"
    "  gl_Position = ftransform();\n"
    "  gl_FrontColor = gl_Color;\n"
    "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "  gl_TexCoord[1] = gl_MultiTexCoord1;\n"
    "}\n";
// The colour comes out already multiplied by alpha, so the pass has to blend with factors ONE and
// INVSRCALPHA. With a1 = a2 = 0.5 the result is 0.5 of c2 plus 0.25 of c1 and alpha 0.75, which
// leaves 0.25 of the destination, as two separate blends would. One gl_Color serves both layers,
// hence the need for equal vertex colours.
const char* kFragmentShader =
    "#version 120\n"
    "uniform sampler2D lower;\n"
    "uniform sampler2D upper;\n"
    "void main() {\n"
    "  vec4 t1 = texture2D(lower, gl_TexCoord[0].st);\n"
    "  vec4 t2 = texture2D(upper, gl_TexCoord[1].st);\n"
    "  vec3 c1 = clamp(t1.rgb * gl_Color.rgb * 2.0, 0.0, 1.0);\n"
    "  vec3 c2 = clamp(t2.rgb * gl_Color.rgb * 2.0, 0.0, 1.0);\n"
    "  float a1 = t1.a * gl_Color.a, a2 = t2.a * gl_Color.a;\n"
    "  gl_FragColor = vec4(c2 * a2 + c1 * (a1 * (1.0 - a2)), 1.0 - (1.0 - a1) * (1.0 - a2));\n"
    "}\n";

// At the first stage the current colour is the vertex colour too.
bool VertexColour(std::uint32_t arg) {
  return arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT;
}

}  // namespace

bool MayHoldForTwin(const DeviceState& s, const DrawCall& call, const VertexLayout& layout) {
  if (!layout.valid || layout.pretransformed || call.indices || layout.diffuse < 0 ||
      layout.texCoordSets < 1)
    return false;
  const std::uint32_t set = s.Tss(0, D3DTSS_TEXCOORDINDEX);
  // Texgen modes sit in the upper 16 bits of this state, so a value such as 0x10000 is far above
  // the number of sets and fails here.
  if (set >= static_cast<std::uint32_t>(layout.texCoordSets)) return false;  // no texgen either
  // Specular counts only if the vertices carry it; the shader has no term to add it.
  const bool specularSum = s.Rs(D3DRS_SPECULARENABLE) != 0 && layout.specular >= 0;
  return s.Rs(D3DRS_LIGHTING) == 0 && !specularSum && s.Rs(D3DRS_ZENABLE) == D3DZB_FALSE &&
         s.Rs(D3DRS_ALPHABLENDENABLE) != 0 && s.Rs(D3DRS_SRCBLEND) == D3DBLEND_SRCALPHA &&
         s.Rs(D3DRS_DESTBLEND) == D3DBLEND_INVSRCALPHA && s.Rs(D3DRS_ALPHATESTENABLE) == 0 &&
         s.Rs(D3DRS_FILLMODE) == D3DFILL_SOLID && s.Rs(D3DRS_SHADEMODE) != D3DSHADE_FLAT &&
         s.Tss(0, D3DTSS_COLOROP) == D3DTOP_MODULATE2X &&
         s.Tss(0, D3DTSS_COLORARG1) == D3DTA_TEXTURE &&
         VertexColour(s.Tss(0, D3DTSS_COLORARG2)) && s.Tss(0, D3DTSS_ALPHAOP) == D3DTOP_MODULATE &&
         s.Tss(0, D3DTSS_ALPHAARG1) == D3DTA_TEXTURE && VertexColour(s.Tss(0, D3DTSS_ALPHAARG2)) &&
         s.Tss(1, D3DTSS_COLOROP) == D3DTOP_DISABLE &&
         s.textures[0] != nullptr;
}

bool IsTwin(const DeviceState& a, const DrawCall& first, const DeviceState& b,
            const DrawCall& second, const VertexLayout& layout) {
  if (first.type != second.type || first.primitiveCount != second.primitiveCount ||
      first.stride != second.stride || first.fvf != second.fvf || second.indices ||
      !second.vertices)
    return false;
  // Since these blocks match byte for byte, the second draw also meets the state tests the first
  // one passed. A difference in bytes alone, such as 0.0 against -0.0, merely prevents the merge.
  if (!Same(a.world, b.world) || !Same(a.view, b.view) || !Same(a.projection, b.projection) ||
      !Same(a.renderStates, b.renderStates) || !Same(a.stageStates, b.stageStates) ||
      !Same(a.viewport, b.viewport) || !b.textures[0])
    return false;
  // Every byte of every vertex but the stage's texture coordinates.
  const std::uint32_t drawn = VerticesForPrimitives(first.type, first.primitiveCount);
  // Each set takes 8 bytes: with texCoords at 24 and set 1 selected, uv is 32 and bytes 32 to 39
  // are left out of the comparison.
  const std::size_t uv = layout.texCoords + 8u * (a.Tss(0, D3DTSS_TEXCOORDINDEX) & 0xFFFF);
  for (std::uint32_t i = 0; i < drawn; ++i) {
    const std::uint8_t* p = first.vertices + std::size_t(i) * first.stride;
    const std::uint8_t* q = second.vertices + std::size_t(i) * first.stride;
    // The stride must be at least uv + 8, because the length of the second comparison is unsigned
    // and would wrap below zero.
    if (std::memcmp(p, q, uv) != 0 ||
        std::memcmp(p + uv + 8, q + uv + 8, first.stride - uv - 8) != 0)
      return false;
  }
  return true;
}

bool GlLayerPairProgram::Create() {
  Destroy();
  program_ = LinkShaderProgram(kVertexShader, kFragmentShader);
  if (program_) {
    // glUniform1i acts on the current program, and the program keeps the values, so units 0 and 1
    // need setting only once. Afterwards no program is bound, whatever was bound before.
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "lower"), 0);
    glUniform1i(glGetUniformLocation(program_, "upper"), 1);
    glUseProgram(0);
  }
  // Empties the GL error queue, including errors raised before this call, so that later checks
  // don't see them.
  while (glGetError() != GL_NO_ERROR) {
  }
  return program_ != 0;
}

// Zeroing the name makes a repeated call harmless, which Create uses by calling this first.
void GlLayerPairProgram::Destroy() {
  if (program_) glDeleteProgram(program_);
  program_ = 0;
}

}  // namespace kv
