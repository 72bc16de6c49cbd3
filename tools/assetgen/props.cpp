// The vehicles as text X files with their textures (in "xfiles"); the ice comes from
// ice.h and the sky from sky.h.
//
// The vehicles are lofts, boxes, cylinders and (the helicopter's cabin) a polygonised
// distance field, coloured per face.
// Depends on mesh.h, shapes.h, noise.h and the PackWriter.
#include "props.h"

#include <cmath>
#include <map>
#include <tuple>

#include "font.h"
#include "ice.h"
#include "noise.h"
#include "shapes.h"
#include "sky.h"

namespace kv::assetgen {

namespace {
const float kTurnC = std::cos(3.14f), kTurnS = std::sin(3.14f);
}

V3 LoaderTurn(const V3& p) {
  return V3(p.x * kTurnC - p.z * kTurnS, p.y, p.x * kTurnS + p.z * kTurnC);
}

namespace {

V3 UnTurn(const V3& p) {
  return V3(p.x * kTurnC + p.z * kTurnS, p.y, -p.x * kTurnS + p.z * kTurnC);
}

}  // namespace

Mesh ToFile(const Mesh& m) {
  Mesh out = m;
  for (V3& p : out.pos) p = UnTurn(p);
  for (V3& n : out.nrm) n = UnTurn(n);
  return out;
}

namespace {

// ---- Vehicles ----

Canvas PaintTexture(const V3& a, const V3& b, float scale, std::uint32_t seed) {
  Canvas c(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      float n = 0.5f + 0.5f * Fbm2(x / 8.0f, y / 8.0f, 4, 4, 2, 0.5f, seed);
      V3 col = Lerp(a, b, n * scale);
      c.At(x, y) = {col.x, col.y, col.z, 1};
    }
  return c;
}

Canvas GlassTexture() {
  Canvas c(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      float t = (x + y) / 62.0f;
      float streak = SmoothStep(0.08f, 0.0f, std::fabs(std::fmod(t * 3, 1.0f) - 0.5f));
      V3 col = Lerp(V3(0.16f, 0.22f, 0.30f), V3(0.45f, 0.55f, 0.65f), 0.35f * t + 0.4f * streak);
      c.At(x, y) = {col.x, col.y, col.z, 1};
    }
  return c;
}

enum PlaneMat { kWhite, kRed, kGlass, kDark };

// The plane is designed at its old size and grown by this much about the propeller's hub.
constexpr float kPlaneGrowth = 1.2f;

// A rounded-box section with ring points at fixed heights (so paint bands follow rows).
std::vector<V3> Section(float z, float cy, float w, float h) {
  static const float hs[] = {-1, -0.8f, -0.5f, -0.25f, -0.05f, 0.3f, 0.62f, 0.88f, 1};
  std::vector<V3> ring;
  auto width = [&](float t) {
    return w * std::pow(std::max(0.0f, 1 - std::pow(std::fabs(t), 2.5f)), 0.4f);
  };
  for (float t : hs) ring.push_back(V3(width(t), cy + t * h, z));  // right side, upward
  for (int i = 7; i >= 1; --i)
    ring.push_back(V3(-width(hs[i]), cy + hs[i] * h, z));  // left, downward
  return ring;
}

// Which part of the plane a triangle belongs to, for the livery's mapping.
enum PlanePart { kFuselagePart, kWingPart, kTailplanePart, kPlainPart };

struct PlaneMesh {
  Mesh mesh;
  std::vector<int> part;  // per triangle
};

// Fuselage stations from the tail (z -19.2) to the cowling front (z +6.6): centre height,
// half width and half height.
struct Station {
  float z, cy, w, h;
};
const Station kStations[] = {
    {-19.2f, 1.6f, 0.25f, 0.45f}, {-16, 1.3f, 0.55f, 0.9f},   {-11, 0.9f, 1.0f, 1.6f},
    {-6, 0.7f, 1.5f, 2.2f},       {-3, 0.7f, 1.75f, 2.35f},   {1.6f, 0.7f, 1.8f, 2.35f},
    {3.6f, 0.1f, 1.75f, 1.9f},    {5.2f, -0.2f, 1.6f, 1.55f}, {6.6f, -0.3f, 1.2f, 1.1f}};
constexpr float kTailZ = -19.2f, kNoseZ = 6.6f;

// The section's centre height and half height at z, as the loft runs between stations.
void SectionAt(float z, float* cy, float* h) {
  const int n = sizeof kStations / sizeof kStations[0];
  int i = 0;
  while (i + 2 < n && z > kStations[i + 1].z) ++i;
  float t = Saturate((z - kStations[i].z) / (kStations[i + 1].z - kStations[i].z));
  *cy = Mix(kStations[i].cy, kStations[i + 1].cy, t);
  *h = Mix(kStations[i].h, kStations[i + 1].h, t);
}

// The wing: span 36, chord from z 1.7 (leading edge) to -3.3, its middle rising with the
// dihedral; the tailplane's chord from z -16.6 to -19.2.
constexpr float kWingSpan = 18, kWingLead = 1.7f, kWingTrail = -3.3f;
constexpr float kTailLead = -16.6f, kTailTrail = -19.2f, kTailSpan = 5.6f;
float WingMiddle(float x) { return 3.25f + 0.012f * std::fabs(x); }

PlaneMesh Cessna() {
  PlaneMesh out;
  Mesh& m = out.mesh;
  auto tag = [&](int part) { out.part.resize(m.tris.size(), part); };
  const Station* st = kStations;
  std::vector<std::vector<V3>> rings;
  for (const Station& s : kStations) rings.push_back(Section(s.z, s.cy, s.w, s.h));
  const float hs[] = {-1, -0.8f, -0.5f, -0.25f, -0.05f, 0.3f, 0.62f, 0.88f, 1};
  AddLoft(&m, rings, true, true, [&](int i, int j) {
    // Ring point j to j + 1: right side j 0..7 going up, left side 8..15 going down.
    float t0, t1;
    if (j < 8) {
      t0 = hs[j];
      t1 = hs[j + 1];
    } else {
      int k0 = 8 - (j - 8) - 1 + 1, k1 = k0 - 1;
      t0 = hs[std::min(k0, 8)];
      t1 = hs[std::max(k1, 0)];
      if (j == 15) t1 = -1;
    }
    float mid = 0.5f * (t0 + t1);
    float z = 0.5f * (st[i].z + st[i + 1].z);
    // The cheat line, door and registration are in the white paint's picture.
    if (mid > 0.3f && mid < 0.88f && z > -6 && z < 1.6f) return kGlass;  // side windows
    if (mid > 0.3f && z > 1.6f && z < 3.6f) return kGlass;               // windshield
    return kWhite;
  });
  tag(kFuselagePart);
  // High wing on top of the cabin, red tips.
  {
    std::vector<std::vector<V3>> wing;
    const int segs = 12;
    for (int i = 0; i <= 16; ++i) {
      float x = -18 + 36.0f * i / 16;
      std::vector<V3> ring;
      for (int j = 0; j < segs; ++j) {
        float a = 2 * kPi * j / segs;
        ring.push_back(V3(x, WingMiddle(x) + std::cos(a) * 0.46f + 0.14f * std::sin(a),
                          -0.8f + std::sin(a) * 2.5f));
      }
      wing.push_back(ring);
    }
    AddLoft(&m, wing, true, true, [](int i, int) { return (i == 0 || i == 15) ? kRed : kWhite; });
    tag(kWingPart);
  }
  // Wing struts, tail surfaces, fin with a red top.
  for (float k : {1.f, -1.f}) {
    AddCylinder(&m, V3(1.5f * k, -1.1f, -0.6f), V3(8.5f * k, 3.0f, -0.9f), 0.27f, 0.24f, 6, kWhite);
    // Main gear legs and wheels.
    AddCylinder(&m, V3(1.4f * k, -1.5f, -0.6f), V3(3.6f * k, -3.9f, -0.8f), 0.24f, 0.22f, 6,
                kWhite);
    AddCylinder(&m, V3(3.3f * k, -4.2f, -0.8f), V3(4.1f * k, -4.2f, -0.8f), 0.8f, 0.8f, 12, kDark);
    AddBox(&m, V3(3.7f * k, -3.9f, -0.8f), V3(0.5f, 0.5f, 1.1f), kRed);  // wheel fairings
  }
  AddCylinder(&m, V3(0, -1.4f, 4.6f), V3(0, -3.9f, 4.7f), 0.12f, 0.12f, 6, kWhite);
  AddCylinder(&m, V3(-0.35f, -4.2f, 4.7f), V3(0.35f, -4.2f, 4.7f), 0.65f, 0.65f, 12, kDark);
  tag(kPlainPart);
  AddBox(&m, V3(0, 1.7f, -17.9f), V3(5.6f, 0.12f, 1.3f), kWhite);
  tag(kTailplanePart);
  M3 sweep = AxisAngle(V3(1, 0, 0), -0.5f);
  AddBox(&m, V3(0, 3.7f, -17.6f), V3(0.12f, 2.2f, 1.3f), kWhite, sweep);
  AddBox(&m, V3(0, 5.6f, -18.6f), V3(0.13f, 0.45f, 1.0f), kRed, sweep);
  // Spinner behind the propeller.
  AddCylinder(&m, V3(0, -0.4f, 6.55f), V3(0, -0.4f, 7.4f), 0.55f, 0.05f, 12, kRed);
  // Grown about the propeller's hub (which the flight places 55 ahead and 3 below the
  // body at scale 8), so the plane reads as more than a line of wing against the sky.
  tag(kPlainPart);
  return out;
}

// The propeller's hub, which the flight places 55 ahead and 3 below the body at scale 8:
// the plane is grown about it.
const V3 kPlaneHub(0, -3.0f / 8, 55.0f / 8);

// ---- The plane's livery ----
// The white paint's picture: the fuselage's right side (rows 0 to 127 of 512) and left
// side (128 to 255), each along its length; the wing's top (256 to 383) and underside (384
// to 511) over the first 7/8 of the width, span across and chord down from the leading
// edge; beside them the cowling's front (top), the tailplane (both faces) and plain paint
// for the struts, gear, fin and tail cone. White with a red cheat line sweeping up toward the tail (the
// red of the wingtips), a thin maroon line under it, grey panel seams, a door, cowling
// louvres and air inlets, and the registration on the tail cone and under the left wing.
constexpr int kLiverySize = 512;
constexpr float kWingU = 0.875f;
const char* const kRegistration = "KV-ARA";
const V3 kPlaneRed(0.76f, 0.09f, 0.08f);

enum LiveryRegion { kRightSide, kLeftSide, kWingTop, kWingBottom, kCowlFront, kPlain };

// Texture coordinates of a point of the plane (design axes, before growth) on a triangle of
// the given part whose normal is n.
void PlaneUv(int part, const V3& p, const V3& n, const V3& centroid, float* u, float* v) {
  auto wing = [&](float chord, bool top) {
    *u = (p.x + kWingSpan) / (2 * kWingSpan) * kWingU;
    *v = (top ? 0.5f : 0.75f) + Saturate(chord) * 0.25f;
  };
  if (part == kFuselagePart) {
    if (centroid.z > kNoseZ - 0.05f && n.z > 0.7f) {  // the cowling's front face
      *u = kWingU + Saturate((p.x + 1.3f) / 2.6f) * (1 - kWingU);
      *v = 0.5f + Saturate((0.9f - p.y) / 2.4f) * 0.25f;
      return;
    }
    if (centroid.z < kTailZ + 0.05f && n.z < -0.7f) {  // the tail cone's end
      *u = 0.94f, *v = 0.875f;
      return;
    }
    float cy, h;
    SectionAt(p.z, &cy, &h);
    float t = Clamp((p.y - cy) / h, -1, 1);
    float along = Saturate((p.z - kTailZ) / (kNoseZ - kTailZ));
    bool right = centroid.x >= 0;
    *u = right ? along : 1 - along;
    *v = (right ? 0 : 0.25f) + (1 - t) / 2 * 0.25f;
  } else if (part == kWingPart) {
    wing((kWingLead - p.z) / (kWingLead - kWingTrail), centroid.y >= WingMiddle(centroid.x));
  } else if (part == kTailplanePart) {
    *u = kWingU + Saturate((p.x + kTailSpan) / (2 * kTailSpan)) * (1 - kWingU);
    *v = 0.75f + Saturate((kTailLead - p.z) / (kTailLead - kTailTrail)) * 0.125f;
  } else {
    *u = 0.94f, *v = 0.875f;
  }
}

// Letters in world units: a mask of the registration, sampled by position.
struct Lettering {
  Canvas mask{1, 1};
  float x0 = 0, y0 = 0, scale = 1;  // world point of the mask's top left, texels a unit
  float At(float wx, float wy) const {
    float fx = (wx - x0) * scale - 0.5f, fy = (y0 - wy) * scale - 0.5f;
    int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    float ax = fx - ix, ay = fy - iy;
    auto a = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= mask.Width() || y >= mask.Height()) return 0.0f;
      return mask.At(x, y).a;
    };
    return Mix(Mix(a(ix, iy), a(ix + 1, iy), ax), Mix(a(ix, iy + 1), a(ix + 1, iy + 1), ax), ay);
  }
};

// The registration `capHeight` units tall, starting at world x0 with its baseline at y.
Lettering Letters(const std::string& fontPath, float x0, float baseline, float capHeight) {
  Lettering l;
  l.scale = 48;
  const float px = capHeight * l.scale / 0.73f;  // the face's capitals are 0.73 of its size
  const float width = MeasureText(fontPath, kRegistration, px);
  const int w = static_cast<int>(width) + 8, h = static_cast<int>(capHeight * l.scale) + 8;
  l.mask = Canvas(w, h);
  l.mask.Fill({0, 0, 0, 0});
  DrawText(&l.mask, fontPath, kRegistration, px, 4, h - 4.0f, {1, 1, 1, 1});
  l.x0 = x0 - 4 / l.scale;
  l.y0 = baseline + (h - 4) / l.scale;
  return l;
}

float Line(float d, float width) { return SmoothStep(width, width * 0.4f, std::fabs(d)); }

Canvas PlaneLivery(const std::string& fontPath) {
  const int n = kLiverySize;
  Canvas c(n, n);
  const V3 white(0.95f, 0.95f, 0.96f), seam(0.62f, 0.64f, 0.68f), maroon(0.42f, 0.05f, 0.07f);
  const V3 ink(0.10f, 0.12f, 0.20f), inlet(0.08f, 0.08f, 0.09f);
  // On the tail cone above the cheat line; under the left wing, read from below (nose up).
  const float sideLength = MeasureText(fontPath, kRegistration, 100) / 100 / 0.73f * 0.85f;
  const Lettering side = Letters(fontPath, -8.2f - sideLength, 1.35f, 0.85f);
  const Lettering under = Letters(fontPath, 0, 0, 2.3f);
  const float underLength = (under.mask.Width() - 8) / under.scale;
  const float len = kNoseZ - kTailZ;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float fu = (x + 0.5f) / n, fv = (y + 0.5f) / n;
      float grain = 0.012f * Fbm2(fu * 16, fv * 16, 16, 16, 2, 0.5f, 81);
      V3 col = white;
      if (fv < 0.5f) {
        // A side of the fuselage: along it (tail to nose), and t (belly -1 to top 1).
        bool right = fv < 0.25f;
        float along = right ? fu : 1 - fu;
        float z = kTailZ + along * len;
        float t = 1 - 2 * (fv - (right ? 0 : 0.25f)) / 0.25f;
        float cy, h;
        SectionAt(z, &cy, &h);
        float wy = cy + t * h;
        float dz = 1.0f / n * len;  // a texel along, in units
        float dt = 8.0f / n;        // a texel up, in t
        // Seams: round the cabin's back, the firewall and the cowling's front.
        float seams = 0;
        for (float sz : {-11.0f, -6.2f, 3.6f, 5.5f}) seams = std::max(seams, Line(z - sz, 1.2f * dz));
        // The door below the side window, and its handle.
        bool inDoorZ = z > -2.4f && z < 1.2f, inDoorT = t > -0.55f && t < 0.32f;
        if (inDoorT) seams = std::max({seams, Line(z + 2.4f, 1.2f * dz), Line(z - 1.2f, 1.2f * dz)});
        if (inDoorZ) seams = std::max(seams, Line(t + 0.55f, 1.2f * dt));
        if (z > 0.3f && z < 0.8f && std::fabs(t + 0.33f) < 1.5f * dt) seams = 1.6f;
        // Cowling louvres: short slanted slots low on its side.
        if (z > 3.9f && z < 5.1f && t > -0.75f && t < -0.45f) {
          float k = std::fmod((z - 3.9f) * 4.0f + 10, 1.0f);
          seams = std::max(seams, 1.6f * Line(k - 0.5f, 0.12f));
        }
        col = Lerp(col, seam, Saturate(seams) * 0.55f + (seams > 1.5f ? 0.4f : 0));
        // The cheat line sweeps up from the cowling toward the tail, with a maroon pinline.
        float centre = Mix(-0.22f, 0.02f, SmoothStep(kNoseZ, kTailZ, z));
        col = Lerp(col, kPlaneRed, Line(t - centre, 0.1f + 0.5f * dt));
        col = Lerp(col, maroon, Line(t - (centre - 0.165f), 0.025f + 0.5f * dt));
        // The registration (world letters, read the right way round from either side).
        float letterZ = right ? z : (-8.2f - sideLength) + (-8.2f - z);
        col = Lerp(col, ink, side.At(letterZ, wy));
      } else if (fu < kWingU) {
        // The wing: span across, chord down; its top or its underside.
        bool top = fv < 0.75f;
        float wx = fu / kWingU * 2 * kWingSpan - kWingSpan;
        float chord = (fv - (top ? 0.5f : 0.75f)) / 0.25f;
        float dx = 2 * kWingSpan / (kWingU * n), dc = 4.0f / n;
        float ax = std::fabs(wx);
        float seams = 0;
        // The flaps' and ailerons' hinge line and their ends; faint ribs between.
        if (ax > 1.4f && ax < 15.7f) seams = std::max(seams, Line(chord - 0.74f, 1.2f * dc));
        if (chord > 0.74f)
          for (float e : {1.4f, 9.6f, 15.7f}) seams = std::max(seams, Line(ax - e, 1.2f * dx));
        float rib = std::fmod(ax + 100, 1.5f) - 0.75f;
        seams = std::max(seams, 0.35f * Line(rib, dx));
        // Fuel caps on top near the roots.
        if (top) {
          float fx = ax - 2.8f, fc = (chord - 0.3f) * 5.0f;
          if (fx * fx + fc * fc < 0.09f) seams = 1.6f;
        }
        col = Lerp(col, seam, Saturate(seams) * 0.55f + (seams > 1.5f ? 0.4f : 0));
        if (!top && wx < 0) {
          // Under the left wing, read from below with the letters' tops to the leading
          // edge: along the span toward the right wing's side, chord downward.
          float lx = -1.5f - wx - (15.0f - 1.5f - underLength) / 2;
          float ly = (0.5f - chord) * (kWingLead - kWingTrail) + 1.3f;
          col = Lerp(col, ink, under.At(lx, ly));
        }
      } else if (fv >= 0.75f && fv < 0.875f) {
        // The tailplane: its elevator's hinge line.
        float chord = (fv - 0.75f) / 0.125f;
        float wx = (fu - kWingU) / (1 - kWingU) * 2 * kTailSpan - kTailSpan;
        float seams = std::fabs(wx) > 0.5f ? Line(chord - 0.6f, 8.0f / n * 1.2f) : 0;
        col = Lerp(col, seam, seams * 0.55f);
      } else if (fv < 0.75f) {
        // The cowling's front: two slot inlets level with the spinner, on either side of it
        // (round ones above it read as a face), and a shallow cooling slot below.
        float wx = (fu - kWingU) / (1 - kWingU) * 2.6f - 1.3f;
        float wy = 0.9f - (fv - 0.5f) / 0.25f * 2.4f;
        float inlets = 0;
        for (float k : {-1.f, 1.f}) {
          float ex = (wx - 0.8f * k) / 0.3f, ey = (wy + 0.4f) / 0.13f;
          inlets = std::max(inlets, SmoothStep(1.1f, 0.9f, std::sqrt(ex * ex + ey * ey)));
        }
        float slot = SmoothStep(0.5f, 0.42f, std::fabs(wx)) * SmoothStep(0.1f, 0.06f, std::fabs(wy + 1.1f));
        col = Lerp(col, inlet, 0.85f * std::max(inlets, 0.6f * slot));
      }
      col = col * (1 + grain);
      c.At(x, y) = {col.x, col.y, col.z, 1};
    }
  return c;
}

// Faces meeting at a corner at less than this angle (about 63 degrees) shade smoothly
// across it, so the fuselage, the wing and the struts read round; the caps, the boxes'
// edges and the wing's tips keep a crisp edge.
constexpr float kPlaneCreaseCos = 0.45f;

// The loader shades smooth across every corner that shares a position. So at each corner
// of this unwelded mesh the faces within the crease angle of each other keep the position,
// and each further group (across a crease) takes it moved by a hair along its own normal,
// far below a pixel at any distance the plane is seen from.
void SplitCreases(Mesh* m) {
  std::vector<V3> face(m->tris.size());
  for (std::size_t i = 0; i < m->tris.size(); ++i) {
    const Tri& t = m->tris[i];
    face[i] = Normalized(Cross(m->pos[t.b] - m->pos[t.a], m->pos[t.c] - m->pos[t.a]));
  }
  std::map<std::tuple<float, float, float>, std::vector<int>> at;  // corners at a point
  for (const Tri& t : m->tris)
    for (int k : {t.a, t.b, t.c}) at[std::make_tuple(m->pos[k].x, m->pos[k].y, m->pos[k].z)].push_back(k);
  std::vector<int> faceOf(m->pos.size());
  for (std::size_t i = 0; i < m->tris.size(); ++i)
    for (int k : {m->tris[i].a, m->tris[i].b, m->tris[i].c}) faceOf[k] = static_cast<int>(i);
  for (auto& entry : at) {
    std::vector<V3> sums;
    std::vector<std::vector<int>> groups;
    for (int k : entry.second) {
      const V3& n = face[faceOf[k]];
      std::size_t g = 0;
      while (g < sums.size() && Dot(Normalized(sums[g]), n) <= kPlaneCreaseCos) ++g;
      if (g == sums.size()) {
        sums.push_back(V3(0, 0, 0));
        groups.emplace_back();
      }
      sums[g] += n;
      groups[g].push_back(k);
    }
    for (std::size_t g = 0; g < groups.size(); ++g)
      for (int k : groups[g]) {
        m->nrm[k] = Normalized(sums[g]);
        if (g > 0) m->pos[k] += Normalized(sums[g]) * (0.0001f * float(g));
      }
  }
}

// The plane as written: unwelded, painted by part, shaded round within the crease angle,
// grown about the propeller's hub (so it reads as more than a line of wing against the sky).
Mesh PlaneModel() {
  PlaneMesh built = Cessna();
  Mesh m = built.mesh.Unwelded();
  for (std::size_t i = 0; i < m.tris.size(); ++i) {
    const Tri& t = m.tris[i];
    V3 n = Normalized(Cross(m.pos[t.b] - m.pos[t.a], m.pos[t.c] - m.pos[t.a]));
    V3 centroid = (m.pos[t.a] + m.pos[t.b] + m.pos[t.c]) / 3.0f;
    for (int k : {t.a, t.b, t.c}) PlaneUv(built.part[i], m.pos[k], n, centroid, &m.u[k], &m.v[k]);
  }
  for (V3& p : m.pos) p = kPlaneHub + (p - kPlaneHub) * kPlaneGrowth;
  SplitCreases(&m);
  return m;
}

Mesh Propeller() {
  Mesh m;
  // The propeller's blurred disc in the XY plane, centred on the origin, spinning about Z.
  SpinDisc d;
  d.centre = V3(0, 0, 0);
  d.axis = V3(0, 0, -1);
  d.inner = 0.4f * kPlaneGrowth;
  d.outer = 3.2f * kPlaneGrowth;
  // Two blurred blades fanning back toward the tips, with no ring round the tips' path
  // (a thin rim reads as a drawn outline, not as blur). Each blade's fan spans a quarter
  // turn, set so that between them they reach all four ways and the disc stays round.
  d.rings = 0;
  d.segments = 36;
  d.streaks = {1.45f, 4.66f};
  d.streakWidth = 0.12f;
  d.fan = 5;
  d.material = 1;
  AddSpinDisc(&m, d);
  AddCylinder(&m, V3(0, 0, -0.25f), V3(0, 0, 0.25f), 0.42f, 0.42f, 10, 0);
  return m;
}

enum HeliMat { kHBody, kHWhite, kHDark, kHBlur };

// The helicopter is designed at its old size and grown by this much about the hub.
constexpr float kHeliGrowth = 1.45f;

// The helicopter's paint as seen from its side (u along z from -20 to 10, v down y from
// 1.5 to -8): red, white belly and boom band, a white cross, glazed nose and door.
Canvas HeliBodyTexture() {
  Canvas c(256, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 256; ++x) {
      float z = (x + 0.5f) / 256 * 30 - 20, h = 1.5f - (y + 0.5f) / 128 * 9.5f;
      V3 red(0.86f, 0.10f, 0.08f), white(0.97f, 0.97f, 0.98f);
      V3 col = red;
      // Belly line: white below, level under the cabin so the chin stays red from the front.
      if (h < std::min(-4.5f + 0.15f * (z - 2), -4.3f)) col = white;
      if (z < -14.2f && z > -15.6f) col = white;
      float cz = z - 0.0f, cy = h + 2.5f;
      if ((std::fabs(cz) < 0.5f && std::fabs(cy) < 1.5f) ||
          (std::fabs(cy) < 0.5f && std::fabs(cz) < 1.5f))
        col = white;
      // Windshield on the nose's tip only, framed in red, so the livery still reads on a
      // helicopter flying straight at the camera. The glass mirrors the pale sky: light at
      // the top, darker low down, with a diagonal glint.
      float front = 6.4f - 0.35f * (h + 1.0f);
      bool shield = z > front && h > -3.3f && h < 0.0f;
      bool door = z > 1.6f && z < front - 1.2f && h > -3.0f && h < -0.9f;
      if (shield || door) {
        float k = Saturate((h + 3.3f) / 3.3f);
        col = Lerp(V3(0.30f, 0.38f, 0.48f), V3(0.62f, 0.72f, 0.82f), k);
        float glint = std::fabs(std::fmod(z * 1.3f + h * 2.0f + 40.0f, 4.0f) - 2.0f);
        if (glint < 0.35f) col = Lerp(col, V3(0.9f, 0.93f, 0.96f), 0.6f);
      }
      float n = 1 + 0.03f * Fbm2(x / 16.0f, y / 16.0f, 16, 8, 2, 0.5f, 87);
      c.At(x, y) = {col.x * n, col.y * n, col.z * n, 1};
    }
  return c;
}

Mesh Helicopter() {
  SdfModel s;
  s.Ellipsoid(V3(0, -2.8f, 2.2f), V3(3.0f, 3.1f, 6.4f), 0, 0, kHBody);
  s.Ellipsoid(V3(0, -3.9f, 1.0f), V3(2.9f, 2.0f, 5.6f), 1.0f, 0, kHBody);
  s.Ellipsoid(V3(0, 0.0f, -0.6f), V3(1.7f, 1.1f, 3.6f), 1.0f, 0, kHBody);  // engine housing
  // The tail boom, thick at the cabin and tapering, with its fin and stabiliser.
  s.Cone(V3(0, -1.7f, -3.6f), 1.9f, V3(0, -0.5f, -17.2f), 0.7f, 1.5f, 0, kHBody);
  s.Box(V3(0, 1.3f, -17.6f), V3(0.25f, 2.5f, 1.2f), 0.3f, 0, kHBody,
        AxisAngle(V3(1, 0, 0), -0.35f));
  s.Box(V3(0, -2.3f, -17.0f), V3(0.22f, 1.2f, 0.8f), 0.3f, 0, kHBody,
        AxisAngle(V3(1, 0, 0), 0.35f));
  s.Box(V3(0, -0.6f, -13.5f), V3(2.6f, 0.14f, 0.8f), 0.2f, 0, kHBody);
  Mesh m = Polygonise(s, V3(-4, -7, -19.5f), V3(4, 4, 9.5f), 4200, 0.22f);
  for (std::size_t i = 0; i < m.pos.size(); ++i) {
    m.u[i] = (m.pos[i].z + 20) / 30;
    m.v[i] = (1.5f - m.pos[i].y) / 9.5f;
  }
  for (Tri& t : m.tris) t.material = kHBody;
  // Skids: tubes with upturned toes on two bent cross tubes each side.
  // Set wide of the cabin, so head-on they read as a frame under it rather than claws.
  for (float k : {1.f, -1.f}) {
    const float sx = 3.3f * k;
    AddCylinder(&m, V3(sx, -7.4f, -5.0f), V3(sx, -7.4f, 4.8f), 0.3f, 0.3f, 10, kHDark);
    AddCylinder(&m, V3(sx, -7.4f, 4.8f), V3(sx, -7.15f, 5.8f), 0.3f, 0.28f, 10, kHDark);
    AddCylinder(&m, V3(sx, -7.15f, 5.8f), V3(sx, -6.6f, 6.4f), 0.28f, 0.25f, 10, kHDark);
    AddCylinder(&m, V3(sx, -7.4f, -5.0f), V3(sx, -7.2f, -5.6f), 0.3f, 0.27f, 10, kHDark);
    for (float z : {2.8f, -2.6f}) {
      AddCylinder(&m, V3(1.4f * k, -5.4f, z), V3(2.9f * k, -6.5f, z), 0.2f, 0.2f, 8, kHDark);
      AddCylinder(&m, V3(2.9f * k, -6.5f, z), V3(sx, -7.3f, z), 0.2f, 0.2f, 8, kHDark);
    }
  }
  // Mast up to the rotor hub; the tail rotor spins with the body as a blurred disc.
  AddCylinder(&m, V3(0, 0.8f, 1.43f), V3(0, 1.6f, 1.43f), 0.3f, 0.25f, 8, kHDark);
  AddCylinder(&m, V3(0.3f, 1.6f, -18.0f), V3(0.62f, 1.6f, -18.0f), 0.28f, 0.28f, 8, kHDark);
  SpinDisc tail;
  tail.centre = V3(0.62f, 1.6f, -18.0f);
  tail.axis = V3(1, 0, 0);
  tail.inner = 0.35f;
  tail.outer = 2.3f;
  tail.rings = 0;
  tail.segments = 20;
  tail.streaks = {0.4f, 3.6f};
  tail.streakWidth = 0.12f;
  tail.fan = 4;
  tail.material = kHBlur;
  AddSpinDisc(&m, tail);
  // Grown about the rotor's hub (which the flight places 12 above and 10 ahead of the
  // body at scale 7), so the cabin reads beside the bear and the rotor still sits on its
  // mast.
  const V3 hub(0, 12.0f / 7, 10.0f / 7);
  for (V3& p : m.pos) p = hub + (p - hub) * kHeliGrowth;
  return m;
}

// Texture of a spinning disc (see AddSpinDisc): u from the hub to the tip, the rings'
// colour in the top half and the streaks' in the bottom half, with a painted tip band.
Canvas BlurTexture(const V3& ring, const V3& streak, const V3& tip, float tipFrom,
                   float tipLight = 0.3f, const V3& pale = V3(0.80f, 0.82f, 0.85f)) {
  Canvas c(64, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) {
      float u = (x + 0.5f) / 64;
      // The streaks' rows fade from the blade's colour to the pale blur trailing it.
      V3 col = y < 8 ? ring : Lerp(streak, pale, (y - 8) / 7.0f);
      // Lighter toward the tip, where the blades' blur is thinnest.
      col = Lerp(col, pale, tipLight * u);
      col = Lerp(col, tip, SmoothStep(tipFrom - 0.02f, tipFrom + 0.02f, u));
      c.At(x, y) = {col.x, col.y, col.z, 1};
    }
  return c;
}

Mesh Rotor() {
  Mesh m;
  // The main rotor's blurred disc in the XZ plane, centred on the origin, spinning about Y.
  SpinDisc d;
  d.centre = V3(0, 0, 0);
  d.axis = V3(0, 1, 0);
  d.inner = 0.9f * kHeliGrowth;
  d.outer = 21.5f;
  // The blades' blur: each a leading sector with a fan of thinner sectors trailing it,
  // reaching further back toward the tip; the sky shows through everywhere else, so it
  // reads as a spinning rotor. (Meshes draw opaque, lit from below by the ambient alone,
  // so the faintness comes from the gaps, not from colour.) Four short, pale wedges and
  // no rim: even a rim of a hair outlines the disc like a drawn guide line.
  d.rings = 0;
  d.segments = 72;
  d.streaks = {0.3f, 1.87f, 3.45f, 5.02f};
  d.streakWidth = 0.034f;
  d.fan = 7;
  d.material = 1;
  AddSpinDisc(&m, d);
  AddCylinder(&m, V3(0, -0.45f, 0), V3(0, 0.45f, 0), 0.95f, 0.7f, 10, 0);
  return m;
}

void BuildVehicles(PackWriter* out, std::vector<BuiltMesh>* built, const std::string& fontPath) {
  Mesh cessna = PlaneModel();
  std::vector<XMaterialDesc> planeMats = {
      {"cessna_white.tga"}, {"cessna_red.tga"}, {"cessna_glass.tga"}, {"cessna_dark.tga"}};
  out->XFile("xfiles/cessna.x", "plane", ToFile(cessna), planeMats);
  built->push_back({"cessna.x",
                    cessna,
                    {"cessna_white.tga", "cessna_red.tga", "cessna_glass.tga", "cessna_dark.tga"}});
  Mesh prop = Propeller();
  out->XFile("xfiles/ces_prop.x", "propeller", ToFile(prop),
             {{"cessna_dark.tga"}, {"prop_blur.tga"}});
  built->push_back({"ces_prop.x", prop, {"cessna_dark.tga", "prop_blur.tga"}});
  out->Tga("xfiles/prop_blur.tga", BlurTexture(V3(0.66f, 0.67f, 0.70f), V3(0.14f, 0.14f, 0.15f),
                                               V3(0.86f, 0.30f, 0.26f), 0.93f));
  out->Tga("xfiles/cessna_white.tga", PlaneLivery(fontPath));
  // The red parts (wingtips, fin top, spinner, wheel fairings) in the cheat line's red.
  out->Tga("xfiles/cessna_red.tga", PaintTexture(kPlaneRed * 0.94f, kPlaneRed * 1.06f, 1, 82));
  out->Tga("xfiles/cessna_glass.tga", GlassTexture());
  out->Tga("xfiles/cessna_dark.tga",
           PaintTexture(V3(0.10f, 0.10f, 0.11f), V3(0.2f, 0.2f, 0.22f), 1, 83));

  Mesh heli = Helicopter();
  std::vector<XMaterialDesc> heliMats = {
      {"heli_body.tga"}, {"heli_white.tga"}, {"heli_dark.tga"}, {"rotor_blur.tga"}};
  out->XFile("xfiles/resque.x", "helicopter", ToFile(heli), heliMats);
  built->push_back(
      {"resque.x", heli, {"heli_body.tga", "heli_white.tga", "heli_dark.tga", "rotor_blur.tga"}});
  out->Tga("xfiles/heli_body.tga", HeliBodyTexture());
  Mesh rotor = Rotor();
  out->XFile("xfiles/res_prop.x", "rotor", ToFile(rotor), {{"heli_dark.tga"}, {"rotor_blur.tga"}});
  built->push_back({"res_prop.x", rotor, {"heli_dark.tga", "rotor_blur.tga"}});
  out->Tga("xfiles/rotor_blur.tga", BlurTexture(V3(0.88f, 0.84f, 0.88f), V3(0.50f, 0.50f, 0.55f),
                                                V3(0.94f, 0.90f, 0.93f), 0.97f, 0.3f,
                                                V3(0.90f, 0.85f, 0.90f)));
  out->Tga("xfiles/heli_white.tga",
           PaintTexture(V3(0.93f, 0.94f, 0.95f), V3(0.99f, 0.99f, 1.0f), 1, 85));
  out->Tga("xfiles/heli_dark.tga",
           PaintTexture(V3(0.14f, 0.14f, 0.15f), V3(0.24f, 0.24f, 0.26f), 1, 86));
}

}  // namespace

std::vector<BuiltMesh> BuildProps(PackWriter* out, const std::string& fontPath) {
  std::vector<BuiltMesh> built;
  BuildIce(out, &built);
  BuildSky(out, &built);
  BuildVehicles(out, &built, fontPath);
  return built;
}

}  // namespace kv::assetgen
