// The gull: "gull1.mdl" with its textures kept in the companion "gull1T.mdl".
//
// The body and head are a signed-distance sculpture; the long wings are lofted
// explicitly (thin airfoil sections along the span), each with an inner and an outer
// bone so the glide holds a shallow M and the flap bends at the wrist. Head toward +X
// (the flying direction), Z up. Depends on rig.h, mesh.h, noise.h and the PackWriter.
#include <cmath>

#include "models.h"
#include "noise.h"

namespace kv::assetgen {
namespace {

enum Material { kBody, kWing, kBeak, kEye };

struct GullRig {
  Rig rig;
  int body, head, tail, wing[2][2];  // [side][inner, outer]; side 0 = +Y
};

GullRig MakeRig() {
  GullRig r;
  r.body = r.rig.Add("body", -1, V3(0, 0, 0));
  r.head = r.rig.Add("head", r.body, V3(11, 0, 2.5f));
  r.tail = r.rig.Add("tail", r.body, V3(-11, 0, 0.5f));
  for (int s = 0; s < 2; ++s) {
    float k = s == 0 ? 1.f : -1.f;
    std::string n = s == 0 ? "r" : "l";
    r.wing[s][0] = r.rig.Add("wing_inner_" + n, r.body, V3(2, 4 * k, 2.5f));
    r.wing[s][1] = r.rig.Add("wing_outer_" + n, r.wing[s][0], V3(1, 30 * k, 2.5f));
  }
  return r;
}

constexpr float kRoot = 3, kWrist = 30, kTip = 66;

// The bird is designed at a 132-unit span and grown to about 560 in the file: drawn at the
// scene's scale 0.3 it spans about 170 world units, 20 to 40 pixels at the distances the
// flock flies, so the wing beat reads.
constexpr float kSize = 4.25f;

void Grow(Rig* rig, Mesh* mesh) {
  for (Rig::Bone& b : rig->bones) b.rest = b.rest * kSize;
  for (V3& p : mesh->pos) p = p * kSize;
}

// Wing planform: leading edge x and chord at span y (>= 0).
void Planform(float y, float* lead, float* chord, float* thick) {
  if (y < kWrist) {
    *lead = 7.5f - (y - kRoot) * 0.02f;
    *chord = 18 - (y - kRoot) * 0.07f;
  } else {
    float t = (y - kWrist) / (kTip - kWrist);
    *lead = 7.0f - 13.0f * t * t - 2.0f * t;
    *chord = 2.0f + 14.5f * (1 - std::pow(t, 1.9f));
  }
  // The arm stays thick out to the wrist and the hand thins only toward the tip: seen
  // edge-on from afar the wing must still cover a pixel or two, not break into specks
  // (thicker than a real gull's, which head-on read as a hairline on a small round body).
  float s = Saturate((y - kRoot) / (kTip - kRoot));
  *thick = Mix(7.6f, 2.0f, std::pow(s, 1.6f));
}

Mesh WingMesh(const GullRig& r, int side) {
  Mesh m;
  float k = side == 0 ? 1.f : -1.f;
  const int stations = 22, around = 12;
  for (int i = 0; i <= stations; ++i) {
    float t = float(i) / stations;
    float y = kRoot + (kTip - kRoot) * (1 - (1 - t) * (1 - t) * 0.0f) * t;
    float lead, chord, thick;
    Planform(y, &lead, &chord, &thick);
    int bone = y < kWrist ? r.wing[side][0] : r.wing[side][1];
    for (int j = 0; j < around; ++j) {
      // Around the section: upper surface front to back, then lower surface back to front.
      float a = float(j) / around * 2 * kPi;
      float w = 0.5f - 0.5f * std::cos(a);  // 0 at the leading edge, 1 at the trailing edge
      float profile = 2.6f * std::sqrt(w) * (1 - w) * thick;
      float camber = 0.35f * std::sin(w * kPi) * thick;
      float z = 2.5f + camber + (j < around / 2 ? 0.6f : -0.4f) * profile;
      V3 p(lead - w * chord, y * k, z);
      float tu = (y - kRoot) / (kTip - kRoot);
      float tv = j < around / 2 ? 0.5f * w : 0.5f + 0.5f * w;
      m.AddVertex(p, V3(0, 0, 1), tu, tv, bone);
    }
  }
  for (int i = 0; i < stations; ++i)
    for (int j = 0; j < around; ++j) {
      int a = i * around + j, b = i * around + (j + 1) % around;
      int c = a + around, d = b + around;
      // Outward winding depends on which side of the body the wing lies.
      if (side == 0) {
        m.AddTri(a, c, b, kWing);
        m.AddTri(b, c, d, kWing);
      } else {
        m.AddTri(a, b, c, kWing);
        m.AddTri(b, d, c, kWing);
      }
    }
  m.ComputeNormals();
  return m;
}

Mesh BodyMesh(const GullRig& r) {
  SdfModel m;
  // A full breast and a deep body, so head-on and from behind the bird has volume between
  // its wings instead of a small round dot.
  m.Ellipsoid(V3(-1, 0, 0.3f), V3(14, 6.4f, 6.6f), 0, r.body, kBody);
  m.Ellipsoid(V3(4, 0, -0.8f), V3(8.5f, 6.8f, 7.0f), 3, r.body, kBody);
  m.Cone(V3(7, 0, 1.5f), 4.2f, V3(12.5f, 0, 3.0f), 3.8f, 2, r.head, kBody);
  m.Ellipsoid(V3(13.2f, 0, 3.3f), V3(4.8f, 4.2f, 4.3f), 1.5f, r.head, kBody);
  m.Cone(V3(16.4f, 0, 2.6f), 1.3f, V3(22.5f, 0, 1.9f), 0.38f, 0.6f, r.head, kBeak);
  m.Ellipsoid(V3(21.6f, 0, 1.35f), V3(0.9f, 0.45f, 0.75f), 0.4f, r.head, kBeak);
  m.Ellipsoid(V3(-13.5f, 0, 0.9f), V3(9.5f, 5.0f, 1.7f), 2.5f, r.tail, kBody);
  SdfModel head = m;
  for (int s = 0; s < 2; ++s) {
    float k = s == 0 ? 1.f : -1.f;
    V3 dir = Normalized(V3(0.35f, 1.0f * k, 0.3f));
    V3 surf = SnapToSurface(head, V3(14.8f, 0, 4.0f), dir);
    m.Ellipsoid(surf - dir * 0.2f, V3(0.65f, 0.65f, 0.65f), 0.1f, r.head, kEye);
  }
  // The wings take 1056 triangles; the body keeps the whole under the 2000 a submodel holds.
  Mesh mesh = Polygonise(m, V3(-25, -8, -9), V3(24, 8, 10), 940, 0.45f);
  for (std::size_t i = 0; i < mesh.pos.size(); ++i) {
    mesh.u[i] = Saturate((mesh.pos[i].x + 24) / 48);
    mesh.v[i] = Saturate((8 - mesh.pos[i].z) / 16);
  }
  return mesh;
}

Canvas BodyTexture() {
  Canvas c(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      float px = (x + 0.5f) / 64 * 48 - 24, pz = 8 - (y + 0.5f) / 64 * 16;
      V3 white(0.99f, 0.99f, 0.98f), mantle(0.80f, 0.83f, 0.87f);
      float back = SmoothStep(3.8f, 5.0f, pz) * SmoothStep(11, 6, px) * SmoothStep(-14, -8, px);
      V3 col = Lerp(white, mantle, back);
      // The draw lights it flat, so the shading is painted: the belly and the under side
      // of the neck a cool grey, so even a far bird shows a round body, not a cut-out.
      col = col * (1 - 0.2f * SmoothStep(1.0f, -5.0f, pz));
      float n = 1 + 0.03f * Fbm2(x / 8.0f, y / 8.0f, 8, 8, 2, 0.5f, 31);
      c.At(x, y) = {col.x * n, col.y * n, col.z * n, 1};
    }
  return c;
}

Canvas WingTexture() {
  Canvas c(128, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x) {
      float u = (x + 0.5f) / 128, v = (y + 0.5f) / 64;
      bool under = v >= 0.5f;
      float w = under ? (v - 0.5f) * 2 : v * 2;  // chord fraction
      V3 grey = under ? V3(0.95f, 0.95f, 0.96f) : V3(0.78f, 0.81f, 0.86f);
      V3 col = grey;
      // Painted shading, as the draw lights the bird flat: the upper side lit along the
      // leading edge's curve and greyer behind it; under the wing a shadow toward the
      // body and the front, so a far wing has a dark edge against a bright sky.
      if (under)
        col = col * (1 - 0.16f * SmoothStep(0.55f, 0.0f, w) - 0.1f * SmoothStep(0.45f, 0.0f, u));
      else
        col = col * (1.08f - 0.16f * SmoothStep(0.1f, 0.75f, w));
      // White trailing edge, black tips with white "mirror" spots.
      col = Lerp(col, V3(0.96f, 0.96f, 0.96f),
                 SmoothStep(0.78f, 0.9f, w) * (1 - SmoothStep(0.8f, 0.86f, u)));
      // Short black tips: the far bird is a white body between two dark points, not a
      // grey speck.
      float tip = SmoothStep(0.83f, 0.87f, u);
      col = Lerp(col, V3(0.06f, 0.06f, 0.07f), tip);
      float spot = std::hypot((u - 0.95f) * 3.5f, (w - 0.45f) * 1.0f);
      col = Lerp(col, V3(0.95f, 0.95f, 0.95f), SmoothStep(0.16f, 0.1f, spot));
      float n = 1 + 0.04f * Fbm2(x / 6.0f, y / 3.0f, 21, 21, 2, 0.5f, 32);
      c.At(x, y) = {col.x * n, col.y * n, col.z * n, 1};
    }
  return c;
}

Canvas BeakTexture() {
  Canvas c(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) c.At(x, y) = Rgb8(240, 196, 40);
  return c;
}

Canvas EyeTexture() {
  Canvas c(16, 16);
  c.Fill(Rgb8(18, 16, 14));
  return c;
}

MdlClipDesc IdleClip(const GullRig& r) {
  return MakeClip(r.rig, "idle", 20, 65, 0, [&](float t) {
    Pose p(r.rig.bones.size());
    // A burst of four beats (about three a second), then the glide.
    float flap = SmoothStep(0.0f, 0.08f, t) * SmoothStep(0.5f, 0.4f, t);
    float phase = 2 * kPi * 4 * t / 0.46f;
    float glideIn = 0.42f, glideOut = -0.24f;
    for (int s = 0; s < 2; ++s) {
      float k = s == 0 ? 1.f : -1.f;
      float inner = glideIn * (1 - flap) + flap * (0.1f + 0.75f * std::sin(phase));
      float outer = glideOut * (1 - flap) + flap * (0.55f * std::sin(phase - 0.9f));
      // A slow sway of the glide keeps the bird alive between the flaps.
      inner += 0.05f * (1 - flap) * std::sin(2 * kPi * t * 2);
      p.rot[r.wing[s][0]].x = k * inner;
      p.rot[r.wing[s][1]].x = k * outer;
    }
    p.root = V3(0, 0, -1.2f * kSize * flap * std::sin(phase));
    p.rot[r.body].x = 0.06f * std::sin(2 * kPi * t);
    p.rot[r.body].y = 0.05f * flap;
    p.rot[r.head].y = -0.05f * flap;
    p.rot[r.head].z = 0.12f * std::sin(2 * kPi * t);
    p.rot[r.tail].y = 0.08f * std::sin(2 * kPi * t * 2);
    return p;
  });
}

}  // namespace

BuiltModel BuildGull(PackWriter* out) {
  GullRig r = MakeRig();
  // Flat lighting (flag 1): the scene sees gulls from below, where the model light would
  // turn a white bird dark grey; the pictures carry the grey back and black tips instead.
  std::vector<MdlTextureDesc> textures = {{"gull_body.tga", 1, 64, 64},
                                          {"gull_wing.tga", 1, 128, 64},
                                          {"gull_beak.tga", 1, 16, 16},
                                          {"gull_eye.tga", 1, 16, 16}};
  std::vector<int> skin = {0, 1, 2, 3};
  Mesh mesh = BodyMesh(r);
  for (int s = 0; s < 2; ++s) mesh.Append(WingMesh(r, s));
  Grow(&r.rig, &mesh);

  MdlModelDesc desc;
  desc.name = "gull1.mdl";
  desc.bones = r.rig.BoneDescs();
  desc.textures = textures;
  desc.skins = {{0, 1, 2, 3}};
  desc.separateTextureFile = true;
  desc.bodyParts.push_back({"gull", {MakeSubmodel("gull", mesh, r.rig, skin, textures)}});
  desc.clips = {IdleClip(r)};

  out->Model("model", desc);
  out->Tga("model/gull_body.tga", BodyTexture());
  out->Tga("model/gull_wing.tga", WingTexture());
  out->Tga("model/gull_beak.tga", BeakTexture());
  out->Tga("model/gull_eye.tga", EyeTexture());
  return {desc, r.rig};
}

}  // namespace kv::assetgen
