// Rig, pose curves and submodel assembly. Depends on rig.h.
#include "rig.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kv::assetgen {

// Converts a bone list, poses and a polygon mesh into the descriptions the model writer takes.
// BoneDescs gives each bone's rest offset from its parent; MakeClip starts from those offsets and
// adds a sampled pose for each frame, while PoseTransforms chains the same offsets into model
// space. PoseCurve supplies poses between keys, and MakeSubmodel splits a mesh by material. A
// bone's index is its identity throughout: the rig, pose rotations, clip channels and mesh
// vertices must agree on it.
int Rig::Find(const std::string& name) const {
  for (std::size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return static_cast<int>(i);
  return -1;
}

std::vector<MdlBoneDesc> Rig::BoneDescs() const {
  std::vector<MdlBoneDesc> out;
  for (const Bone& b : bones) {
    MdlBoneDesc s;
    s.name = b.name;
    s.parent = b.parent;
    // Bones rest unrotated, so plain subtraction is enough: a parent at height 10 and a child at
    // 14 give an offset of 4.
    V3 local = b.parent < 0 ? b.rest : b.rest - bones[b.parent].rest;
    s.rest = {local.x, local.y, local.z, 0, 0, 0};
    out.push_back(s);
  }
  return out;
}

// One forward pass reads out[b.parent] already finished, so a parent must precede its children in
// the rig. The pose needs a rotation for every bone.
std::vector<BoneTransform> PoseTransforms(const Rig& rig, const Pose& pose) {
  std::vector<BoneTransform> out(rig.bones.size());
  for (std::size_t i = 0; i < rig.bones.size(); ++i) {
    const Rig::Bone& b = rig.bones[i];
    BoneTransform local;
    local.r = EulerMatrix(pose.rot[i]);
    local.t = b.parent < 0 ? b.rest + pose.root : b.rest - rig.bones[b.parent].rest;
    if (b.parent < 0) {
      out[i] = local;
    } else {
      const BoneTransform& p = out[b.parent];
      out[i].r = p.r * local.r;
      // The parent's rotation swings the child's offset as well as turning its axes.
      out[i].t = p.r * local.t + p.t;
    }
  }
  return out;
}

namespace {

// Flattens a pose into numbers so curves treat every channel alike.
std::vector<float> Flat(const Pose& p) {
  std::vector<float> v;
  for (const V3& r : p.rot) {
    v.push_back(r.x);
    v.push_back(r.y);
    v.push_back(r.z);
  }
  v.push_back(p.root.x);
  v.push_back(p.root.y);
  v.push_back(p.root.z);
  return v;
}

// Expects Flat's order, with the root last: for two bones it starts at index 6.
Pose Unflat(const std::vector<float>& v, std::size_t bones) {
  Pose p(bones);
  for (std::size_t i = 0; i < bones; ++i) p.rot[i] = V3(v[i * 3], v[i * 3 + 1], v[i * 3 + 2]);
  p.root = V3(v[bones * 3], v[bones * 3 + 1], v[bones * 3 + 2]);
  return p;
}

}  // namespace

// Keys are searched as stored, so they must be added in ascending time, all with the same bone
// count. Without keys the result is a pose with no bones.
Pose PoseCurve::At(float t) const {
  std::size_t n = keys_.size();
  if (n == 0) return Pose();
  std::size_t bones = keys_[0].p.rot.size();
  if (n == 1 || t <= keys_[0].t) return keys_[0].p;
  if (t >= keys_[n - 1].t) return keys_[n - 1].p;
  // The search ends with keys_[i].t < t <= keys_[i + 1].t, so h below is positive even when two
  // keys share a time.
  std::size_t i = 0;
  while (i + 1 < n && keys_[i + 1].t < t) ++i;
  // Neighbours wrap around (first and last keys are the same pose), so loops stay smooth.
  auto key = [&](long k) -> const K& {
    // The last key repeats the first, so the period is n - 1 keys. With four keys, -1 becomes 2
    // and 4 becomes 1, skipping the duplicate.
    long m = static_cast<long>(n) - 1;
    while (k < 0) k += m;
    while (k > m) k -= m;
    return keys_[k];
  };
  auto time = [&](long k) {
    long m = static_cast<long>(n) - 1;
    // Each wrap shifts time by one whole loop: with keys at 0, 0.3, 0.7 and 1, index -1 lies at
    // -0.3 and index 4 at 1.3.
    float shift = 0;
    while (k < 0) {
      k += m;
      shift -= 1;
    }
    while (k > m) {
      k -= m;
      shift += 1;
    }
    return keys_[k].t + shift;
  };
  std::vector<float> p0 = Flat(key(long(i) - 1).p), p1 = Flat(keys_[i].p),
                     p2 = Flat(keys_[i + 1].p), p3 = Flat(key(long(i) + 2).p);
  float t0 = time(long(i) - 1), t1 = keys_[i].t, t2 = keys_[i + 1].t, t3 = time(long(i) + 2);
  float h = t2 - t1;
  float u = (t - t1) / h;
  float h00 = 2 * u * u * u - 3 * u * u + 1, h10 = u * u * u - 2 * u * u + u;
  float h01 = -2 * u * u * u + 3 * u * u, h11 = u * u * u - u * u;
  std::vector<float> out(p1.size());
  for (std::size_t c = 0; c < p1.size(); ++c) {
    auto slope = [](float a, float b, float cc, float ta, float tc) {
      // Values 0, 5, 3 give 5 * -2 < 0, a peak, hence slope 0; a flat side also gives 0.
      if ((b - a) * (cc - b) <= 0) return 0.0f;  // an extreme: arrive at rest
      return (cc - a) / (tc - ta);
    };
    float m1 = slope(p0[c], p1[c], p2[c], t0, t2);
    float m2 = slope(p1[c], p2[c], p3[c], t1, t3);
    // Slopes are per unit of t while u spans one segment, so they are scaled by h.
    out[c] = h00 * p1[c] + h10 * h * m1 + h01 * p2[c] + h11 * h * m2;
  }
  return Unflat(out, bones);
}

MdlClipDesc MakeClip(const Rig& rig, const std::string& name, float fps, int frames, int group,
                     const std::function<Pose(float)>& f) {
  MdlClipDesc clip;
  clip.name = name;
  clip.fps = fps;
  clip.group = group;
  std::vector<MdlBoneDesc> descs = rig.BoneDescs();
  for (int i = 0; i < frames; ++i) {
    // Both ends are sampled: five frames fall at 0, 0.25, 0.5, 0.75 and 1. A single frame takes 0,
    // avoiding a division by zero.
    Pose p = f(frames > 1 ? float(i) / float(frames - 1) : 0.0f);
    std::vector<Channels> row(rig.bones.size());
    for (std::size_t b = 0; b < rig.bones.size(); ++b) {
      V3 pos(descs[b].rest[0], descs[b].rest[1], descs[b].rest[2]);
      if (rig.bones[b].parent < 0) pos += p.root;
      row[b] = {pos.x, pos.y, pos.z, p.rot[b].x, p.rot[b].y, p.rot[b].z};
    }
    clip.frames.push_back(row);
  }
  return clip;
}

namespace {

// Finds a strip S0..S3 whose two triangles are (S0, S1, S2) and (S1, S3, S2) as the
// draw expands them, matching triangles a and b in their cyclic order.
bool PairAsStrip(const int a[3], const int b[3], int out[4]) {
  // The shared edge must run in opposite directions in the two triangles: (0, 1, 2) and (1, 3, 2)
  // give the strip 0, 1, 2, 3.
  for (int r = 0; r < 3; ++r) {
    int s0 = a[r], s1 = a[(r + 1) % 3], s2 = a[(r + 2) % 3];
    for (int q = 0; q < 3; ++q) {
      if (b[q] == s1 && b[(q + 2) % 3] == s2) {
        int x = b[(q + 1) % 3];
        // Both triangles use the same three vertices, so there is no fourth corner to add.
        if (x == s0) continue;
        out[0] = s0;
        out[1] = s1;
        out[2] = s2;
        out[3] = x;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

MdlSubmodelDesc MakeSubmodel(const std::string& name, const Mesh& mesh, const Rig& rig,
                             const std::vector<int>& materialSkin,
                             const std::vector<MdlTextureDesc>& textures,
                             const std::map<int, int>& normalBones) {
  MdlSubmodelDesc sm;
  sm.name = name;
  std::map<int, std::vector<const Tri*>> byMaterial;
  for (const Tri& t : mesh.tris) byMaterial[t.material].push_back(&t);
  for (const auto& [material, tris] : byMaterial) {
    MdlMeshDesc ms;
    ms.skinRef = materialSkin.at(material);
    const MdlTextureDesc& tex = textures.at(ms.skinRef);
    // Restarted for each material, so a vertex used by two materials is stored twice and each
    // mesh's vertices form one contiguous run.
    std::map<int, int> local;  // mesh vertex -> submodel vertex (also its normal)
    int first = static_cast<int>(sm.vertices.size());
    auto ref = [&](int v) {
      auto it = local.find(v);
      int id;
      if (it == local.end()) {
        id = static_cast<int>(sm.vertices.size());
        local[v] = id;
        int b = mesh.bone[v];
        sm.vertices.push_back(mesh.pos[v] - rig.bones[b].rest);
        sm.vertexBones.push_back(static_cast<std::uint8_t>(b));
        sm.normals.push_back(mesh.nrm[v]);
        auto nb = normalBones.find(b);
        sm.normalBones.push_back(
            static_cast<std::uint8_t>(nb == normalBones.end() ? b : nb->second));
      } else {
        id = it->second;
      }
      MdlVertexRef r;
      r.vertex = static_cast<std::int16_t>(id);
      r.normal = static_cast<std::int16_t>(id);
      // Coordinates become whole texels: u 0.5 on a texture 256 wide gives 128.
      r.s = static_cast<std::int16_t>(std::lround(mesh.u[v] * tex.width));
      r.t = static_cast<std::int16_t>(std::lround(mesh.v[v] * tex.height));
      return r;
    };
    for (std::size_t i = 0; i < tris.size(); ++i) {
      // Reversed winding: (a, c, b).
      int a[3] = {tris[i]->a, tris[i]->c, tris[i]->b};
      MdlCommand cmd;
      int strip[4];
      // Only the immediate neighbour is tried, so triangle order decides how many pairs form; the
      // two halves of an AddLoft quad are adjacent and do pair.
      if (i + 1 < tris.size()) {
        int b[3] = {tris[i + 1]->a, tris[i + 1]->c, tris[i + 1]->b};
        if (PairAsStrip(a, b, strip)) {
          for (int k = 0; k < 4; ++k) cmd.refs.push_back(ref(strip[k]));
          ms.commands.push_back(cmd);
          ms.triangleCount += 2;
          ++i;
          continue;
        }
      }
      for (int k = 0; k < 3; ++k) cmd.refs.push_back(ref(a[k]));
      ms.commands.push_back(cmd);
      ms.triangleCount += 1;
    }
    ms.normalCount = static_cast<int>(sm.vertices.size()) - first;
    sm.meshes.push_back(ms);
  }
  return sm;
}

}  // namespace kv::assetgen
