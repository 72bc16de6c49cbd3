// The OpenGL device class behind CreateGlDevice (private to platform/gl).
//
// Lifecycle, clear and present live in gl_device.cpp; the translation of one
// draw's state and vertices into OpenGL lives in gl_draw.cpp. The shared front
// (platform/device.h) keeps all state; this back end reads it at every draw and
// applies it, skipping only GL calls whose values it knows are already set.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/gl_back_buffer.h"
#include "platform/gl/gl_first_draw_cache.h"
#include "platform/gl/gl_layer_pair.h"
#include "platform/gl/gl_textures.h"
#include "platform/gl/vertex_lighting.h"

namespace kv {

class GlDevice : public Device {
 public:
  // Takes (and owns) a context already made current for `window` (borrowed).
  GlDevice(SDL_Window* window, SDL_GLContext context, const D3DPRESENT_PARAMETERS& params);
  // From now on the device destroys the window when it goes, and ends SDL's
  // video subsystem too if `endVideo`.
  void AdoptWindow(bool endVideo);
  ~GlDevice() override;

  // Builds the GL objects; false with the reason when the context cannot.
  bool Initialise(std::string* error);

  Result TestCooperativeLevel() override;
  bool ReadFrame(std::vector<std::uint32_t>* argb, std::uint32_t* width,
                 std::uint32_t* height) override;
  std::unique_ptr<Texture> MakeTexture(std::uint32_t width, std::uint32_t height,
                                       std::uint32_t levels, D3DFORMAT format,
                                       D3DPOOL pool) override;

 protected:
  Result Draw(const DrawCall& call) override;
  Result PresentFrame() override;
  Result ClearTargets(std::uint32_t flags, ArgbColour colour, float z,
                      std::uint32_t stencil) override;
  Result ResetBackBuffer(const D3DPRESENT_PARAMETERS& params) override;

 private:
  // What the last draw left in the fixed-function texture units.
  struct UnitCache {
    bool valid = false;
    std::uint32_t colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2, factor;
    std::uint32_t minFilter, magFilter, mipFilter, addressU, addressV;
    bool coordsEnabled = false;
  };

  void MakeCurrent();
  // The draw itself, once any held draw is settled (gl_draw.cpp).
  Result DrawNow(const DrawCall& call, const VertexLayout& layout);
  // A draw waiting for its twin (gl_layer_pair.h): kept, drawn as it was, or forgotten.
  void HoldForTwin(const DrawCall& call, std::uint32_t drawn);
  bool HeldTwinIs(const DrawCall& call, const VertexLayout& layout) const;
  void DrawHeldPair(const DrawCall& second, const VertexLayout& layout);
  void DrawHeld();
  void DropHeld();
  void ApplySwapInterval();
  void ApplyRasterState(bool pretransformed);
  void ApplyTransforms(bool pretransformed);
  int ApplyStages();  // the number of texture units in use
  void ApplyCombine(int unit);
  void ApplySampler(int unit);
  void LoadMatrix(GLenum mode, const float m[16], float cache[16]);
  // The first draw after a clear of the whole back buffer: builds its key
  // (gl_first_draw_cache.h), or false when the draw cannot be kept.
  bool KeyFirstDraw(const DrawCall& call, std::uint32_t drawn);
  // The clear's values at the start of every first draw's key.
  void KeyClear(std::vector<std::uint8_t>* key) const;
  // A kept picture stands in the colour buffer where the clear colour should be, and
  // something other than its first draw comes: the clear colour goes back.
  void SettleKeptPicture();

  SDL_Window* window_;
  SDL_GLContext context_;
  bool ownsWindow_ = false, ownsVideo_ = false;
  bool lost_ = false;
  int maxUnits_ = 2;
  int enabledUnits_ = 0;  // units with GL_TEXTURE_2D enabled
  std::vector<UnitCache> units_;
  std::vector<GLuint> samplers_;
  float modelviewLoaded_[16] = {}, projectionLoaded_[16] = {};
  std::shared_ptr<GlTextureTable> textures_;
  GlBackBuffer backBuffer_;
  GlFirstDrawCache firstDraw_;
  // The last clear covered the whole back buffer (colour and depth) and nothing was
  // drawn since; its values start the first draw's key.
  bool afterFullClear_ = false;
  bool keptInPlace_ = false;  // that clear's colour is the kept picture, not the colour
  std::uint32_t clearColour_ = 0;
  float clearZ_ = 0;
  std::vector<std::uint8_t> clearKey_;
  GlLayerPairProgram layerPair_;
  struct HeldDraw {
    bool active = false;
    DrawCall call;                       // its vertices point into `vertices`
    std::vector<std::uint8_t> vertices;  // a copy: the caller may refill its buffer
    DeviceState state;
    std::uint32_t rowsCoveredFrom = kNoRowsCovered;
    GLuint texture = 0;  // the pinned GL copy of its stage's texture
    std::uint64_t revision = 0, losses = 0;
  } held_;
  bool drawingHeld_ = false;
  GLuint unit0Name_ = 0;  // when set, unit 0 binds this GL name instead of its texture's copy
  VertexLighting lighting_;
  // Per-draw scratch storage, kept to avoid allocating at every draw.
  std::vector<float> positions_;
  std::vector<Rgba> diffuse_, specular_;
  std::vector<std::uint32_t> litStamp_;  // per vertex: the draw that last lit it
  std::uint32_t stamp_ = 0;
};

}  // namespace kv
