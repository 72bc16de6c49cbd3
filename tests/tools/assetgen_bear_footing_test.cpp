// The bear on its floe as the scene places them (the floe under the bear's own transform,
// the model drawn at twice its size): through every clip, at many frames, the paws that
// carry it stand on the snow, neither above it nor sunk in, and the head never dips into
// the ice. Read back with the playback's own bone transforms and world matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "anim/mdl_layout.h"
#include "anim/model_scratch.h"
#include "pack_reader.h"
#include "tools/support/pack_fixture.h"

namespace kv {
namespace {

const assetgen::MdlModelDesc& Bear() {
  for (const auto& m : testing::SharedPack().models)
    if (m.desc.name == "bear_intro.mdl") return m.desc;
  ADD_FAILURE() << "no bear";
  return testing::SharedPack().models.front().desc;
}

// The floe's snow top, as designed: the loader's half turn and the floe's own undo each
// other, so its coordinates are the offsets from the bear's position in the world.
struct Floe {
  std::vector<std::array<assetgen::V3, 3>> top;
  float rim = 1e9f;  // the lowest of the snow, at its edge
  Floe() {
    for (const auto& b : testing::SharedPack().meshes)
      if (b.file == "iceberg1.x")
        for (const auto& t : b.mesh.tris)
          if (t.material == 0) {
            top.push_back({b.mesh.pos[t.a], b.mesh.pos[t.b], b.mesh.pos[t.c]});
            for (const auto& p : top.back()) rim = std::min(rim, p.y);
          }
  }
  // Height of the snow at (x, z), or NaN off the floe.
  float Height(float x, float z) const {
    for (const auto& t : top) {
      const float x0 = t[0].x, z0 = t[0].z, x1 = t[1].x - x0, z1 = t[1].z - z0,
                  x2 = t[2].x - x0, z2 = t[2].z - z0;
      const float det = x1 * z2 - x2 * z1;
      if (std::fabs(det) < 1e-9f) continue;
      const float u = ((x - x0) * z2 - x2 * (z - z0)) / det;
      const float v = (x1 * (z - z0) - (x - x0) * z1) / det;
      if (u < -1e-5f || v < -1e-5f || u + v > 1 + 1e-5f) continue;
      return t[0].y + u * (t[1].y - t[0].y) + v * (t[2].y - t[0].y);
    }
    return std::nanf("");
  }
};

// The world points of a submodel at a play position of a clip, by vertex bone.
struct Posed {
  std::vector<Vec3> points;
  std::vector<int> bones;
};

Posed PoseSubmodel(const assetgen::MdlSubmodelDesc& sm, const std::string& clip, float frame) {
  MdlCache cache;
  TextureCache textures(100);
  std::string error;
  auto m = assetgen::LoadInstance(testing::SharedPackDir() + "/model/bear_intro.mdl", &cache,
                                  &textures, nullptr, &error);
  EXPECT_TRUE(m) << error;
  Posed out;
  if (!m) return out;
  m->SetScale({2, 2, 2});
  m->PlayClip(clip);
  MdlSequence seq = SequenceAt(m->Data().Main(), MdlHeader{m->Data().Main()}, m->SequenceIndex());
  for (float left = frame / seq.Fps(); left > 1e-7f; left -= 0.1f)
    m->StepAnimation(std::min(left, 0.1f));
  ModelDrawScratch scratch;
  m->ComputeBoneTransforms(*scratch.bones);
  const Matrix w = m->WorldMatrix();
  for (std::size_t i = 0; i < sm.vertices.size(); ++i) {
    Vec3 p;
    TransformPointAffine(sm.vertices[i], scratch.bones->transforms[sm.vertexBones[i]], p);
    const float in[3] = {p.x, -p.y, p.z};  // the draw mirrors the model's Y
    float o[3];
    for (int c = 0; c < 3; ++c)
      o[c] = in[0] * w.m[0][c] + in[1] * w.m[1][c] + in[2] * w.m[2][c] + w.m[3][c];
    out.points.push_back(Vec3{o[0], o[1], o[2]});
    out.bones.push_back(sm.vertexBones[i]);
  }
  return out;
}

int Part(const assetgen::MdlModelDesc& d, const std::string& name) {
  for (std::size_t p = 0; p < d.bodyParts.size(); ++p)
    if (d.bodyParts[p].name == name) return static_cast<int>(p);
  ADD_FAILURE() << "no body part " << name;
  return 0;
}

int BoneIndex(const assetgen::MdlModelDesc& d, const std::string& name) {
  for (std::size_t b = 0; b < d.bones.size(); ++b)
    if (d.bones[b].name == name) return static_cast<int>(b);
  ADD_FAILURE() << "no bone " << name;
  return 0;
}

// How far the lowest point of each paw lies above the snow under it (negative: sunk in).
std::map<std::string, float> PawClearance(const Posed& paws, const Floe& floe,
                                          const assetgen::MdlModelDesc& d) {
  std::map<std::string, float> out;
  for (const char* name : {"front_paw_r", "front_paw_l", "hind_paw_r", "hind_paw_l"}) {
    const int bone = BoneIndex(d, name);
    float lowest = 1e9f;
    for (std::size_t i = 0; i < paws.points.size(); ++i) {
      if (paws.bones[i] != bone) continue;
      const Vec3& p = paws.points[i];
      const float h = floe.Height(p.x, p.z);
      if (!std::isnan(h)) lowest = std::min(lowest, p.y - h);
    }
    out[name] = lowest;
  }
  return out;
}

// The lowest point of a submodel's vertices above the snow under each (only those over
// the floe count); 1e9 when none is over it.
float Clearance(const Posed& part, const Floe& floe) {
  float lowest = 1e9f;
  for (const Vec3& p : part.points) {
    const float h = floe.Height(p.x, p.z);
    if (!std::isnan(h)) lowest = std::min(lowest, p.y - h);
  }
  return lowest;
}

// In every clip, at many frames, the paws that carry the bear (all four standing or
// lying, the hind ones while it rears up to wave) stand on the snow: none more than a hair
// above it (the bear would hover) or sunk deep in it. Neither the face nor the body ever
// sinks into the ice: lying to drink, the chin reaches over the edge and stays above the
// snow's level.
TEST(BearFooting, PlantedPawsStandOnTheSnowAndTheHeadStaysOutOfTheIce) {
  const auto& d = Bear();
  Floe floe;
  ASSERT_FALSE(floe.top.empty());
  ASSERT_FALSE(std::isnan(floe.Height(0, 0)));
  const auto& paws = d.bodyParts[Part(d, "paws")].submodels[0];
  const auto& body = d.bodyParts[Part(d, "body")].submodels[0];
  const auto& muzzles = d.bodyParts[Part(d, "muzzle")].submodels;
  for (const auto& clip : d.clips) {
    const bool rears = clip.name == "Weav";
    const int frames = static_cast<int>(clip.frames.size());
    for (int j = 0; j < 40; ++j) {
      const float frame = (frames - 1) * j / 40.0f;
      SCOPED_TRACE(clip.name + " frame " + std::to_string(frame));
      for (const auto& [name, lowest] :
           PawClearance(PoseSubmodel(paws, clip.name, frame), floe, d)) {
        if (rears && name.rfind("front", 0) == 0) continue;
        EXPECT_LT(lowest, 0.8f) << name << " above the snow";
        EXPECT_GT(lowest, -1.2f) << name << " sunk in the snow";
      }
      // Lying, the elbows rest on the ice under the chest and press into its snow.
      EXPECT_GT(Clearance(PoseSubmodel(body, clip.name, frame), floe),
                clip.name == "drink" ? -6.0f : -1.5f);
      for (const auto& m : muzzles) {
        const Posed face = PoseSubmodel(m, clip.name, frame);
        EXPECT_GT(Clearance(face, floe), 2.0f) << m.name;
        // Past the edge, no lower than the snow's rim: from the camera, lower than that
        // the chin shows in front of the floe's side, dipped into the ice.
        float lowest = 1e9f;
        for (const Vec3& p : face.points)
          if (std::isnan(floe.Height(p.x, p.z))) lowest = std::min(lowest, p.y);
        EXPECT_GT(lowest, floe.rim + 0.5f) << m.name;
      }
    }
  }
}

// The claws are short nubs tucked into the ends of the toes: seen from any side, none
// reaches more than a little past the outline of the paw's fur (out from the paw's
// middle, no further than the fur reaches that way). Long claws fanned out of a raised
// paw's outline like eyelashes.
TEST(BearFooting, ClawsAreTuckedIntoTheToes) {
  const auto& d = Bear();
  const auto& paws = d.bodyParts[Part(d, "paws")].submodels[0];
  ASSERT_EQ(paws.meshes.size(), 2u);
  std::map<int, std::vector<int>> fur;  // by bone
  std::vector<int> claws;
  // The paws' dark mesh holds the claws and the pads on the sole; the pads all take the
  // dark picture's grey row (15 of its 16).
  for (const auto& m : paws.meshes)
    for (const auto& c : m.commands)
      for (const auto& r : c.refs) {
        if (m.skinRef == 0) fur[paws.vertexBones[r.vertex]].push_back(r.vertex);
        else if (r.t != 15) claws.push_back(r.vertex);
      }
  ASSERT_GT(claws.size(), 40u);
  auto dot = [](const assetgen::V3& a, const assetgen::V3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
  };
  float worst = -1e9f;
  for (int v : claws) {
    const std::vector<int>& own = fur[paws.vertexBones[v]];
    ASSERT_FALSE(own.empty());
    assetgen::V3 c(0, 0, 0);
    for (int f : own) c = c + paws.vertices[f] * (1.0f / own.size());
    assetgen::V3 out = paws.vertices[v] - c;
    out = out * (1.0f / std::sqrt(dot(out, out)));
    float reach = -1e9f;
    for (int f : own) reach = std::max(reach, dot(paws.vertices[f] - c, out));
    worst = std::max(worst, dot(paws.vertices[v] - c, out) - reach);
  }
  EXPECT_LT(worst, 0.4f) << "a claw sticks out past the paw's outline";
}

}  // namespace
}  // namespace kv
