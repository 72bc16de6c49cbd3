// PNG reading and writing through libpng.
//
// Reads from a byte span (never past its end) into the common Image; writes 32-bit
// ARGB pixels as an RGBA PNG (screenshots, golden images). Depends on libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/image/image.h"

namespace kv {

// True when the bytes start with the PNG signature.
bool LooksLikePng(const std::uint8_t* data, std::size_t size);

// Decodes a PNG held in memory. On failure returns false and says why in *error.
bool DecodePng(const std::uint8_t* data, std::size_t size, Image* out, std::string* error);

// Reads and decodes a PNG file; the error names the file.
bool ReadPngFile(const std::string& path, Image* out, std::string* error);

// Writes width*height ARGB texels (top row first) as an 8-bit RGBA PNG.
bool WritePng(const std::string& path, const std::uint32_t* argb, std::uint32_t width,
              std::uint32_t height, std::string* error);

}  // namespace kv
