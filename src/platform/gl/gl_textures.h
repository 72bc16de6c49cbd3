// OpenGL copies of the device's textures.
//
// Textures keep their texels in memory (platform/texture.h); this table holds
// one GL texture per Texture and uploads again only when the texture's
// revision has moved. Textures made by the OpenGL device tell the table when
// they die; others (made outside the device) are forgotten at every present,
// so a freed texture's address can never pick up a stale copy. Sampling
// parameters are not kept here: they belong to the stages (sampler objects).
// Needs the device's GL context current for every call.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/gl/gl_api.h"
#include "platform/texture.h"

namespace kv {

class GlTextureTable {
 public:
  GlTextureTable();
  ~GlTextureTable();
  GlTextureTable(const GlTextureTable&) = delete;
  GlTextureTable& operator=(const GlTextureTable&) = delete;

  // The GL name showing `texture` (uploaded if new or changed). Null gives the
  // opaque white texture: a stage without a texture reads as white.
  GLuint Bindable(const Texture* texture);
  // A device-made texture is being destroyed.
  void Forget(const Texture* texture);
  // Drops the copies of textures the device did not make.
  void ForgetForeign();
  // Deletes every GL object; later calls only forget.
  void Shutdown();

  void MarkOwned(const Texture* texture) { owned_[texture] = true; }
  bool Owns(const Texture* texture) const { return owned_.count(texture) != 0; }
  // A draw held back for later keeps its texture's GL copy as it is now: the name stays
  // valid until Unpin even if the texture dies meanwhile (the copy is only uploaded again
  // by Bindable, which the holder does not call for it). One pin at a time.
  GLuint Pin(const Texture* texture);
  void Unpin();
  // How many textures have been forgotten so far: an address seen again after a loss
  // may be another texture.
  std::uint64_t Losses() const { return losses_; }

 private:
  struct Copy {
    GLuint name = 0;
    std::uint64_t revision = 0;
  };
  void Upload(const Texture& texture, Copy* copy);

  std::unordered_map<const Texture*, Copy> copies_;
  std::unordered_map<const Texture*, bool> owned_;
  GLuint white_ = 0;
  const Texture* pinned_ = nullptr;
  GLuint pinnedName_ = 0;
  bool pinnedOrphan_ = false;  // its texture died while pinned: Unpin deletes the name
  bool live_ = true;
  std::uint64_t losses_ = 0;
};

// A texture made by the OpenGL device: tells the table when it dies. The table
// is shared so that a texture outliving its device does no harm.
class GlTexture : public Texture {
 public:
  GlTexture(std::shared_ptr<GlTextureTable> table, std::uint32_t width, std::uint32_t height,
            std::uint32_t levels, D3DFORMAT format, D3DPOOL pool);
  ~GlTexture() override;

 private:
  std::shared_ptr<GlTextureTable> table_;
};

}  // namespace kv
