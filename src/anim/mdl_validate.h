// Load-time checks of .mdl file images against what animation and drawing read.
//
// The format carries no check data and the playback and drawing code reads the
// images in place, so a file is accepted only when every count is within the
// limits of the fixed work storage, every table and record lies inside its
// file, every value stream can be walked to the frames its clip plays, and every
// triangle command stays inside the file with indices in range. Each check
// returns false at the first problem found, with a sentence naming the file in
// *error (may be null). Reporting and ending the program are left to the loader
// (mdl_data.h).
// Depends on mdl_layout.h.
#pragma once

#include <array>
#include <string>

#include "anim/byte_view.h"
#include "anim/mdl_layout.h"

namespace kv {

// One file image as loaded: its name for messages and its bytes.
struct MdlFileRef {
  const std::string* name = nullptr;
  ByteView view;
};

// The header and texture table, checked before the texture names are registered.
bool CheckTextureTable(const MdlFileRef& file, std::string* error);

// Everything else, once the main file, its texture file (may be the main file) and
// its sequence-group files (slot 0 unused; empty views for absent slots) are in.
bool CheckModel(const MdlFileRef& main, const MdlFileRef& textures,
                const std::array<MdlFileRef, kMaxSequenceGroups>& groups, std::string* error);

// The highest whole frame a clip of `frameCount` frames decodes from.
inline int LastDecodedFrame(int frameCount) {
  return frameCount >= 2 ? frameCount - 2 : 0;
}

}  // namespace kv
