// The back buffer of the OpenGL device and its way to the window.
//
// The device draws into an offscreen framebuffer at the back-buffer size (rows
// top first, as the platform counts them), with a depth buffer when asked for.
// There are two colour buffers: presenting shows the one just drawn and the
// next frame goes to the other, so the presented frame stays readable for
// screenshots (the platform's "discard" swap leaves a back buffer's content
// undefined after a present, so nothing relies on it). Presenting scales the
// frame to the window's drawable size with its aspect kept (black bars) and
// applies the gamma lookup in a small shader: the monitor's own gamma and video
// mode are never touched. With samples, draws and clears go to a multisampled
// colour and depth buffer instead, which the present resolves into the colour
// buffer it shows. Needs the device's GL context current.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl/gl_api.h"

namespace kv {

struct PresentArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// The largest rectangle of the frame's aspect that fits the drawable, centred;
// the rest of the drawable shows black bars.
PresentArea PresentAreaFor(std::uint32_t frameWidth, std::uint32_t frameHeight, int drawableWidth,
                           int drawableHeight);

// The b of a lookup that maps every channel's level i to (i * b) >> 8 (0 to 256; 256 is
// the identity), or -1 for any other lookup.
int RampLevel(const std::uint8_t lut[3][256]);

class GlBackBuffer {
 public:
  GlBackBuffer() = default;
  ~GlBackBuffer();
  GlBackBuffer(const GlBackBuffer&) = delete;
  GlBackBuffer& operator=(const GlBackBuffer&) = delete;

  // (Re)creates the buffers; false (with the reason) when GL refuses them. A
  // target without alpha reads its destination alpha as opaque, as the
  // platform's X8R8G8B8 and R5G6B5 back buffers do. `samples` above 1 asks for
  // multisampling; when GL cannot give that count the buffer goes without
  // (Samples() says what it got).
  bool Create(std::uint32_t width, std::uint32_t height, bool depth, bool alpha, int samples,
              std::string* error);
  void Destroy();

  // Makes the current back buffer the target of draws and clears.
  void BindForDrawing();
  // Draws the current back buffer into the default framebuffer of size
  // (drawableWidth, drawableHeight) through the lookup `lut` (3 x 256 bytes,
  // red, green, blue), and makes the other buffer current. A present with
  // nothing drawn since the last one shows the last frame again.
  void Present(int drawableWidth, int drawableHeight, const std::uint8_t lut[3][256]);
  // Something was drawn into (or cleared in) the current back buffer.
  void MarkDrawn() { drawn_ = true; }

  // The last presented frame as ARGB words (alpha 255), lookup applied.
  bool ReadPresented(const std::uint8_t lut[3][256], std::vector<std::uint32_t>* argb) const;

  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }
  bool HasDepth() const { return depth_ != 0 || samplesDepth_ != 0; }
  int Samples() const { return samples_; }  // 0: no multisampling
  // The framebuffer draws and clears go to, and the internal format of its colour.
  GLuint DrawFramebuffer() const { return samples_ ? samplesFramebuffer_ : framebuffers_[current_]; }
  GLenum ColourFormat() const { return alpha_ ? GL_RGBA8 : GL_RGB8; }

 private:
  bool BuildProgram(std::string* error);
  bool CreateMultisampled(bool depth, bool alpha, int samples);
  void Resolve();
  void UploadLut(const std::uint8_t lut[3][256]);

  std::uint32_t width_ = 0, height_ = 0;
  bool alpha_ = false;
  GLuint framebuffers_[2] = {0, 0};
  GLuint colours_[2] = {0, 0};
  GLuint depth_ = 0;
  int samples_ = 0;
  GLuint samplesFramebuffer_ = 0, samplesColour_ = 0, samplesDepth_ = 0;
  int current_ = 0;     // buffer being drawn
  int presented_ = -1;  // buffer last shown, -1 before the first present
  bool drawn_ = false;
  GLuint program_ = 0;      // any lookup, read from lutTexture_
  GLuint rampProgram_ = 0;  // a ramp lookup (RampLevel), computed
  GLuint lutTexture_ = 0;
  GLint frameUniform_ = -1, lutUniform_ = -1, scaleUniform_ = -1;
  std::uint8_t lutShown_[3][256] = {};
  bool lutValid_ = false;
  int rampLevel_ = -1;  // RampLevel(lutShown_)
};

}  // namespace kv
