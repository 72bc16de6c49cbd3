// The shared front of every device: state storage with the platform's
// defaults, vertex resolution for the three draw calls, gamma tables.
#include "platform/device.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/state_names.h"

namespace kv {

namespace {

// Holds the state a Direct3D 8 style device is given and turns three kinds of draw call into one
// DrawCall record. Setters log the call, check their arguments and write into state_, which the
// getters read back. The draw methods check their input, work out where the vertices are and how
// many there are, add the current vertex format and pass the record to Draw. Reset puts state_
// back to its defaults and must repeat the adjustments the constructor makes from the presentation
// parameters. Gamma is kept apart from state_, as a 16-bit ramp and an 8-bit lookup table.
const char* PrimitiveTypeName(D3DPRIMITIVETYPE t) {
  switch (t) {
    case D3DPT_POINTLIST: return "D3DPT_POINTLIST";
    case D3DPT_LINELIST: return "D3DPT_LINELIST";
    case D3DPT_LINESTRIP: return "D3DPT_LINESTRIP";
    case D3DPT_TRIANGLELIST: return "D3DPT_TRIANGLELIST";
    case D3DPT_TRIANGLESTRIP: return "D3DPT_TRIANGLESTRIP";
    case D3DPT_TRIANGLEFAN: return "D3DPT_TRIANGLEFAN";
  }
  return "D3DPT_?";
}

}  // namespace

// Builds the state a new or reset device starts from. Arrays are indexed directly by the D3DRS_
// and D3DTSS_ values, and entries not named below stay zero from the memset, so the clearing has
// to come first.
DeviceState::DeviceState() {
  std::memset(renderStates, 0, sizeof renderStates);
  std::memset(stageStates, 0, sizeof stageStates);
  auto& rs = renderStates;
  rs[D3DRS_ZENABLE] = D3DZB_FALSE;  // Device sets TRUE when it has a depth buffer
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = 1;
  rs[D3DRS_ALPHATESTENABLE] = 0;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAREF] = 0;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_DITHERENABLE] = 0;
  rs[D3DRS_ALPHABLENDENABLE] = 0;
  rs[D3DRS_FOGENABLE] = 0;
  rs[D3DRS_SPECULARENABLE] = 0;
  rs[D3DRS_FOGCOLOR] = 0;
  rs[D3DRS_FOGTABLEMODE] = D3DFOG_NONE;
  // Render states are 32-bit integers, so float settings are stored as their bit patterns; 1.0f
  // becomes 0x3F800000. RenderStateFloat turns them back.
  rs[D3DRS_FOGSTART] = FloatBits(0.0f);
  rs[D3DRS_FOGEND] = FloatBits(1.0f);
  rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
  rs[D3DRS_RANGEFOGENABLE] = 0;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  rs[D3DRS_LIGHTING] = 1;
  rs[D3DRS_AMBIENT] = 0;
  rs[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
  rs[D3DRS_COLORVERTEX] = 1;
  rs[D3DRS_LOCALVIEWER] = 1;
  rs[D3DRS_NORMALIZENORMALS] = 0;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;

  for (int s = 0; s < kMaxTextureStages; ++s) {
    auto& t = stageStates[s];
    // Only stage 0 starts active, multiplying the texture with the current colour. The disabled
    // colour operation in stage 1 ends the texture cascade there until a caller enables it.
    t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage starts with the texture coordinate set of its own number.
    t[D3DTSS_TEXCOORDINDEX] = static_cast<std::uint32_t>(s);
    t[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    t[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    t[D3DTSS_BORDERCOLOR] = 0;
    t[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
  }
}

// Copies the bits instead of converting the value: 0x3F800000 comes back as 1.0, not as
// 1065353216. s is not range-checked, so it must be a valid state index.
float DeviceState::RenderStateFloat(D3DRENDERSTATETYPE s) const {
  float f;
  std::memcpy(&f, &renderStates[s], 4);
  return f;
}

// Counts the vertices, or indices, that n primitives use. Lists share none and strips and fans
// share all but the first few: 4 triangles take 12 as a list but 6 as a strip or fan.
std::uint32_t VerticesForPrimitives(D3DPRIMITIVETYPE type, std::uint32_t n) {
  // Needed for strips and fans, whose formulas would give 1 or 2 for no primitives.
  if (n == 0) return 0;
  switch (type) {
    case D3DPT_POINTLIST: return n;
    case D3DPT_LINELIST: return 2 * n;
    case D3DPT_LINESTRIP: return n + 1;
    case D3DPT_TRIANGLELIST: return 3 * n;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return n + 2;
  }
  return 0;
}

Device::Device(D3DDEVTYPE type, const D3DPRESENT_PARAMETERS& params)
    : params_(params), type_(type) {
  // Overrides the default from DeviceState, which cannot know whether there is a depth buffer.
  // Reset does the same.
  state_.renderStates[D3DRS_ZENABLE] = params.enableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  // Covers the whole back buffer with the full depth range 0 to 1.
  state_.viewport = D3DVIEWPORT8{0, 0, params.backBufferWidth, params.backBufferHeight, 0.f, 1.f};
  for (int i = 0; i < 256; ++i) {
    // Multiplying by 257 spreads 0..255 over the full 16 bits: 255 gives 65535 and 128 gives 32896
    // (0x8080). The high byte is i again, so the ramp agrees with the 8-bit table filled next to
    // it.
    const std::uint16_t v = static_cast<std::uint16_t>(i * 257);
    gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = v;
    gammaLut_[0][i] = gammaLut_[1][i] = gammaLut_[2][i] = static_cast<std::uint8_t>(i);
  }
}

// Does nothing unless a call log is attached. The format follows printf, so argument types must
// match it, and a line is cut to 255 characters by the buffer.
void Device::Log(const char* format, ...) const {
  if (!callLog_) return;
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  callLog_->emplace_back(line);
}

Result Device::Reset(const D3DPRESENT_PARAMETERS& params) {
  Log("Reset(%ux%u, windowed %d)", params.backBufferWidth, params.backBufferHeight, params.windowed);
  params_ = params;
  // Replaces everything at once: transforms, textures, lights, stream source and render states.
  // Callers have to set them again after a reset. The gamma tables and the call log are not part
  // of state_ and survive.
  state_ = DeviceState();
  state_.renderStates[D3DRS_ZENABLE] = params.enableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  state_.viewport = D3DVIEWPORT8{0, 0, params.backBufferWidth, params.backBufferHeight, 0.f, 1.f};
  // A reset in the middle of a scene ends it, so the next BeginScene succeeds.
  inScene_ = false;
  // Runs last, with state_ and params_ already replaced; if it fails, the old state is not brought
  // back.
  return ResetBackBuffer(params);
}

Result Device::Present() {
  Log("Present");
  return PresentFrame();
}

Result Device::Clear(std::uint32_t flags, ArgbColour colour, float z, std::uint32_t stencil) {
  Log("Clear(0x%X, 0x%08X, %g)", flags, colour, z);
  return ClearTargets(flags, colour, z, stencil);
}

// Scenes do not nest. A second BeginScene without an EndScene is refused and leaves the open scene
// as it was; EndScene mirrors this for a scene that was never begun.
Result Device::BeginScene() {
  Log("BeginScene");
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return S_OK;
}

Result Device::EndScene() {
  Log("EndScene");
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return S_OK;
}

// Stores a copy of the matrix under one of three slots. Any other value drops out of the switch
// and changes nothing.
Result Device::SetTransform(D3DTRANSFORMSTATETYPE which, const Matrix& m) {
  Log("SetTransform(%s)", which == D3DTS_WORLD ? "D3DTS_WORLD" : which == D3DTS_VIEW ? "D3DTS_VIEW" : "D3DTS_PROJECTION");
  switch (which) {
    case D3DTS_WORLD: state_.world = m; return S_OK;
    case D3DTS_VIEW: state_.view = m; return S_OK;
    case D3DTS_PROJECTION: state_.projection = m; return S_OK;
  }
  return D3DERR_INVALIDCALL;
}

Result Device::GetTransform(D3DTRANSFORMSTATETYPE which, Matrix* m) const {
  if (!m) return D3DERR_INVALIDCALL;
  switch (which) {
    case D3DTS_WORLD: *m = state_.world; return S_OK;
    case D3DTS_VIEW: *m = state_.view; return S_OK;
    case D3DTS_PROJECTION: *m = state_.projection; return S_OK;
  }
  return D3DERR_INVALIDCALL;
}

// Checks the index but not the value, which is stored as given. States that hold floats expect the
// bit pattern, as in the defaults.
Result Device::SetRenderState(D3DRENDERSTATETYPE s, std::uint32_t value) {
  Log("SetRenderState(%s, %u)", RenderStateName(s), value);
  if (s < 0 || s >= kRenderStateCount) return D3DERR_INVALIDCALL;
  state_.renderStates[s] = value;
  return S_OK;
}

Result Device::GetRenderState(D3DRENDERSTATETYPE s, std::uint32_t* value) const {
  if (s < 0 || s >= kRenderStateCount || !value) return D3DERR_INVALIDCALL;
  *value = state_.renderStates[s];
  return S_OK;
}

Result Device::SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE s,
                                    std::uint32_t value) {
  Log("SetTextureStageState(%u, %s, %u)", stage, TextureStageStateName(s), value);
  // stage is unsigned and needs only an upper bound, while the state is an enum and is tested on
  // both sides before it indexes the array.
  if (stage >= kMaxTextureStages || s < 0 || s >= kTextureStageStateCount)
    return D3DERR_INVALIDCALL;
  state_.stageStates[stage][s] = value;
  return S_OK;
}

Result Device::GetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE s,
                                    std::uint32_t* value) const {
  if (stage >= kMaxTextureStages || s < 0 || s >= kTextureStageStateCount || !value)
    return D3DERR_INVALIDCALL;
  *value = state_.stageStates[stage][s];
  return S_OK;
}

Result Device::SetTexture(std::uint32_t stage, Texture* texture) {
  Log("SetTexture(%u, %s)", stage, texture ? (texture->debugName.empty() ? "texture" : texture->debugName.c_str()) : "null");
  if (stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
  // Stores the pointer alone; CreateTexture gave ownership to its caller. Null unbinds the stage.
  state_.textures[stage] = texture;
  return S_OK;
}

Result Device::SetMaterial(const D3DMATERIAL8& material) {
  Log("SetMaterial(%g, %g, %g, %g)", material.diffuse.r, material.diffuse.g, material.diffuse.b, material.diffuse.a);
  state_.material = material;
  return S_OK;
}

// Lights are kept in a map, so indices may be sparse. Setting a light does not turn it on, as the
// enabled flags are stored separately by LightEnable.
Result Device::SetLight(std::uint32_t index, const D3DLIGHT8& light) {
  Log("SetLight(%u, type %d)", index, static_cast<int>(light.type));
  state_.lights[index] = light;
  return S_OK;
}

Result Device::LightEnable(std::uint32_t index, bool enable) {
  Log("LightEnable(%u, %d)", index, enable ? 1 : 0);
  // Enabling a light that was never set gives it the platform's default light.
  if (enable && state_.lights.find(index) == state_.lights.end()) {
    // White and directional, pointing along +z. A later SetLight on the same index overwrites it
    // and leaves the enabled flag alone.
    D3DLIGHT8 l;
    l.type = D3DLIGHT_DIRECTIONAL;
    l.diffuse = ColourValue{1, 1, 1, 0};
    l.direction = Vector3f{0, 0, 1};
    state_.lights[index] = l;
  }
  state_.lightEnabled[index] = enable;
  return S_OK;
}

// The value is taken as a vertex format code and travels with each later draw as call.fvf, so it
// has to be set before drawing and must match the vertex layout.
Result Device::SetVertexShader(std::uint32_t fvf) {
  Log("SetVertexShader(0x%X)", fvf);
  state_.vertexShader = fvf;
  return S_OK;
}

Result Device::SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t stride) {
  Log("SetStreamSource(%u, %s, %u)", stream, buffer ? "buffer" : "null", stride);
  // There is only one stream slot in state_, so other stream numbers are refused and the current
  // binding stays.
  if (stream != 0) return D3DERR_INVALIDCALL;
  // A null buffer is accepted and unbinds the stream; DrawPrimitive then fails until a buffer is
  // set again.
  state_.streamSource = buffer;
  state_.streamStride = stride;
  return S_OK;
}

Result Device::SetViewport(const D3DVIEWPORT8& viewport) {
  state_.viewport = viewport;
  return S_OK;
}

// The unnamed fourth parameter is ignored. On bad arguments *out is left untouched; otherwise the
// assignment destroys whatever texture it held before.
Result Device::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                             std::uint32_t, D3DFORMAT format, D3DPOOL pool,
                             std::unique_ptr<Texture>* out) {
  if (!out || width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide)
    return D3DERR_INVALIDCALL;
  *out = MakeTexture(width, height, levels, format, pool);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Works like CreateTexture, but usage is passed on. length is in bytes, the unit DrawPrimitive
// compares its needs with.
Result Device::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                  D3DPOOL pool, std::unique_ptr<VertexBuffer>* out) {
  if (!out || length == 0) return D3DERR_INVALIDCALL;
  *out = MakeVertexBuffer(length, usage, fvf, pool);
  return *out ? S_OK : E_OUTOFMEMORY;
}

std::unique_ptr<Texture> Device::MakeTexture(std::uint32_t width, std::uint32_t height,
                                             std::uint32_t levels, D3DFORMAT format,
                                             D3DPOOL pool) {
  return std::make_unique<Texture>(width, height, levels, format, pool);
}

std::unique_ptr<VertexBuffer> Device::MakeVertexBuffer(std::uint32_t length, std::uint32_t usage,
                                                       std::uint32_t fvf, D3DPOOL pool) {
  return std::make_unique<VertexBuffer>(length, usage, fvf, pool);
}

// Draws from the buffer bound by SetStreamSource, after making sure that the whole vertex range
// lies inside it.
Result Device::DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex,
                             std::uint32_t primitiveCount) {
  Log("DrawPrimitive(%s, %u, %u)", PrimitiveTypeName(type), startVertex, primitiveCount);
  VertexBuffer* vb = state_.streamSource;
  const std::uint32_t stride = state_.streamStride;
  if (!vb || stride == 0) return D3DERR_INVALIDCALL;
  // Computed in 64 bits so that a large start vertex or stride cannot wrap and slip under the
  // length. Starting at vertex 10, 4 listed triangles with stride 20 need (10 + 12) * 20 = 440
  // bytes.
  const std::uint64_t needed =
      (std::uint64_t(startVertex) + VerticesForPrimitives(type, primitiveCount)) * stride;
  if (needed > vb->Length()) return D3DERR_INVALIDCALL;
  // Comes after the range check, so a start vertex beyond the buffer is an error even when nothing
  // would be drawn.
  if (primitiveCount == 0) return S_OK;
  DrawCall call;
  call.type = type;
  call.primitiveCount = primitiveCount;
  // The start vertex is folded into the pointer, so vertex 0 of the call is the first one to draw
  // and vertexCount counts from there.
  call.vertices = vb->Data() + std::uint64_t(startVertex) * stride;
  call.stride = stride;
  call.vertexCount = VerticesForPrimitives(type, primitiveCount);
  call.fvf = state_.vertexShader;
  return Draw(call);
}

// Draws from caller memory. Its size is not passed in, so the caller must supply at least
// VerticesForPrimitives(type, primitiveCount) * stride bytes.
Result Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t primitiveCount,
                               const void* vertices, std::uint32_t stride) {
  Log("DrawPrimitiveUP(%s, %u, %u)", PrimitiveTypeName(type), primitiveCount, stride);
  if (!vertices || stride == 0) return D3DERR_INVALIDCALL;
  if (primitiveCount == 0) return S_OK;
  DrawCall call;
  call.type = type;
  call.primitiveCount = primitiveCount;
  call.vertices = static_cast<const std::uint8_t*>(vertices);
  call.stride = stride;
  call.vertexCount = VerticesForPrimitives(type, primitiveCount);
  call.fvf = state_.vertexShader;
  return Draw(call);
}

// Takes both vertices and indices from caller memory and reads every index before drawing, so a
// bad one rejects the whole call and nothing is drawn in part.
Result Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t numVertices,
                                      std::uint32_t primitiveCount, const void* indices,
                                      bool indices32, const void* vertices, std::uint32_t stride) {
  Log("DrawIndexedPrimitiveUP(%s, %u, %u)", PrimitiveTypeName(type), numVertices, primitiveCount);
  if (!vertices || !indices || stride == 0) return D3DERR_INVALIDCALL;
  if (primitiveCount == 0) return S_OK;
  // Every index must address one of the given vertices.
  const std::uint32_t n = VerticesForPrimitives(type, primitiveCount);
  for (std::uint32_t i = 0; i < n; ++i) {
    // indices32 selects the element width, so it has to match the array: reading 16-bit indices as
    // 32-bit would join pairs and run past the end.
    const std::uint32_t idx = indices32 ? static_cast<const std::uint32_t*>(indices)[i]
                                        : static_cast<const std::uint16_t*>(indices)[i];
    if (idx >= numVertices) return D3DERR_INVALIDCALL;
  }
  DrawCall call;
  call.type = type;
  call.primitiveCount = primitiveCount;
  call.vertices = static_cast<const std::uint8_t*>(vertices);
  call.stride = stride;
  // The number of distinct vertices supplied, not of indices used. A quad as two listed triangles
  // has 4 here and 6 indices.
  call.vertexCount = numVertices;
  call.indices = indices;
  call.indices32 = indices32;
  call.fvf = state_.vertexShader;
  return Draw(call);
}

// Answers from the stored parameters, with the format exactly as requested, even when it is
// D3DFMT_UNKNOWN.
D3DSURFACE_DESC Device::BackBufferDesc() const {
  D3DSURFACE_DESC d;
  d.format = params_.backBufferFormat;
  d.width = params_.backBufferWidth;
  d.height = params_.backBufferHeight;
  return d;
}

Result Device::GetDisplayMode(D3DDISPLAYMODE* mode) const {
  if (!mode) return D3DERR_INVALIDCALL;
  mode->width = params_.backBufferWidth;
  mode->height = params_.backBufferHeight;
  // In Direct3D a refresh rate of 0 stands for the adapter's default.
  mode->refreshRate = 0;
  // Callers get a concrete format here: an unspecified one is reported as X8R8G8B8.
  mode->format = params_.backBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8
                                                            : params_.backBufferFormat;
  return S_OK;
}

// Keeps the full 16-bit ramp and derives from it the 8-bit table and the flag that tells whether
// that table changes anything.
void Device::SetGammaRamp(const D3DGAMMARAMP& ramp) {
  gamma_ = ramp;
  // Assumed true until an entry differs, so a new ramp can also switch the flag back on.
  gammaIdentity_ = true;
  const std::uint16_t* tables[3] = {ramp.red, ramp.green, ramp.blue};
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 256; ++i) {
      // Only the high byte counts. A ramp of i * 256 therefore passes as identity just like the
      // constructor's i * 257, while an entry 128 holding 0x9000 maps to 144 and clears the flag.
      gammaLut_[c][i] = static_cast<std::uint8_t>(tables[c][i] >> 8);
      if (gammaLut_[c][i] != i) gammaIdentity_ = false;
    }
  }
}

}  // namespace kv
