// Back buffer and presentation of the OpenGL device: see gl_back_buffer.h.
#include "platform/gl/gl_back_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gl/gl_shader_program.h"

namespace kv {

namespace {

// Keeps two offscreen colour buffers that take turns as the draw target and shows the finished one
// in the window's framebuffer through a shader that applies the gamma lookup. Create builds the
// programs and buffers and leaves the draw target bound. Present resolves the samples if there are
// any, refreshes the lookup, draws one quad and then switches buffers, so the frame just shown
// stays intact for ReadPresented. The GL context must be current for everything except the two
// pure calculations, PresentAreaFor and RampLevel.
const char* kVertexShader =
    "#version 120\n"
    "void main() {\n"
    "  gl_Position = gl_Vertex;\n"
    "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "}\n";

// The lookup is a 256 x 1 texture read at texel centres, one channel each.
const char* kFragmentShader =
    "#version 120\n"
    "uniform sampler2D frame;\n"
    "uniform sampler2D lut;\n"
    "float Look(float v, int channel) {\n"
    "  vec4 t = texture2D(lut, vec2((floor(v * 255.0 + 0.5) + 0.5) / 256.0, 0.5));\n"
    "  return channel == 0 ? t.r : (channel == 1 ? t.g : t.b);\n"
    "}\n"
    "void main() {\n"
    "  vec3 c = texture2D(frame, gl_TexCoord[0].st).rgb;\n"
    "  gl_FragColor = vec4(Look(c.r, 0), Look(c.g, 1), Look(c.b, 2), 1.0);\n"
    "}\n";

// The same for a lookup that is a ramp, level i -> (i * b) >> 8 on every channel (the
// brightness ramps): arithmetic instead of three dependent texture reads, the costliest
// part of a present on a software rasterizer. Exact in single precision: the level and
// its product with b are small integers, and the division by 256 is a power of two.
const char* kRampFragmentShader =
    "#version 120\n"
    "uniform sampler2D frame;\n"
    "uniform float scale;\n"  // b / 256
    "void main() {\n"
    "  vec3 level = floor(texture2D(frame, gl_TexCoord[0].st).rgb * 255.0 + 0.5);\n"
    "  gl_FragColor = vec4(floor(level * scale) / 255.0, 1.0);\n"
    "}\n";

}  // namespace

// Takes the smaller of the two axis ratios, so the whole frame fits, and centres the result. A 640
// x 480 frame in a 1920 x 1080 drawable has ratios 3 and 2.25, which gives 1440 x 1080 at x = 240,
// y = 0.
PresentArea PresentAreaFor(std::uint32_t frameWidth, std::uint32_t frameHeight, int drawableWidth,
                           int drawableHeight) {
  PresentArea r;
  // An empty frame or drawable yields the default-constructed area; this also keeps the divisions
  // below away from zero.
  if (frameWidth == 0 || frameHeight == 0 || drawableWidth <= 0 || drawableHeight <= 0) return r;
  const double scale =
      std::min(double(drawableWidth) / frameWidth, double(drawableHeight) / frameHeight);
  // Rounding can reach 0 for extreme shapes: a 1000 x 1 frame in 100 x 100 has scale 0.1 and a
  // height of lround(0.1) = 0, which the clamp lifts to 1.
  r.width = std::clamp(int(std::lround(frameWidth * scale)), 1, drawableWidth);
  r.height = std::clamp(int(std::lround(frameHeight * scale)), 1, drawableHeight);
  r.x = (drawableWidth - r.width) / 2;
  r.y = (drawableHeight - r.height) / 2;
  return r;
}

// Tries each b until (i * b) >> 8 reproduces the table in all three channels, and returns -1 when
// none does. b = 256 is the identity; b = 128 maps level 200 to 100. b = 0 and b = 1 both give an
// all-zero table, so that one reports 0.
int RampLevel(const std::uint8_t lut[3][256]) {
  for (int b = 0; b <= 256; ++b) {
    bool match = true;
    for (int c = 0; c < 3 && match; ++c)
      for (int i = 0; i < 256 && match; ++i) match = lut[c][i] == ((i * b) >> 8);
    if (match) return b;
  }
  return -1;
}

GlBackBuffer::~GlBackBuffer() {
  Destroy();
}

// Zeroes each name after deleting it, so it can run repeatedly: Create calls it first and the
// destructor calls it again.
void GlBackBuffer::Destroy() {
  // The pair is generated by one call, so the first name stands for both.
  if (framebuffers_[0]) glDeleteFramebuffers(2, framebuffers_);
  if (colours_[0]) glDeleteTextures(2, colours_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  if (samplesFramebuffer_) glDeleteFramebuffers(1, &samplesFramebuffer_);
  if (samplesColour_) glDeleteRenderbuffers(1, &samplesColour_);
  if (samplesDepth_) glDeleteRenderbuffers(1, &samplesDepth_);
  samplesFramebuffer_ = samplesColour_ = samplesDepth_ = 0;
  samples_ = 0;
  if (program_) glDeleteProgram(program_);
  if (rampProgram_) glDeleteProgram(rampProgram_);
  if (lutTexture_) glDeleteTextures(1, &lutTexture_);
  framebuffers_[0] = framebuffers_[1] = colours_[0] = colours_[1] = 0;
  depth_ = program_ = rampProgram_ = lutTexture_ = 0;
  // A rebuilt lookup texture and ramp program start without values, so the next UploadLut must not
  // skip its work even for an unchanged table.
  lutValid_ = false;
  presented_ = -1;
}

// Links both programs up front because the table may change between a ramp and an arbitrary one
// from one present to the next. On failure, whatever did link stays in the members for Destroy to
// release.
bool GlBackBuffer::BuildProgram(std::string* error) {
  program_ = LinkShaderProgram(kVertexShader, kFragmentShader);
  rampProgram_ = LinkShaderProgram(kVertexShader, kRampFragmentShader);
  if (!program_ || !rampProgram_) {
    *error = "the presentation shader does not compile or link";
    return false;
  }
  frameUniform_ = glGetUniformLocation(program_, "frame");
  lutUniform_ = glGetUniformLocation(program_, "lut");
  glUseProgram(program_);
  // Sampler uniforms hold texture unit numbers: the frame on unit 0 and the lookup on unit 1,
  // matching the bindings Present makes.
  glUniform1i(frameUniform_, 0);
  glUniform1i(lutUniform_, 1);
  glUseProgram(rampProgram_);
  glUniform1i(glGetUniformLocation(rampProgram_, "frame"), 0);
  scaleUniform_ = glGetUniformLocation(rampProgram_, "scale");
  glUseProgram(0);

  glGenTextures(1, &lutTexture_);
  glBindTexture(GL_TEXTURE_2D, lutTexture_);
  // Nearest filtering returns exactly one table entry; blending neighbours would give levels the
  // table does not contain.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // Reserves storage only; UploadLut fills it when a table is not a ramp.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 256, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  return true;
}

// The multisampled target; false (with nothing left behind) when GL cannot give
// exactly `samples` for both buffers.
bool GlBackBuffer::CreateMultisampled(bool depth, bool alpha, int samples) {
  const GLsizei w = static_cast<GLsizei>(width_), h = static_cast<GLsizei>(height_);
  // Empties the error queue so the glGetError check below reports only what happened in this
  // function.
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenFramebuffers(1, &samplesFramebuffer_);
  glGenRenderbuffers(1, &samplesColour_);
  glBindRenderbuffer(GL_RENDERBUFFER, samplesColour_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, alpha ? GL_RGBA8 : GL_RGB8, w, h);
  // GL may allocate more samples than requested, so the real count is read back; asking for 3 and
  // getting 4 counts as a refusal.
  GLint got = 0;
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &got);
  bool ok = got == samples;
  if (ok && depth) {
    glGenRenderbuffers(1, &samplesDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, samplesDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &got);
    ok = got == samples;
  }
  if (ok) {
    glBindFramebuffer(GL_FRAMEBUFFER, samplesFramebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              samplesColour_);
    if (samplesDepth_)
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                samplesDepth_);
    ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
         glGetError() == GL_NO_ERROR;
  }
  // samples_ is still 0 from Destroy here, so Create carries on with an ordinary single-sampled
  // buffer.
  if (!ok) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &samplesFramebuffer_);
    glDeleteRenderbuffers(1, &samplesColour_);
    if (samplesDepth_) glDeleteRenderbuffers(1, &samplesDepth_);
    samplesFramebuffer_ = samplesColour_ = samplesDepth_ = 0;
    while (glGetError() != GL_NO_ERROR) {
    }
    return false;
  }
  glEnable(GL_MULTISAMPLE);
  // Scissor and write masks also limit glClear, so values left over from earlier draws would leave
  // parts of the buffer uncleared.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | (samplesDepth_ ? GL_DEPTH_BUFFER_BIT : 0));
  samples_ = samples;
  return true;
}

// Replaces any earlier buffers. A refused sample count is not an error: the result is then
// single-sampled and the call still succeeds. After a failure the partly built objects remain
// until the next Destroy.
bool GlBackBuffer::Create(std::uint32_t width, std::uint32_t height, bool depth, bool alpha,
                          int samples, std::string* error) {
  std::string unused;
  if (!error) error = &unused;
  Destroy();
  width_ = std::max(1u, width);
  height_ = std::max(1u, height);
  alpha_ = alpha;
  if (!BuildProgram(error)) return false;
  glGenTextures(2, colours_);
  glGenFramebuffers(2, framebuffers_);
  // With samples the depth lives with them; the shown buffers only take the resolve.
  if (samples > 1 && CreateMultisampled(depth, alpha, samples)) depth = false;
  // Still true only when depth was requested and no multisampled target took it over. The one
  // renderbuffer is attached to both framebuffers, so depth contents do not alternate with the
  // colour buffers.
  if (depth) {
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, static_cast<GLsizei>(width_),
                          static_cast<GLsizei>(height_));
  }
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, colours_[i]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_RGBA8 : GL_RGB8, static_cast<GLsizei>(width_),
                 static_cast<GLsizei>(height_), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[i]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colours_[i], 0);
    if (depth_)
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      *error = "the offscreen back buffer is incomplete";
      return false;
    }
    // A fresh back buffer is black, as the platform's is after a reset.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | (depth_ ? GL_DEPTH_BUFFER_BIT : 0));
  }
  current_ = 0;
  // -1 means nothing has been shown yet, which makes ReadPresented fail until the first Present.
  presented_ = -1;
  drawn_ = false;
  BindForDrawing();
  return true;
}

void GlBackBuffer::BindForDrawing() {
  glBindFramebuffer(GL_FRAMEBUFFER, DrawFramebuffer());
}

// The samples' average into the colour buffer about to be shown. The samples keep the
// frame, as a back buffer that is not discarded would.
void GlBackBuffer::Resolve() {
  const GLint w = static_cast<GLint>(width_), h = static_cast<GLint>(height_);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, samplesFramebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers_[current_]);
  // The rectangles have equal size, as GL requires when the source is multisampled.
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Does nothing while the table is unchanged; otherwise it also decides, through rampLevel_, which
// program Present uses.
void GlBackBuffer::UploadLut(const std::uint8_t lut[3][256]) {
  if (lutValid_ && std::memcmp(lut, lutShown_, sizeof lutShown_) == 0) return;
  std::memcpy(lutShown_, lut, sizeof lutShown_);
  lutValid_ = true;
  rampLevel_ = RampLevel(lut);
  // The lookup texture keeps its old contents here. That is harmless to a later non-ramp table,
  // which differs from lutShown_ and is therefore uploaded.
  if (rampLevel_ >= 0) {
    glUseProgram(rampProgram_);
    glUniform1f(scaleUniform_, static_cast<float>(rampLevel_) / 256.0f);
    glUseProgram(0);
    return;
  }
  // The table is stored channel by channel, while the texture wants the three channels of each
  // level side by side.
  std::uint8_t rgb[256][3];
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) rgb[i][c] = lut[c][i];
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, lutTexture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glActiveTexture(GL_TEXTURE0);
}

void GlBackBuffer::Present(int drawableWidth, int drawableHeight, const std::uint8_t lut[3][256]) {
  // With nothing drawn since the last present, the same buffer is shown again, because the current
  // one holds an older frame. After buffer 0 was shown, current_ is 1; an idle present shows 0
  // again and leaves current_ at 1.
  const int shown = (drawn_ || presented_ < 0) ? current_ : presented_;
  // A buffer being shown again already holds its resolved image.
  if (samples_ && shown == current_) Resolve();

  // The quad needs plain state, and none of these settings is put back afterwards, so later draws
  // must set their own.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_COLOR_SUM);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  const PresentArea r = PresentAreaFor(width_, height_, drawableWidth, drawableHeight);
  if (r.x > 0 || r.y > 0 || r.width < drawableWidth || r.height < drawableHeight) {
    // Black bars; a frame that fills the drawable covers every pixel itself.
    glViewport(0, 0, drawableWidth, drawableHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glViewport(r.x, r.y, r.width, r.height);
  const int w = r.width, h = r.height;

  // Must come before rampLevel_ is read, since it may change it.
  UploadLut(lut);
  if (rampLevel_ < 0) {
    glActiveTexture(GL_TEXTURE1);
    // A sampler object left on the unit would override the texture's own filter settings.
    glBindSampler(1, 0);
    glBindTexture(GL_TEXTURE_2D, lutTexture_);
    glActiveTexture(GL_TEXTURE0);
  }
  glBindSampler(0, 0);
  glBindTexture(GL_TEXTURE_2D, colours_[shown]);
  // At 1:1 each texel is copied exactly; scaling blends, and the shaders then round to a whole
  // level before applying the lookup.
  const GLint filter = (w == int(width_) && h == int(height_)) ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);

  glUseProgram(rampLevel_ >= 0 ? rampProgram_ : program_);
  // Row 0 of the frame is its top row.
  glBegin(GL_TRIANGLE_STRIP);
  // t runs from 1 at the bottom of the window to 0 at the top, which puts row 0 uppermost.
  glMultiTexCoord2f(GL_TEXTURE0, 0, 1);
  glVertex2f(-1, -1);
  glMultiTexCoord2f(GL_TEXTURE0, 1, 1);
  glVertex2f(1, -1);
  glMultiTexCoord2f(GL_TEXTURE0, 0, 0);
  glVertex2f(-1, 1);
  glMultiTexCoord2f(GL_TEXTURE0, 1, 0);
  glVertex2f(1, 1);
  glEnd();
  glUseProgram(0);

  presented_ = shown;
  // Switches only after showing the current buffer; a repeated frame leaves the draw target as it
  // was.
  if (shown == current_) {
    current_ ^= 1;
    drawn_ = false;
  }
  BindForDrawing();
}

// Returns the frame at back-buffer size, before any scaling to the window. The stored pixels are
// ungraded, so the caller passes the table used for the present to get the colours that were
// shown.
bool GlBackBuffer::ReadPresented(const std::uint8_t lut[3][256],
                                 std::vector<std::uint32_t>* argb) const {
  if (presented_ < 0 || !argb) return false;
  argb->resize(std::size_t(width_) * height_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers_[presented_]);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // This format and type pair gives 0xAARRGGBB words whatever the byte order, and reading starts
  // at row 0, the top row, so no flip is needed.
  glReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_BGRA,
               GL_UNSIGNED_INT_8_8_8_8_REV, argb->data());
  // Only the read binding was moved; it returns to the buffer that draws go to.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, samples_ ? samplesFramebuffer_ : framebuffers_[current_]);
  for (std::uint32_t& p : *argb) {
    // Alpha is forced opaque. With a b = 128 ramp, 0x00C86432 becomes 0xFF643219.
    p = 0xFF000000u | (std::uint32_t(lut[0][(p >> 16) & 0xFF]) << 16) |
        (std::uint32_t(lut[1][(p >> 8) & 0xFF]) << 8) | lut[2][p & 0xFF];
  }
  return true;
}

}  // namespace kv
