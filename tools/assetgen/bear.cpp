// The polar bear: "bear_intro.mdl" with its clips in the main file and in the
// sequence-group file "bear_intro01.mdl", and its textures beside it.
//
// The body is a signed-distance sculpture (ellipsoids and tapered capsules joined by
// smooth minimum) polygonised with surface nets; every vertex follows the bone of the
// nearest primitive. The bear faces model -X (toward the camera once drawn), Z is up,
// +Y is its right side. Clips are keyed poses with two-bone leg IK so paws stay planted.
// Depends on rig.h, mesh.h, noise.h and the PackWriter.
#include <cmath>
#include <array>
#include <functional>
#include <map>

#include "models.h"
#include "noise.h"

namespace kv::assetgen {
namespace {

// Bear frame: forward (toward the head), side (+ = the bear's right), up.
V3 B(float f, float s, float u) {
  return V3(-f, s, u);
}

// The head is sculpted low in front of the chest and then lifted onto a neck that rises
// from the shoulders, so that from the camera ahead it sits on top of the body, not sunk
// into the chest.
const V3 kHeadLift = B(2.5f, 0, 7.5f);

void Lift(Mesh* m) {
  for (V3& p : m->pos) p += kHeadLift;
}

// kPad and kClaw are painted while sculpting only (the claws take the dark picture with
// coordinates of their own): the pads are drawn with the dark picture, from its
// grey rows (see DarkTexture).
enum Material { kFur, kDark, kMouth, kTongue, kScarf, kGlint, kPad, kClaw };
const char* const kTextureNames[] = {"bear_fur.tga",    "bear_dark.tga",  "bear_mouth.tga",
                                     "bear_tongue.tga", "bear_scarf.tga", "bear_glint.tga"};
const int kMaterials = 6;
const int kFurTexels = 512;
const int kScarfTexels[2] = {256, 32};
const int kTextureSizes[][2] = {{kFurTexels, kFurTexels}, {16, 16}, {16, 16},
                                {16, 16},   {kScarfTexels[0], kScarfTexels[1]}, {16, 16}};

struct BearRig {
  Rig rig;
  int pelvis, spine, chest, neck, head, tail;
  int fl[2][3], hl[2][3];  // [side][upper, lower, paw]; side 0 = right (+Y)
  // A bone at each shoulder turned half as far as the upper foreleg: the fur round the
  // joint follows it, so a raised leg bends the shoulder round instead of hinging a thick
  // slab of chest off with it.
  int shoulder[2];
  // And at each elbow, turned half as far as the forearm, so the bent elbow stays round.
  int elbow[2];
  // The snow top of the floe the bear stands on, in its own design space (see Ground).
  std::vector<std::array<V3, 3>> floeTop;
  float Ground(float x, float y) const;
};

// The height of the floe's snow under the model point (x, y), in model units: the scene
// draws the bear at twice its size over the floe's origin, model (x, y, z) at floe
// (-2y, 2z, 2x). Zero off the floe or without one.
float BearRig::Ground(float x, float y) const {
  const float fx = -2 * y, fz = 2 * x;
  for (const auto& t : floeTop) {
    const float x1 = t[1].x - t[0].x, z1 = t[1].z - t[0].z, x2 = t[2].x - t[0].x,
                z2 = t[2].z - t[0].z;
    const float det = x1 * z2 - x2 * z1;
    if (std::fabs(det) < 1e-9f) continue;
    const float u = ((fx - t[0].x) * z2 - x2 * (fz - t[0].z)) / det;
    const float v = (x1 * (fz - t[0].z) - (fx - t[0].x) * z1) / det;
    if (u < -1e-5f || v < -1e-5f || u + v > 1 + 1e-5f) continue;
    return 0.5f * (t[0].y + u * (t[1].y - t[0].y) + v * (t[2].y - t[0].y));
  }
  return 0;
}

BearRig MakeRig() {
  BearRig r;
  r.pelvis = r.rig.Add("pelvis", -1, B(-12, 0, 23));
  r.spine = r.rig.Add("spine", r.pelvis, B(0, 0, 23.5));
  r.chest = r.rig.Add("chest", r.spine, B(10, 0, 24.5));
  r.neck = r.rig.Add("neck", r.chest, B(16, 0, 26.5));
  r.head = r.rig.Add("head", r.neck, B(24.5, 0, 23.5) + kHeadLift);
  r.tail = r.rig.Add("tail", r.pelvis, B(-21, 0, 24.5));
  const char* sideName[2] = {"r", "l"};
  for (int s = 0; s < 2; ++s) {
    float k = s == 0 ? 1.f : -1.f;
    std::string n = sideName[s];
    r.fl[s][0] = r.rig.Add("front_upper_" + n, r.chest, B(10.5, 5.8f * k, 20.5));
    r.fl[s][1] = r.rig.Add("front_lower_" + n, r.fl[s][0], B(11, 6.2f * k, 10));
    r.fl[s][2] = r.rig.Add("front_paw_" + n, r.fl[s][1], B(11.5, 6.4f * k, 2.8f));
    r.hl[s][0] = r.rig.Add("hind_upper_" + n, r.pelvis, B(-13, 6.2f * k, 21));
    r.hl[s][1] = r.rig.Add("hind_lower_" + n, r.hl[s][0], B(-11.5, 6.4f * k, 10.5));
    r.hl[s][2] = r.rig.Add("hind_paw_" + n, r.hl[s][1], B(-14, 6.5f * k, 3.2f));
  }
  for (int s = 0; s < 2; ++s)
    r.shoulder[s] = r.rig.Add(std::string("front_shoulder_") + sideName[s], r.chest,
                              r.rig.bones[r.fl[s][0]].rest);
  for (int s = 0; s < 2; ++s)
    r.elbow[s] = r.rig.Add(std::string("front_elbow_") + sideName[s], r.fl[s][0],
                           r.rig.bones[r.fl[s][1]].rest);
  return r;
}

// ---- Shapes ----

// pawScale < 1 keeps the body's own paws inside the finer paws drawn over them.
void AddBody(SdfModel* m, const BearRig& r, float skullShrink, float pawScale = 1.0f) {
  m->Ellipsoid(B(-1, 0, 22.5), V3(19, 10, 9.5), 0, r.spine, kFur);
  m->Ellipsoid(B(10, 0, 23.4), V3(8.5, 9.6f, 9.0f), 4, r.chest, kFur);
  m->Ellipsoid(B(-13, 0, 23), V3(9.5, 10, 9.5), 4, r.pelvis, kFur);
  m->Ellipsoid(B(0, 0, 18.5), V3(13, 8, 5), 3, r.spine, kFur);
  // The neck rises from the shoulders to the back of the lifted skull.
  m->Cone(B(13.5f, 0, 26.5f), 6.8f, B(23, 0, 23.4f) + kHeadLift, 4.3f, 3, r.neck, kFur);
  m->Ellipsoid(B(26.5, 0, 22.8) + kHeadLift,
               V3(5.6f - skullShrink, 4.7f - skullShrink, 4.4f - skullShrink), 2.5, r.head, kFur);
  for (int s = 0; s < 2; ++s) {
    float k = s == 0 ? 1.f : -1.f;
    // The ears' roots; the ears themselves are finer, drawn with the eyes.
    m->Ellipsoid(B(24.0, 3.1f * k, 27.0f) + kHeadLift, V3(0.7f, 1.0f, 0.9f), 1.1f, r.head, kFur);
    // Front leg: an upper arm slimmer than the shoulder it hangs from, swelling a little
    // in front below the shoulder and round at the elbow behind, so a raised leg is an
    // arm, not a plank; the forearm narrows to the wrist over a broad paw.
    m->Cone(B(10.5, 5.8f * k, 19.0f), 4.2f, B(11, 6.2f * k, 10.5f), 3.7f, 3, r.fl[s][0], kFur);
    m->Ellipsoid(B(11.8f, 6.0f * k, 15.5f), V3(2.9f, 3.4f, 4.0f), 2.0f, r.fl[s][0], kFur);
    m->Ellipsoid(B(9.9f, 6.2f * k, 10.4f), V3(2.9f, 3.3f, 2.9f), 1.5f, r.fl[s][1], kFur);
    m->Cone(B(11, 6.2f * k, 10), 3.7f, B(11.6, 6.4f * k, 3.6f), 2.9f, 1.2f, r.fl[s][1], kFur);
    m->Ellipsoid(B(13.2, 6.7f * k, 2.0f), V3(5.0f, 4.5f, 2.1f) * pawScale, 1.4f, r.fl[s][2], kFur);
    // Hind leg: heavy thigh, shin, long paw.
    m->Ellipsoid(B(-13, 6.0f * k, 17.5), V3(6.6f, 4.8f, 8.2f), 3, r.hl[s][0], kFur);
    m->Cone(B(-11.5, 6.4f * k, 10.5), 4.3f, B(-14, 6.5f * k, 3.8f), 3.3f, 1.5f, r.hl[s][1], kFur);
    m->Ellipsoid(B(-12.2, 6.7f * k, 2.0f), V3(5.6f, 4.4f, 2.1f) * pawScale, 1.4f, r.hl[s][2],
                 kFur);
  }
  m->Ellipsoid(B(-21.5, 0, 24.5), V3(2.3f, 2.1f, 2.3f), 1.5f, r.tail, kFur);
}

// The four paws, sculpted finer than the body's triangles allow: a broad pad with five
// toes round its front and creases between them, rising into the wrist, so a paw reads
// as a paw at the scene's size and forepaws stretched out on the ice never melt into a
// lump.
void PaintRegion(Mesh* m, const std::function<float(const V3&)>& g, int from, int to);
Mesh TubeMesh(const std::vector<V3>& pts, float radius, int bone, int material, int sides = 6);

// A claw: a curved cone from a root ring through a narrower ring to a point.
Mesh ClawMesh(const V3 (&pts)[3], float radius, int bone, int material) {
  const int sides = 6;
  Mesh m;
  V3 t0 = Normalized(pts[1] - pts[0]), t1 = Normalized(pts[2] - pts[0]);
  for (int ring = 0; ring < 2; ++ring) {
    V3 t = ring == 0 ? t0 : t1;
    V3 a = Normalized(Cross(t, std::fabs(t.z) > 0.9f ? V3(1, 0, 0) : V3(0, 0, 1)));
    V3 b = Cross(t, a);
    float rr = radius * (ring == 0 ? 1.0f : 0.62f);
    for (int k = 0; k < sides; ++k) {
      float ang = 2 * kPi * k / sides;
      V3 n = a * std::cos(ang) + b * std::sin(ang);
      m.AddVertex(pts[ring] + n * rr, n, 0, 0, bone);
    }
  }
  const int tip = m.AddVertex(pts[2], Normalized(pts[2] - pts[1]), 0, 0, bone);
  auto tri = [&](int i0, int i1, int i2, const V3& out) {
    V3 c = Cross(m.pos[i1] - m.pos[i0], m.pos[i2] - m.pos[i0]);
    if (Dot(c, out) < 0) std::swap(i1, i2);
    m.AddTri(i0, i1, i2, material);
  };
  for (int k = 0; k < sides; ++k) {
    int a0 = k, a1 = (k + 1) % sides, b0 = sides + k, b1 = sides + (k + 1) % sides;
    tri(a0, b0, a1, m.nrm[a0] + m.nrm[a1]);
    tri(a1, b0, b1, m.nrm[a1] + m.nrm[b1]);
    tri(b0, tip, b1, m.nrm[b0] + m.nrm[b1]);
  }
  for (int k = 1; k + 1 < sides; ++k) tri(0, k, k + 1, t0 * -1.0f);
  return m;
}

Mesh PawsMesh(const BearRig& r) {
  Mesh out;
  for (int s = 0; s < 2; ++s) {
    float k = s == 0 ? 1.f : -1.f;
    for (int front = 0; front < 2; ++front) {
      const int* chain = front ? r.fl[s] : r.hl[s];
      V3 centre = front ? B(13.2f, 6.7f * k, 2.0f) : B(-12.2f, 6.7f * k, 2.0f);
      V3 wrist = front ? B(11.6f, 6.4f * k, 3.6f) : B(-14.0f, 6.5f * k, 3.8f);
      float len = front ? 4.7f : 5.3f;
      SdfModel m;
      m.Cone(wrist + B(0, 0, 1.6f), front ? 3.0f : 3.1f, wrist, front ? 3.1f : 3.2f, 0, chain[1],
             kFur);
      m.Ellipsoid(centre, V3(len, 4.3f, 1.95f), 1.2f, chain[2], kFur);
      for (int t = -2; t <= 2; ++t) {
        float a = t * 0.43f;
        V3 toe = centre + B((len - 0.9f) * std::cos(a), 3.45f * std::sin(a), -0.2f);
        m.Ellipsoid(toe, V3(1.3f, 1.05f, 1.2f), 0.3f, chain[2], kFur);
      }
      V3 lo = centre - V3(8, 6, 2.5f), hi = centre + V3(8, 6, 5.5f);
      Mesh paw = Polygonise(m, lo, hi, 320, 0.12f);
      // Pads on the sole, a broad one and a bean under each toe, only on the flat
      // underside: a paw raised to wave shows a paw's underside, not a pale disc at the
      // end of a tube, while a paw on the ice shows none of them (from the camera, pads
      // round the sole's rim read as a dark gap under the paw). Dark grey leather rather
      // than the nose's black, with fur between them: solid black, the sole of a raised
      // paw read as a hole.
      const float sole = centre.z - 1.95f;
      auto pads = [&](const V3& p) {
        V3 q = p - (centre + B(-0.4f, 0, -1.95f));
        float g = (q.x * q.x) / (2.1f * 2.1f) + (q.y * q.y) / (2.3f * 2.3f) - 1;
        for (int t = -2; t <= 2; ++t) {
          float a = t * 0.43f;
          V3 toe = centre + B((len - 1.5f) * std::cos(a), 3.2f * std::sin(a), -1.95f);
          V3 d = p - toe;
          g = std::min(g, (d.x * d.x + d.y * d.y) / (0.6f * 0.6f) - 1);
        }
        return std::max(g, p.z - (sole + 0.3f));
      };
      PaintRegion(&paw, pads, kFur, kPad);
      // Claws: a short thick nub at the end of each toe, most of it sunk in the toe and
      // curled down under its front, dark horn at the root going black at the tip. Long
      // thin ones fanned out of a raised paw's outline like eyelashes; curled under, a
      // paw held up shows them end on against the toes.
      for (int t = -2; t <= 2; ++t) {
        float a = t * 0.43f;
        V3 toe = centre + B((len - 0.9f) * std::cos(a), 3.45f * std::sin(a), -0.2f);
        V3 d = Normalized(B(std::cos(a), 0.6f * std::sin(a), 0));
        const V3 down(0, 0, -1);
        const V3 claw[3] = {toe + d * 0.65f + down * 0.3f, toe + d * 0.95f + down * 0.62f,
                            toe + d * 1.0f + down * 0.98f};
        Mesh nub = ClawMesh(claw, 0.28f, chain[2], kClaw);
        // Along the dark picture: the pads' grey rows at the root, black at the tip.
        for (std::size_t i = 0; i < nub.pos.size(); ++i) {
          V3 span = claw[2] - claw[0];
          float along = Saturate(Dot(nub.pos[i] - claw[0], span) / Dot(span, span));
          nub.u[i] = 0.5f;
          nub.v[i] = Mix(0.97f, 0.3f, SmoothStep(0.5f, 0.9f, along));
        }
        out.Append(nub);
      }
      out.Append(paw);
    }
  }
  return out;
}

enum class Muzzle { kClosed, kOpen };

const V3 kJawHinge = B(26.5, 0, 20.6);
const float kJawOpen = 0.42f;

V3 JawPoint(const V3& p, float angle) {
  return kJawHinge + AxisAngle(V3(0, 1, 0), -angle) * (p - kJawHinge);
}

// Skull, upper snout and cheeks, grown by `grow` all round (the nose lies over them).
void AddSnout(SdfModel* m, const BearRig& r, float grow, int material) {
  const V3 g(grow, grow, grow);
  m->Ellipsoid(B(26.5, 0, 22.8), V3(5.6f, 4.7f, 4.4f) + g, 0, r.head, material);
  // Upper snout: a long straight wedge with a slightly dropped tip.
  m->Cone(B(27.5, 0, 22.6), 4.1f + grow, B(34.4, 0, 20.7), 2.1f + grow, 2.0f, r.head, material);
  // Cheeks broad and full under the eyes: a wedge from above, yet from the front (the head
  // lowered toward the camera) a bear's broad face, not a pointed dog's or mouse's.
  m->Ellipsoid(B(29.2, 0, 21.3), V3(3.6f, 4.2f, 2.4f) + g, 1.6f, r.head, material);
}

// clip: cut off behind the cheeks, where the body's own skull takes over.
void AddMuzzle(SdfModel* m, const BearRig& r, Muzzle kind, bool clip = true) {
  float jaw = kind == Muzzle::kOpen ? kJawOpen : 0.0f;
  AddSnout(m, r, 0, kFur);
  // Lower jaw, turned about its hinge when the mouth opens.
  m->Cone(JawPoint(B(27.8, 0, 19.6), jaw), 2.8f, JawPoint(B(33.4, 0, 18.9), jaw), 1.5f, 1.2f,
          r.head, kFur);
  if (kind == Muzzle::kOpen) {
    Primitive cavity;
    cavity.kind = Primitive::kEllipsoid;
    cavity.a = B(31.0, 0, 19.5);
    cavity.radii = V3(3.5f, 2.05f, 1.3f);
    cavity.rot = AxisAngle(V3(0, 1, 0), -0.22f);
    cavity.blend = 0.3f;
    cavity.bone = r.head;
    cavity.material = kMouth;
    m->Add(cavity);
    // The tongue lies in the lower jaw, its tip curled up behind the front teeth.
    m->Ellipsoid(JawPoint(B(31.6, 0, 19.35), jaw), V3(2.3f, 1.2f, 0.45f), 0.3f, r.head, kTongue,
                 AxisAngle(V3(0, 1, 0), 0.22f));
  }
  if (clip) m->ClipPlane(B(25.0, 0, 0), V3(1, 0, 0));
}

// Splits the triangles of material `from` along the zero set of g (taken as linear along
// each edge) and gives the parts where g < 0 the material `to`; an edge's new vertex is
// shared by the triangles on both sides, so the surface stays whole and its colour
// changes along a smooth curve instead of along the triangles' zigzag.
void PaintRegion(Mesh* m, const std::function<float(const V3&)>& g, int from, int to) {
  std::vector<float> val(m->pos.size());
  for (std::size_t i = 0; i < m->pos.size(); ++i) val[i] = g(m->pos[i]);
  std::map<std::pair<int, int>, int> cuts;
  auto crossing = [&](int a, int b) {
    std::pair<int, int> key(std::min(a, b), std::max(a, b));
    auto it = cuts.find(key);
    if (it != cuts.end()) return it->second;
    float t = val[a] / (val[a] - val[b]);
    int id = m->AddVertex(Lerp(m->pos[a], m->pos[b], t),
                          Normalized(Lerp(m->nrm[a], m->nrm[b], t)), Mix(m->u[a], m->u[b], t),
                          Mix(m->v[a], m->v[b], t), t < 0.5f ? m->bone[a] : m->bone[b]);
    val.push_back(0);
    cuts[key] = id;
    return id;
  };
  std::vector<Tri> out;
  for (const Tri& t : m->tris) {
    int v[3] = {t.a, t.b, t.c};
    bool in[3] = {val[t.a] < 0, val[t.b] < 0, val[t.c] < 0};
    int count = in[0] + in[1] + in[2];
    if (t.material != from || count == 0 || count == 3) {
      out.push_back(t);
      if (t.material == from && count == 3) out.back().material = to;
      continue;
    }
    // The corner alone on its side, then the other two in winding order.
    int odd = 0;
    for (int k = 0; k < 3; ++k)
      if (in[k] == (count == 1)) odd = k;
    int a = v[odd], b = v[(odd + 1) % 3], c = v[(odd + 2) % 3];
    int ab = crossing(a, b), ac = crossing(a, c);
    int alone = in[odd] ? to : from, pair = in[odd] ? from : to;
    out.push_back({a, ab, ac, alone});
    out.push_back({ab, b, c, pair});
    out.push_back({ab, c, ac, pair});
  }
  m->tris = out;
}

// The nose is the snout's own tip, painted dark where an oval round the tip meets the
// fur and above the mouth, then domed a little from its edge outward: flush with the fur
// at its edge, it reads as the end of the snout, not a ball stuck on it.
float NoseField(const V3& p) {
  V3 q = p - B(36.6f, 0, 21.7f);
  // Broader across the top than at the bottom, as a bear's nose is.
  float across = 1.65f + 0.3f * Clamp(p.z - 21.0f, -1.5f, 1.5f);
  float e = (q.x * q.x) / (2.2f * 2.2f) + (q.y * q.y) / (across * across) +
            (q.z * q.z) / (1.6f * 1.6f) - 1;
  return std::max(e, 20.05f - p.z);
}

void PaintNose(Mesh* m) {
  PaintRegion(m, NoseField, kFur, kDark);
  for (std::size_t i = 0; i < m->pos.size(); ++i) {
    float g = NoseField(m->pos[i]);
    if (g < 0) m->pos[i] += Normalized(m->nrm[i]) * (0.28f * SmoothStep(0.0f, 0.45f, -g));
  }
}

// A round tube through the points, built directly rather than polygonised: thin dark lines
// stay smooth and even at any size.
Mesh TubeMesh(const std::vector<V3>& pts, float radius, int bone, int material, int sides) {
  Mesh m;
  std::vector<int> rings;
  V3 side0 = V3(0, 0, 1);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    V3 t = Normalized(pts[std::min(i + 1, pts.size() - 1)] - pts[i == 0 ? 0 : i - 1]);
    V3 a = Normalized(Cross(t, std::fabs(Dot(t, side0)) > 0.9f ? V3(1, 0, 0) : side0));
    V3 b = Cross(t, a);
    // Thinner at the ends, so a line tapers off instead of stopping bluntly.
    float end = std::min(i, pts.size() - 1 - i);
    float rr = radius * (end == 0 ? 0.45f : (end == 1 ? 0.8f : 1.0f));
    rings.push_back(static_cast<int>(m.pos.size()));
    for (int k = 0; k < sides; ++k) {
      float ang = 2 * kPi * k / sides;
      V3 n = a * std::cos(ang) + b * std::sin(ang);
      m.AddVertex(pts[i] + n * rr, n, 0, 0, bone);
    }
  }
  auto tri = [&](int i0, int i1, int i2, const V3& out) {
    V3 c = Cross(m.pos[i1] - m.pos[i0], m.pos[i2] - m.pos[i0]);
    if (Dot(c, out) < 0) std::swap(i1, i2);
    m.AddTri(i0, i1, i2, material);
  };
  for (std::size_t i = 0; i + 1 < rings.size(); ++i)
    for (int k = 0; k < sides; ++k) {
      int a0 = rings[i] + k, a1 = rings[i] + (k + 1) % sides;
      int b0 = rings[i + 1] + k, b1 = rings[i + 1] + (k + 1) % sides;
      tri(a0, b0, a1, m.nrm[a0] + m.nrm[a1]);
      tri(a1, b0, b1, m.nrm[a1] + m.nrm[b1]);
    }
  for (int e = 0; e < 2; ++e) {
    int ring = e == 0 ? rings.front() : rings.back();
    V3 c = e == 0 ? pts.front() : pts.back();
    V3 out = Normalized(e == 0 ? pts.front() - pts[1] : pts.back() - pts[pts.size() - 2]);
    for (int k = 1; k + 1 < sides; ++k) tri(ring, ring + k, ring + k + 1, out);
    (void)c;
  }
  return m;
}

// Points along a path over the surface: each lies where the ray from inside[i] along
// dir[i] leaves the solid, less `sink` (so a line sits half in the fur).
std::vector<V3> SurfacePath(const SdfModel& solid, const std::vector<V3>& inside,
                            const std::vector<V3>& dirs, float sink) {
  std::vector<V3> out;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    V3 d = Normalized(dirs[i]);
    out.push_back(SnapToSurface(solid, inside[i], d) - d * sink);
  }
  return out;
}

// The black lip line: from under the nose a short line down, then along each side of the
// mouth in a gentle curve up toward the cheek; with the mouth open, the jaw's edge too.
Mesh LipLines(const SdfModel& muzzle, const BearRig& r, Muzzle kind) {
  float jaw = kind == Muzzle::kOpen ? kJawOpen : 0.0f;
  const float radius = 0.24f;
  // Height of the mouth line along the snout: level under the nose, rising at the corner.
  // From the scene camera, which looks up at a standing bear's face, a line level along
  // the snout would sag toward the corners into a frown: it rises toward the cheek.
  // The corner turns up at its end, a smile from below as well.
  auto lipU = [](float f) {
    return 19.5f + 1.0f * SmoothStep(34.8f, 30.0f, f) + 0.8f * SmoothStep(31.6f, 30.2f, f);
  };
  Mesh out;
  // The short line from the nose pad down to the mouth, where both sides of the mouth meet.
  std::vector<V3> inside, dirs;
  for (int i = 0; i <= 4; ++i) {
    inside.push_back(B(32.0f, 0, Mix(20.3f, lipU(36.0f) - 0.12f, i / 4.0f)));
    dirs.push_back(B(1, 0, 0));
  }
  std::vector<V3> philtrum = SurfacePath(muzzle, inside, dirs, radius * 0.35f);
  out.Append(TubeMesh(philtrum, radius * 0.9f, r.head, kDark));
  auto side = [&](bool lower, float k) {
    std::vector<V3> inside, dirs;
    const int n = 12;
    for (int i = 0; i <= n; ++i) {
      // Denser toward the tip, where the line turns round the front of the muzzle.
      float t = i / float(n);
      float f = Mix(35.8f, 30.2f, t * (0.55f + 0.45f * t));
      V3 start = B(f, 0, lipU(f) + (lower ? -0.35f : 0.0f));
      if (lower) start = JawPoint(start, jaw);
      inside.push_back(start);
      dirs.push_back(B(0, k, -0.25f));
    }
    std::vector<V3> line = SurfacePath(muzzle, inside, dirs, radius * 0.35f);
    if (!lower) line.insert(line.begin(), philtrum.back());
    out.Append(TubeMesh(line, radius, r.head, kDark));
  };
  for (float k : {1.f, -1.f}) {
    side(false, k);
    // Open, the dark mouth itself is the lower edge: a second line along the jaw would
    // leave a strip of fur between the two that reads as bared teeth.
  }
  return out;
}

// ---- Texture coordinates and textures ----

// Fur: a slanted side projection so front-facing fur does not smear into stripes.
void FurUv(const V3& p, float* u, float* v) {
  float f = -p.x, s = p.y;
  *u = Saturate((f + 0.6f * s + 33) / 80);
  *v = Saturate((36.5f - p.z) / 38);
}

void AssignUv(Mesh* m) {
  for (std::size_t i = 0; i < m->pos.size(); ++i) FurUv(m->pos[i], &m->u[i], &m->v[i]);
}

// Fur: warm off-white with a cream tint, darker cream on the belly, legs and paws, laid
// in locks that follow the way a bear's hair lies (back and down the flanks, straight
// down the legs, short and backward on the head): each lock lighter on its crest and
// shaded where it parts from the next, with finer strands inside, so the surface breaks
// up like fur under the model's smooth light instead of shining like plastic.
float FurLocks(float f, float up, float dirF, float dirUp, float scale, std::uint32_t seed) {
  float l = std::hypot(dirF, dirUp);
  float along = (f * dirF + up * dirUp) / l, across = (f * dirUp - up * dirF) / l;
  // Locks about a unit wide and four long, strands a fifth of that; the noise's period is
  // far larger than the picture, so nothing repeats on the bear.
  // Locks only about twice as long as wide, and soft-edged: long thin ones read as wood
  // grain, and on the face, seen end on, as streaks.
  float lock = Fbm2(across * 0.7f / scale + 300, along * 0.36f / scale + 300, 4096, 4096, 3,
                    0.5f, seed);
  // Strands long and fine, about eight times as long as wide and a few texels across,
  // so they show as hair lying one way rather than as speckle (finer ones blurred into
  // the mottle the fur looked like from the scene camera).
  float strand = Fbm2(across * 1.9f / scale + 300, along * 0.22f / scale + 300, 4096, 4096, 3,
                      0.55f, seed + 1);
  // Crests lit, partings shaded: a lock's cross-section rather than plain noise.
  float crest = SmoothStep(-0.3f, 0.6f, lock) - 0.6f * SmoothStep(-0.25f, -0.7f, lock);
  // The strands carry most of it, the locks only a soft undulation: strong locks read as
  // blotches from the scene camera.
  return 0.25f * crest + 0.5f * strand;
}

Canvas FurTexture() {
  const int n = kFurTexels;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float f = (x + 0.5f) / n * 80 - 33;
      float up = 36.5f - (y + 0.5f) / n * 38;
      // Paler and less yellow than the cream it shows as: the scene's warm light adds the
      // cream where the sun falls, and the fur in shade stays a cool grey instead of going
      // brown.
      V3 base(0.99f, 0.94f, 0.85f);
      V3 belly(0.89f, 0.83f, 0.72f);
      V3 paw(0.84f, 0.77f, 0.65f);
      float under = SmoothStep(19.5f, 15.5f, up) * SmoothStep(9.5f, 13.0f, up) *
                    SmoothStep(-18, -10, f) * SmoothStep(17, 9, f);
      float legs = SmoothStep(12.0f, 5.0f, up);
      float paws = SmoothStep(5.2f, 3.0f, up);
      float top = SmoothStep(26, 33, up);
      // The muzzle part is textured where it was sculpted, low in front of the chest
      // (f past 24.5, below 28.5); the skull and neck of the body lie higher up.
      float muzzle = SmoothStep(24.0f, 25.5f, f) * SmoothStep(29.0f, 27.5f, up);
      float skull = SmoothStep(20.0f, 23.0f, f) * SmoothStep(23.0f, 26.0f, up);
      float head = std::max(muzzle, skull);
      V3 col = Lerp(base, belly, 0.8f * under + 0.55f * legs * (1 - head));
      col = Lerp(col, paw, paws * (1 - head));
      col = Lerp(col, V3(1.0f, 0.97f, 0.9f), 0.55f * top * (1 - head));
      // The face a touch paler than the body, the snout's tip creamier.
      col = Lerp(col, V3(1.0f, 0.96f, 0.89f), 0.4f * head);
      // The snout in front of the eyes a darker cream, fading up the bridge, so a lowered
      // head seen from the front shows a muzzle, not a white tube ending in the nose.
      float snout = muzzle * SmoothStep(30.0f, 32.0f, f);
      col = Lerp(col, V3(0.86f, 0.78f, 0.66f), 0.75f * snout);
      // Hair direction: back and down the flanks, straight down the legs, back along the
      // head; the locks on the head are shorter and fainter.
      float body = FurLocks(f, up, -0.45f, -1.0f, 1.0f, 31);
      float leg = FurLocks(f, up, -0.1f, -1.0f, 0.9f, 33);
      float face = FurLocks(f, up, -0.6f, -0.8f, 0.5f, 35);
      float tex = Mix(body, leg, legs);
      tex = Mix(tex, face, head);
      // From above the side projection stretches locks across the back: fainter there.
      float amount = Mix(0.17f, 0.08f, top) * (1 - 0.55f * head);
      float clumps = Fbm2(f * 0.12f + 50, up * 0.12f + 50, 4096, 4096, 3, 0.5f, 12);
      float k = 1 + amount * (tex - 0.2f) + 0.01f * clumps;
      // The shaded partings are also a little warmer, as in deep fur.
      float warm = Saturate(-(tex - 0.25f)) * amount;
      c.At(x, y) = {Saturate(col.x * k), Saturate(col.y * k - 0.1f * warm),
                    Saturate(col.z * k - 0.18f * warm), 1};
    }
  return c;
}

Canvas FlatTexture(int size, const V3& a, const V3& b, std::uint32_t seed) {
  Canvas c(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float n = 0.5f + 0.5f * PeriodicNoise2(x * 4.0f / size, y * 4.0f / size, 4, 4, seed);
      V3 col = Lerp(a, b, n);
      c.At(x, y) = {col.x, col.y, col.z, 1};
    }
  return c;
}

// Black for the nose, eyes, lips and claws (the face's parts all fall in its top rows, the
// claws in the middle), and from kPadRows down a dark grey leather for the paws' pads.
const float kPadRows = 0.92f;

Canvas DarkTexture() {
  Canvas c = FlatTexture(16, V3(0.05f, 0.05f, 0.06f), V3(0.12f, 0.11f, 0.12f), 21);
  Canvas pad = FlatTexture(16, V3(0.2f, 0.18f, 0.19f), V3(0.3f, 0.27f, 0.27f), 25);
  for (int y = 12; y < 16; ++y)
    for (int x = 0; x < 16; ++x) c.At(x, y) = pad.At(x, y);
  return c;
}

// The scarf's knit, laid out along the scarf (x) and across it (y): the two turns round
// the neck in the first 60% (each half the height), then the end down the chest and the
// end over the shoulder. Deep red in fine ribs of stitches, narrow cream stripes in pairs
// across the turns, broader ones toward each end and a pale fringe at the tips.
Canvas ScarfTexture() {
  const int w = kScarfTexels[0], h = kScarfTexels[1];
  Canvas c(w, h);
  const V3 red(0.72f, 0.09f, 0.10f), cream(0.95f, 0.91f, 0.82f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
      bool stripe = false;
      float tipFringe = 0;
      if (u < 0.6f) {
        // Round the neck: a pair of thin stripes every fifth of a turn.
        float t = std::fmod(u / 0.6f * 5.0f + 0.1f, 1.0f);
        stripe = (t > 0.1f && t < 0.16f) || (t > 0.22f && t < 0.28f);
      } else {
        float e0 = u < 0.8f ? 0.6f : 0.8f;
        float t = (u - e0) / 0.2f;  // 0 at the knot, 1 at the tip
        stripe = (t > 0.45f && t < 0.55f) || (t > 0.65f && t < 0.75f);
        tipFringe = SmoothStep(0.9f, 0.97f, t);
      }
      V3 col = stripe ? cream : red;
      // Stitches: columns of small chevrons along the band, a rib every few texels.
      float sx = std::fmod(float(y), 4.0f) - 1.5f;
      float sy = std::fmod(x + std::fabs(sx) * 0.9f, 3.0f);
      float stitch = 0.86f + 0.14f * std::sin(sy / 3.0f * 2 * kPi);
      float rib = 0.93f + 0.07f * std::cos(v * 2 * kPi * 6);
      col = col * (stitch * rib);
      // The fringe: pale tassels with dark gaps between them.
      float tassel = 0.55f + 0.45f * std::cos(v * 2 * kPi * 9);
      col = Lerp(col, cream * tassel, tipFringe);
      c.At(x, y) = {col.x, col.y, col.z, 1};
    }
  return c;
}

// ---- Poses ----

struct Ik {
  // Places the paw's bone at target (model space): the planar solve below, repeated with
  // the aim moved by what it missed, since a rolled body (the shake, a leg turned out)
  // carries the paw off the plane the solve works in and would leave it in the air.
  static void Leg(const BearRig& r, const int chain[3], const V3& target, bool elbowBack,
                  Pose* pose) {
    const Pose start = *pose;
    V3 aim = target;
    for (int pass = 0; pass < 6; ++pass) {
      *pose = start;
      Solve(r, chain, aim, elbowBack, pose);
      V3 miss = PoseTransforms(r.rig, *pose)[chain[2]].t - target;
      if (std::fabs(miss.x) < 0.01f && std::fabs(miss.z) < 0.01f) break;
      aim.x -= miss.x;
      aim.z -= miss.z;
    }
  }
  // Two-bone solve in the plane of the bone's parent (rotations about Y only), then the
  // paw is levelled.
  static void Solve(const BearRig& r, const int chain[3], const V3& target, bool elbowBack,
                    Pose* pose) {
    const Rig& rig = r.rig;
    std::vector<BoneTransform> xf = PoseTransforms(rig, *pose);
    int parent = rig.bones[chain[0]].parent;
    const BoneTransform& P = xf[parent];
    V3 j0 = P.Apply(rig.bones[chain[0]].rest - rig.bones[parent].rest);
    V3 d = P.r.Transposed() * (target - j0);
    V3 a = rig.bones[chain[1]].rest - rig.bones[chain[0]].rest;
    V3 b = rig.bones[chain[2]].rest - rig.bones[chain[1]].rest;
    float l1 = std::hypot(a.x, a.z), l2 = std::hypot(b.x, b.z);
    float dist = Clamp(std::hypot(d.x, d.z), std::fabs(l1 - l2) + 0.01f, l1 + l2 - 0.01f);
    float ad = std::atan2(d.x, d.z);
    float beta = std::acos(Clamp((l1 * l1 + dist * dist - l2 * l2) / (2 * l1 * dist), -1, 1));
    // Two solutions; the elbow (front) bends backward (+X), the knee (hind) forward (-X).
    float best = 0, bestScore = -1e9f;
    for (float sign : {1.f, -1.f}) {
      float au = ad + sign * beta;
      float ex = std::sin(au) * l1;
      float score = elbowBack ? ex : -ex;
      if (score > bestScore) {
        bestScore = score;
        best = au;
      }
    }
    float au = best;
    V3 elbow(std::sin(au) * l1, 0, std::cos(au) * l1);
    float al = std::atan2(d.x - elbow.x, d.z - elbow.z);
    float t1 = au - std::atan2(a.x, a.z);
    float t2 = al - std::atan2(b.x, b.z) - t1;
    pose->rot[chain[0]].y += t1;
    pose->rot[chain[1]].y += t2;
    float parentPitch = std::atan2(P.r.m[0][2], P.r.m[0][0]);
    pose->rot[chain[2]].y = -(parentPitch + pose->rot[chain[0]].y + pose->rot[chain[1]].y);
  }
};

// Every pose carries the body this much lower than sculpted: the legs are modelled
// straight, and a straight leg cannot reach down any further when the body rolls or
// rears, so the paw it plants would lift off the ice.
const float kStanceDrop = 0.8f;

// Where a planted paw's bone stands, moved by `offset` along the ice: set down on the
// floe's snow under it (which is not level) and pressed a little into it, so the soles
// sit in the soft top rather than on a hair of air over it or sunk in a drift.
V3 RestPaw(const BearRig& r, const int chain[3], const V3& offset = V3()) {
  V3 p = r.rig.bones[chain[2]].rest + offset;
  p.z += r.Ground(p.x, p.y) - 0.1f;
  return p;
}

void PlantLegs(const BearRig& r, Pose* p, bool front = true, bool hind = true) {
  for (int s = 0; s < 2; ++s) {
    if (front) Ik::Leg(r, r.fl[s], RestPaw(r, r.fl[s]), true, p);
    if (hind) Ik::Leg(r, r.hl[s], RestPaw(r, r.hl[s]), false, p);
  }
}

void Breathe(const BearRig& r, float t, int cycles, Pose* p) {
  float w = std::sin(2 * kPi * cycles * t);
  p->rot[r.chest].y += 0.014f * w;
  p->rot[r.spine].y -= 0.008f * w;
  p->rot[r.neck].y -= 0.01f * w;
}

// Smooth bump: 0 outside [a, b], rising to 1 on its middle part.
float Window(float t, float a, float b, float edge) {
  return SmoothStep(a, a + edge, t) * SmoothStep(b, b - edge, t);
}

MdlClipDesc IdleClip(const BearRig& r) {
  return MakeClip(r.rig, "idle", 20, 61, 0, [&](float t) {
    Pose p(r.rig.bones.size());
    p.root.z -= kStanceDrop;
    Breathe(r, t, 2, &p);
    p.rot[r.neck].z = 0.06f * std::sin(2 * kPi * t);
    p.rot[r.head].y = 0.03f * std::sin(4 * kPi * t);
    PlantLegs(r, &p);
    return p;
  });
}

MdlClipDesc Act1Clip(const BearRig& r) {
  std::size_t n = r.rig.bones.size();
  Pose neutral(n);
  // The head lifted high on a raised neck, the bear on all fours: the front reared half
  // way, the forepaws hung just over the ice and read as floating.
  Pose up(n);
  up.rot[r.spine].y = 0.02f;
  up.rot[r.chest].y = 0.03f;
  up.rot[r.neck].y = 0.32f;
  up.rot[r.head].y = 0.3f;
  Pose yawn = up;  // head thrown back
  yawn.rot[r.neck].y = 0.45f;
  yawn.rot[r.head].y = 0.5f;
  yawn.rot[r.head].x = 0.08f;
  Pose left(n), right(n), tilt(n);
  left.rot[r.neck].z = 0.55f;
  left.rot[r.head].z = 0.3f;
  left.rot[r.head].x = -0.06f;
  right.rot[r.neck].z = -0.55f;
  right.rot[r.head].z = -0.3f;
  right.rot[r.head].x = 0.06f;
  tilt.rot[r.head].x = 0.14f;
  tilt.rot[r.head].y = -0.06f;
  PoseCurve c;
  c.Key(0, neutral);
  c.Key(0.12f, up);
  c.Key(0.22f, yawn);
  c.Key(0.30f, yawn);
  c.Key(0.40f, neutral);
  c.Key(0.50f, left);
  c.Key(0.57f, left);
  c.Key(0.67f, right);
  c.Key(0.74f, right);
  c.Key(0.83f, neutral);
  c.Key(0.91f, tilt);
  c.Key(1.0f, neutral);
  return MakeClip(r.rig, "act1", 20, 201, 0, [&, c](float t) {
    Pose p = c.At(t);
    p.root.z -= kStanceDrop;
    Breathe(r, t, 5, &p);
    PlantLegs(r, &p);
    return p;
  });
}

MdlClipDesc ShakeClip(const BearRig& r) {
  std::size_t n = r.rig.bones.size();
  Pose neutral(n), low(n);
  low.rot[r.neck].y = -0.12f;
  low.rot[r.head].y = -0.05f;
  low.rot[r.pelvis].y = -0.02f;
  PoseCurve c;
  c.Key(0, neutral);
  c.Key(0.16f, low);
  c.Key(0.74f, low);
  c.Key(0.92f, neutral);
  c.Key(1.0f, neutral);
  // Two seconds a loop: the bear goes back to "shake" after every other clip and reacts to a
  // passing aircraft only when a loop ends, so a short loop lets it notice most of them.
  return MakeClip(r.rig, "shake", 25, 51, 0, [&, c](float t) {
    Pose p = c.At(t);
    p.root.z -= kStanceDrop;
    Breathe(r, t, 1, &p);
    float env = Window(t, 0.1f, 0.9f, 0.16f);
    float w = 2 * kPi * 5 * (t - 0.1f) / 0.8f;
    // The roll travels from the head down the body, like a wet dog's shake.
    float head = 0.38f * env * std::sin(w + 1.2f);
    float neck = 0.32f * env * std::sin(w + 0.8f);
    // The body rolls only a little under the swinging head: a roll much deeper lifts a
    // shoulder beyond what the leg under it can reach, and the paw leaves the ice.
    float chest = 0.1f * env * std::sin(w + 0.4f);
    float spine = 0.06f * env * std::sin(w);
    float pelvis = 0.04f * env * std::sin(w - 0.5f);
    p.rot[r.head].x += head;
    p.rot[r.neck].z += neck;
    p.rot[r.neck].x += 0.5f * neck;
    p.rot[r.chest].x += chest;
    p.rot[r.spine].x += spine;
    p.rot[r.pelvis].x += pelvis;
    p.rot[r.tail].z += 0.5f * env * std::sin(w - 1.0f);
    for (int s = 0; s < 2; ++s) {
      p.rot[r.hl[s][0]].x -= pelvis;
      p.rot[r.fl[s][0]].x -= pelvis + spine + chest;
    }
    PlantLegs(r, &p);
    return p;
  });
}

// Lying to drink: how far the forepaws reach out ahead and the hind paws tuck in, how far
// the body sinks.
const float kDrinkReach = 13.0f, kDrinkTuck = 2.0f, kDrinkDrop = 9.0f;

MdlClipDesc DrinkClip(const BearRig& r) {
  std::size_t n = r.rig.bones.size();
  Pose neutral(n), down(n);
  // Lying at the floe's front edge: the belly on the ice, the hind legs folded under it,
  // the forelegs stretched out in front with the paws flat and apart, and the head low
  // between them, reaching over the edge to the sea.
  const float drop = kDrinkDrop;
  down.root = B(1.0f, 0, -drop);
  down.rot[r.pelvis].y = -0.06f;
  down.rot[r.spine].y = -0.02f;
  down.rot[r.chest].y = -0.04f;
  down.rot[r.neck].y = -0.58f;
  // The muzzle points forward and down, not straight down: from the camera in front the
  // eyes, nose and mouth stay in view while the bear drinks.
  down.rot[r.head].y = 0.5f;
  PoseCurve c;
  c.Key(0, neutral);
  c.Key(0.14f, down);
  c.Key(0.8f, down);
  c.Key(0.96f, neutral);
  c.Key(1.0f, neutral);
  return MakeClip(r.rig, "drink", 20, 161, 1, [&, c](float t) {
    Pose p = c.At(t);
    p.root.z -= kStanceDrop;
    Breathe(r, t, 4, &p);
    float env = Window(t, 0.17f, 0.78f, 0.05f);
    float w = 2 * kPi * 12 * (t - 0.17f) / 0.61f;
    p.rot[r.head].y += 0.1f * env * std::sin(w);
    p.rot[r.neck].y += 0.04f * env * std::sin(w - 0.6f);
    // How far down the bear is: the forepaws slide forward as it lies down and back as it
    // gets up, the hind paws stay where they stand.
    float lie = Saturate(c.At(t).root.z / down.root.z);
    for (int s = 0; s < 2; ++s) {
      float k = s == 0 ? 1.f : -1.f;
      // Rolled out from the shoulder, so the two forepaws lie apart on either side of the
      // head and never merge with it or with each other; the paw rolls back to lie flat.
      // Rolled first, so the leg's solve still sets the paw down on the ice.
      p.rot[r.fl[s][0]].x += 0.15f * k * lie;
      // The forearm lies flat on the ice from the elbow to the paw (a forepaw set nearer
      // would fold the elbow down through the floe).
      Ik::Leg(r, r.fl[s], RestPaw(r, r.fl[s], B(kDrinkReach * lie, 0, 0)), true, &p);
      p.rot[r.fl[s][2]].x -= 0.15f * k * lie;
      // The hind paws slide a little forward under the folded thigh, so the shin lies on
      // the ice instead of pushing the knee down through it.
      Ik::Leg(r, r.hl[s], RestPaw(r, r.hl[s], B(kDrinkTuck * lie, 0, 0)), false, &p);
    }
    return p;
  });
}

MdlClipDesc WaveClip(const BearRig& r) {
  std::size_t n = r.rig.bones.size();
  Pose neutral(n), rear(n);
  rear.rot[r.pelvis].y = 0.5f;
  rear.root = V3(0, 0, 0.9f);
  rear.rot[r.spine].y = 0.1f;
  rear.rot[r.chest].y = 0.08f;
  // The rearing body tips the raised head back: neck and head bend forward again so the
  // face still looks toward the camera.
  rear.rot[r.neck].y = -0.42f;
  rear.rot[r.head].y = -0.1f;
  rear.rot[r.head].z = -0.1f;
  // Both forelegs held in front of the belly, the upper arm hanging, the forearm forward
  // from the elbow and the paw drooping from the wrist: left as they stand, the rearing
  // body swung them forward with their soles out, and hung low one read as a hind paw
  // kicking.
  for (int s = 0; s < 2; ++s) {
    rear.rot[r.fl[s][0]] = V3(0, -0.68f, 0);
    rear.rot[r.fl[s][1]] = V3(0, 1.2f, 0);
    rear.rot[r.fl[s][2]] = V3(0, -1.0f, 0);
  }
  Pose raise = rear;
  int up = r.fl[0][0], fore = r.fl[0][1], paw = r.fl[0][2];
  // The raised foreleg out to the side with the elbow bent and the forearm up, the paw's
  // pad toward the camera: a wave, not a stiff arm held up. The paw straight on from the
  // wrist, toes up and the pad open to the camera; tipped back it showed its sole from
  // above as a flat slab.
  raise.rot[up] = V3(1.15f, 1.0f, 0);
  raise.rot[fore] = V3(-0.8f, 0.45f, 0);
  raise.rot[paw] = V3(0, 0, 0);
  Pose hang = raise;  // the other foreleg as it was held rearing
  PoseCurve c;
  c.Key(0, neutral);
  c.Key(0.14f, rear);
  c.Key(0.24f, hang);
  c.Key(0.74f, hang);
  c.Key(0.84f, rear);
  c.Key(1.0f, neutral);
  return MakeClip(r.rig, "Weav", 20, 121, 1, [&, c](float t) {
    Pose p = c.At(t);
    p.root.z -= kStanceDrop;
    Breathe(r, t, 3, &p);
    float env = Window(t, 0.24f, 0.74f, 0.06f);
    float w = 2 * kPi * 5 * (t - 0.24f) / 0.5f;
    p.rot[up].x += 0.35f * env * std::sin(w);
    p.rot[fore].x += 0.25f * env * std::sin(w - 0.7f);
    // Front legs that are not raised stay planted outside the rearing part.
    float air = Window(t, 0.05f, 0.9f, 0.09f);
    for (int s = 0; s < 2; ++s) Ik::Leg(r, r.hl[s], RestPaw(r, r.hl[s]), false, &p);
    if (air < 1e-3f) {
      PlantLegs(r, &p, true, false);
    } else if (air < 0.999f) {
      Pose planted = p;
      PlantLegs(r, &planted, true, false);
      for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 3; ++k) {
          int b = r.fl[s][k];
          p.rot[b] = Lerp(planted.rot[b], p.rot[b], air);
        }
    }
    return p;
  });
}

// ---- Assembly ----

std::vector<MdlTextureDesc> Textures() {
  std::vector<MdlTextureDesc> t;
  for (int i = 0; i < kMaterials; ++i) {
    MdlTextureDesc s;
    s.name = kTextureNames[i];
    s.width = kTextureSizes[i][0];
    s.height = kTextureSizes[i][1];
    t.push_back(s);
  }
  return t;
}

// Planar coordinates for the small single-colour textures.
void PlainUv(Mesh* m, int material) {
  for (const Tri& t : m->tris) {
    if (t.material == material) {
      for (int id : {t.a, t.b, t.c}) {
        m->u[id] = Saturate(0.5f + m->pos[id].x * 0.05f);
        m->v[id] = Saturate(0.5f - m->pos[id].z * 0.02f);
      }
    }
  }
}

// Rotation whose local Z axis is `axis` (X and Y anywhere across it).
M3 AxisFrame(const V3& axis) {
  V3 z = Normalized(axis);
  V3 x = Normalized(Cross(V3(0, 0, 1), z));
  V3 y = Cross(z, x);
  M3 r;
  for (int i = 0; i < 3; ++i) {
    r.m[i][0] = (&x.x)[i];
    r.m[i][1] = (&y.x)[i];
    r.m[i][2] = (&z.x)[i];
  }
  return r;
}

// Small rounded ears set well back and low on the skull (tall ones on a lowered head make
// a mouse or a dog of it), cupped toward the front and turned a little outward, finer than the
// body's triangles could make them (from the front they would read as points).
Mesh EarsMesh(const BearRig& r) {
  SdfModel m;
  for (int s = 0; s < 2; ++s) {
    float k = s == 0 ? 1.f : -1.f;
    M3 tilt = AxisAngle(V3(1, 0, 0), 0.35f * k);
    m.Ellipsoid(B(23.9f, 3.3f * k, 26.8f), V3(0.62f, 1.08f, 1.0f), 0.4f, r.head, kFur, tilt);
    Primitive cup;
    cup.kind = Primitive::kEllipsoid;
    cup.a = B(24.4f, 3.42f * k, 27.05f);
    cup.radii = V3(0.34f, 0.7f, 0.64f);
    cup.rot = tilt;
    cup.blend = 0.25f;
    cup.subtract = true;
    cup.bone = r.head;
    cup.material = kFur;
    m.Add(cup);
  }
  V3 lo = B(26.0f, -6.0f, 24.5f), hi = B(22.0f, 6.0f, 30.0f);
  return Polygonise(m, V3(std::min(lo.x, hi.x), lo.y, lo.z), V3(std::max(lo.x, hi.x), hi.y, hi.z),
                    500, 0.05f);
}

// Eyes set where the snout meets the brow, turned well to the front so they read from the
// camera ahead: dark, slightly almond, with a small catch-light. Closed, a fur lid covers
// each and a dark lash line curves across it.
Mesh EyeMesh(const BearRig& r, const SdfModel& head, bool closed) {
  SdfModel m;
  std::vector<std::vector<V3>> lashes;
  const float radius = 1.02f;
  for (int s = 0; s < 2; ++s) {
    float k = s == 0 ? 1.f : -1.f;
    // Turned well forward, so with the head turned the far eye still shows past the snout.
    V3 dir = Normalized(B(0.9f, 0.6f * k, 0.45f));
    V3 surf = SnapToSurface(head, B(29.0f, 1.35f * k, 23.3f), dir);
    V3 eye = surf - dir * 0.32f;
    M3 frame = AxisFrame(dir);
    m.Ellipsoid(eye, V3(radius * 1.12f, radius * 0.92f, 0.5f), 0, r.head, kDark, frame);
    // A soft ridge of fur over each eye, its shadow a brow line that gives the face an
    // expression beyond two dots.
    {
      V3 up = frame * V3(0, 1, 0), across = frame * V3(1, 0, 0);
      // Low and soft: a taller ridge catches the light as a pale bar, a cartoon eyebrow.
      m.Ellipsoid(eye + up * (radius * 1.22f) + across * (0.15f * k) - dir * 0.35f,
                  V3(radius * 1.35f, 0.34f, 0.45f), 0, r.head, kFur, frame);
    }
    if (closed) {
      m.Ellipsoid(eye + dir * 0.05f, V3(radius * 1.25f, radius * 1.1f, 0.6f), 0.15f, r.head, kFur,
                  frame);
      // The lash line: a shallow downward curve across the lid.
      V3 across = frame * V3(1, 0, 0), up = frame * V3(0, 1, 0);
      std::vector<V3> inside, dirs;
      for (int i = 0; i <= 8; ++i) {
        float t = i / 8.0f * 2 - 1;
        inside.push_back(eye + across * (t * radius * 1.05f) + up * (-0.25f * (1 - t * t)) -
                         dir * 0.4f);
        dirs.push_back(dir);
      }
      lashes.push_back(inside);
      lashes.back() = SurfacePath(m, inside, dirs, 0.08f);
    } else {
      // Catch-light toward the sun's side and the top.
      V3 glint = eye + dir * 0.45f + (frame * V3(0, 1, 0)) * 0.3f + B(0, -0.2f * k, 0);
      m.Ellipsoid(glint, V3(0.22f, 0.22f, 0.22f), 0, r.head, kGlint);
    }
  }
  V3 lo = B(31.5f, -5.5f, 21.0f), hi = B(26.5f, 5.5f, 25.5f);
  Mesh mesh = Polygonise(m, V3(std::min(lo.x, hi.x), lo.y, lo.z),
                         V3(std::max(lo.x, hi.x), hi.y, hi.z), 800, 0.08f);
  for (const auto& lash : lashes) mesh.Append(TubeMesh(lash, 0.17f, r.head, kDark));
  mesh.Append(EarsMesh(r));
  AssignUv(&mesh);
  PlainUv(&mesh, kDark);
  PlainUv(&mesh, kGlint);
  return mesh;
}

// Outward normal of the solid at p.
V3 SurfaceNormal(const SdfModel& solid, const V3& p) {
  const float h = 0.05f;
  return Normalized(V3(solid.Distance(p + V3(h, 0, 0)) - solid.Distance(p - V3(h, 0, 0)),
                       solid.Distance(p + V3(0, h, 0)) - solid.Distance(p - V3(0, h, 0)),
                       solid.Distance(p + V3(0, 0, h)) - solid.Distance(p - V3(0, 0, h))));
}

// One station of a knitted band swept along a path: its centre line, the way out of the
// fur under it, the way across the band, and the band's half width and half thickness.
struct BandStation {
  V3 centre, out, across;
  float halfWidth, halfThick;
  float u;   // along the scarf, in texture space
  int bone;  // the bone of the fur under it
};

// A flat knitted band through the stations, built directly rather than polygonised: a
// soft rounded-rectangle section, so it reads as cloth lying on the fur, not as a tube.
// The texture runs along the band (u) and across it (v from vLo to vHi).
void SweepBand(const std::vector<BandStation>& st, bool closed, Mesh* m, float vLo = 0.0f,
               float vHi = 1.0f) {
  const int sides = 8;
  int first = static_cast<int>(m->pos.size());
  for (const BandStation& b : st) {
    for (int k = 0; k < sides; ++k) {
      float ang = 2 * kPi * (k + 0.5f) / sides;
      float c = std::cos(ang), sn = std::sin(ang);
      // A squarish section: flat top and bottom, rounded edges.
      float ec = (c < 0 ? -1.f : 1.f) * std::pow(std::fabs(c), 0.45f);
      float es = (sn < 0 ? -1.f : 1.f) * std::pow(std::fabs(sn), 0.45f);
      V3 p = b.centre + b.across * (b.halfWidth * ec) + b.out * (b.halfThick * es);
      V3 n = Normalized(b.across * (c / b.halfWidth) + b.out * (sn / b.halfThick) * 0.6f +
                        b.out * 0.25f);
      float v = Mix(vLo, vHi, 0.5f + 0.5f * ec);
      m->AddVertex(p, n, b.u, v, b.bone);
    }
  }
  int rings = static_cast<int>(st.size());
  auto at = [&](int i, int k) { return first + (i % rings) * sides + (k % sides); };
  auto tri = [&](int a, int b, int c) {
    V3 out = m->nrm[a] + m->nrm[b] + m->nrm[c];
    if (Dot(Cross(m->pos[b] - m->pos[a], m->pos[c] - m->pos[a]), out) < 0) std::swap(b, c);
    m->AddTri(a, b, c, kScarf);
  };
  int segs = closed ? rings : rings - 1;
  for (int i = 0; i < segs; ++i)
    for (int k = 0; k < sides; ++k) {
      tri(at(i, k), at(i + 1, k), at(i, k + 1));
      tri(at(i, k + 1), at(i + 1, k), at(i + 1, k + 1));
    }
  if (!closed)
    for (int e = 0; e < 2; ++e) {
      int i = e == 0 ? 0 : rings - 1;
      V3 c = st[i].centre;
      int centre =
          m->AddVertex(c, Normalized(st[i].out), st[i].u, 0.5f * (vLo + vHi), st[i].bone);
      for (int k = 0; k < sides; ++k) tri(centre, at(i, k), at(i, k + 1));
    }
}

// The scarf: a knitted band wound twice round the lower neck, the two turns crossing
// over the throat, lying flat on the fur and following it; knotted at the front on the
// bear's left, both ends hanging loose from it down the chest, so from any side and with the head up or down it reads as a scarf, not as a
// ring. Each part follows the fur it lies on, so it stays outside the body in every clip.
Mesh ScarfMesh(const BearRig& r, const SdfModel& body) {
  Mesh mesh;
  const V3 base = B(13.5f, 0, 26.5f), top = B(23, 0, 23.4f) + kHeadLift;
  const V3 axis = Normalized(top - base);
  const V3 side(0, 1, 0);
  const V3 down = Normalized(Cross(axis, side) * -1.0f);
  const V3 under = Dot(down, V3(0, 0, 1)) < 0 ? down : down * -1.0f;
  // Low on the neck, where it meets the shoulders: higher, with the head lowered to drink
  // the turns stood round the neck like a hoop behind the head.
  const V3 centre0 = base + (top - base) * 0.32f;
  const float left = -1.0f;  // the knot's side (+Y is the bear's right)
  // The two turns.
  const int n = 32;
  for (int turn = 0; turn < 2; ++turn) {
    std::vector<BandStation> st;
    for (int i = 0; i < n; ++i) {
      float ang = 2 * kPi * i / n;
      V3 dir = side * std::cos(ang) + under * std::sin(ang);
      // The inner turn lies low round the neck; the outer one winds across it, higher up
      // on the right and down over it on the left, so from either side and from above the
      // two turns show as a wrapped band, not as one even ring. A few soft folds.
      float inner = -0.6f + 0.15f * std::sin(3 * ang);
      float outerShift = 0.75f + 0.95f * std::cos(ang) + 0.15f * std::sin(3 * ang + 1.7f);
      // Over the nape the outer turn comes down onto the inner one, so the two read as
      // one wide band lying on the fur; apart there, the head lowered to drink showed them
      // from above as a double hoop standing behind the head.
      float nape = SmoothStep(0.75f, -0.05f, std::sin(ang));
      outerShift = Mix(outerShift, inner + 1.1f, nape);
      float shift = turn == 0 ? inner : outerShift;
      V3 c = centre0 + axis * shift;
      V3 surf = SnapToSurface(body, c, dir);
      V3 out = SurfaceNormal(body, surf);
      V3 across = Normalized(axis - out * Dot(axis, out));
      BandStation b;
      // A chunky knit: thick enough to stand off the fur as cloth with a rounded edge,
      // not a painted strap, from the camera ahead and from above alike.
      b.halfThick = turn == 0 ? 0.68f : 0.75f;
      // Knitted cloth bunches: the band's width and thickness wander a little.
      b.halfWidth = 1.3f + 0.12f * std::sin(5 * ang + turn) + 0.1f * std::sin(11 * ang + 2 * turn);
      b.halfThick *= 1.0f + 0.15f * std::sin(7 * ang + 3 * turn);
      // Over the nape and down the sides of the neck the cloth is pulled a little narrower
      // and thinner and sits down in the long fur, so with the head lowered toward the
      // camera the turns are no red lumps either side of the face and the band over the
      // nape does not rise above the neck's outline as a hoop; the two turns there make one
      // wide band, so half sunk it still shows as cloth, not as a thin tube into the neck.
      b.halfWidth *= 1.0f - 0.15f * nape;
      b.halfThick *= 1.0f - 0.3f * nape;
      // The outer turn lies on the inner one where they overlap.
      float overlap = SmoothStep(2.5f, 1.0f, std::fabs(outerShift - inner));
      float lift = 0.35f + (turn == 1 ? Mix(0.75f, 0.45f, nape) * overlap : 0.0f);
      b.centre = surf + out * (b.halfThick * 0.7f + lift - 0.4f - 0.9f * nape);
      b.out = out;
      b.across = across;
      b.u = 0.6f * (i + 0.5f) / n;
      b.bone = body.Nearest(surf).bone;
      st.push_back(b);
    }
    SweepBand(st, true, &mesh, turn == 0 ? 0.0f : 0.5f, turn == 0 ? 0.5f : 1.0f);
  }
  // The knot, at the front on the left, over both turns.
  V3 knotDir = Normalized(under * 0.8f + side * (0.6f * left));
  V3 knotSurf = SnapToSurface(body, centre0, knotDir);
  V3 knotOut = SurfaceNormal(body, knotSurf);
  V3 knot = knotSurf + knotOut * 1.5f;
  SdfModel k;
  k.Ellipsoid(knot, V3(1.7f, 1.8f, 1.45f), 0, r.neck, kScarf, AxisFrame(knotOut));
  k.Ellipsoid(knot + axis * 0.9f - knotOut * 0.3f, V3(1.1f, 1.3f, 1.0f), 0.6f, r.neck, kScarf,
              AxisFrame(knotOut));
  Mesh knotMesh = Polygonise(k, knot - V3(4, 4, 4), knot + V3(4, 4, 4), 220, 0.15f);
  for (std::size_t i = 0; i < knotMesh.pos.size(); ++i) {
    knotMesh.bone[i] = body.Nearest(knotSurf).bone;
    knotMesh.u[i] = 0.03f;
    knotMesh.v[i] = Saturate(0.5f + 0.3f * Dot(knotMesh.pos[i] - knot, axis));
  }
  mesh.Append(knotMesh);
  // The two ends: paths over the fur, each a list of points inside the body and the way
  // out of it, the band's width growing toward its fringed tip.
  struct End {
    std::vector<V3> inside, dirs;
    float lift0, lift1, w0, w1, u0, u1;
  };
  const float l = left;
  const End ends[] = {
      // Down the chest, lifting off it toward the tip; long enough that lying to drink it
      // still shows beside the neck, down onto the ice.
      {{B(16.5f, 3.0f * l, 22.5f), B(15.5f, 3.3f * l, 19.5f), B(15.0f, 3.6f * l, 16.8f),
        B(14.6f, 3.9f * l, 14.4f), B(14.3f, 4.1f * l, 12.4f), B(14.1f, 4.3f * l, 10.6f)},
       {B(1, 0.3f * l, 0), B(1, 0.32f * l, 0), B(1, 0.35f * l, 0), B(1, 0.35f * l, 0),
        B(1, 0.35f * l, 0), B(1, 0.35f * l, 0)},
       1.0f, 1.9f, 1.1f, 1.55f, 0.62f, 0.8f},
      // The second tail, from under the knot, shorter and a little farther out: the two
      // loose ends hang together from the knot rather than one lying over the shoulder
      // (raised or stretched, a leg pushed that one out as a spike off the shoulder).
      {{B(17.0f, 4.0f * l, 22.8f), B(16.2f, 4.7f * l, 20.2f), B(15.6f, 5.2f * l, 17.9f),
        B(15.2f, 5.5f * l, 16.0f), B(14.9f, 5.7f * l, 14.0f)},
       {B(1, 0.45f * l, 0), B(1, 0.5f * l, 0), B(1, 0.55f * l, 0), B(1, 0.55f * l, 0),
        B(1, 0.55f * l, 0)},
       1.1f, 1.7f, 1.0f, 1.35f, 0.84f, 1.0f},
  };
  for (const End& e : ends) {
    std::vector<V3> surf, outs;
    for (std::size_t i = 0; i < e.inside.size(); ++i) {
      V3 p = SnapToSurface(body, e.inside[i], e.dirs[i]);
      surf.push_back(p);
      outs.push_back(SurfaceNormal(body, p));
    }
    // Resampled finely along a smooth curve through the points.
    std::vector<BandStation> st;
    const int per = 3;
    int segs = static_cast<int>(surf.size()) - 1;
    for (int i = 0; i <= segs * per; ++i) {
      float t = float(i) / per;
      int a = std::min(static_cast<int>(t), segs - 1);
      float f = t - a;
      auto pt = [&](int j) { return surf[std::max(0, std::min(segs, j))]; };
      // Catmull-Rom through the surface points.
      V3 p0 = pt(a - 1), p1 = pt(a), p2 = pt(a + 1), p3 = pt(a + 2);
      V3 c = ((p1 * 2.0f) + (p2 - p0) * f + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * (f * f) +
              (p1 * 3.0f - p0 - p2 * 3.0f + p3) * (f * f * f)) *
             0.5f;
      float g = t / segs;
      V3 out = Normalized(Lerp(outs[a], outs[a + 1], f));
      V3 nextP = i < segs * per ? pt(a + 1) : c + (c - pt(a));
      V3 along = Normalized(i < segs * per ? (p2 - p1) : (p2 - p1));
      (void)nextP;
      V3 across = Normalized(Cross(out, along));
      BandStation b;
      b.halfThick = 0.42f;
      b.halfWidth = Mix(e.w0, e.w1, g);
      b.centre = c + out * Mix(e.lift0, e.lift1, g);
      b.out = out;
      b.across = across;
      b.u = Mix(e.u0, e.u1, g);
      // The end lies on the neck and the chest; where a foreleg's top is nearest it still
      // goes with the chest, so a lifted or stretched leg never carries the end off.
      b.bone = body.Nearest(c).bone;
      if (b.bone != r.neck && b.bone != r.head) b.bone = r.chest;
      st.push_back(b);
    }
    SweepBand(st, false, &mesh);
  }
  return mesh;
}

// The body with the head's parts set on its neck (they are sculpted low, see kHeadLift).
SdfModel WithHead(const SdfModel& body, SdfModel head) {
  SdfModel out = body;
  for (Primitive p : head.Primitives()) {
    p.a += kHeadLift;
    p.b += kHeadLift;
    out.Add(p);
  }
  return out;
}

// The bear's own light, as a brightness from 0 (deep shade) to 1 (full sun) for a point
// with the outward normal n on the solid: a low warm sun from the bear's left (the
// camera's right, the sky's sun side) and a little in front, wrapping round onto the
// front; a rim along the edges the camera sees on the sun side; a faint cool sky from
// above and a fill from the other side; darker where the fur is enclosed (between the
// legs, under the belly and chin).
const V3 kToSun = Normalized(V3(-0.2f, -0.9f, 0.38f));
const V3 kToCamera = Normalized(V3(-0.95f, 0, 0.3f));
const V3 kToFill = Normalized(V3(-0.5f, 0.8f, 0.25f));

float Brightness(const V3& p, const V3& n, const SdfModel& solid) {
  float enclosed = 0, weight = 0;
  for (int k = 1; k <= 4; ++k) {
    float h = 0.9f * k;
    float w = 1.0f / k;
    enclosed += w * Saturate((h - solid.Distance(p + n * h)) / h);
    weight += w;
  }
  enclosed /= weight;
  const float facing = Dot(n, kToSun);
  const float key = Saturate((facing + 0.4f) / 1.4f);
  const float edge = 1 - std::fabs(Dot(n, kToCamera));
  const float rim = edge * edge * edge * Saturate(facing + 0.4f);
  const float sky = 0.5f + 0.5f * n.z;
  // Full light only at the rim: the sunlit side keeps its roundness instead of one flat
  // white.
  // The cool fill from the other side and the front, as the ice gets: the shaded flank
  // stays round and light fur instead of a flat dun.
  const float fill = Saturate(Dot(n, kToFill));
  // A soft sheen where the fur turns toward both the sun and the camera, broad as on
  // hair rather than a spot as on plastic, and gone where the fur is enclosed.
  const float half = Saturate(Dot(n, Normalized(kToSun + kToCamera)));
  const float sheen = half * half * half * half * Saturate(facing * 2);
  const float b = (0.3f + 0.5f * key + 0.08f * sky + 0.14f * fill + 0.14f * sheen) *
                      (1 - 0.85f * enclosed) +
                  0.2f * rim;
  return Saturate(b);
}

// The model draw lights every vertex from straight above (the light travels along -Z of
// the model) and darkens only what faces away from it, by how far it faces away (lc, the
// normal's part along the light): the stored normals carry the brightness above instead.
// Each is the surface normal with its part along the bake direction replaced by the lc
// that gives that brightness, then turned so the bake direction becomes the draw's -Z. A
// bone that turns still turns its normals, so the shading moves with the body.
void BakeLight(Mesh* mesh, const SdfModel& solid) {
  const V3 sun = kToSun * -1.0f;  // the way the key light travels
  const V3 draw(0, 0, -1);
  V3 axis = Cross(sun, draw);
  M3 turn = AxisAngle(axis, std::acos(Clamp(Dot(sun, draw), -1, 1)));
  for (std::size_t i = 0; i < mesh->pos.size(); ++i) {
    V3 n = Normalized(mesh->nrm[i]);
    // The draw gives (32 + 192 (1 - lc)) / 255 of full light for lc in [0, 1].
    const float b = Brightness(mesh->pos[i], n, solid);
    const float lc = 1 - b;
    V3 across = n - sun * Dot(n, sun);
    mesh->nrm[i] = turn * (across * 0.6f + sun * lc);
  }
}

}  // namespace

V3 SnapToSurface(const SdfModel& model, const V3& inside, const V3& dir) {
  V3 d = Normalized(dir);
  float lo = 0, hi = 0.25f;
  while (model.Distance(inside + d * hi) < 0 && hi < 100) hi *= 1.5f;
  for (int i = 0; i < 40; ++i) {
    float mid = 0.5f * (lo + hi);
    (model.Distance(inside + d * mid) < 0 ? lo : hi) = mid;
  }
  return inside + d * (0.5f * (lo + hi));
}

BuiltModel BuildBear(PackWriter* out, const Mesh* floe) {
  BearRig r = MakeRig();
  if (floe)
    for (const Tri& t : floe->tris)
      if (t.material == 0) r.floeTop.push_back({floe->pos[t.a], floe->pos[t.b], floe->pos[t.c]});
  std::vector<MdlTextureDesc> textures = Textures();
  std::vector<int> skin = {0, 1, 2, 3, 4, 5};

  MdlModelDesc desc;
  desc.name = "bear_intro.mdl";
  desc.bones = r.rig.BoneDescs();
  desc.textures = textures;
  desc.skins = {{0, 1, 2, 3, 4, 5}};

  SdfModel body;
  AddBody(&body, r, 0.3f, 0.75f);
  Mesh bodyMesh = Polygonise(body, B(40, -14, -1.5f), B(-26, 14, 37), 2000, 0.6f);
  // The fur round each shoulder joint, outside the chest's core, goes with the shoulder's
  // half-turned bone (see BearRig), far enough round that the top of a leg raised to wave
  // runs on into the chest instead of folding against it in a jagged step.
  for (std::size_t i = 0; i < bodyMesh.pos.size(); ++i) {
    int& b = bodyMesh.bone[i];
    for (int s = 0; s < 2; ++s) {
      if (b != r.chest && b != r.fl[s][0]) continue;
      V3 d = bodyMesh.pos[i] - r.rig.bones[r.fl[s][0]].rest;
      float k = s == 0 ? 1.f : -1.f;
      if (Length(d) < 9.0f && bodyMesh.pos[i].y * k > 2.0f && d.z > -6.0f) b = r.shoulder[s];
    }
    for (int s = 0; s < 2; ++s)
      if ((b == r.fl[s][0] || b == r.fl[s][1]) &&
          Length(bodyMesh.pos[i] - r.rig.bones[r.fl[s][1]].rest) < 4.5f)
        b = r.elbow[s];
  }
  // Every part is lit against the whole bear, head and snout included, so the shading
  // matches where the parts meet (the back of the head especially).
  SdfModel closedMuzzle;
  AddMuzzle(&closedMuzzle, r, Muzzle::kClosed);
  const SdfModel lit = WithHead(body, closedMuzzle);
  AssignUv(&bodyMesh);
  BakeLight(&bodyMesh, lit);
  // The forelegs' light turns with the chest, not with the leg: the draw lights a normal
  // by its part along one fixed direction, and a leg turned far (raised to wave) carries
  // the baked brightness off it, its fur half to flat white and half to shade. Held to the
  // chest, the leg keeps the round shading of the fur it was baked with.
  std::map<int, int> legLight;
  for (int s = 0; s < 2; ++s) {
    for (int k = 0; k < 3; ++k) legLight[r.fl[s][k]] = r.chest;
    legLight[r.shoulder[s]] = r.chest;
    legLight[r.elbow[s]] = r.chest;
  }
  desc.bodyParts.push_back(
      {"body", {MakeSubmodel("body", bodyMesh, r.rig, skin, textures, legLight)}});

  // The bear's body-part windows run every schedule 0 -> 1 -> 2 and end on 2: choice 0 is
  // the face the opening starts with, 1 the action face (the yawn, the blink, the mouth
  // open while drinking), 2 the face the bear rests with.
  MdlBodyPartDesc muzzle{"muzzle", {}};
  SdfModel closedHead;
  for (Muzzle kind : {Muzzle::kClosed, Muzzle::kOpen}) {
    SdfModel m;
    AddMuzzle(&m, r, kind);
    if (kind == Muzzle::kClosed) closedHead = m;
    Mesh mesh = Polygonise(m, B(38.0f, -6.5f, 14), B(24.5f, 6.5f, 28), 1300, 0.15f);
    // At the cut the solid's normals turn to face backward and the rim would shade dark:
    // there the skull's own normals carry on, so the join does not show as a line.
    SdfModel whole;
    AddMuzzle(&whole, r, kind, false);
    for (std::size_t i = 0; i < mesh.pos.size(); ++i)
      if (-mesh.pos[i].x < 26.0f) mesh.nrm[i] = SurfaceNormal(whole, mesh.pos[i]);
    PaintNose(&mesh);
    // A wet shine on the top of the nose toward the sun: a black nose without one is a
    // flat hole in the face.
    {
      V3 dir = Normalized(B(0.55f, 0.35f, 0.8f));
      V3 surf = SnapToSurface(m, B(36.0f, 0, 21.4f), dir);
      SdfModel shine;
      shine.Ellipsoid(surf + dir * 0.2f, V3(0.45f, 0.3f, 0.22f), 0, r.head, kGlint,
                      AxisFrame(dir));
      mesh.Append(Polygonise(shine, surf - V3(1.5f, 1.5f, 1.5f), surf + V3(1.5f, 1.5f, 1.5f),
                             80, 0.05f));
    }
    mesh.Append(LipLines(m, r, kind));
    // Lifted first, then textured where it sits, as the body's skull is, so the fur runs
    // on across the join at the back of the head. The small dark, mouth and tongue
    // pictures are near flat, so they take the same coordinates (a vertex shared with the
    // fur keeps one pair).
    Lift(&mesh);
    AssignUv(&mesh);
    const SdfModel litHead = WithHead(body, m);
    BakeLight(&mesh, litHead);
    muzzle.submodels.push_back(MakeSubmodel(kind == Muzzle::kClosed ? "closed" : "open", mesh,
                                            r.rig, skin, textures));
  }
  muzzle.submodels.push_back(muzzle.submodels[0]);  // closed, open, closed
  desc.bodyParts.push_back(muzzle);

  MdlBodyPartDesc eyes{"eyes", {}};
  Mesh openEyes = EyeMesh(r, closedHead, false), closedEyes = EyeMesh(r, closedHead, true);
  for (Mesh* e : {&openEyes, &closedEyes}) {
    Lift(e);
    AssignUv(e);
    PlainUv(e, kDark);
    PlainUv(e, kGlint);
    BakeLight(e, lit);
  }
  MdlSubmodelDesc open = MakeSubmodel("open", openEyes, r.rig, skin, textures);
  eyes.submodels = {open, MakeSubmodel("closed", closedEyes, r.rig, skin, textures), open};
  desc.bodyParts.push_back(eyes);

  MdlBodyPartDesc accessory{"accessory", {}};
  accessory.submodels.push_back(MdlSubmodelDesc{"none", {}, {}, {}, {}, {}});
  Mesh scarf = ScarfMesh(r, body);
  BakeLight(&scarf, lit);
  accessory.submodels.push_back(MakeSubmodel("scarf", scarf, r.rig, skin, textures));
  desc.bodyParts.push_back(accessory);

  // The paws: their own part, so they get triangles of their own; one choice, always shown.
  Mesh paws = PawsMesh(r);
  const std::vector<float> clawU = paws.u, clawV = paws.v;
  AssignUv(&paws);
  PlainUv(&paws, kDark);
  for (Tri& t : paws.tris) {
    if (t.material == kClaw) {
      t.material = kDark;
      for (int id : {t.a, t.b, t.c}) paws.u[id] = clawU[id], paws.v[id] = clawV[id];
    }
    if (t.material == kPad) {
      t.material = kDark;
      for (int id : {t.a, t.b, t.c}) paws.u[id] = 0.5f, paws.v[id] = kPadRows;
    }
  }
  BakeLight(&paws, lit);
  desc.bodyParts.push_back(
      {"paws", {MakeSubmodel("paws", paws, r.rig, skin, textures, legLight)}});

  desc.clips = {IdleClip(r), Act1Clip(r), ShakeClip(r), DrinkClip(r), WaveClip(r)};
  for (MdlClipDesc& clip : desc.clips)
    for (std::vector<Channels>& row : clip.frames)
      for (int s = 0; s < 2; ++s)
        for (int c = 3; c < 6; ++c) {
          // Half of the leg's turn taken the short way round: the leg's solve may leave a
          // whole turn in an angle, which is nothing to the leg but half of it flips the
          // helper over (and its light with it).
          row[r.shoulder[s]][c] = 0.5f * std::remainder(row[r.fl[s][0]][c], 2 * kPi);
          row[r.elbow[s]][c] = 0.5f * std::remainder(row[r.fl[s][1]][c], 2 * kPi);
        }

  out->Model("model", desc);
  out->Tga("model/bear_fur.tga", FurTexture());
  out->Tga("model/bear_dark.tga", DarkTexture());
  out->Tga("model/bear_mouth.tga",
           FlatTexture(16, V3(0.36f, 0.11f, 0.13f), V3(0.5f, 0.2f, 0.22f), 22));
  out->Tga("model/bear_tongue.tga",
           FlatTexture(16, V3(0.85f, 0.45f, 0.5f), V3(0.95f, 0.58f, 0.62f), 23));
  out->Tga("model/bear_scarf.tga", ScarfTexture());
  out->Tga("model/bear_glint.tga",
           FlatTexture(16, V3(0.93f, 0.95f, 0.98f), V3(0.98f, 0.99f, 1.0f), 24));
  return {desc, r.rig};
}

}  // namespace kv::assetgen
