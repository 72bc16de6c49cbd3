// The vehicles as text X files with their textures (in "xfiles"); the ice comes from
// ice.h and the sky from sky.h.
//
// The vehicles are lofts, boxes, cylinders and (the helicopter's cabin) a polygonised
// distance field, coloured per face.
// Depends on mesh.h, shapes.h, noise.h and the PackWriter.
#include "props.h"

#include <cmath>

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

Mesh Cessna() {
  Mesh m;
  // Fuselage stations from the tail (z -19) to the cowling front (z +6.6).
  struct St {
    float z, cy, w, h;
  };
  const St st[] = {
      {-19.2f, 1.6f, 0.25f, 0.45f}, {-16, 1.3f, 0.55f, 0.9f},   {-11, 0.9f, 1.0f, 1.6f},
      {-6, 0.7f, 1.5f, 2.2f},       {-3, 0.7f, 1.75f, 2.35f},   {1.6f, 0.7f, 1.8f, 2.35f},
      {3.6f, 0.1f, 1.75f, 1.9f},    {5.2f, -0.2f, 1.6f, 1.55f}, {6.6f, -0.3f, 1.2f, 1.1f}};
  std::vector<std::vector<V3>> rings;
  for (const St& s : st) rings.push_back(Section(s.z, s.cy, s.w, s.h));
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
    if (mid > -0.25f && mid < -0.05f) return kRed;                       // the cheat line
    if (mid > 0.3f && mid < 0.88f && z > -6 && z < 1.6f) return kGlass;  // side windows
    if (mid > 0.3f && z > 1.6f && z < 3.6f) return kGlass;               // windshield
    return kWhite;
  });
  // High wing on top of the cabin, red tips.
  {
    std::vector<std::vector<V3>> wing;
    const int segs = 12;
    for (int i = 0; i <= 16; ++i) {
      float x = -18 + 36.0f * i / 16;
      std::vector<V3> ring;
      for (int j = 0; j < segs; ++j) {
        float a = 2 * kPi * j / segs;
        ring.push_back(
            V3(x, 3.25f + 0.012f * std::fabs(x) + std::cos(a) * 0.46f + 0.14f * std::sin(a),
               -0.8f + std::sin(a) * 2.5f));
      }
      wing.push_back(ring);
    }
    AddLoft(&m, wing, true, true, [](int i, int) { return (i == 0 || i == 15) ? kRed : kWhite; });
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
  AddBox(&m, V3(0, 1.7f, -17.9f), V3(5.6f, 0.12f, 1.3f), kWhite);
  M3 sweep = AxisAngle(V3(1, 0, 0), -0.5f);
  AddBox(&m, V3(0, 3.7f, -17.6f), V3(0.12f, 2.2f, 1.3f), kWhite, sweep);
  AddBox(&m, V3(0, 5.6f, -18.6f), V3(0.13f, 0.45f, 1.0f), kRed, sweep);
  // Spinner behind the propeller.
  AddCylinder(&m, V3(0, -0.4f, 6.55f), V3(0, -0.4f, 7.4f), 0.55f, 0.05f, 12, kRed);
  // Grown about the propeller's hub (which the flight places 55 ahead and 3 below the
  // body at scale 8), so the plane reads as more than a line of wing against the sky.
  const V3 hub(0, -3.0f / 8, 55.0f / 8);
  for (V3& p : m.pos) p = hub + (p - hub) * kPlaneGrowth;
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

void AssignBoxUv(Mesh* m, float scale) {
  for (std::size_t i = 0; i < m->pos.size(); ++i) {
    m->u[i] = 0.5f + (m->pos[i].x + m->pos[i].z) * scale;
    m->v[i] = 0.5f - m->pos[i].y * scale;
  }
}

void BuildVehicles(PackWriter* out, std::vector<BuiltMesh>* built) {
  Mesh cessna = Cessna().Unwelded();
  AssignBoxUv(&cessna, 0.02f);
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
  out->Tga("xfiles/cessna_white.tga",
           PaintTexture(V3(0.93f, 0.94f, 0.95f), V3(0.99f, 0.99f, 1.0f), 1, 81));
  out->Tga("xfiles/cessna_red.tga",
           PaintTexture(V3(0.70f, 0.06f, 0.07f), V3(0.82f, 0.12f, 0.10f), 1, 82));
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

std::vector<BuiltMesh> BuildProps(PackWriter* out) {
  std::vector<BuiltMesh> built;
  BuildIce(out, &built);
  BuildSky(out, &built);
  BuildVehicles(out, &built);
  return built;
}

}  // namespace kv::assetgen
