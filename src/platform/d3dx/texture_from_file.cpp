// Textures from picture files: the prepared half (texture_prep.h), kept during the start.
#include "platform/d3dx/texture_from_file.h"

#include "platform/d3dx/prepared_assets.h"
#include "platform/d3dx/texture_prep.h"
#include "platform/image/image_decode.h"

namespace kv {
namespace {

// Loads a picture into a device texture in two steps, PrepareTexture for the texels and Upload for
// the device. CreateTextureFromFile and CreateTextureFromFileEx pack their arguments and end in
// CreateTextureFromFileWith, which asks the shared store for prepared texels before reading the
// file. With the store closed, it reads the bytes and passes them to
// CreateTextureFromFileInMemoryEx, which bypasses the store. Errors from preparing and uploading
// get the file name put in front here.
Result Fail(std::string* error, const std::string& why, Result code) {
  if (error) *error = why;
  return code;
}

// Usage and pool are left out because they don't affect the texels, so one prepared texture can
// serve loads that differ in those.
TextureRequest RequestOf(std::uint32_t width, std::uint32_t height, std::uint32_t mipLevels,
                         D3DFORMAT format, std::uint32_t filter, std::uint32_t mipFilter,
                         ArgbColour colourKey) {
  TextureRequest r;
  r.width = width, r.height = height, r.mipLevels = mipLevels, r.format = format;
  r.filter = filter, r.mipFilter = mipFilter, r.colourKey = colourKey;
  return r;
}

Result Upload(Device* device, const PreparedTexture& prepared, std::uint32_t usage, D3DPOOL pool,
              const std::string& name, D3DXIMAGE_INFO* info, std::unique_ptr<Texture>* out,
              std::string* error) {
  // Filled before the device is asked, so info is set even when the upload then fails. It
  // describes the file, not the texture made from it.
  if (info) *info = {prepared.fileWidth, prepared.fileHeight, 1, 1, prepared.fileFormat};
  std::string why;
  const Result r = UploadPreparedTexture(device, prepared, usage, pool, name, out, &why);
  return Failed(r) ? Fail(error, name + ": " + why, r) : r;
}

}  // namespace

Result CreateTextureFromFileInMemoryEx(Device* device, const std::uint8_t* data, std::size_t size,
                                       const std::string& name, std::uint32_t width,
                                       std::uint32_t height, std::uint32_t mipLevels,
                                       std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                       std::uint32_t filter, std::uint32_t mipFilter,
                                       ArgbColour colourKey, D3DXIMAGE_INFO* info,
                                       std::unique_ptr<Texture>* out, std::string* error) {
  // Checked before decoding, since Upload uses both without testing them.
  if (!device || !out) return Fail(error, name + ": no device or no output", D3DERR_INVALIDCALL);
  PreparedTexture prepared;
  std::string why;
  const Result r =
      PrepareTexture(data, size, RequestOf(width, height, mipLevels, format, filter, mipFilter,
                                           colourKey),
                     &prepared, &why);
  if (Failed(r)) return Fail(error, name + ": " + why, r);
  return Upload(device, prepared, usage, pool, name, info, out, error);
}

Result CreateTextureFromFileEx(Device* device, const std::string& path, std::uint32_t width,
                               std::uint32_t height, std::uint32_t mipLevels, std::uint32_t usage,
                               D3DFORMAT format, D3DPOOL pool, std::uint32_t filter,
                               std::uint32_t mipFilter, ArgbColour colourKey, D3DXIMAGE_INFO* info,
                               std::unique_ptr<Texture>* out, std::string* error) {
  return CreateTextureFromFileWith(
      device, path, RequestOf(width, height, mipLevels, format, filter, mipFilter, colourKey),
      usage, pool, info, out, error);
}

Result CreateTextureFromFileWith(Device* device, const std::string& path,
                                 const TextureRequest& request, std::uint32_t usage, D3DPOOL pool,
                                 D3DXIMAGE_INFO* info, std::unique_ptr<Texture>* out,
                                 std::string* error) {
  PreparedAssets& kept = PreparedAssets::Shared();
  FileIdentity file;
  // Without a device or output this is false, so the call takes the plain path below, where the
  // missing argument is reported.
  const bool keep = device && out && kept.IsOpen() && IdentifyFile(path, &file);
  if (keep) {
    // May block while a helper is preparing this same file. On a hit the file's bytes are not read
    // here.
    if (std::shared_ptr<const PreparedTexture> prepared = kept.FindTexture(path, file, request))
      return Upload(device, *prepared, usage, pool, path, info, out, error);
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, &bytes, error)) return E_FAIL;
  if (!keep)
    return CreateTextureFromFileInMemoryEx(device, bytes.data(), bytes.size(), path,
                                           request.width, request.height, request.mipLevels,
                                           usage, request.format, pool, request.filter,
                                           request.mipFilter, request.colourKey, info, out, error);
  // Held by shared pointer so that the store and the upload below use the same texels without a
  // copy.
  auto prepared = std::make_shared<PreparedTexture>();
  std::string why;
  const Result r = PrepareTexture(bytes.data(), bytes.size(), request, prepared.get(), &why);
  // Returning before KeepTexture means a failure is not stored, and the next load tries the file
  // again.
  if (Failed(r)) return Fail(error, path + ": " + why, r);
  // Kept before uploading, so the work survives a refusal by the device. If the store has closed
  // meanwhile, the call does nothing and the upload still goes ahead.
  kept.KeepTexture(file, request, prepared);
  return Upload(device, *prepared, usage, pool, path, info, out, error);
}

Result CreateTextureFromFile(Device* device, const std::string& path, std::unique_ptr<Texture>* out,
                             std::string* error) {
  // These values equal TextureRequest{}, so work queued ahead with a default request is found by
  // this load.
  return CreateTextureFromFileEx(device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                 D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                 nullptr, out, error);
}

}  // namespace kv
