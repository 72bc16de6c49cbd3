// Skeletons, poses, keyframed clips and the conversion of polygonised meshes into the
// submodels of the model format.
//
// Bones rest unrotated, so a bone's space is the model space moved to its rest
// position; a pose turns bones by Euler angles (the format's channels) and may move the
// root. Clips are sampled from smooth keyed curves whose first and last keys match, so
// every clip loops without a jump. Depends on mesh.h and mdl_writer.h.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mdl_writer.h"
#include "mesh.h"

namespace kv::assetgen {

struct Rig {
  struct Bone {
    std::string name;
    int parent;
    V3 rest;  // rest position in model space
  };
  std::vector<Bone> bones;
  int Add(const std::string& name, int parent, const V3& rest) {
    bones.push_back({name, parent, rest});
    return static_cast<int>(bones.size()) - 1;
  }
  int Find(const std::string& name) const;
  std::vector<MdlBoneDesc> BoneDescs() const;
};

struct Pose {
  std::vector<V3> rot;  // Euler angles per bone
  V3 root;              // offset of the root bone from its rest position
  explicit Pose(std::size_t bones = 0) : rot(bones) {}
};

struct BoneTransform {
  M3 r;
  V3 t;
  V3 Apply(const V3& p) const { return r * p + t; }
};

// Model-space transform of every bone in a pose (the same chain the playback builds).
std::vector<BoneTransform> PoseTransforms(const Rig& rig, const Pose& pose);

// A pose curve: keys at times in [0, 1]; the first key must be at 0 and the last at 1
// with the same pose. Interpolation is cubic Hermite with tangents that vanish at
// extremes, so keys are reached without overshoot and motion is C1-smooth, looping.
class PoseCurve {
 public:
  void Key(float t, const Pose& p) { keys_.push_back({t, p}); }
  Pose At(float t) const;

 private:
  struct K {
    float t;
    Pose p;
  };
  std::vector<K> keys_;
};

// Samples f at frames 0..frames-1 (t = f / (frames - 1)) into a clip.
MdlClipDesc MakeClip(const Rig& rig, const std::string& name, float fps, int frames, int group,
                     const std::function<Pose(float)>& f);

// Groups the mesh's triangles by material into meshes of one submodel. materialSkin maps a
// material to its skin reference; textures (indexed by skin reference) give the texel
// sizes for the coordinates. Vertices move into their bone's rest space. Winding is
// reversed because the model draw mirrors the model's Y axis. normalBones moves the normals
// of a vertex's bone onto another bone (the light then turns with that one instead).
MdlSubmodelDesc MakeSubmodel(const std::string& name, const Mesh& mesh, const Rig& rig,
                             const std::vector<int>& materialSkin,
                             const std::vector<MdlTextureDesc>& textures,
                             const std::map<int, int>& normalBones = {});

}  // namespace kv::assetgen
