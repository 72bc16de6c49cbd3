// The generated pack read back with the system's own readers: the model loader and
// playback (anim/), the X-file loader (platform/d3dx/), the texture, lights and glyph
// width readers. Checks bones, clips, body parts and geometry against what was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "anim/mdl_layout.h"
#include "anim/model_scratch.h"
#include "assets/glyph_widths.h"
#include "assets/lights_file.h"
#include "pack_reader.h"
#include "sky.h"
#include "platform/image/image_decode.h"
#include "tool_commands.h"
#include "tools/support/pack_fixture.h"

namespace kv {
namespace {

Image LoadPackImage(const std::string& rel) {
  Image img;
  D3DFORMAT format;
  std::string error;
  EXPECT_TRUE(LoadImageFile(testing::SharedPackDir() + "/" + rel, &img, &format, &error)) << error;
  return img;
}


using assetgen::ModelSummary;

const assetgen::BuiltModel& Built(const std::string& name) {
  for (const auto& m : testing::SharedPack().models)
    if (m.desc.name == name) return m;
  ADD_FAILURE() << "no model " << name;
  return testing::SharedPack().models.front();
}

std::unique_ptr<MdlData> Load(const std::string& name) {
  TextureCache textures(100);
  std::string error;
  auto data =
      assetgen::LoadModel(testing::SharedPackDir() + "/model/" + name, &textures, nullptr, &error);
  EXPECT_TRUE(data) << error;
  return data;
}

// Every bone transform of `clip` at play position `frame`, decoded by the playback.
std::vector<Affine3x4> Pose(const std::string& model, const std::string& clip, float frame) {
  MdlCache cache;
  TextureCache textures(100);
  std::string error;
  auto m = assetgen::LoadInstance(testing::SharedPackDir() + "/model/" + model, &cache, &textures,
                                  nullptr, &error);
  EXPECT_TRUE(m) << error;
  if (!m) return {};
  m->PlayClip(clip);
  MdlSequence seq = SequenceAt(m->Data().Main(), MdlHeader{m->Data().Main()}, m->SequenceIndex());
  for (float left = frame / seq.Fps(); left > 1e-7f; left -= 0.1f)
    m->StepAnimation(std::min(left, 0.1f));
  ModelDrawScratch scratch;
  m->ComputeBoneTransforms(*scratch.bones);
  int bones = MdlHeader{m->Data().Main()}.BoneCount();
  return std::vector<Affine3x4>(scratch.bones->transforms, scratch.bones->transforms + bones);
}

struct Box {
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  void Add(const Vec3& p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
};

// Model-space bounds of a submodel skinned with the given bone transforms.
Box SkinnedBounds(const MdlData& data, int part, int choice, const std::vector<Affine3x4>& xf) {
  ByteView f = data.Main();
  MdlSubmodel sm = SubmodelAt(BodyPartAt(f, MdlHeader{f}, part), choice);
  Box box;
  for (int i = 0; i < sm.VertexCount(); ++i) {
    Vec3 v{f.F32(sm.VertexOffset() + i * 12), f.F32(sm.VertexOffset() + i * 12 + 4),
           f.F32(sm.VertexOffset() + i * 12 + 8)};
    Vec3 out;
    TransformPointAffine(v, xf[f.U8(sm.VertexBoneOffset() + i)], out);
    box.Add(out);
  }
  return box;
}

TEST(AssetgenRoundTrip, ModelsReadBackAsWritten) {
  for (const char* name : {"bear_intro.mdl", "gull1.mdl"}) {
    SCOPED_TRACE(name);
    const assetgen::MdlModelDesc& desc = Built(name).desc;
    auto data = Load(name);
    ASSERT_TRUE(data);
    ModelSummary s = assetgen::Summarise(*data);
    ASSERT_EQ(s.bones.size(), desc.bones.size());
    for (std::size_t i = 0; i < s.bones.size(); ++i) {
      EXPECT_EQ(s.bones[i].name, desc.bones[i].name);
      EXPECT_EQ(s.bones[i].parent, desc.bones[i].parent);
    }
    ASSERT_EQ(s.sequences.size(), desc.clips.size());
    for (std::size_t i = 0; i < s.sequences.size(); ++i) {
      EXPECT_EQ(s.sequences[i].name, desc.clips[i].name);
      EXPECT_EQ(s.sequences[i].frames, static_cast<int>(desc.clips[i].frames.size()));
      EXPECT_FLOAT_EQ(s.sequences[i].fps, desc.clips[i].fps);
      EXPECT_EQ(s.sequences[i].group, desc.clips[i].group);
    }
    ASSERT_EQ(s.textures.size(), desc.textures.size());
    for (std::size_t i = 0; i < s.textures.size(); ++i) {
      EXPECT_EQ(s.textures[i].name, desc.textures[i].name);
      EXPECT_EQ(s.textures[i].width, desc.textures[i].width);
    }
    ASSERT_EQ(s.bodyParts.size(), desc.bodyParts.size());
    for (std::size_t p = 0; p < s.bodyParts.size(); ++p) {
      ASSERT_EQ(s.bodyParts[p].submodels.size(), desc.bodyParts[p].submodels.size());
      for (std::size_t k = 0; k < s.bodyParts[p].submodels.size(); ++k) {
        const auto& got = s.bodyParts[p].submodels[k];
        const auto& want = desc.bodyParts[p].submodels[k];
        EXPECT_EQ(got.vertices, static_cast<int>(want.vertices.size()));
        EXPECT_EQ(got.meshes, static_cast<int>(want.meshes.size()));
        EXPECT_LE(got.triangles, kMaxSubmodelTriangles);
        EXPECT_LE(got.vertices, kMaxSubmodelVertices);
        EXPECT_LE(got.normals, kMaxSubmodelNormals);
      }
    }
  }
}

TEST(AssetgenRoundTrip, BearHasTheBehavioursPartsAndClips) {
  auto data = Load("bear_intro.mdl");
  ASSERT_TRUE(data);
  ModelSummary s = assetgen::Summarise(*data);
  std::vector<std::string> clips;
  for (const auto& q : s.sequences) clips.push_back(q.name);
  EXPECT_EQ(clips, (std::vector<std::string>{"idle", "act1", "shake", "drink", "Weav"}));
  EXPECT_EQ(s.groupFiles, 1);  // some clips live in bear_intro01.mdl
  // body, muzzle, eyes, accessory, paws (drawn finer than the body's triangles allow).
  const int choices[] = {1, 3, 3, 2, 1}, bases[] = {1, 1, 3, 9, 18};
  ASSERT_EQ(s.bodyParts.size(), 5u);
  for (int p = 0; p < 5; ++p) {
    EXPECT_EQ(static_cast<int>(s.bodyParts[p].submodels.size()), choices[p]);
    EXPECT_EQ(s.bodyParts[p].base, bases[p]);
  }
  EXPECT_EQ(s.bodyParts[3].submodels[0].triangles, 0);  // no accessory
  EXPECT_GT(s.bodyParts[3].submodels[1].triangles, 0);  // the scarf
  EXPECT_GT(s.bodyParts[4].submodels[0].triangles, 0);  // the paws
}

// A submodel of the built bear skinned with the playback's bone transforms: its vertices
// and its triangles (strips expanded as the draw does), in model space.
struct Skinned {
  std::vector<Vec3> points;
  std::vector<std::array<Vec3, 3>> tris;
};

Skinned Skin(const assetgen::MdlSubmodelDesc& sm, const std::vector<Affine3x4>& xf) {
  Skinned out;
  for (std::size_t i = 0; i < sm.vertices.size(); ++i) {
    Vec3 p;
    TransformPointAffine(sm.vertices[i], xf[sm.vertexBones[i]], p);
    out.points.push_back(p);
  }
  for (const auto& mesh : sm.meshes)
    for (const auto& cmd : mesh.commands)
      for (std::size_t k = 0; k + 2 < cmd.refs.size(); ++k) {
        int a = cmd.refs[cmd.fan ? 0 : k].vertex, b = cmd.refs[k + 1].vertex,
            c = cmd.refs[k + 2].vertex;
        out.tris.push_back({out.points[a], out.points[b], out.points[c]});
      }
  return out;
}

// Whether p lies inside the closed surface: the crossings of a ray from p.
bool Inside(const Skinned& solid, const Vec3& p) {
  const Vec3 dir = Normalize(Vec3{0.31f, 0.17f, 0.94f});
  int crossings = 0;
  for (const auto& t : solid.tris) {
    Vec3 e1 = t[1] - t[0], e2 = t[2] - t[0];
    Vec3 h = Cross(dir, e2);
    float det = Dot(e1, h);
    if (std::fabs(det) < 1e-9f) continue;
    Vec3 s = p - t[0];
    float u = Dot(s, h) / det;
    if (u < 0 || u > 1) continue;
    Vec3 q = Cross(s, e1);
    float v = Dot(dir, q) / det;
    if (v < 0 || u + v > 1) continue;
    if (Dot(e2, q) / det > 0) ++crossings;
  }
  return crossings % 2 == 1;
}

// Distance from p to the triangle t.
float DistanceToTriangle(const Vec3& p, const std::array<Vec3, 3>& t) {
  const Vec3 ab = t[1] - t[0], ac = t[2] - t[0], ap = p - t[0];
  const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return Length(ap);
  const Vec3 bp = p - t[1];
  const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return Length(bp);
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return Length(p - (t[0] + ab * (d1 / (d1 - d3))));
  const Vec3 cp = p - t[2];
  const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return Length(cp);
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return Length(p - (t[0] + ac * (d2 / (d2 - d6))));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
    return Length(p - (t[1] + (t[2] - t[1]) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)))));
  const float denom = 1 / (va + vb + vc);
  return Length(p - (t[0] + ab * (vb * denom) + ac * (vc * denom)));
}

int BodyPart(const assetgen::MdlModelDesc& desc, const std::string& name) {
  for (std::size_t p = 0; p < desc.bodyParts.size(); ++p)
    if (desc.bodyParts[p].name == name) return static_cast<int>(p);
  ADD_FAILURE() << "no body part " << name;
  return 0;
}

// Through every clip, the scarf never shows inside the face (the cheeks, the snout, the
// open jaw) and never comes off the fur: each of its points lies within a hand's breadth
// of the body's surface.
TEST(AssetgenRoundTrip, ScarfStaysOnTheFurAndOutOfTheFaceInEveryClip) {
  const assetgen::MdlModelDesc& desc = Built("bear_intro.mdl").desc;
  const auto& scarf = desc.bodyParts[BodyPart(desc, "accessory")].submodels[1];
  const auto& body = desc.bodyParts[BodyPart(desc, "body")].submodels[0];
  const auto& muzzles = desc.bodyParts[BodyPart(desc, "muzzle")].submodels;
  int head = 0;
  for (std::size_t b = 0; b < desc.bones.size(); ++b)
    if (desc.bones[b].name == "head") head = static_cast<int>(b);
  for (const auto& clip : desc.clips) {
    const int frames = static_cast<int>(clip.frames.size());
    for (int j = 0; j < 10; ++j) {
      const float frame = (frames - 1) * j / 10.0f;
      SCOPED_TRACE(clip.name + " frame " + std::to_string(frame));
      const std::vector<Affine3x4> xf = Pose("bear_intro.mdl", clip.name, frame);
      const Skinned onNeck = Skin(scarf, xf), fur = Skin(body, xf);
      float farthest = 0;
      for (const Vec3& p : onNeck.points) {
        float nearest = 1e9f;
        for (const auto& t : fur.tris) nearest = std::min(nearest, DistanceToTriangle(p, t));
        farthest = std::max(farthest, nearest);
      }
      // At rest the knot stands about 3 off the fur; the end's tip may swing a little
      // farther while the bear rears, but no part is carried away from the fur.
      EXPECT_LT(farthest, 6.0f) << "a part of the scarf hangs off the fur";
      // The middle of the snout, in the head bone's space: inside the face, as a check
      // that the inside test sees the face at all.
      Vec3 snout;
      TransformPointAffine(Vec3{-5.5f, 0, -2}, xf[head], snout);
      for (std::size_t m = 0; m < 2; ++m) {
        const Skinned face = Skin(muzzles[m], xf);
        EXPECT_TRUE(Inside(face, snout));
        int inside = 0;
        for (const Vec3& p : onNeck.points) inside += Inside(face, p);
        EXPECT_EQ(inside, 0) << "scarf points inside the " << muzzles[m].name << " face";
      }
    }
  }
}

// Drinking, the bear lies at the edge: its chest down near the ice, the forepaws flat on
// it well apart and ahead of the shoulders, the head low between them, so the paws never
// run together with each other or with the head.
TEST(AssetgenRoundTrip, DrinkingBearLiesWithItsForepawsApartBesideTheLoweredHead) {
  auto data = Load("bear_intro.mdl");
  ASSERT_TRUE(data);
  ModelSummary s = assetgen::Summarise(*data);
  auto bone = [&](const std::string& name) {
    for (std::size_t i = 0; i < s.bones.size(); ++i)
      if (s.bones[i].name == name) return static_cast<int>(i);
    ADD_FAILURE() << "no bone " << name;
    return 0;
  };
  auto at = [](const std::vector<Affine3x4>& xf, int b) {
    return Vec3{xf[b].m[0][3], xf[b].m[1][3], xf[b].m[2][3]};
  };
  const std::vector<Affine3x4> stand = Pose("bear_intro.mdl", "drink", 0);
  for (float frame : {40.0f, 80.0f, 120.0f}) {
    SCOPED_TRACE(frame);
    const std::vector<Affine3x4> lie = Pose("bear_intro.mdl", "drink", frame);
    const Vec3 chest = at(lie, bone("chest")), head = at(lie, bone("head"));
    const Vec3 right = at(lie, bone("front_paw_r")), left = at(lie, bone("front_paw_l"));
    EXPECT_LT(chest.z, at(stand, bone("chest")).z - 6);  // lying, not crouching
    for (const Vec3& paw : {right, left}) {
      EXPECT_NEAR(paw.z, at(stand, bone("front_paw_r")).z, 1.5f);  // flat on the ice
      EXPECT_LT(paw.x, at(lie, bone("front_upper_r")).x - 4);       // reaching forward
    }
    EXPECT_GT(right.y - left.y, 15.0f);  // apart
    EXPECT_GT(head.y, left.y + 5);        // the head between them
    EXPECT_LT(head.y, right.y - 5);
    EXPECT_LT(head.z, chest.z);  // and lowered
  }
}

TEST(AssetgenRoundTrip, EveryClipLoopsWithoutAJump) {
  for (const char* name : {"bear_intro.mdl", "gull1.mdl"}) {
    for (const auto& clip : Built(name).desc.clips) {
      SCOPED_TRACE(std::string(name) + " " + clip.name);
      float last = static_cast<float>(clip.frames.size()) - 1.0f - 0.001f;
      std::vector<Affine3x4> a = Pose(name, clip.name, 0), b = Pose(name, clip.name, last);
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t i = 0; i < a.size(); ++i)
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a[i].m[r][c], b[i].m[r][c], 0.02f) << "bone " << i;
    }
  }
}

// The shoulder and elbow helpers turn about half as far as the leg bone they follow, at
// every frame of every clip: never a half turn over (the fur round the joint would be
// lit from inside out and twist through the leg).
TEST(AssetgenRoundTrip, JointHelpersTurnHalfAsFarAsTheirLegs) {
  const assetgen::MdlModelDesc& desc = Built("bear_intro.mdl").desc;
  auto bone = [&](const std::string& name) {
    for (std::size_t b = 0; b < desc.bones.size(); ++b)
      if (desc.bones[b].name == name) return static_cast<int>(b);
    ADD_FAILURE() << "no bone " << name;
    return 0;
  };
  // The angle of b's turn against its parent's.
  auto turn = [&](const std::vector<Affine3x4>& xf, int b) {
    const int p = desc.bones[b].parent;
    double trace = 0;
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) trace += xf[p].m[k][i] * xf[b].m[k][i];
    return std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0));
  };
  for (const auto& clip : desc.clips) {
    const int frames = static_cast<int>(clip.frames.size());
    for (int j = 0; j < 20; ++j) {
      const float frame = (frames - 1) * j / 20.0f;
      const std::vector<Affine3x4> xf = Pose("bear_intro.mdl", clip.name, frame);
      for (const char* side : {"r", "l"})
        for (const auto& [helper, leg] : {std::pair<std::string, std::string>{"front_shoulder_", "front_upper_"},
                                          {"front_elbow_", "front_lower_"}}) {
          SCOPED_TRACE(clip.name + " " + std::to_string(frame) + " " + helper + side);
          EXPECT_LT(turn(xf, bone(helper + side)), 0.6 * turn(xf, bone(leg + side)) + 0.05);
        }
    }
  }
}

// The leg raised to wave is shaded as fur, as the chest beside it is: the draw lights a
// normal by its part along one fixed direction, and normals that turned with the raised
// leg lit nine in ten of them at full white. Measured as the draw does, the raised leg's
// share of fully lit normals stays near the chest's, and its mean shade is no less than
// the hanging leg's on the other side by more than a little.
TEST(AssetgenRoundTrip, RaisedForelegIsShadedLikeTheRestOfTheFur) {
  const assetgen::MdlModelDesc& desc = Built("bear_intro.mdl").desc;
  auto bone = [&](const std::string& name) {
    for (std::size_t b = 0; b < desc.bones.size(); ++b)
      if (desc.bones[b].name == name) return static_cast<int>(b);
    ADD_FAILURE() << "no bone " << name;
    return 0;
  };
  for (float frame : {40.f, 60.f, 80.f}) {
    SCOPED_TRACE(frame);
    const std::vector<Affine3x4> xf = Pose("bear_intro.mdl", "Weav", frame);
    // Per group of vertex bones: how many normals, how many at full light, the sum of lc.
    std::map<std::string, std::array<double, 3>> groups;
    auto group = [&](int b) -> std::string {
      for (const char* side : {"r", "l"})
        for (const char* leg : {"front_upper_", "front_lower_", "front_paw_", "front_shoulder_",
                                "front_elbow_"})
          if (b == bone(std::string(leg) + side)) return std::string("leg_") + side;
      return b == bone("chest") ? "chest" : "";
    };
    for (const auto& part : desc.bodyParts) {
      if (part.name != "body" && part.name != "paws") continue;
      const auto& sm = part.submodels[0];
      for (std::size_t i = 0; i < sm.normals.size(); ++i) {
        const std::string g = group(sm.vertexBones[i]);
        if (g.empty()) continue;
        Vec3 light;
        InverseRotateAffine(Vec3{0, 0, -1}, xf[sm.normalBones[i]], light);
        const auto& n = sm.normals[i];
        const double lc = std::clamp(n.x * light.x + n.y * light.y + n.z * light.z, 0.f, 1.f);
        auto& acc = groups[g];
        acc[0] += 1;
        acc[1] += lc < 0.05;
        acc[2] += lc;
      }
    }
    auto full = [&](const std::string& g) { return groups[g][1] / groups[g][0]; };
    auto mean = [&](const std::string& g) { return groups[g][2] / groups[g][0]; };
    EXPECT_LT(full("leg_r"), full("chest") + 0.1);
    EXPECT_GT(mean("leg_r"), mean("leg_l") - 0.1);
  }
}

TEST(AssetgenRoundTrip, BearStandsOnItsPawsFacingMinusXAtSceneSize) {
  auto data = Load("bear_intro.mdl");
  ASSERT_TRUE(data);
  Box box = SkinnedBounds(*data, 0, 0, Pose("bear_intro.mdl", "idle", 0));
  // Drawn at scale 2: about 70 world units tall, paws on the floe at the origin.
  EXPECT_NEAR(box.hi.z * 2, 70, 6);
  EXPECT_NEAR(box.lo.z, 0, 1.5);
  // The head is the far end toward -X (toward the camera once drawn).
  EXPECT_GT(-box.lo.x, box.hi.x + 8);
}

TEST(AssetgenRoundTrip, GullKeepsTexturesInItsCompanionAndSpansAboutOneHundredSeventyUnits) {
  auto data = Load("gull1.mdl");
  ASSERT_TRUE(data);
  EXPECT_EQ(MdlHeader{data->Main()}.TextureCount(), 0);
  EXPECT_TRUE(data->HasTextureFile());
  // Frame 0 of "idle" is the glide; drawn at scale 0.3 the wings span 150 to 200 units,
  // 20 to 40 pixels at 800x600 where the flock flies.
  Box glide = SkinnedBounds(*data, 0, 0, Pose("gull1.mdl", "idle", 0));
  float span = (glide.hi.y - glide.lo.y) * 0.3f;
  EXPECT_GT(span, 150);
  EXPECT_LT(span, 200);
}

// Gliding, seen head-on (the flock often flies across the line of sight at the camera's
// height), a far gull must stay a bird: the wings a shallow V rising to the tips rather
// than a flat dash or a drooping M, and the arm thick enough to cover a pixel or so where
// the bird spans only twenty.
TEST(AssetgenRoundTrip, GlidingGullSeenHeadOnIsAShallowVWithAThickArm) {
  const assetgen::MdlModelDesc& desc = Built("gull1.mdl").desc;
  const assetgen::MdlSubmodelDesc& sm = desc.bodyParts.at(0).submodels.at(0);
  const Skinned glide = Skin(sm, Pose("gull1.mdl", "idle", 0));
  ASSERT_FALSE(glide.points.empty());
  std::vector<bool> wingBone(desc.bones.size());
  for (std::size_t b = 0; b < desc.bones.size(); ++b)
    wingBone[b] = desc.bones[b].name.rfind("wing_", 0) == 0;
  float halfSpan = 0;
  for (const Vec3& p : glide.points) halfSpan = std::max(halfSpan, std::fabs(p.y));
  for (int side : {1, -1}) {
    SCOPED_TRACE(side);
    // Per slice across the span: the wing's lowest and highest point.
    const int slices = 10;
    std::vector<float> lo(slices, 1e9f), hi(slices, -1e9f);
    for (std::size_t i = 0; i < glide.points.size(); ++i) {
      const Vec3& p = glide.points[i];
      if (!wingBone[sm.vertexBones[i]] || p.y * side <= 0) continue;
      int k = std::min(slices - 1, static_cast<int>(p.y * side / halfSpan * slices));
      lo[k] = std::min(lo[k], p.z);
      hi[k] = std::max(hi[k], p.z);
    }
    auto mid = [&](int k) { return (lo[k] + hi[k]) / 2; };
    const float rise = mid(8) - mid(1);
    EXPECT_GT(rise, 0.08f * halfSpan) << "the tips do not rise: a flat dash";
    EXPECT_LT(rise, 0.4f * halfSpan) << "a deep V reads as a flap, not a glide";
    EXPECT_GT(mid(8), mid(5)) << "the hand droops";
    for (int k = 1; k <= 4; ++k) {
      SCOPED_TRACE(k);
      // The slice's extent less the V's own rise across its width.
      const float slope = (mid(k + 1) - mid(k - 1)) / 2;
      EXPECT_GT(hi[k] - lo[k] - std::fabs(slope), 0.045f * halfSpan) << "the arm is a hairline";
    }
  }
}

// Gliding, the flock is seen from every side, often edge-on at the camera's height. From
// no side may the bird collapse into a sliver: its outline (body, head, tail and the
// wings' thickness and rise) must stay a fair share of its span high on average across
// its width, seen head-on, from behind, from the side and from a little above or below.
TEST(AssetgenRoundTrip, GlidingGullKeepsItsVolumeFromEveryAngle) {
  const assetgen::MdlSubmodelDesc& sm = Built("gull1.mdl").desc.bodyParts.at(0).submodels.at(0);
  const Skinned glide = Skin(sm, Pose("gull1.mdl", "idle", 0));
  ASSERT_FALSE(glide.tris.empty());
  float span = 0;
  for (const Vec3& p : glide.points) span = std::max(span, 2 * std::fabs(p.y));
  const int n = 200;  // the grid's cells across the span, centred on the body
  float thinnest = 1, thinnestAz = 0, thinnestEl = 0;
  for (float el : {-20.0f, 0.0f, 20.0f})
    for (float az = 0; az < 180; az += 15) {
      const float a = az / 180 * 3.14159265f, e = el / 180 * 3.14159265f;
      // The view's right and up axes (the bird: x ahead, y along the span, z up).
      const Vec3 right{-std::sin(a), std::cos(a), 0};
      const Vec3 up{-std::cos(a) * std::sin(e), -std::sin(a) * std::sin(e), std::cos(e)};
      std::vector<char> covered(n * n, 0);
      for (const auto& t : glide.tris) {
        float px[3], py[3];
        for (int k = 0; k < 3; ++k) {
          px[k] = (Dot(t[k], right) / span + 0.5f) * n;
          py[k] = (Dot(t[k], up) / span + 0.5f) * n;
        }
        const int x0 = std::max(0, int(std::floor(std::min({px[0], px[1], px[2]})))),
                  x1 = std::min(n - 1, int(std::ceil(std::max({px[0], px[1], px[2]})))),
                  y0 = std::max(0, int(std::floor(std::min({py[0], py[1], py[2]})))),
                  y1 = std::min(n - 1, int(std::ceil(std::max({py[0], py[1], py[2]}))));
        const float area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
        if (std::fabs(area) < 1e-6f) continue;
        for (int y = y0; y <= y1; ++y)
          for (int x = x0; x <= x1; ++x) {
            const float cx = x + 0.5f, cy = y + 0.5f;
            float w[3];
            for (int k = 0; k < 3; ++k) {
              const int i = (k + 1) % 3, j = (k + 2) % 3;
              w[k] = ((px[j] - px[i]) * (cy - py[i]) - (cx - px[i]) * (py[j] - py[i])) / area;
            }
            if (w[0] >= 0 && w[1] >= 0 && w[2] >= 0) covered[y * n + x] = 1;
          }
      }
      // The outline's mean height over the columns it covers, as a share of the span.
      float cells = 0, columns = 0;
      for (int x = 0; x < n; ++x) {
        int column = 0;
        for (int y = 0; y < n; ++y) column += covered[y * n + x];
        cells += column;
        columns += column > 0;
      }
      const float height = columns > 0 ? cells / columns / n : 0;
      if (height < thinnest) thinnest = height, thinnestAz = az, thinnestEl = el;
    }
  EXPECT_GT(thinnest, 0.05f) << "a sliver seen from azimuth " << thinnestAz << ", elevation "
                            << thinnestEl;
}

struct XFacts {
  std::vector<MeshVertex> v;
  std::uint32_t faces = 0;
  std::vector<std::string> textures;
  // Three per face, with the normals the scene's mesh cache gives them (smoothed across
  // corners that share a position), and each face's material.
  std::vector<MeshVertex> corners;
  std::vector<std::uint32_t> attributes;
};

XFacts LoadX(const std::string& name) {
  XFacts f;
  std::vector<XMaterial> materials;
  std::unique_ptr<Mesh> mesh;
  std::string error;
  EXPECT_GE(LoadMeshFromX(testing::SharedPackDir() + "/xfiles/" + name, D3DXMESH_SYSTEMMEM, nullptr,
                          &materials, &mesh, &error),
            0)
      << error;
  if (!mesh) return f;
  f.v.assign(mesh->Vertices(), mesh->Vertices() + mesh->NumVertices());
  f.faces = mesh->NumFaces();
  ComputeNormals(mesh.get());
  for (std::uint32_t i : mesh->Indices()) f.corners.push_back(mesh->Vertices()[i]);
  f.attributes = mesh->Attributes();
  for (const auto& m : materials) f.textures.push_back(m.textureFilename);
  return f;
}

Box Bounds(const XFacts& f) {
  Box b;
  for (const MeshVertex& v : f.v) b.Add({v.x, v.y, v.z});
  return b;
}

TEST(AssetgenRoundTrip, XFilesReadBackWithTheirTexturesAndPlacement) {
  for (const auto& built : testing::SharedPack().meshes) {
    SCOPED_TRACE(built.file);
    XFacts f = LoadX(built.file);
    EXPECT_EQ(f.faces, built.mesh.tris.size());
    EXPECT_EQ(f.textures, built.textures);
    for (const std::string& t : f.textures) LoadPackImage("xfiles/" + t);
  }
  Box floe = Bounds(LoadX("iceberg1.x"));
  // Where the bear stands and in front of it the top is at the origin, 20 above the sea;
  // only drifts toward the far rim rise above it.
  {
    XFacts f = LoadX("iceberg1.x");
    float standing = -100, front = -100;
    for (const MeshVertex& v : f.v) {
      float r = std::hypot(v.x, v.z);
      if (r < 45) standing = std::max(standing, v.y);
      // The floe's file and loaded axes agree: in front of the bear is -z.
      if (v.z < -10) front = std::max(front, v.y);
    }
    EXPECT_NEAR(standing, 0, 1.5);
    EXPECT_LT(front, 1.5);
    EXPECT_LT(floe.hi.y, 18);
  }
  EXPECT_LT(floe.lo.y, -30);       // deep enough for the bob of 10
  EXPECT_GT(floe.hi.x - floe.lo.x, 140);
  // Bergs end at their waterline (130 / 1.8 to 130 / 2 below the origin): nothing of them
  // shows under it against the far sea, which no near water covers.
  for (const char* berg : {"ice_1.x", "ice_2.x"}) {
    EXPECT_LT(Bounds(LoadX(berg)).lo.y, -130 / 1.8f) << berg;
    EXPECT_GT(Bounds(LoadX(berg)).lo.y, -130 / 1.8f - 3) << berg;
  }
  // Two different bergs, large enough to read from the camera: a wide table, and peaks
  // rising well above it.
  Box table = Bounds(LoadX("ice_1.x")), peaks = Bounds(LoadX("ice_2.x"));
  EXPECT_GT(table.hi.x - table.lo.x, 300);
  EXPECT_GT(peaks.hi.y, table.hi.y + 60);
  Box sky = Bounds(LoadX("skybox3.x"));
  EXPECT_LT(std::max(sky.hi.x, -sky.lo.x), 9000);
  EXPECT_GT(sky.hi.y, 1000);
  // The plane's nose (propeller end) points to -Z in the file; the tail to +Z.
  Box plane = Bounds(LoadX("cessna.x"));
  EXPECT_GT(plane.hi.z, -plane.lo.z + 5);
  // Spinning parts are centred on their origin, flat across their spin axis.
  Box prop = Bounds(LoadX("ces_prop.x"));
  EXPECT_NEAR(prop.hi.y + prop.lo.y, 0, 0.2);
  EXPECT_LT(prop.hi.z - prop.lo.z, 1.5);
  Box rotor = Bounds(LoadX("res_prop.x"));
  EXPECT_LT(rotor.hi.y - rotor.lo.y, 1.5);
  EXPECT_GT(rotor.hi.x - rotor.lo.x, 25);
  // Both are blurred discs (round, as wide every way), not a frozen cross of blades.
  EXPECT_NEAR(rotor.hi.x - rotor.lo.x, rotor.hi.z - rotor.lo.z, 0.5);
  EXPECT_NEAR(prop.hi.x - prop.lo.x, prop.hi.y - prop.lo.y, 0.2);
}

// The bergs' faces are kept apart (so the loader leaves them faceted) by far less than a
// sub-pixel step: no two corners lie near each other without lying on each other, which is
// what opens cracks the sky shows through.
TEST(AssetgenRoundTrip, BergFacesMeetWithoutCracks) {
  for (const char* berg : {"ice_1.x", "ice_2.x"}) {
    SCOPED_TRACE(berg);
    XFacts f = LoadX(berg);
    std::vector<std::array<float, 3>> p;
    for (const MeshVertex& v : f.v) p.push_back({v.x, v.y, v.z});
    std::sort(p.begin(), p.end());
    int near = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
      for (std::size_t j = i + 1; j < p.size() && p[j][0] - p[i][0] < 0.06f; ++j) {
        float d = std::hypot(p[j][0] - p[i][0], p[j][1] - p[i][1], p[j][2] - p[i][2]);
        near += d > 0.002f && d < 0.06f;
      }
    EXPECT_EQ(near, 0);
  }
}

TEST(AssetgenRoundTrip, LightsAndGlyphWidthsRead) {
  LightsFile lights = ReadLightsFile(testing::SharedPackDir() + "/lights1.txt");
  ASSERT_FALSE(lights.error) << lights.error->Message();
  ASSERT_EQ(lights.lights.size(), 2u);
  // The animated models take the ambient alone: it stays bright for them and close to
  // white, a touch warm (a cream ambient on the cream fur made the bear beige).
  for (int shift : {0, 8, 16}) EXPECT_GE((lights.ambient >> shift) & 255, 0xC8u);
  EXPECT_GE((lights.ambient >> 16) & 255, lights.ambient & 255);
  EXPECT_LE((lights.ambient >> 16) & 255, (lights.ambient & 255) + 0x18);
  // A warm key from the right, the sky's sun side (it travels left and down), not from
  // behind the camera (that lit every face turned to the camera alike), and a cool fill
  // from the left and behind the camera: ice turns a warm lit face to the sun, and the
  // faces the camera sees are in the fill's blue.
  const D3DLIGHT8 &key = lights.lights[0], &fill = lights.lights[1];
  EXPECT_LT(key.direction.x, -0.5f);
  EXPECT_LT(key.direction.y, 0.0f);
  EXPECT_LE(key.direction.z, 0.0f);
  EXPECT_GT(fill.direction.z, 0.3f);
  EXPECT_GT(key.diffuse.r, key.diffuse.b + 0.3f);
  // The meshes take the ambient at half: only a key stronger than white lifts a lit face
  // well clear of a shadowed one, so the forms read.
  EXPECT_GT(key.diffuse.r, 1.2f);
  EXPECT_GT(fill.direction.x, 0.3f);
  EXPECT_GT(fill.diffuse.b, fill.diffuse.r + 0.3f);
  std::array<float, kGlyphWidthCount> widths{};
  EXPECT_EQ(ReadGlyphWidths(testing::SharedPackDir() + "/font_size.dat", widths), 112u);
  for (int k = 0; k < 112; ++k) EXPECT_TRUE(widths[k] >= 0 && widths[k] <= 1) << k;
  EXPECT_GT(widths['W' - 32], widths['i' - 32]);
  EXPECT_GT(widths[96], 0);  // the umlauts are there
}

// The notice is drawn as the font texture times a pure yellow (so no blue) over the sea,
// with a purple copy a pixel down and right under it. Its glyphs must stay translucent and
// pale (an opaque or orange-tinted glyph shouts in saturated gold), yet lift clearly off
// the far sea; a faint dark halo, and no more, keeps them legible over its bright ripples.
TEST(AssetgenRoundTrip, NoticeGlyphsArePaleTranslucentAndFaintlyHaloed) {
  const Image img = LoadPackImage("textures/font.tga");
  ASSERT_FALSE(img.argb.empty());
  auto ch = [](std::uint32_t p, int shift) { return ((p >> shift) & 255) / 255.0f; };
  float most = 0;
  for (std::uint32_t p : img.argb) most = std::max(most, ch(p, 24));
  EXPECT_LT(most, 0.6f) << "glyphs too opaque";
  EXPECT_GT(most, 0.3f) << "glyphs too faint to read";
  int cores = 0, halo = 0;
  for (std::uint32_t p : img.argb) {
    const float a = ch(p, 24), r = ch(p, 16), g = ch(p, 8);
    if (a >= most - 0.02f) {
      ++cores;
      EXPECT_GT(r, 0.7f) << "a dark glyph";
      EXPECT_GT(g, 0.8f * r) << "an orange glyph";
      // Over the far sea, as drawn: lighter by a clear step (a tenth in luma still reads at
      // 800 x 600).
      const assetgen::V3 sea = assetgen::kFarSea;
      const float lit[3] = {a * r + (1 - a) * sea.x, a * g + (1 - a) * sea.y, (1 - a) * sea.z};
      const float luma = 0.3f * lit[0] + 0.59f * lit[1] + 0.11f * lit[2];
      EXPECT_GT(luma, 0.3f * sea.x + 0.59f * sea.y + 0.11f * sea.z + 0.1f);
    } else if (a > 0.05f && r < 0.2f) {
      ++halo;
      EXPECT_LT(a, 0.25f) << "the halo reads as an outline";
    }
  }
  EXPECT_GT(cores, 200);
  EXPECT_GT(halo, cores) << "no halo round the glyphs";
}

// The plane's white paint is a livery, not a flat grey: mostly white, a cheat line in the
// same red as its wingtips and fin top (the red parts' own picture), dark registration
// letters and grey panel seams; and the white faces are mapped across the whole picture
// (sides, wing top and underside, the cowling's front), so all of it shows.
TEST(AssetgenRoundTrip, PlaneWearsAPaintedLivery) {
  auto load = [](const std::string& name) { return LoadPackImage("xfiles/" + name); };
  const XFacts plane = LoadX("cessna.x");
  ASSERT_EQ(plane.textures.size(), 4u);
  ASSERT_EQ(plane.textures[0], "cessna_white.tga");
  const Image livery = load("cessna_white.tga"), red = load(plane.textures[1]);
  auto rgb = [](std::uint32_t p) {
    return assetgen::V3(((p >> 16) & 255) / 255.0f, ((p >> 8) & 255) / 255.0f, (p & 255) / 255.0f);
  };
  assetgen::V3 tip(0, 0, 0);
  for (std::uint32_t p : red.argb) tip += rgb(p);
  tip = tip / float(red.argb.size());
  int white = 0, stripe = 0, ink = 0, seams = 0;
  for (std::uint32_t p : livery.argb) {
    const assetgen::V3 c = rgb(p);
    const float luma = 0.3f * c.x + 0.59f * c.y + 0.11f * c.z;
    if (std::min({c.x, c.y, c.z}) > 0.9f) ++white;
    if (std::fabs(c.x - tip.x) + std::fabs(c.y - tip.y) + std::fabs(c.z - tip.z) < 0.12f) ++stripe;
    if (luma < 0.25f) ++ink;
    if (luma > 0.5f && luma < 0.8f && std::fabs(c.x - c.z) < 0.08f) ++seams;
  }
  const float n = float(livery.argb.size());
  EXPECT_GT(white / n, 0.7f) << "not a white plane";
  EXPECT_GT(stripe / n, 0.01f) << "no cheat line in the wingtips' red";
  EXPECT_GT(ink / n, 0.005f) << "no registration";
  EXPECT_GT(seams / n, 0.005f) << "no panel seams";
  float lo[2] = {1, 1}, hi[2] = {0, 0};
  for (std::size_t f = 0; f < plane.attributes.size(); ++f) {
    if (plane.attributes[f] != 0) continue;
    for (int k = 0; k < 3; ++k) {
      const MeshVertex& v = plane.corners[f * 3 + k];
      lo[0] = std::min(lo[0], v.u), hi[0] = std::max(hi[0], v.u);
      lo[1] = std::min(lo[1], v.v), hi[1] = std::max(hi[1], v.v);
    }
  }
  for (int i : {0, 1}) {
    EXPECT_LT(lo[i], 0.05f) << "axis " << i;
    EXPECT_GT(hi[i], 0.95f) << "axis " << i;
  }
}

// Mean absolute channel difference between two pictures or two columns.
double Diff(const Image& a, const Image& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.argb.size(); ++i)
    for (int s = 0; s < 32; s += 8)
      sum += std::abs(int((a.argb[i] >> s) & 255) - int((b.argb[i] >> s) & 255));
  return sum / a.argb.size();
}

// The floe's side by depth below its top (v runs from the top to the bottom, 60 below).
// The rest waterline is at about 20 and a bob with the waves lifts it out to about 33:
// all of that reads as ice (lighter than the sea, bluer than it is red: a dark teal band
// there rose out of the water as a second, opaque slab), darkening with no hard step from
// row to row; what stays under water (below about 42) is the sea's own colour, since the
// near water lets about a tenth of it through and anything lighter shows as a ghost box.
TEST(AssetgenRoundTrip, FloeSideIsWetIceWhereABobLiftsItAndSeaColouredBelow) {
  const Image img = LoadPackImage("xfiles/floe_side.tga");
  ASSERT_FALSE(img.argb.empty());
  const int w = static_cast<int>(img.width), h = static_cast<int>(img.height);
  std::vector<assetgen::V3> rows(h, assetgen::V3(0, 0, 0));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = img.argb[y * w + x];
      rows[y] = rows[y] + assetgen::V3(((p >> 16) & 255) / 255.0f, ((p >> 8) & 255) / 255.0f,
                                       (p & 255) / 255.0f);
    }
    rows[y] = rows[y] / float(w);
  }
  auto luma = [](assetgen::V3 c) { return 0.30f * c.x + 0.59f * c.y + 0.11f * c.z; };
  const assetgen::V3 sea = assetgen::kFarSea;
  for (int y = 0; y < h; ++y) {
    const float depth = (y + 0.5f) / h * 60;
    SCOPED_TRACE("depth " + std::to_string(depth));
    const assetgen::V3 c = rows[y];
    if (depth <= 33) {
      EXPECT_GT(luma(c), luma(sea) + 0.08f) << "a dark band above the water";
      if (depth > 18) {
        EXPECT_GT(c.z, c.x + 0.05f) << "not wet ice's blue";
      }
    }
    // Rows taken three at a time (under a unit and a half of depth), so the foam's thin
    // streaks count as texture and a band's edge still shows as a step.
    if (y > 1 && y + 1 < h && depth > 18) {
      auto around = [&](int r) {
        return (luma(rows[r - 1]) + luma(rows[r]) + luma(rows[r + 1])) / 3;
      };
      EXPECT_LT(std::fabs(around(y) - around(y - 1)), 0.03f) << "a hard edge";
    }
    if (depth >= 42) {
      EXPECT_NEAR(c.x, sea.x, 0.03f);
      EXPECT_NEAR(c.y, sea.y, 0.03f);
      EXPECT_NEAR(c.z, sea.z, 0.03f);
    }
  }
}

// The bear's shade is drawn over the ice at twice its colour and blended by its alpha:
// it must tint the ice toward the ice's own blue shade, never toward black, be densest in a
// tight pool right under the bear (else the bear seems to hover over a wide blob) and fade
// out well inside the quad, so no edge of the square ever shows.
TEST(AssetgenRoundTrip, ShadeIsATightSoftBluePoolNotABlackBlob) {
  const Image img = LoadPackImage("textures/shade.tga");
  ASSERT_FALSE(img.argb.empty());
  const int w = static_cast<int>(img.width), h = static_cast<int>(img.height);
  auto ch = [](std::uint32_t p, int shift) { return ((p >> shift) & 255) / 255.0; };
  double peak = 0, total = 0, inner = 0, outerMax = 0;
  std::uint32_t densest = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = img.argb[y * w + x];
      double a = ch(p, 24);
      double r = std::hypot((x + 0.5) / w - 0.5, (y + 0.5) / h - 0.5);
      total += a;
      if (r < 0.2) inner += a;
      if (r > 0.47) outerMax = std::max(outerMax, a);
      if (a > peak) {
        peak = a;
        densest = p;
      }
    }
  EXPECT_GT(peak, 0.35) << "too faint to anchor the bear";
  EXPECT_LT(peak, 0.8) << "an opaque core reads as a hole in the ice";
  // As drawn (twice the texel): a mid blue, bluer than it is red, far from black.
  const double r2 = 2 * ch(densest, 16), g2 = 2 * ch(densest, 8), b2 = 2 * ch(densest, 0);
  EXPECT_GT(b2, r2 + 0.15);
  EXPECT_GT((r2 + g2 + b2) / 3, 0.4);
  EXPECT_GT(inner / total, 0.6) << "the pool spreads far beyond the paws";
  EXPECT_LT(outerMax, 0.01) << "the quad's edge shows";
}

// The shade must read as a soft contact shadow, not a disc: densest at its middle and
// thinning steadily outward (no flat plateau ending at a rim), with an outline that
// wanders round the turn, yet near round, since the bear turns on it and the quad does not.
TEST(AssetgenRoundTrip, ShadeFallsOffSoftlyWithAWanderingOutline) {
  const Image img = LoadPackImage("textures/shade.tga");
  ASSERT_FALSE(img.argb.empty());
  const int w = static_cast<int>(img.width), h = static_cast<int>(img.height);
  auto alpha = [&](double fx, double fy) {
    int x = std::clamp(static_cast<int>(fx * w), 0, w - 1);
    int y = std::clamp(static_cast<int>(fy * h), 0, h - 1);
    return ((img.argb[y * w + x] >> 24) & 255) / 255.0;
  };
  // Along each of 32 directions: the mean density in rings, and where it falls to half of
  // the middle's.
  const double middle = alpha(0.5, 0.5);
  std::vector<double> halfRadius;
  double ringMean[4] = {0, 0, 0, 0};
  const double rings[4] = {0.03, 0.1, 0.17, 0.24};
  for (int k = 0; k < 32; ++k) {
    const double ang = 2 * 3.14159265 * k / 32, cx = std::cos(ang), cy = std::sin(ang);
    for (int i = 0; i < 4; ++i) ringMean[i] += alpha(0.5 + rings[i] * cx, 0.5 + rings[i] * cy) / 32;
    double r = 0;
    while (r < 0.5 && alpha(0.5 + r * cx, 0.5 + r * cy) > 0.5 * middle) r += 0.002;
    halfRadius.push_back(r);
  }
  for (int i = 0; i + 1 < 4; ++i)
    EXPECT_GT(ringMean[i], ringMean[i + 1] + 0.04) << "no steady falloff past ring " << i;
  EXPECT_GT(ringMean[3], 0.03) << "no soft penumbra out past the paws";
  // An ellipse centred on the quad has 1 / r^2 = a + b cos 2t + c sin 2t exactly; the
  // outline must stray from the best such fit (the directions are evenly spaced, so the
  // fit is three means).
  double a = 0, b = 0, c = 0;
  for (int k = 0; k < 32; ++k) {
    const double t = 2 * 3.14159265 * k / 32, y = 1 / (halfRadius[k] * halfRadius[k]);
    a += y / 32;
    b += 2 * y * std::cos(2 * t) / 32;
    c += 2 * y * std::sin(2 * t) / 32;
  }
  double stray = 0;
  for (int k = 0; k < 32; ++k) {
    const double t = 2 * 3.14159265 * k / 32, y = 1 / (halfRadius[k] * halfRadius[k]);
    stray = std::max(stray, std::fabs(y - (a + b * std::cos(2 * t) + c * std::sin(2 * t))) / a);
  }
  EXPECT_GT(stray, 0.08) << "a plain ellipse";
  const double lo = *std::min_element(halfRadius.begin(), halfRadius.end());
  const double hi = *std::max_element(halfRadius.begin(), halfRadius.end());
  EXPECT_LT(hi / lo, 1.7) << "too lopsided for a bear that turns on it";
  EXPECT_GT(lo, 0.1) << "does not reach the paws every way round";
}

// A flake is drawn at twice its colour and four times its alpha (at 155/255 of the vertex
// alpha), on a quad a few pixels wide far off and thirty or more near the camera. It must
// be a small clump in the middle of the quad with a crisp edge and nothing round it (a
// soft disc filling the quad read as a glowing dot far off and a blurred blob near), dense
// and a soft white (not the screen's full white) at its heart, and a light colour wherever
// it shows (a dark rim shows on the sky).
TEST(AssetgenRoundTrip, SnowFlakeIsASmallCrispSoftWhiteClump) {
  const Image img = LoadPackImage("textures/snow.tga");
  ASSERT_FALSE(img.argb.empty());
  const int w = static_cast<int>(img.width), h = static_cast<int>(img.height);
  ASSERT_EQ(w, h);
  auto ch = [](std::uint32_t p, int shift) { return ((p >> shift) & 255) / 255.0; };
  auto drawnAlpha = [&](int x, int y) {
    return std::min(1.0, ch(img.argb[y * w + x], 24) * 4 * 155 / 255);
  };
  const std::uint32_t middle = img.argb[(h / 2) * w + w / 2];
  EXPECT_GT(drawnAlpha(w / 2, h / 2), 0.7) << "too faint";
  for (int shift : {16, 8, 0}) {
    EXPECT_GT(2 * ch(middle, shift), 0.85) << "not white";
    EXPECT_LT(2 * ch(middle, shift), 0.99) << "glaring white";
  }
  double outside = 0, lightest = 1;
  int faint = 0, shown = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double r = std::hypot((x + 0.5) / w - 0.5, (y + 0.5) / h - 0.5);
      const double a = drawnAlpha(x, y);
      if (r > 0.34) outside = std::max(outside, a);
      if (a > 0.02) ++shown;
      if (a > 0.02 && a < 0.4) ++faint;
      if (a > 0.1)
        for (int shift : {16, 8, 0}) lightest = std::min(lightest, 2 * ch(img.argb[y * w + x], shift));
    }
  EXPECT_LT(outside, 0.02) << "a halo round the flake, or it fills its quad";
  EXPECT_LT(faint, shown / 4) << "a soft fringe: the flake glows";
  EXPECT_GT(lightest, 0.75) << "a dark rim";
  // Its size: where the drawn alpha falls below a half, along many directions.
  double nearest = 1, farthest = 0;
  for (int k = 0; k < 48; ++k) {
    const double t = k * 2 * 3.14159265 / 48;
    double edge = 0;
    for (double r = 0; r < 0.5; r += 0.005) {
      int x = static_cast<int>((0.5 + r * std::cos(t)) * w);
      int y = static_cast<int>((0.5 + r * std::sin(t)) * h);
      if (drawnAlpha(x, y) < 0.5) break;
      edge = r;
    }
    nearest = std::min(nearest, edge);
    farthest = std::max(farthest, edge);
  }
  EXPECT_GT(nearest, 0.15) << "too small to show far off";
  EXPECT_LT(farthest, 0.33) << "fills its quad";
}

Image WaterFrameImage(int i) {
  return LoadPackImage("textures/water1_" + std::to_string(i) + ".tga");
}

double Brightness(std::uint32_t p) {
  return double(((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3;
}

TEST(AssetgenRoundTrip, WaterLoopsInTimeAndTilesInSpace) {
  Image f0 = WaterFrameImage(0), f1 = WaterFrameImage(1), f19 = WaterFrameImage(19);
  ASSERT_EQ(f0.argb.size(), f19.argb.size());
  double step = Diff(f0, f1), wrap = Diff(f19, f0);
  EXPECT_GT(step, 0.5);  // it moves
  EXPECT_LT(wrap, step * 1.6);
  EXPECT_GT(wrap, step / 1.6);
  // Across the tile edge the picture changes no more than between neighbouring columns.
  auto column = [&](int x) {
    Image c;
    for (std::uint32_t y = 0; y < f0.height; ++y) c.argb.push_back(f0.argb[y * f0.width + x]);
    return c;
  };
  int w = static_cast<int>(f0.width);
  EXPECT_LT(Diff(column(w - 1), column(0)), 2 * Diff(column(w / 2), column(w / 2 + 1)) + 1);
  // Opaque enough to hide what lies below the waterline, not solid.
  for (std::uint32_t p : f0.argb) {
    EXPECT_GE(p >> 24, 170u);
    EXPECT_LE(p >> 24, 235u);
  }
  // No patch large enough to show the repeat across the sea, at any moment of the loop:
  // every eighth of the tile (in each direction) has about the tile's mean brightness.
  for (int i : {0, 7, 13}) {
    const Image f = i == 0 ? f0 : WaterFrameImage(i);
    const int n = static_cast<int>(f.width), cell = n / 8;
    double mean = 0;
    for (std::uint32_t p : f.argb) mean += Brightness(p);
    mean /= f.argb.size();
    for (int cy = 0; cy < 8; ++cy)
      for (int cx = 0; cx < 8; ++cx) {
        double m = 0;
        for (int y = cy * cell; y < (cy + 1) * cell; ++y)
          for (int x = cx * cell; x < (cx + 1) * cell; ++x) m += Brightness(f.argb[y * n + x]);
        EXPECT_NEAR(m / (cell * cell), mean, 5.0) << "frame " << i << " cell " << cx << "," << cy;
      }
  }
}

// The scene samples the water mirrored at every tile edge, so every other tile shows the
// frames flipped left-right and near-far. A flipped tile must look like the same sea: no
// shading that lights one side of each wave (its brightness steps would be lopsided), no
// kink along the edge, and no drift one way (flipped tiles would stream against their
// neighbours).
TEST(AssetgenRoundTrip, WaterLooksTheSameMirrored) {
  const Image a = WaterFrameImage(4), b = WaterFrameImage(5);
  const int n = static_cast<int>(a.width);
  ASSERT_EQ(a.height, a.width);
  auto at = [&](const Image& img, int x, int y) {
    return Brightness(img.argb[((y + n) % n) * n + (x + n) % n]);
  };
  struct Axis {
    const char* name;
    int dx, dy;
  };
  for (const Axis& axis : {Axis{"across", 1, 0}, Axis{"along", 0, 1}}) {
    SCOPED_TRACE(axis.name);
    double d2 = 0, d3 = 0;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const double d = at(a, x + axis.dx, y + axis.dy) - at(a, x, y);
        d2 += d * d;
        d3 += d * d * d;
      }
    d2 /= n * n;
    d3 /= n * n;
    EXPECT_LT(std::fabs(d3) / std::pow(d2, 1.5), 0.1) << "lopsided brightness steps";
    // At the tile's edge the picture is level: the first and last lines match, so the
    // mirrored continuation is as smooth as the wrapped one and crests crossing the edge
    // bend round instead of meeting their images in a line of V's.
    auto line = [&](int i) {
      Image l;
      for (int j = 0; j < n; ++j) l.argb.push_back(a.argb[axis.dx ? j * n + i : i * n + j]);
      return l;
    };
    EXPECT_LT(Diff(line(n - 1), line(0)), 0.25 * Diff(line(n / 2), line(n / 2 + 1)));
    // How well the next frame matches this one moved by a texel or two either way.
    for (int shift : {1, 2}) {
      auto match = [&](int sign) {
        double ab = 0, aa = 0, bb = 0, ma = 0, mb = 0;
        for (int y = 0; y < n; ++y)
          for (int x = 0; x < n; ++x) {
            ma += at(a, x, y);
            mb += at(b, x, y);
          }
        ma /= n * n;
        mb /= n * n;
        for (int y = 0; y < n; ++y)
          for (int x = 0; x < n; ++x) {
            const double p = at(a, x, y) - ma;
            const double q = at(b, x + sign * shift * axis.dx, y + sign * shift * axis.dy) - mb;
            ab += p * q;
            aa += p * p;
            bb += q * q;
          }
        return ab / std::sqrt(aa * bb);
      };
      EXPECT_NEAR(match(1), match(-1), 0.08) << "drifts one way by " << shift;
    }
  }
}

// The near sea is seen at a grazing angle, where a texel of the frames covers a few screen
// rows: ripples of two or three texels there beat with the rows into moire and banding
// whatever the mip levels blend. So neighbouring texels stay well correlated along both
// axes and little of the picture lies above a quarter of the texel rate (what a tent
// filter takes out); and the sea is calm, not crumpled foil, yet not flat.
TEST(AssetgenRoundTrip, WaterHasNoRippleFineEnoughToBeatWithThePixelRows) {
  for (int i : {0, 10}) {
    SCOPED_TRACE(i);
    const Image img = WaterFrameImage(i);
    const int n = static_cast<int>(img.width);
    ASSERT_EQ(img.height, img.width);
    std::vector<double> b(img.argb.size());
    double mean = 0;
    for (std::size_t k = 0; k < b.size(); ++k) mean += b[k] = Brightness(img.argb[k]);
    mean /= b.size();
    auto at = [&](int x, int y) { return b[((y + n) % n) * n + (x + n) % n]; };
    double var = 0, stepX = 0, stepY = 0, high = 0;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const double c = at(x, y);
        var += (c - mean) * (c - mean);
        stepX += (at(x + 1, y) - c) * (at(x + 1, y) - c);
        stepY += (at(x, y + 1) - c) * (at(x, y + 1) - c);
        double tent = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            tent += at(x + dx, y + dy) * (2 - std::abs(dx)) * (2 - std::abs(dy)) / 16;
        high += (c - tent) * (c - tent);
      }
    EXPECT_LT(stepX / (2 * var), 0.2) << "fine ripples across the tile";
    EXPECT_LT(stepY / (2 * var), 0.2) << "fine ripples along the tile";
    EXPECT_LT(high / var, 0.05) << "too much above a quarter of the texel rate";
    const double spread = std::sqrt(var / b.size());
    EXPECT_GT(spread, 12) << "a flat sea";
    EXPECT_LT(spread, 36) << "crumpled foil";
  }
}

// The far sea is the water frames minified to their average, and the sky below the glow
// at the horizon is kFarSea: the two agree (else a band shows where they meet). That
// average takes the evening sky's lilac blue (bluer than red, red a little over green:
// not the green-grey of a cold slate), warmed by the rose crests, neither milky nor muddy,
// and well darker than the sky just above the horizon, so the horizon reads.
TEST(AssetgenRoundTrip, FarSeaTakesTheWaterAverageAndTheEveningSkysLilac) {
  auto luma = [](double r, double g, double b) { return 0.30 * r + 0.59 * g + 0.11 * b; };
  const assetgen::V3 low = assetgen::SkyAsLit(0, 3.0f / 180 * assetgen::kPi);
  for (int i : {0, 7, 15}) {
    SCOPED_TRACE(i);
    const Image img = WaterFrameImage(i);
    double r = 0, g = 0, b = 0;
    for (std::uint32_t p : img.argb) {
      r += (p >> 16) & 255;
      g += (p >> 8) & 255;
      b += p & 255;
    }
    const double n = 255.0 * img.argb.size();
    r /= n, g /= n, b /= n;
    EXPECT_NEAR(r, assetgen::kFarSea.x, 0.03);
    EXPECT_NEAR(g, assetgen::kFarSea.y, 0.03);
    EXPECT_NEAR(b, assetgen::kFarSea.z, 0.03);
    EXPECT_GT(b, r + 0.05) << "not a blue sea";
    EXPECT_GT(r, g) << "a green-grey slate, not the sky's lilac";
    EXPECT_LT(r, 1.2 * g) << "purple";
    EXPECT_GT(r + g + b, 0.8) << "muddy";
    EXPECT_LT(r + g + b, 1.3) << "milky";
    EXPECT_LT(luma(r, g, b), luma(low.x, low.y, low.z) - 0.25) << "no horizon";
  }
}

// Where sea and sky meet, a sunset's sky is brightest: a warm glow just above the horizon,
// lighter than the sea and never darker than the sky a little higher (a darker, greyer
// band there reads as a smudge of fog under the clouds), and at most a little lighter than
// it (else a white stripe). The far sea (10000 from a camera 60 above it) ends a third of
// a degree below the horizon; the sky seen between (the clouds' sheets reach down into it,
// and on the sea's dark colour they showed as a pale strip of flecks, a seam) is a haze:
// the far sea's own colour at its edge, so the edge does not show, lightening without a
// hard step from one screen row to the next at 1920 x 1080 (24 rows a degree) to most of
// the way to the glow at the horizon.
TEST(AssetgenRoundTrip, HorizonHazeRisesFromTheFarSeasEdgeIntoTheGlow) {
  auto luma = [](assetgen::V3 c) { return 0.30f * c.x + 0.59f * c.y + 0.11f * c.z; };
  auto sky = [](float azDeg, float elDeg) {
    return assetgen::SkyAsLit(azDeg / 180 * assetgen::kPi, elDeg / 180 * assetgen::kPi);
  };
  const assetgen::V3 sea = assetgen::kFarSea;
  const float sunAz = assetgen::kSunAzimuth / assetgen::kPi * 180;
  for (float az = -40; az <= 40; az += 2) {
    SCOPED_TRACE("azimuth " + std::to_string(az));
    for (float e = 0.4f; e <= 2.0f; e += 0.1f) {
      const assetgen::V3 c = sky(az, e);
      EXPECT_GT(luma(c), luma(sea) + 0.3f) << "a dark band at elevation " << e;
      EXPECT_GT(c.x - c.z, 0.15f) << "grey, not a warm glow, at elevation " << e;
      // The sun's disc and halo stand brighter than the glow, as they should.
      if (std::fabs(az - sunAz) < 6) continue;
      const float above = luma(sky(az, e + 2));
      EXPECT_GE(luma(c), above - 0.01f) << "darker than the sky above, at elevation " << e;
      EXPECT_LE(luma(c), above + 0.15f) << "a white stripe at elevation " << e;
    }
    float steepest = 0, steepestAt = 0;
    for (float e = -0.2f; e <= 0.6f; e += 1.0f / 24) {
      const float step = std::fabs(luma(sky(az, e + 1.0f / 24)) - luma(sky(az, e)));
      if (step > steepest) steepest = step, steepestAt = e;
    }
    EXPECT_LT(steepest, 0.15f) << "a hard edge at elevation " << steepestAt;
    const float edge = -std::atan(60 * std::cos(az / 180 * assetgen::kPi) / 10000) / assetgen::kPi * 180;
    for (float e = -1.0f; e <= edge; e += 0.05f) {
      const assetgen::V3 c = sky(az, e);
      EXPECT_NEAR(c.x, sea.x, 0.01f) << "at elevation " << e;
      EXPECT_NEAR(c.y, sea.y, 0.01f) << "at elevation " << e;
      EXPECT_NEAR(c.z, sea.z, 0.01f) << "at elevation " << e;
    }
    for (float e = edge; e < 0; e += 1.0f / 96)
      EXPECT_GE(luma(sky(az, e + 1.0f / 96)), luma(sky(az, e)) - 0.005f)
          << "the haze darkens upward at elevation " << e;
    const float glow = luma(sky(az, 0.4f)), atHorizon = luma(sky(az, 0));
    EXPECT_GT(atHorizon, luma(sea) + 0.6f * (glow - luma(sea))) << "no haze at the horizon";
  }
}

// The sky dome is lit like every mesh and its picture divided by that light: wherever a
// wide screen looks, the lights must give the dome at least the sky's painted colour, else
// the picture saturates and the sky shows flat, capped patches (a darker ambient or a
// weaker fill than the sky needs does that).
TEST(AssetgenRoundTrip, SceneLightsLetTheSkyDomeShowItsPaintedColours) {
  float worst = 0, worstAz = 0, worstEl = 0;
  for (float az = -40; az <= 40; az += 0.5f)
    for (float el = 0; el <= 40; el += 0.5f) {
      float a = az / 180 * assetgen::kPi, e = el / 180 * assetgen::kPi;
      assetgen::V3 want = assetgen::SkyColour(a, e), shown = assetgen::SkyAsLit(a, e);
      float d = std::max({want.x - shown.x, want.y - shown.y, want.z - shown.z});
      if (d > worst) worst = d, worstAz = az, worstEl = el;
    }
  EXPECT_LT(worst, 2.0f / 255) << "at azimuth " << worstAz << ", elevation " << worstEl;
}

// The sky from the scene camera at 4:3, as the scene lights it: a low sun whose disc is the
// brightest thing in view, right of the bear and above the horizon; a bluer zenith over a
// warm low band.
TEST(AssetgenRoundTrip, SkyShowsTheLowSunRightOfTheBear) {
  const int w = 320, h = 240;
  std::vector<std::uint32_t> argb;
  std::string error;
  ASSERT_TRUE(assetgen::RenderBearProbe(testing::SharedPackDir(), false, w, h, &argb, &error))
      << error;
  ASSERT_EQ(argb.size(), std::size_t(w * h));
  auto channel = [&](int x, int y, int shift) { return int((argb[y * w + x] >> shift) & 255); };
  int best = -1, bx = 0, by = 0;
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w; ++x) {
      int sum = channel(x, y, 16) + channel(x, y, 8) + channel(x, y, 0);
      if (sum > best) best = sum, bx = x, by = y;
    }
  EXPECT_GT(bx, w * 0.6) << bx << "," << by;
  EXPECT_LT(bx, w * 0.95);
  EXPECT_GT(by, h * 0.3);
  EXPECT_GE(channel(bx, by, 16), 215);  // a bright disc, not a grey smudge
  // Golden, not white: a white disc over the sunset reads as the moon.
  EXPECT_LT(channel(bx, by, 0), channel(bx, by, 16) - 40) << bx << "," << by;
  // No aurora near the sun: round it the sky has no more green than red.
  for (int y = std::max(0, by - 40); y < std::min(h, by + 30); ++y)
    for (int x = std::max(0, bx - 50); x < std::min(w, bx + 50); ++x)
      EXPECT_LE(channel(x, y, 8), channel(x, y, 16)) << x << "," << y;
  auto warmth = [&](int y) {
    double s = 0;
    for (int x = 0; x < w; ++x) s += channel(x, y, 16) - channel(x, y, 0);
    return s / w;
  };
  EXPECT_LT(warmth(2), 0.0);                     // blue at the top of the view
  EXPECT_GT(warmth(int(h * 0.47)), warmth(2) + 60);  // rose and peach low down
}

// Drawn by the system on the software device from the scene camera: the sky fills the
// top of the view, and the bear shows (its faces front-facing, not culled) at about a
// fifth of the view's height, standing in the middle.
// The face as the scene camera sees it at 800x600: the open eyes, and the open mouth, each
// change a fair patch of the picture against their closed choices, and the open eyes are
// dark there (at 800x600 two eyes of about five pixels across).
TEST(AssetgenRoundTrip, EyesAndMouthReadFromTheSceneCamera) {
  auto data = Load("bear_intro.mdl");
  ASSERT_TRUE(data);
  ModelSummary s = assetgen::Summarise(*data);
  auto choice = [&](const std::string& part, const std::string& name) {
    for (std::size_t p = 0; p < s.bodyParts.size(); ++p)
      if (s.bodyParts[p].name == part)
        for (std::size_t c = s.bodyParts[p].submodels.size(); c-- > 0;)
          if (s.bodyParts[p].submodels[c].name == name)
            return std::pair<int, int>(static_cast<int>(p), static_cast<int>(c));
    ADD_FAILURE() << "no " << part << " " << name;
    return std::pair<int, int>(0, 0);
  };
  const int w = 800, h = 600;
  auto render = [&](const std::pair<int, int>& muzzle, const std::pair<int, int>& eyes) {
    std::vector<std::uint32_t> argb;
    std::string error;
    EXPECT_TRUE(assetgen::RenderBearProbe(testing::SharedPackDir(), true, w, h, &argb, &error,
                                          {muzzle, eyes, {3, 1}}))
        << error;
    return argb;
  };
  const auto resting = render(choice("muzzle", "closed"), choice("eyes", "open"));
  const auto blink = render(choice("muzzle", "closed"), choice("eyes", "closed"));
  const auto yawn = render(choice("muzzle", "open"), choice("eyes", "open"));
  ASSERT_EQ(resting.size(), std::size_t(w * h));
  int eyePixels = 0, darkEyePixels = 0, mouthPixels = 0;
  for (std::size_t i = 0; i < resting.size(); ++i) {
    if (resting[i] != blink[i]) {
      ++eyePixels;
      const std::uint32_t p = resting[i];
      if (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) < 3 * 90) ++darkEyePixels;
    }
    mouthPixels += resting[i] != yawn[i];
  }
  EXPECT_GE(eyePixels, 30);
  EXPECT_GE(darkEyePixels, 20);
  EXPECT_GE(mouthPixels, 200);
}

// The bear's own light agrees with the sky's: from the scene camera the fur on the side of
// the low sun (right of the bear, see SkyShowsTheLowSunRightOfTheBear) is the brighter, and
// its shade side still reads as lit fur, not a dark hole.
TEST(AssetgenRoundTrip, BearIsLitFromTheSunsSide) {
  const int w = 400, h = 300;
  std::vector<std::uint32_t> with, without;
  std::string error;
  ASSERT_TRUE(assetgen::RenderBearProbe(testing::SharedPackDir(), true, w, h, &with, &error,
                                        {{3, 0}}))
      << error;
  ASSERT_TRUE(assetgen::RenderBearProbe(testing::SharedPackDir(), false, w, h, &without, &error))
      << error;
  ASSERT_EQ(with.size(), std::size_t(w * h));
  int left = w, right = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (with[y * w + x] != without[y * w + x]) left = std::min(left, x), right = std::max(right, x);
  ASSERT_GT(right, left);
  const int middle = (left + right) / 2;
  double sum[2] = {0, 0};
  int count[2] = {0, 0};
  for (int y = 0; y < h; ++y)
    for (int x = left; x <= right; ++x) {
      const std::uint32_t p = with[y * w + x];
      if (p == without[y * w + x]) continue;
      const int side = x > middle;
      sum[side] += (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3.0;
      ++count[side];
    }
  const double shadeSide = sum[0] / count[0], sunSide = sum[1] / count[1];
  EXPECT_GT(sunSide, shadeSide + 8) << shadeSide << " " << sunSide;
  EXPECT_GT(shadeSide, 100);
}

// The scarf reads as a scarf from the scene camera at 800x600 in every clip, standing and
// lying to drink (the neck then seen from above, where a thin band showed as a strap): a
// fair patch of its red in view.
TEST(AssetgenRoundTrip, ScarfShowsAsAScarfStandingAndLying) {
  const int w = 800, h = 600;
  for (const auto& [clip, frame] : {std::pair<std::string, float>{"idle", 0}, {"shake", 25},
                                    {"drink", 60}, {"Weav", 60}}) {
    SCOPED_TRACE(clip);
    std::vector<std::uint32_t> argb;
    std::string error;
    ASSERT_TRUE(assetgen::RenderBearProbe(testing::SharedPackDir(), true, w, h, &argb, &error,
                                          {{1, clip == "drink" ? 1 : 2}, {2, 2}, {3, 1}}, clip,
                                          frame))
        << error;
    int red = 0;
    for (std::uint32_t p : argb) {
      const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      red += r > 90 && r > 2 * g && r > 2 * b;
    }
    // A thin strap round the lowered neck showed about 130; turns sunk into the fur over
    // the nape, a dark tube passing into the neck, about 200.
    EXPECT_GT(red, clip == "drink" ? 250 : 170);
  }
}

TEST(AssetgenRoundTrip, SceneCameraSeesTheSkyAndTheBear) {
  const int w = 160, h = 120;
  std::vector<std::uint32_t> with, without;
  std::string error;
  ASSERT_TRUE(assetgen::RenderBearProbe(testing::SharedPackDir(), true, w, h, &with, &error))
      << error;
  ASSERT_TRUE(assetgen::RenderBearProbe(testing::SharedPackDir(), false, w, h, &without, &error))
      << error;
  ASSERT_EQ(with.size(), std::size_t(w * h));
  int sky = 0;
  for (int x = 0; x < w; ++x) sky += (with[x] & 0xFFFFFF) != 0;
  EXPECT_EQ(sky, w);
  int top = h, bottom = -1, left = w, right = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (with[y * w + x] != without[y * w + x]) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(bottom, 0) << "the bear drew nothing";
  float tall = float(bottom - top + 1) / h;
  EXPECT_GT(tall, 0.15f);
  EXPECT_LT(tall, 0.32f);
  EXPECT_NEAR((left + right) / 2.0f, w / 2.0f, w * 0.08f);
}

}  // namespace

namespace {

assetgen::V3 Texel(const Image& img, float u, float v) {
  const int w = static_cast<int>(img.width), h = static_cast<int>(img.height);
  int x = static_cast<int>(std::floor((u - std::floor(u)) * w)) % w;
  int y = std::clamp(static_cast<int>(v * h), 0, h - 1);
  const std::uint32_t p = img.argb[y * w + x];
  return {((p >> 16) & 255) / 255.0f, ((p >> 8) & 255) / 255.0f, (p & 255) / 255.0f};
}

}  // namespace

// The colour a face of an X-file mesh shows under the lights file: its material takes the
// ambient and the lights at half, the light is capped at white, then times the texel.
assetgen::V3 LitByLightsFile(const LightsFile& lights, assetgen::V3 normal, assetgen::V3 texel) {
  auto channel = [&](int shift) { return ((lights.ambient >> shift) & 255) / 255.0f; };
  assetgen::V3 light(channel(16), channel(8), channel(0));
  for (const D3DLIGHT8& l : lights.lights) {
    float d = std::max(0.0f, -Dot(normal, assetgen::V3(l.direction.x, l.direction.y,
                                                       l.direction.z)));
    light = light + assetgen::V3(l.diffuse.r, l.diffuse.g, l.diffuse.b) * d;
  }
  return assetgen::V3(std::min(1.0f, 0.5f * light.x) * texel.x,
                      std::min(1.0f, 0.5f * light.y) * texel.y,
                      std::min(1.0f, 0.5f * light.z) * texel.z);
}

// The bergs belong to the sunset, as the scene lights them: walls turned to the low sun's
// side glow warm, walls turned to the camera and away from the key are clear blue ice, and
// light enough to read as ice over the slate sea (the loader turns the file half round).
TEST(AssetgenRoundTrip, BergWallsGlowWarmTowardTheSunAndBlueInTheShade) {
  LightsFile lights = ReadLightsFile(testing::SharedPackDir() + "/lights1.txt");
  ASSERT_FALSE(lights.error) << lights.error->Message();
  ASSERT_EQ(lights.lights.size(), 2u);
  const Vector3f& k = lights.lights[0].direction;
  const assetgen::V3 toKey = assetgen::Normalized(assetgen::V3(-k.x, -k.y, -k.z));
  auto luma = [](assetgen::V3 c) { return 0.30f * c.x + 0.59f * c.y + 0.11f * c.z; };
  for (const char* berg : {"ice_1.x", "ice_2.x"}) {
    SCOPED_TRACE(berg);
    XFacts f = LoadX(berg);
    ASSERT_EQ(f.textures.size(), 2u);
    Image walls = LoadPackImage("xfiles/" + TextureBaseName(f.textures[1]));
    assetgen::V3 lit(0, 0, 0), shaded(0, 0, 0);
    int litCount = 0, shadedCount = 0;
    for (std::size_t face = 0; face < f.attributes.size(); ++face) {
      if (f.attributes[face] != 1) continue;
      const MeshVertex* c = &f.corners[3 * face];
      for (int j = 0; j < 3; ++j) {
        // Into the scene's axes: half a turn about up.
        const assetgen::V3 n(-c[j].nx, c[j].ny, -c[j].nz);
        const assetgen::V3 shown = LitByLightsFile(lights, n, Texel(walls, c[j].u, c[j].v));
        const float toSun = Dot(n, toKey);
        if (toSun > 0.6f) {
          lit = lit + shown;
          ++litCount;
        } else if (toSun < -0.1f && n.z < -0.5f) {
          shaded = shaded + shown;
          ++shadedCount;
        }
      }
    }
    ASSERT_GT(litCount, 50);
    ASSERT_GT(shadedCount, 50);
    lit = lit / float(litCount);
    shaded = shaded / float(shadedCount);
    EXPECT_GT(lit.x, lit.z + 0.08f) << "sunlit walls not warm";
    EXPECT_GT(luma(lit), luma(shaded) + 0.1f) << "sunlit walls no brighter than shaded ones";
    EXPECT_GT(shaded.z, shaded.x + 0.12f) << "shaded walls not blue";
    EXPECT_GT(luma(shaded), luma(assetgen::kFarSea) + 0.15f) << "shaded walls as dark as the sea";
  }
}

// The bergs shade smooth where the ice turns gently and keep a crisp edge only where it
// breaks sharply: faces that meet at a gentle angle share the corner's position (the scene
// smooths normals across shared positions), faces that meet at a sharp one do not. Every
// face kept apart (as a faceted berg was) showed its triangles like crumpled paper.
TEST(AssetgenRoundTrip, BergsShadeSmoothWithCrispEdgesOnlyWhereTheIceBreaks) {
  for (const char* berg : {"ice_1.x", "ice_2.x"}) {
    SCOPED_TRACE(berg);
    XFacts f = LoadX(berg);
    ASSERT_FALSE(f.corners.empty());
    EXPECT_LE(f.faces, 2000u);
    EXPECT_LE(f.v.size(), 2048u);
    // Edges found by position to a hundredth of a unit, each with the faces along it.
    auto key = [](const MeshVertex& v) {
      return std::array<long, 3>{std::lround(v.x * 100), std::lround(v.y * 100),
                                 std::lround(v.z * 100)};
    };
    std::map<std::array<long, 6>, std::vector<std::size_t>> edges;
    const std::size_t faces = f.corners.size() / 3;
    std::vector<assetgen::V3> normal(faces);
    for (std::size_t t = 0; t < faces; ++t) {
      const MeshVertex* c = &f.corners[3 * t];
      const assetgen::V3 a(c[0].x, c[0].y, c[0].z), b(c[1].x, c[1].y, c[1].z),
          d(c[2].x, c[2].y, c[2].z);
      normal[t] = assetgen::Normalized(Cross(b - a, d - a));
      for (int j = 0; j < 3; ++j) {
        auto p = key(c[j]), q = key(c[(j + 1) % 3]);
        if (q < p) std::swap(p, q);
        edges[{p[0], p[1], p[2], q[0], q[1], q[2]}].push_back(3 * t + j);
      }
    }
    int gentle = 0, gentleSmooth = 0, sharp = 0, sharpCrisp = 0;
    for (const auto& [edge, sides] : edges) {
      if (sides.size() != 2) continue;
      const std::size_t s0 = sides[0], s1 = sides[1];
      const float turn = Dot(normal[s0 / 3], normal[s1 / 3]);
      // The two faces' corners at the edge's first end lie on one position, or apart.
      const MeshVertex& a = f.corners[s0];
      const MeshVertex* other = &f.corners[(s1 / 3) * 3];
      bool shared = false;
      for (int j = 0; j < 3; ++j)
        shared |= other[j].x == a.x && other[j].y == a.y && other[j].z == a.z;
      if (turn > 0.9f) {
        ++gentle;
        gentleSmooth += shared;
      } else if (turn < 0.2f) {
        ++sharp;
        sharpCrisp += !shared;
      }
    }
    ASSERT_GT(gentle, 500);
    EXPECT_GT(gentleSmooth, gentle * 19 / 20) << "of " << gentle << " gentle edges";
    ASSERT_GT(sharp, 10);
    EXPECT_GT(sharpCrisp, sharp * 4 / 5) << "of " << sharp << " sharp edges";
  }
}

// Where a berg meets the sea its wall is wet ice a little darker than above and then pale
// foam, in every tint: no row of the foot is a dark band (it read as a gap the berg floated
// over), and the last rows, at the cut, are the foam's near-white.
TEST(AssetgenRoundTrip, BergFootIsWetIceAndFoamWithNoDarkBand) {
  for (const char* wall : {"xfiles/ice1_side.tga", "xfiles/ice2_side.tga"}) {
    SCOPED_TRACE(wall);
    Image img = LoadPackImage(wall);
    const int w = static_cast<int>(img.width), h = static_cast<int>(img.height);
    ASSERT_EQ(h % w, 0);
    auto luma = [](assetgen::V3 c) { return 0.30f * c.x + 0.59f * c.y + 0.11f * c.z; };
    for (int copy = 0; copy < h / w; ++copy) {
      SCOPED_TRACE("tint " + std::to_string(copy));
      std::vector<float> rows(w);
      for (int y = 0; y < w; ++y) {
        for (int x = 0; x < w; ++x)
          rows[y] += luma(Texel(img, (x + 0.5f) / w, (copy * w + y + 0.5f) / h)) / w;
      }
      float body = 0;
      for (int y = w / 2; y < w * 3 / 4; ++y) body += rows[y] / (w / 4);
      for (int y = w * 3 / 4; y < w; ++y) EXPECT_GT(rows[y], 0.75f * body) << "row " << y;
      EXPECT_GT(rows[w - 2], body) << "no foam at the cut";
    }
  }
}

// The last row of wall faces, from the cut at the waterline up, stands about upright:
// faces there slanting in under the wall look down away from every light and drew a dark
// jagged fringe along the waterline. Two in three or more did; on the coarse mesh some still
// lean in under tipped pieces and broad faces, well under half.
TEST(AssetgenRoundTrip, BergWallsMeetTheCutWithoutSlantingUnder) {
  for (const char* berg : {"ice_1.x", "ice_2.x"}) {
    SCOPED_TRACE(berg);
    XFacts f = LoadX(berg);
    const float cut = Bounds(f).lo.y;
    int footFaces = 0, under = 0;
    for (std::size_t i = 0; i + 2 < f.corners.size(); i += 3) {
      const MeshVertex* c[3] = {&f.corners[i], &f.corners[i + 1], &f.corners[i + 2]};
      float lo = std::min({c[0]->y, c[1]->y, c[2]->y}), hi = std::max({c[0]->y, c[1]->y, c[2]->y});
      if (lo > cut + 0.5f || hi - lo < 1.5f) continue;  // not a wall face at the cut
      ++footFaces;
      under += c[0]->ny + c[1]->ny + c[2]->ny < -3 * 0.5f;
    }
    ASSERT_GT(footFaces, 50);
    EXPECT_LT(under, footFaces * 2 / 5) << "of " << footFaces;
  }
}

}  // namespace kv
