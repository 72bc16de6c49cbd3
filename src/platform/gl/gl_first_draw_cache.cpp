// The picture of a frame's first draw: see gl_first_draw_cache.h.
#include "platform/gl/gl_first_draw_cache.h"

#include <algorithm>

namespace kv {

// Keeps a copy of the colour a frame has after its first draw, in a texture behind a framebuffer
// of its own. Drawn takes that copy once a key has come twice running; HoldsClear and Holds then
// tell the caller whether it fits, and CopyInto writes it back. Invalidate drops the keys and the
// held flag but leaves the GL objects for reuse, while Destroy gives up both.
void GlFirstDrawCache::Destroy() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (texture_) glDeleteTextures(1, &texture_);
  framebuffer_ = texture_ = 0;
  width_ = height_ = 0;
  format_ = 0;
  Invalidate();
}

void GlFirstDrawCache::Invalidate() {
  held_ = false;
  heldKey_.clear();
  lastKey_.clear();
}

// The size test comes first because std::equal reads as many bytes of heldKey_ as the clear has.
bool GlFirstDrawCache::HoldsClear(const std::vector<std::uint8_t>& clear) const {
  return held_ && heldKey_.size() >= clear.size() &&
         std::equal(clear.begin(), clear.end(), heldKey_.begin());
}

namespace {

// Both copies are blits of one size and format without scaling, which the GL
// implementation does as a plain copy; neither scissor nor colour mask may cut them.
// The frame's own framebuffer is bound again afterwards.
void CopyWhole(GLuint from, GLuint to, std::uint32_t width, std::uint32_t height,
               GLuint frame) {
  const GLint w = static_cast<GLint>(width), h = static_cast<GLint>(height);
  // Scissor test and colour mask stay as set here on return, so a caller that needs other values
  // must set them again.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, frame);
}

}  // namespace

void GlFirstDrawCache::CopyInto(GLuint framebuffer) const {
  CopyWhole(framebuffer_, framebuffer, width_, height_, framebuffer);
}

void GlFirstDrawCache::Drawn(GLuint framebuffer, std::uint32_t width, std::uint32_t height,
                             GLenum internalFormat) {
  // With keys A, A, A the first frame only records A, the second copies and the third stops at
  // Holds(). The swap leaves the older key in key_, so the caller has to refill it. A picture held
  // for another key survives this return.
  if (key_ != lastKey_) {
    lastKey_.swap(key_);
    return;
  }
  if (Holds()) return;
  // From here the texture's content may be replaced, so the old picture must not count as held.
  held_ = false;
  if (!texture_ || width != width_ || height != height_ || internalFormat != format_) {
    if (!texture_) glGenTextures(1, &texture_);
    if (!framebuffer_) glGenFramebuffers(1, &framebuffer_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Destroy also empties lastKey_, so the next attempt waits until a key has repeated again.
    if (!complete) {
      Destroy();
      return;
    }
    width_ = width;
    height_ = height;
    format_ = internalFormat;
  }
  CopyWhole(framebuffer, framebuffer_, width, height, framebuffer);
  heldKey_ = key_;
  held_ = true;
}

}  // namespace kv
