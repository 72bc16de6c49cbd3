// The picture of a frame's first draw, kept from one frame to the next.
//
// A scene whose background does not move (a sky behind a fixed camera) starts every frame
// with the same clear and the same first draw, and pays the full fill of that draw each
// time. The device describes the clear and the draw in a key (every input that decides
// their pixels: clear values, state, vertices, indices, textures). When a frame's key
// equals the previous frame's, the back buffer after the draw is copied aside; a later
// clear with the same values copies it back in place of the colour clear (a plain copy of
// the same format, before anything is queued for the frame), and a first draw with the
// same key is then not drawn. Any other first draw, a present or a clear before it puts
// the clear colour back first. Only draws that leave depth as the clear left it qualify:
// depth is cleared as usual. Needs the device's GL context current.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gl/gl_api.h"

namespace kv {

class GlFirstDrawCache {
 public:
  GlFirstDrawCache() = default;
  GlFirstDrawCache(const GlFirstDrawCache&) = delete;
  GlFirstDrawCache& operator=(const GlFirstDrawCache&) = delete;

  // The key being built for this frame's first draw; it starts with the clear's values.
  std::vector<std::uint8_t>& Key() { return key_; }
  // A kept picture whose key starts with these clear values.
  bool HoldsClear(const std::vector<std::uint8_t>& clear) const;
  // The kept picture's key equals Key().
  bool Holds() const { return held_ && key_ == heldKey_; }
  // Copies the kept picture into the colour buffer of `framebuffer`.
  void CopyInto(GLuint framebuffer) const;
  // After the first draw with Key() into `framebuffer` (width x height, colour in
  // `internalFormat`): keeps its picture when the frame before had the same key, so a
  // key that changes every frame costs no copy.
  void Drawn(GLuint framebuffer, std::uint32_t width, std::uint32_t height, GLenum internalFormat);
  // Forgets the picture and the previous key (a new back buffer).
  void Invalidate();
  // Deletes the GL objects.
  void Destroy();

 private:
  std::vector<std::uint8_t> key_, lastKey_, heldKey_;
  bool held_ = false;
  GLuint texture_ = 0, framebuffer_ = 0;
  std::uint32_t width_ = 0, height_ = 0;
  GLenum format_ = 0;
};

}  // namespace kv
