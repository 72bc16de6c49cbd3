// The device-free half of making a texture from a picture file, and the upload.
//
// PrepareTexture decodes, checks the format and size, colour-keys, fits the picture to
// the asked size and builds the whole mip chain, each level from the full-precision level
// above and then reduced to what the format holds. It touches no device, so it may run on
// any thread. UploadPreparedTexture creates the device texture and copies the levels in;
// together they are texture_from_file.h's loader. Messages carry no file name: the caller
// puts it in front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d_types.h"
#include "platform/device.h"
#include "platform/texture.h"

namespace kv {

// The loader's parameters that shape the texels (texture_from_file.h gives their meaning).
struct TextureRequest {
  std::uint32_t width = 0xFFFFFFFFu, height = 0xFFFFFFFFu, mipLevels = 0xFFFFFFFFu;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  std::uint32_t filter = 0xFFFFFFFFu, mipFilter = 0xFFFFFFFFu;
  ArgbColour colourKey = 0;
  bool operator==(const TextureRequest& o) const {
    return width == o.width && height == o.height && mipLevels == o.mipLevels &&
           format == o.format && filter == o.filter && mipFilter == o.mipFilter &&
           colourKey == o.colourKey;
  }
  bool operator<(const TextureRequest& o) const;
};

struct PreparedTexture {
  std::uint32_t fileWidth = 0, fileHeight = 0;
  D3DFORMAT fileFormat = D3DFMT_UNKNOWN;  // the picture's own
  D3DFORMAT format = D3DFMT_UNKNOWN;      // the texture's
  std::uint32_t width = 0, height = 0;
  std::vector<std::vector<std::uint32_t>> levels;  // reduced to the format, level 0 first
};

// Fails with E_FAIL (decoding) or D3DERR_INVALIDCALL (format, size), the reason in *why.
Result PrepareTexture(const std::uint8_t* data, std::size_t size, const TextureRequest& request,
                      PreparedTexture* out, std::string* why);

// The device's texture with the prepared levels; on failure *why says what the device
// refused (no file name). `name` becomes the texture's debug name.
Result UploadPreparedTexture(Device* device, const PreparedTexture& prepared, std::uint32_t usage,
                             D3DPOOL pool, const std::string& name, std::unique_ptr<Texture>* out,
                             std::string* why);

}  // namespace kv
