// Context creation after the probe: the probe's context goes to the first window that asks
// (on the same X connection) and later windows get contexts of their own, every one current
// and with the fixed-function pipeline; letting the kept one go twice is harmless.
#include <gtest/gtest.h>

#include <string>

#include "platform/gl/gl_api.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_device.h"
#include "support/xvfb.h"

namespace kv {
namespace {

TEST(GlContext, TheProbesContextServesTheFirstWindowAndLaterOnesGetTheirOwn) {
  std::string error;
  if (!testing::EnsureXDisplay(&error)) GTEST_SKIP() << error;
  // The program's order: video first, then the probe.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  if (!ProbeOpenGl().available) GTEST_SKIP() << "no OpenGL on this display";
  SDL_Window* windows[2];
  SDL_GLContext contexts[2];
  for (int i = 0; i < 2; ++i) {
    windows[i] = SDL_CreateWindow("", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(windows[i], nullptr) << SDL_GetError();
    contexts[i] = CreateFixedFunctionContext(windows[i], &error);
    ASSERT_NE(contexts[i], nullptr) << error;
    EXPECT_EQ(SDL_GL_GetCurrentContext(), contexts[i]);
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    EXPECT_GE(units, 2);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GLubyte pixel[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_NEAR(pixel[2], 191, 1);
  }
  EXPECT_NE(contexts[0], contexts[1]);
  ReleaseProbeContext();  // taken already: nothing to let go
  ReleaseProbeContext();
  for (int i = 0; i < 2; ++i) {
    SDL_GL_MakeCurrent(windows[i], nullptr);
    SDL_GL_DeleteContext(contexts[i]);
    SDL_DestroyWindow(windows[i]);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace kv
