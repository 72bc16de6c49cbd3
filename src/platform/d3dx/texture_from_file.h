// Textures from picture files (BMP, TGA, JPEG, PNG, DDS) on any Device.
//
// The picture is decoded, fitted to the asked size, colour-keyed, and every mip
// level is made from the level above with the mip filter; the texels are then
// reduced to what the texture's format can hold (alpha of formats without alpha is
// 255, 16-bit formats keep 5/6/4/1 bits) and written through LockRect. The texture
// belongs to the device that made it; the caller owns the object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/d3d_types.h"
#include "platform/d3dx/image_filter.h"
#include "platform/device.h"
#include "platform/texture.h"

namespace kv {

struct D3DXIMAGE_INFO {
  std::uint32_t width = 0, height = 0, depth = 1, mipLevels = 1;
  D3DFORMAT format = D3DFMT_UNKNOWN;  // the file's own pixel format
};

// width/height: D3DX_DEFAULT or 0 = the picture's size. mipLevels: D3DX_DEFAULT or 0 =
// the full chain. format: D3DFMT_UNKNOWN = the file's own. filter/mipFilter:
// D3DX_FILTER_* with mirror flags, D3DX_DEFAULT = triangle for the picture and box
// for the mip levels. colourKey: 0 = none, else ARGB texels equal to it become
// transparent black. info may be null; error (may be null) receives the reason for
// a failure, naming the file.
Result CreateTextureFromFileEx(Device* device, const std::string& path, std::uint32_t width,
                               std::uint32_t height, std::uint32_t mipLevels, std::uint32_t usage,
                               D3DFORMAT format, D3DPOOL pool, std::uint32_t filter,
                               std::uint32_t mipFilter, ArgbColour colourKey, D3DXIMAGE_INFO* info,
                               std::unique_ptr<Texture>* out, std::string* error = nullptr);

// The same with the parameters in one value (texture_prep.h; TextureRequest{} are the
// defaults of CreateTextureFromFile).
struct TextureRequest;
Result CreateTextureFromFileWith(Device* device, const std::string& path,
                                 const TextureRequest& request, std::uint32_t usage, D3DPOOL pool,
                                 D3DXIMAGE_INFO* info, std::unique_ptr<Texture>* out,
                                 std::string* error = nullptr);

// The same from bytes in memory; `name` becomes the texture's debug name.
Result CreateTextureFromFileInMemoryEx(Device* device, const std::uint8_t* data, std::size_t size,
                                       const std::string& name, std::uint32_t width,
                                       std::uint32_t height, std::uint32_t mipLevels,
                                       std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                       std::uint32_t filter, std::uint32_t mipFilter,
                                       ArgbColour colourKey, D3DXIMAGE_INFO* info,
                                       std::unique_ptr<Texture>* out, std::string* error = nullptr);

// All defaults: picture size, full chain, the file's format, managed pool.
Result CreateTextureFromFile(Device* device, const std::string& path, std::unique_ptr<Texture>* out,
                             std::string* error = nullptr);

}  // namespace kv
