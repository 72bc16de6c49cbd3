// Format dispatch by signature, and whole-file reading.
#include "platform/image/image_decode.h"

#include <cstdio>
#include <memory>

#include "platform/image/png_codec.h"

namespace kv {

bool DecodeImage(const std::uint8_t* data, std::size_t size, Image* out, D3DFORMAT* format,
                 std::string* error) {
  D3DFORMAT f = D3DFMT_UNKNOWN;
  bool ok;
  if (LooksLikePng(data, size)) {
    ok = DecodePng(data, size, out, error);
    f = ok && out->hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  } else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    ok = DecodeJpeg(data, size, out, error);
    f = D3DFMT_X8R8G8B8;
  } else if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    ok = DecodeBmp(data, size, out, &f, error);
  } else if (size >= 4 && data[0] == 'D' && data[1] == 'D' && data[2] == 'S' && data[3] == ' ') {
    ok = DecodeDds(data, size, out, &f, error);
  } else {
    std::string tgaError;
    ok = DecodeTga(data, size, out, &f, &tgaError);
    if (!ok && error)
      *error = size < 18 ? "too short for any picture format (" + std::to_string(size) + " bytes)"
                         : "not a PNG, JPEG, BMP or DDS file, and as TGA: " + tgaError;
  }
  if (ok && format) *format = f;
  return ok;
}

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>* out, std::string* error,
                   std::size_t maxBytes) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    if (error) *error = path + ": cannot open for reading";
    return false;
  }
  out->clear();
  // One read of the whole file when its size is known; the loop below finishes the rest.
  if (std::fseek(f.get(), 0, SEEK_END) == 0) {
    long size = std::ftell(f.get());
    std::rewind(f.get());
    if (size > 0 && static_cast<unsigned long>(size) <= maxBytes) {
      out->resize(static_cast<std::size_t>(size));
      out->resize(std::fread(out->data(), 1, out->size(), f.get()));
    }
  }
  std::uint8_t chunk[1 << 16];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
    if (out->size() + n > maxBytes) {
      if (error) *error = path + ": file is larger than " + std::to_string(maxBytes) + " bytes";
      return false;
    }
    out->insert(out->end(), chunk, chunk + n);
  }
  if (std::ferror(f.get())) {
    if (error) *error = path + ": read error";
    return false;
  }
  return true;
}

bool LoadImageFile(const std::string& path, Image* out, D3DFORMAT* format, std::string* error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, &bytes, error)) return false;
  std::string why;
  if (!DecodeImage(bytes.data(), bytes.size(), out, format, &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace kv
