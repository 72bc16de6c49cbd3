// Multisample counts of the OpenGL implementation: see gl_multisample.h.
#include "platform/gl/gl_multisample.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "platform/gl/gl_api.h"

namespace kv {

namespace {

// Asks the driver which multisample counts the colour and depth formats share. OfferedSampleCounts
// picks between two paths: where CanQueryFormats says yes, CountsFor lists each format's counts
// and the intersection is returned; otherwise powers of two up to GL_MAX_SAMPLES are offered.
bool CanQueryFormats() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  if (version && std::sscanf(version, "%d.%d", &major, &minor) == 2 &&
      (major > 4 || (major == 4 && minor >= 2)))
    return true;
  return SDL_GL_ExtensionSupported("GL_ARB_internalformat_query") == SDL_TRUE;
}

std::vector<int> CountsFor(GLenum internalFormat) {
  GLint n = 0;
  glGetInternalformativ(GL_RENDERBUFFER, internalFormat, GL_NUM_SAMPLE_COUNTS, 1, &n);
  std::vector<GLint> counts(static_cast<std::size_t>(std::max(0, n)));
  if (n > 0) glGetInternalformativ(GL_RENDERBUFFER, internalFormat, GL_SAMPLES, n, counts.data());
  std::vector<int> out;
  for (GLint c : counts)
    if (c > 1) out.push_back(c);
  // set_intersection needs both ranges ascending, and GL lists counts from highest to lowest.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::vector<int> OfferedSampleCounts(bool alpha) {
  std::vector<int> offered;
  if (CanQueryFormats()) {
    const std::vector<int> colour = CountsFor(alpha ? GL_RGBA8 : GL_RGB8);
    const std::vector<int> depth = CountsFor(GL_DEPTH_COMPONENT24);
    std::set_intersection(colour.begin(), colour.end(), depth.begin(), depth.end(),
                          std::back_inserter(offered));
  } else {
    GLint max = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max);
    // A maximum of 8 gives 2, 4, 8; one below 2 gives an empty list.
    for (int c = 2; c <= max; c *= 2) offered.push_back(c);
  }
  // Empties the GL error queue, so a later glGetError does not report what these queries raised.
  while (glGetError() != GL_NO_ERROR) {
  }
  return offered;
}

}  // namespace kv
