// OpenGL copies of textures: see gl_textures.h.
#include "platform/gl/gl_textures.h"

namespace kv {

GlTextureTable::GlTextureTable() {
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  const std::uint32_t white = 0xFFFFFFFFu;
  // The default minifying filter expects a full mipmap chain; a top level of 0 makes this one
  // texel complete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
}

GlTextureTable::~GlTextureTable() {
  Shutdown();
}

void GlTextureTable::Shutdown() {
  if (!live_) return;
  // An orphaned name has already left copies_, so the loop below would miss it.
  if (pinnedOrphan_) glDeleteTextures(1, &pinnedName_);
  pinned_ = nullptr;
  pinnedOrphan_ = false;
  for (auto& [texture, copy] : copies_) glDeleteTextures(1, &copy.name);
  glDeleteTextures(1, &white_);
  copies_.clear();
  live_ = false;
}

GLuint GlTextureTable::Bindable(const Texture* texture) {
  if (!texture || !live_) return white_;
  // A texture not seen before gets a blank entry here, whose name 0 forces the first upload.
  Copy& copy = copies_[texture];
  if (copy.name == 0 || copy.revision != texture->Revision()) Upload(*texture, &copy);
  return copy.name;
}

void GlTextureTable::Upload(const Texture& texture, Copy* copy) {
  const bool fresh = copy->name == 0;
  if (fresh) glGenTextures(1, &copy->name);
  glBindTexture(GL_TEXTURE_2D, copy->name);
  const GLint levels = static_cast<GLint>(texture.LevelCount());
  // Formats without alpha read alpha 255 whatever the top byte of the texels holds.
  const GLint internal = texture.HasAlpha() ? GL_RGBA8 : GL_RGB8;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
  for (GLint level = 0; level < levels; ++level) {
    const GLsizei w = static_cast<GLsizei>(texture.Width(level));
    const GLsizei h = static_cast<GLsizei>(texture.Height(level));
    // A changed texture is rewritten in its existing storage, under the same name. That relies on
    // its size, level count and format staying as they were at the first upload.
    if (fresh)
      glTexImage2D(GL_TEXTURE_2D, level, internal, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                   texture.Texels(level));
    else
      glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                      texture.Texels(level));
  }
  copy->revision = texture.Revision();
}

GLuint GlTextureTable::Pin(const Texture* texture) {
  Unpin();
  pinnedName_ = Bindable(texture);
  pinned_ = texture;
  return pinnedName_;
}

void GlTextureTable::Unpin() {
  // An unorphaned name still belongs to copies_ or is white_, so it is left alone.
  if (pinnedOrphan_ && live_) glDeleteTextures(1, &pinnedName_);
  pinned_ = nullptr;
  pinnedName_ = 0;
  pinnedOrphan_ = false;
}

// The pointer serves as a key and is not dereferenced, so this can run from the texture's
// destructor. The loss is counted even when no copy was ever made.
void GlTextureTable::Forget(const Texture* texture) {
  ++losses_;
  owned_.erase(texture);
  auto it = copies_.find(texture);
  if (it == copies_.end()) return;
  // The pin takes over the name instead of having it deleted, so the held draw can still bind it
  // after the entry is gone.
  if (texture == pinned_ && it->second.name == pinnedName_) {
    pinned_ = nullptr;
    pinnedOrphan_ = true;
  } else if (live_) {
    glDeleteTextures(1, &it->second.name);
  }
  copies_.erase(it);
}

void GlTextureTable::ForgetForeign() {
  for (auto it = copies_.begin(); it != copies_.end();) {
    if (owned_.count(it->first)) {
      ++it;
      continue;
    }
    if (live_) glDeleteTextures(1, &it->second.name);
    it = copies_.erase(it);
    ++losses_;
  }
}

GlTexture::GlTexture(std::shared_ptr<GlTextureTable> table, std::uint32_t width,
                     std::uint32_t height, std::uint32_t levels, D3DFORMAT format, D3DPOOL pool)
    : Texture(width, height, levels, format, pool), table_(std::move(table)) {
  table_->MarkOwned(this);
}

// After Shutdown the shared table is still there to be told, but it makes no GL call.
GlTexture::~GlTexture() {
  table_->Forget(this);
}

}  // namespace kv
