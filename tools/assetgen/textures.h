// The pack's pictures in "textures": the loading picture and its progress line, the
// shadow and snow sprites, the tileable clouds and the 20 looping water frames.
// The font picture and its width table come from font.h.
#pragma once

#include "pack_writer.h"

namespace kv::assetgen {

// Writes every picture of "textures" except the font. fontPath is the TrueType face
// used for the title of the loading picture.
void BuildTextures(PackWriter* out, const std::string& fontPath);

}  // namespace kv::assetgen
