// Picture files into the common Image: PNG, JPEG, TGA, BMP and DDS.
//
// DecodeImage picks the decoder from the file's signature (TGA has none and is tried
// last). The file's own pixel format is reported as a device format so the texture
// loader can keep it. Every decoder reads only inside the given bytes and refuses a
// damaged or truncated file with a reason. Reading a whole file is here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d_types.h"
#include "platform/image/image.h"

namespace kv {

// Each decoder: true on success; on failure *error says what is wrong (no file name).
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Image* out, std::string* error);
bool DecodeTga(const std::uint8_t* data, std::size_t size, Image* out, D3DFORMAT* format,
               std::string* error);
bool DecodeBmp(const std::uint8_t* data, std::size_t size, Image* out, D3DFORMAT* format,
               std::string* error);
bool DecodeDds(const std::uint8_t* data, std::size_t size, Image* out, D3DFORMAT* format,
               std::string* error);

// Any supported format; *format (optional) receives the file's own pixel format.
bool DecodeImage(const std::uint8_t* data, std::size_t size, Image* out, D3DFORMAT* format,
                 std::string* error);

// Reads a whole file; refuses files over maxBytes. The error names the file.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>* out, std::string* error,
                   std::size_t maxBytes = std::size_t(1) << 30);

// ReadFileBytes + DecodeImage; the error names the file.
bool LoadImageFile(const std::string& path, Image* out, D3DFORMAT* format, std::string* error);

}  // namespace kv
