// OpenGL context creation and the availability probe: see gl_context.h.
#include "platform/gl/gl_context.h"

#include <SDL_syswm.h>

#include <cstdio>

#include "platform/gl/gl_api.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/gl_multisample.h"

namespace kv {

namespace {

// Sets SDL's context attributes for one creation and puts the caller's back.
class ScopedContextAttributes {
 public:
  // Saves all four values before setting any, since SDL keeps these attributes globally and the
  // destructor has to put back exactly what the caller had.
  ScopedContextAttributes() {
    for (int i = 0; i < kCount; ++i) SDL_GL_GetAttribute(kAttrs[i], &saved_[i]);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    // The version asked for is a floor: a driver may hand back a newer compatible context, so
    // Suitable checks what really arrived.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
  }
  ~ScopedContextAttributes() {
    for (int i = 0; i < kCount; ++i) SDL_GL_SetAttribute(kAttrs[i], saved_[i]);
  }

 private:
  static constexpr int kCount = 4;
  static constexpr SDL_GLattr kAttrs[kCount] = {SDL_GL_CONTEXT_PROFILE_MASK,
                                                SDL_GL_CONTEXT_MAJOR_VERSION,
                                                SDL_GL_CONTEXT_MINOR_VERSION, SDL_GL_CONTEXT_FLAGS};
  int saved_[kCount] = {};
};

// Needs the new context current, because the GL queries answer for the current one, and a non-null
// `error`.
bool Suitable(std::string* error) {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  // Only the leading numbers are read: "4.6.0 Vendor" gives 4 and 6, and the rest is ignored.
  if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) {
    *error = "the OpenGL context reports no version";
    return false;
  }
  if (major < 3 || (major == 3 && minor < 3)) {
    *error = std::string("OpenGL 3.3 or later is needed, the context has ") + version;
    return false;
  }
  // Starts at zero so that a query that writes nothing ends in a refusal.
  GLint profile = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  if (!(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT)) {
    *error = "the OpenGL context has no fixed-function pipeline (core profile only)";
    return false;
  }
  GLint units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  if (units < 2) {
    *error = "the OpenGL context has fewer than two fixed-function texture units";
    return false;
  }
  return true;
}

// The probe's context, kept for the first device: a second context costs as much again
// (llvmpipe starts its threads with each), and any window SDL makes for us takes the
// probe's pixel format. A daemon's window may have another, and a window on another X
// connection cannot use it: those get contexts of their own.
SDL_GLContext keptContext = nullptr;
void* keptDisplay = nullptr;

void* DisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

SDL_GLContext TakeKeptContext(SDL_Window* window) {
  if (!keptContext) return nullptr;
  SDL_GLContext kept = keptContext;
  keptContext = nullptr;
  const bool ours = (SDL_GetWindowFlags(window) & SDL_WINDOW_FOREIGN) == 0;
  if (ours && keptDisplay && DisplayOf(window) == keptDisplay) {
    if (SDL_GL_MakeCurrent(window, kept) == 0) return kept;
    SDL_GL_DeleteContext(kept);
    return nullptr;
  }
  if (DisplayOf(window) == keptDisplay) SDL_GL_DeleteContext(kept);
  // Otherwise on a connection that may be gone: left alone, deleting it could touch the dead one.
  return nullptr;
}

}  // namespace

void ReleaseProbeContext() {
  if (!keptContext) return;
  SDL_GL_DeleteContext(keptContext);
  keptContext = nullptr;
}

SDL_GLContext CreateFixedFunctionContext(SDL_Window* window, std::string* error) {
  std::string unused;
  if (!error) error = &unused;
  if (!window) {
    *error = "no window";
    return nullptr;
  }
  if (SDL_GLContext kept = TakeKeptContext(window)) return kept;  // found suitable by the probe
  SDL_GLContext context;
  {
    ScopedContextAttributes attributes;
    context = SDL_GL_CreateContext(window);
  }
  if (!context) {
    *error = std::string("no OpenGL context: ") + SDL_GetError();
    return nullptr;
  }
  if (SDL_GL_MakeCurrent(window, context) != 0) {
    *error = std::string("the OpenGL context cannot be made current: ") + SDL_GetError();
    SDL_GL_DeleteContext(context);
    return nullptr;
  }
  if (!Suitable(error)) {
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    return nullptr;
  }
  return context;
}

const OpenGlFacts& ProbeOpenGl() {
  static const OpenGlFacts facts = [] {
    OpenGlFacts found;
    const bool hadVideo = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!hadVideo && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return found;
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (probe) {
      SDL_GLContext context = CreateFixedFunctionContext(probe, nullptr);
      if (context) {
        found.available = true;
        const GLubyte* renderer = glGetString(GL_RENDERER);
        if (renderer) found.renderer = reinterpret_cast<const char*>(renderer);
        found.sampleCounts = OfferedSampleCounts(false);
        SDL_GL_MakeCurrent(probe, nullptr);
        // Kept only while the video we found stays up (ours is never ended).
        if (hadVideo && (keptDisplay = DisplayOf(probe)) != nullptr) {
          ReleaseProbeContext();
          keptContext = context;
        } else {
          SDL_GL_DeleteContext(context);
        }
      }
      SDL_DestroyWindow(probe);
    }
    if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
    if (!hadVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return found;
  }();
  return facts;
}

}  // namespace kv
