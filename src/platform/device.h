// The device interface: what the system's code calls to draw.
//
// Device is the one seam between the system and its renderers. Its front half
// (this class) stores every piece of pipeline state, starting from the
// platform's documented defaults, and filters nothing: draws send state as
// their tables list it (platform/state_steps.h) and back ends read the complete
// state at draw time. The back ends are peers behind the same interface:
//   platform/gl/   the OpenGL device (HAL),
//   platform/ref/  the software reference device (REF),
//   platform/recording_device.h  a device that records calls, for tests.
// A back end implements the pure virtual operations below; everything else is
// shared here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d_types.h"
#include "platform/frame_profile.h"
#include "platform/texture.h"

namespace kv {

// Complete pipeline state as the back ends see it at a draw.
struct DeviceState {
  DeviceState();  // the platform's default state

  Matrix world, view, projection;
  std::uint32_t renderStates[kRenderStateCount];
  std::uint32_t stageStates[kMaxTextureStages][kTextureStageStateCount];
  Texture* textures[kMaxTextureStages] = {};  // borrowed
  D3DMATERIAL8 material;
  std::map<std::uint32_t, D3DLIGHT8> lights;  // index -> light, as set
  std::map<std::uint32_t, bool> lightEnabled;
  std::uint32_t vertexShader = 0;  // the flexible vertex format
  VertexBuffer* streamSource = nullptr;  // borrowed
  std::uint32_t streamStride = 0;
  D3DVIEWPORT8 viewport;

  float RenderStateFloat(D3DRENDERSTATETYPE s) const;
  std::uint32_t Rs(D3DRENDERSTATETYPE s) const { return renderStates[s]; }
  std::uint32_t Tss(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE s) const {
    return stageStates[stage][s];
  }
};

// One draw as the back ends receive it: vertices already resolved to memory.
struct DrawCall {
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  std::uint32_t primitiveCount = 0;
  const std::uint8_t* vertices = nullptr;  // first vertex of the draw
  std::uint32_t stride = 0;
  std::uint32_t vertexCount = 0;           // vertices addressable from `vertices`
  const void* indices = nullptr;           // null: non-indexed
  bool indices32 = false;
  std::uint32_t fvf = 0;
};

// Number of vertices a primitive run needs.
std::uint32_t VerticesForPrimitives(D3DPRIMITIVETYPE type, std::uint32_t primitiveCount);

class Device {
 public:
  explicit Device(D3DDEVTYPE type, const D3DPRESENT_PARAMETERS& params);
  virtual ~Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // ---- Lifecycle (back end) ----
  // S_OK, D3DERR_DEVICELOST or D3DERR_DEVICENOTRESET.
  virtual Result TestCooperativeLevel() = 0;
  // Recreates the back buffer with new parameters; resets all state to defaults.
  Result Reset(const D3DPRESENT_PARAMETERS& params);
  // Shows the back buffer (after the gamma lookup) in the device window.
  Result Present();
  Result Clear(std::uint32_t flags, ArgbColour colour, float z, std::uint32_t stencil);
  Result BeginScene();
  Result EndScene();

  // ---- State (front, shared) ----
  Result SetTransform(D3DTRANSFORMSTATETYPE which, const Matrix& m);
  Result GetTransform(D3DTRANSFORMSTATETYPE which, Matrix* m) const;
  Result SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value);
  Result GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) const;
  Result SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE state,
                              std::uint32_t value);
  Result GetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE state,
                              std::uint32_t* value) const;
  Result SetTexture(std::uint32_t stage, Texture* texture);  // borrowed; null unbinds
  Result SetMaterial(const D3DMATERIAL8& material);
  Result SetLight(std::uint32_t index, const D3DLIGHT8& light);
  Result LightEnable(std::uint32_t index, bool enable);
  Result SetVertexShader(std::uint32_t fvf);
  Result SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t stride);
  Result SetViewport(const D3DVIEWPORT8& viewport);
  const DeviceState& State() const { return state_; }

  // ---- Resources ----
  // The arguments are checked here, once for every back end (an output, sides of 1 to
  // kMaxTextureSide, a length); the back end only makes the object (MakeTexture).
  Result CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                       std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                       std::unique_ptr<Texture>* out);
  Result CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                            D3DPOOL pool, std::unique_ptr<VertexBuffer>* out);

  // ---- Drawing (front resolves the vertices, back end rasterizes) ----
  Result DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex,
                       std::uint32_t primitiveCount);
  Result DrawPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t primitiveCount, const void* vertices,
                         std::uint32_t stride);
  // indices are 16-bit unless indices32; they index `vertices` directly.
  Result DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t numVertices,
                                std::uint32_t primitiveCount, const void* indices, bool indices32,
                                const void* vertices, std::uint32_t stride);

  // ---- Queries ----
  D3DDEVTYPE Type() const { return type_; }
  const D3DPRESENT_PARAMETERS& PresentParameters() const { return params_; }
  D3DSURFACE_DESC BackBufferDesc() const;
  virtual Result GetDisplayMode(D3DDISPLAYMODE* mode) const;
  void SetGammaRamp(const D3DGAMMARAMP& ramp);
  const D3DGAMMARAMP& GammaRamp() const { return gamma_; }
  // Tests: when set, every call of the interface appends one line to the log, such as
  // "SetRenderState(D3DRS_ZENABLE, 1)" or "DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 24)".
  void SetCallLog(std::vector<std::string>* log) { callLog_ = log; }
  // Names the kind of the draws that follow ("sky box", "bear") for cost reports: a marker
  // only, it changes no state, nothing drawn and no call log. The string must outlive the
  // frame (a literal); null clears it.
  void SetDrawLabel(const char* label) { drawLabel_ = label; }
  // A scene's promise that back-buffer rows from `row` down will be drawn over by opaque
  // draws before anything shows or reads them, for the draws that follow until the promise
  // is withdrawn (kNoRowsCovered): a back end may leave those rows undrawn. A hint only,
  // like the label: it changes no state and no call log, and the picture is the same
  // whether a back end heeds it or not.
  static constexpr std::uint32_t kNoRowsCovered = 0xFFFFFFFFu;
  void SetRowsCoveredFrom(std::uint32_t row) { rowsCoveredFrom_ = row; }
  // Asks for the cost of the next presented frame in *out (filled at that Present); false
  // when the back end keeps no such figures (only the reference device does).
  virtual bool ProfileNextFrame(FrameProfile* /*out*/) { return false; }

  // The last presented frame at back-buffer size, gamma applied, as ARGB words.
  virtual bool ReadFrame(std::vector<std::uint32_t>* argb, std::uint32_t* width,
                         std::uint32_t* height) = 0;

 protected:
  // The back end's texture and vertex-buffer objects, for arguments already checked;
  // plain CPU-side storage unless the back end mirrors them elsewhere.
  virtual std::unique_ptr<Texture> MakeTexture(std::uint32_t width, std::uint32_t height,
                                               std::uint32_t levels, D3DFORMAT format,
                                               D3DPOOL pool);
  virtual std::unique_ptr<VertexBuffer> MakeVertexBuffer(std::uint32_t length,
                                                         std::uint32_t usage, std::uint32_t fvf,
                                                         D3DPOOL pool);
  virtual Result Draw(const DrawCall& call) = 0;
  virtual Result PresentFrame() = 0;
  virtual Result ClearTargets(std::uint32_t flags, ArgbColour colour, float z,
                              std::uint32_t stencil) = 0;
  // Called by Reset after the parameters and the state were reset.
  virtual Result ResetBackBuffer(const D3DPRESENT_PARAMETERS& params) = 0;
  // 8-bit lookup tables built from the gamma ramp's high bytes.
  const std::uint8_t* GammaLut(int channel) const { return gammaLut_[channel]; }
  bool GammaIsIdentity() const { return gammaIdentity_; }

  void Log(const char* format, ...) const __attribute__((format(printf, 2, 3)));

  DeviceState state_;
  D3DPRESENT_PARAMETERS params_;
  std::vector<std::string>* callLog_ = nullptr;  // borrowed
  const char* drawLabel_ = nullptr;              // see SetDrawLabel
  std::uint32_t rowsCoveredFrom_ = kNoRowsCovered;  // see SetRowsCoveredFrom

 private:
  D3DDEVTYPE type_;
  D3DGAMMARAMP gamma_;
  std::uint8_t gammaLut_[3][256];
  bool gammaIdentity_ = true;
  bool inScene_ = false;
};

}  // namespace kv
