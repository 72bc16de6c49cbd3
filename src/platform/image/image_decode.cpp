// Format dispatch by signature, and whole-file reading.
#include "platform/image/image_decode.h"

#include "platform/image/png_codec.h"
#include "platform/regular_file.h"

namespace kv {

// Chooses a decoder from the leading bytes and loads picture files through it. Each signature test
// checks the size first, so short or empty input falls through to TGA, which is tried last.
// LoadImageFile reads the bytes with ReadFileBytes and hands them to DecodeImage. The format is
// passed on only after a successful decode.
bool DecodeImage(const std::uint8_t* data, std::size_t size, Image* out, D3DFORMAT* format,
                 std::string* error) {
  D3DFORMAT f = D3DFMT_UNKNOWN;
  bool ok;
  if (LooksLikePng(data, size)) {
    ok = DecodePng(data, size, out, error);
    // The ok test comes first because hasAlpha describes this picture only after a successful
    // decode.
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
    // The TGA reason is wrapped, since it alone would mislead for a file of some other type; under
    // 18 bytes only the length is reported.
    if (!ok && error)
      *error = size < 18 ? "too short for any picture format (" + std::to_string(size) + " bytes)"
                         : "not a PNG, JPEG, BMP or DDS file, and as TGA: " + tgaError;
  }
  if (ok && format) *format = f;
  return ok;
}

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>* out, std::string* error,
                   std::size_t maxBytes) {
  return ReadRegularFile(path, maxBytes, out, nullptr, error);
}

bool LoadImageFile(const std::string& path, Image* out, D3DFORMAT* format, std::string* error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, &bytes, error)) return false;
  // Decoder reasons carry no file name, so they are collected here and prefixed with the path;
  // read errors already name the file.
  std::string why;
  if (!DecodeImage(bytes.data(), bytes.size(), out, format, &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace kv
