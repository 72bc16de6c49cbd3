// The builders of the pack's animated models and their textures.
//
// Each writes its .mdl files and texture images into the pack's "model" folder
// through the PackWriter and returns the model description it wrote (for previews).
#pragma once

#include "mdl_writer.h"
#include "pack_writer.h"
#include "rig.h"

namespace kv::assetgen {

struct BuiltModel {
  MdlModelDesc desc;
  Rig rig;
};

// floe: the floe the bear stands on as written (its snow top is material 0), so the
// planted paws follow its top; none stands the bear on a level plane.
BuiltModel BuildBear(PackWriter* out, const Mesh* floe = nullptr);
BuiltModel BuildGull(PackWriter* out);

// Snaps a point onto the zero set of the model by marching from inside along dir.
V3 SnapToSurface(const SdfModel& model, const V3& inside, const V3& dir);

}  // namespace kv::assetgen
