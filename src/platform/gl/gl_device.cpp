// The OpenGL device: factory, lifecycle, clear and present (see gl_device.h).
// The draw path is in gl_draw.cpp.
#include "platform/gl/gl_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_device_impl.h"

namespace kv {

namespace {

// Creates OpenGL devices and runs everything around their draws: set-up, clears, presents, resets
// and teardown. Both factories go through one helper that makes the context, then the device, then
// its GL objects, and hands over the window last. Two pieces of work may be pending between calls:
// a draw held back for its twin, and a kept picture standing where the clear colour should be.
// Clears and presents finish both before doing their own work, while a reset discards them. Entry
// points that issue GL commands make the device's context current first.
constexpr std::uint32_t kPresentIntervalImmediate = 0x80000000u;

Result Build(SDL_Window* window, const D3DPRESENT_PARAMETERS& params, bool ownsWindow,
             bool ownsVideo, std::unique_ptr<Device>* out, std::string* error) {
  SDL_GLContext context = CreateFixedFunctionContext(window, error);
  if (!context) return D3DERR_NOTAVAILABLE;
  // The device takes the window only once it works: a failed one leaves the
  // window to the caller.
  auto device = std::make_unique<GlDevice>(window, context, params);
  // On failure the local device is destroyed on return and deletes the context with it, while the
  // window survives because AdoptWindow has not run yet.
  if (!device->Initialise(error)) return D3DERR_NOTAVAILABLE;
  if (ownsWindow) device->AdoptWindow(ownsVideo);
  *out = std::move(device);
  return S_OK;
}

}  // namespace

Result CreateGlDevice(SDL_Window* window, const D3DPRESENT_PARAMETERS& params,
                      std::unique_ptr<Device>* out, std::string* error) {
  std::string unused;
  if (!error) error = &unused;
  if (!out) return D3DERR_INVALIDCALL;
  // Emptied before the remaining checks, so later failures leave *out null; a device it held is
  // destroyed here, before the new context is made.
  out->reset();
  if (!window) {
    *error = "no window";
    return D3DERR_INVALIDCALL;
  }
  return Build(window, params, false, false, out, error);
}

Result CreateOffscreenGlDevice(const D3DPRESENT_PARAMETERS& params, std::unique_ptr<Device>* out,
                               std::string* error) {
  std::string unused;
  if (!error) error = &unused;
  if (!out) return D3DERR_INVALIDCALL;
  out->reset();
  const bool hadVideo = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (!hadVideo && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("no video: ") + SDL_GetError();
    return D3DERR_NOTAVAILABLE;
  }
  // A back-buffer size of 0 still gets a window 1 pixel wide or high.
  SDL_Window* window = SDL_CreateWindow("Kelvara", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        static_cast<int>(std::max(1u, params.backBufferWidth)),
                                        static_cast<int>(std::max(1u, params.backBufferHeight)),
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) {
    *error = std::string("no window: ") + SDL_GetError();
    if (!hadVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return D3DERR_NOTAVAILABLE;
  }
  // The last flag is true only when this call started the video subsystem, so the device ends it
  // only in that case.
  const Result r = Build(window, params, true, !hadVideo, out, error);
  // Build has already destroyed its device and context by now, so the window can go, and the video
  // subsystem after it.
  if (Failed(r)) {
    SDL_DestroyWindow(window);
    if (!hadVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  return r;
}

GlDevice::GlDevice(SDL_Window* window, SDL_GLContext context, const D3DPRESENT_PARAMETERS& params)
    : Device(D3DDEVTYPE_HAL, params), window_(window), context_(context) {}

void GlDevice::AdoptWindow(bool endVideo) {
  ownsWindow_ = true;
  ownsVideo_ = endVideo;
}

// Teardown runs from the inside out: GL objects go while the context is current, then the context,
// then the window it was made for, then video. It also serves a device whose Initialise failed
// part way or never ran, hence the checks on textures_ and samplers_.
GlDevice::~GlDevice() {
  MakeCurrent();
  DropHeld();
  layerPair_.Destroy();
  if (textures_) textures_->Shutdown();
  firstDraw_.Destroy();
  backBuffer_.Destroy();
  if (!samplers_.empty())
    glDeleteSamplers(static_cast<GLsizei>(samplers_.size()), samplers_.data());
  SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_DeleteContext(context_);
  if (ownsWindow_) SDL_DestroyWindow(window_);
  if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool GlDevice::Initialise(std::string* error) {
  MakeCurrent();
  GLint units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  // One entry per usable unit: if GL reports more units than kMaxTextureStages, the surplus is
  // ignored. The fresh UnitCache entries are invalid, so a unit's first use sends all its combiner
  // and sampler settings.
  maxUnits_ = std::clamp(units, 1, kMaxTextureStages);
  units_.assign(maxUnits_, UnitCache{});
  samplers_.assign(maxUnits_, 0);
  glGenSamplers(maxUnits_, samplers_.data());
  textures_ = std::make_shared<GlTextureTable>();

  // Fixed settings: the platform's conventions that never change with state.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);  // flat shading takes the first vertex
  glDisable(GL_LIGHTING);                         // vertices arrive lit (vertex_lighting.h)
  glDisable(GL_FOG);
  glDisable(GL_DITHER);
  glDisable(GL_NORMALIZE);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glEnableClientState(GL_VERTEX_ARRAY);
  // ApplyCombine sets only combiner sources, operands and scales, which GL ignores unless the
  // unit's environment mode is GL_COMBINE.
  for (int u = 0; u < maxUnits_; ++u) {
    glActiveTexture(GL_TEXTURE0 + u);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  }
  glActiveTexture(GL_TEXTURE0);

  if (!backBuffer_.Create(params_.backBufferWidth, params_.backBufferHeight,
                          params_.enableAutoDepthStencil, FormatHasAlpha(params_.backBufferFormat),
                          params_.multiSampleType, error))
    return false;
  // Records the count actually obtained: if 4 samples were asked for and GL cannot give them, this
  // becomes 0.
  params_.multiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(backBuffer_.Samples());
  layerPair_.Create();  // without it, layer pairs are drawn one by one
  ApplySwapInterval();
  // GL keeps an error recorded until it is read, so this one check also covers earlier set-up
  // calls whose errors nobody has read.
  if (glGetError() != GL_NO_ERROR) {
    *error = "the OpenGL context refused the device's set-up";
    return false;
  }
  return true;
}

void GlDevice::MakeCurrent() {
  // SDL returns at once when the pair is already current.
  SDL_GL_MakeCurrent(window_, context_);
}

void GlDevice::ApplySwapInterval() {
  // The default interval waits for the display's refresh, as the platform's does.
  SDL_GL_SetSwapInterval(params_.presentationInterval == kPresentIntervalImmediate ? 0 : 1);
}

// lost_ outlives the minimising: a fullscreen device answers D3DERR_DEVICELOST while minimised,
// then D3DERR_DEVICENOTRESET on every poll until ResetBackBuffer succeeds and clears the flag.
Result GlDevice::TestCooperativeLevel() {
  // A fullscreen device loses its surface while the window is minimised and
  // wants a reset when it comes back; a windowed one keeps going.
  if (params_.windowed) return S_OK;
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) {
    lost_ = true;
    return D3DERR_DEVICELOST;
  }
  return lost_ ? D3DERR_DEVICENOTRESET : S_OK;
}

Result GlDevice::ResetBackBuffer(const D3DPRESENT_PARAMETERS& params) {
  MakeCurrent();
  DropHeld();  // it was for the back buffer that goes
  if (!params.windowed && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED)) {
    lost_ = true;
    return D3DERR_DEVICELOST;
  }
  std::string error;
  if (!backBuffer_.Create(params.backBufferWidth, params.backBufferHeight,
                          params.enableAutoDepthStencil, FormatHasAlpha(params.backBufferFormat),
                          params.multiSampleType, &error)) {
    // Reset has only its result to answer with; the reason goes where the user sees it.
    std::fprintf(stderr, "kelvara: the OpenGL back buffer cannot be made again: %s\n",
                 error.c_str());
    return D3DERR_NOTAVAILABLE;
  }
  params_.multiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(backBuffer_.Samples());
  // What was remembered about the old buffer is forgotten: units resend their settings, the
  // first-draw cache is invalidated, and no clear counts as pending.
  for (UnitCache& u : units_) u.valid = false;
  firstDraw_.Invalidate();
  afterFullClear_ = keptInPlace_ = false;
  lost_ = false;
  ApplySwapInterval();
  return S_OK;
}

void GlDevice::KeyClear(std::vector<std::uint8_t>* key) const {
  key->clear();
  const auto append = [key](const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    key->insert(key->end(), b, b + n);
  };
  const std::uint32_t w = backBuffer_.Width(), h = backBuffer_.Height();
  append(&clearColour_, sizeof clearColour_);
  append(&clearZ_, sizeof clearZ_);
  append(&w, sizeof w);
  append(&h, sizeof h);
}

void GlDevice::SettleKeptPicture() {
  if (!keptInPlace_) return;
  keptInPlace_ = false;
  const std::uint32_t c = clearColour_;
  // glClear obeys the scissor box and the colour mask, so both are opened to let the colour reach
  // every pixel. Depth needs nothing: ClearTargets cleared it when it put the picture in place.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
               (c >> 24) / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

Result GlDevice::ClearTargets(std::uint32_t flags, ArgbColour colour, float z, std::uint32_t) {
  MakeCurrent();
  DrawHeld();
  SettleKeptPicture();
  afterFullClear_ = false;
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // ARGB is split into fractions: 0xFF336699 gives red 51/255 = 0.2, green 0.4, blue 0.6 and
    // alpha 1.
    glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                 (colour & 0xFF) / 255.0f, (colour >> 24) / 255.0f);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if ((flags & D3DCLEAR_ZBUFFER) && backBuffer_.HasDepth()) {
    // A previous draw may have left depth writes off, and glClear would then leave the depth
    // buffer untouched.
    glDepthMask(GL_TRUE);
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  // Reached for a stencil-only clear, or a depth clear without a depth buffer; the buffer is not
  // marked as drawn.
  if (!mask) return S_OK;
  // A clear covers the viewport only (rows counted from the top, as drawn).
  const D3DVIEWPORT8& vp = state_.viewport;
  // Only a clear of colour and depth over the whole single-sampled buffer can start a first-draw
  // key; a smaller viewport would leave older pixels that the key does not describe.
  if (mask == (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) && backBuffer_.Samples() == 0 &&
      vp.x == 0 && vp.y == 0 && vp.width == backBuffer_.Width() &&
      vp.height == backBuffer_.Height()) {
    afterFullClear_ = true;
    clearColour_ = colour;
    clearZ_ = z;
    KeyClear(&clearKey_);
    // The kept picture replaces the colour clear in the hope that the same first draw follows.
    // DrawNow then compares the full key: on a match it skips the draw, otherwise
    // SettleKeptPicture restores the clear colour.
    if (firstDraw_.HoldsClear(clearKey_)) {
      // Copied before the depth clear, while nothing is queued for this frame.
      firstDraw_.CopyInto(backBuffer_.DrawFramebuffer());
      keptInPlace_ = true;
      // Clearing colour as well would wipe out the picture just copied.
      mask = GL_DEPTH_BUFFER_BIT;
    }
  }
  // glClear ignores the GL viewport, so the scissor box does the limiting.
  glEnable(GL_SCISSOR_TEST);
  glScissor(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width),
            static_cast<GLsizei>(vp.height));
  glClear(mask);
  glDisable(GL_SCISSOR_TEST);
  // A clear alone counts as a new frame; without the mark the next present would show the previous
  // one again.
  backBuffer_.MarkDrawn();
  return S_OK;
}

Result GlDevice::PresentFrame() {
  MakeCurrent();
  // The held draw belongs to this frame and must land before it is shown. A kept picture whose
  // draw never came must not be shown either, so the clear colour replaces it.
  DrawHeld();
  SettleKeptPicture();
  afterFullClear_ = false;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // With no usable drawable size, the frame is presented at its own size, unscaled.
  if (w <= 0 || h <= 0) {
    w = static_cast<int>(backBuffer_.Width());
    h = static_cast<int>(backBuffer_.Height());
  }
  std::uint8_t lut[3][256];
  for (int c = 0; c < 3; ++c) std::memcpy(lut[c], GammaLut(c), 256);
  backBuffer_.Present(w, h, lut);
  SDL_GL_SwapWindow(window_);
  textures_->ForgetForeign();
  // The present used units 0 and 1 for its own textures and samplers.
  for (UnitCache& u : units_) u.valid = false;
  return S_OK;
}

// Reads the last presented frame, so a held draw or pending clear of the next one is left alone.
// The gamma lookup is the one in force at this call, not the one used at the present. The width
// and height pointers may be null.
bool GlDevice::ReadFrame(std::vector<std::uint32_t>* argb, std::uint32_t* width,
                         std::uint32_t* height) {
  MakeCurrent();
  std::uint8_t lut[3][256];
  for (int c = 0; c < 3; ++c) std::memcpy(lut[c], GammaLut(c), 256);
  if (!backBuffer_.ReadPresented(lut, argb)) return false;
  if (width) *width = backBuffer_.Width();
  if (height) *height = backBuffer_.Height();
  return true;
}

std::unique_ptr<Texture> GlDevice::MakeTexture(std::uint32_t width, std::uint32_t height,
                                               std::uint32_t levels, D3DFORMAT format,
                                               D3DPOOL pool) {
  // The table is shared, not borrowed, so it can outlive the device; the destructor therefore
  // shuts it down explicitly while the context is still current.
  return std::make_unique<GlTexture>(textures_, width, height, levels, format, pool);
}

}  // namespace kv
