// Ice as text X files with their textures (in "xfiles").
//
// The floe is an explicit slab: a broken outline, a snow top with a rounded lip, ice
// cliffs, a darker wet band, a ledge of slush at the waterline and a deep foot below it
// that the near water's alpha hides (a flat bottom, so a bob never shows a bowl). The
// icebergs are distance-field sculptures cut flat at the waterline (nothing below it
// to show against the far sea), roughened with grooves and noise, then faceted: faces
// that look up carry snow, the rest grooved blue ice with a wet band at the foot.
// Depends on mesh.h, noise.h and the PackWriter.
#include "ice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "noise.h"
#include "sky.h"

namespace kv::assetgen {
namespace {

// Keeps the three angles of a face on one side of the azimuth seam.
float SeamSafeAngle(const V3& p, float faceAngle) {
  float a = std::atan2(p.z, p.x);
  if (a - faceAngle > kPi) a -= 2 * kPi;
  if (faceAngle - a > kPi) a += 2 * kPi;
  return a;
}

// Faces of `material` keep their shared vertices (smooth once the loader recomputes the
// normals); every other face gets its own three (faceted).
Mesh SmoothOnly(const Mesh& m, int material) {
  Mesh out;
  std::vector<int> shared(m.pos.size(), -1);
  for (const Tri& t : m.tris) {
    int ids[3] = {t.a, t.b, t.c};
    for (int& id : ids) {
      if (t.material != material) {
        id = out.AddVertex(m.pos[id], m.nrm[id]);
      } else {
        if (shared[id] < 0) shared[id] = out.AddVertex(m.pos[id], m.nrm[id]);
        id = shared[id];
      }
    }
    out.AddTri(ids[0], ids[1], ids[2], t.material);
  }
  out.ComputeNormals();
  return out;
}

// ---- The floe under the bear ----

enum FloeMat { kFloeSnow, kFloeSide, kFloeSlush };

// The floe's side rows from the rim down (y, radius scale, share of the ledge, material
// of the band below the row). The sea is at y -20 +- 10 of bob +- 10 of waves.
struct FloeRow {
  float y, scale, ledge;
  int material;
};
// No ledge stands out at the waterline (a bob would lift it as a lit second tier): a
// thin irregular foam lip, then the wet foot tapering under the water.
// The cliff runs on straight below the waterline (a foot that tapered in, under a lip
// that stood out, showed as a second slab whenever a bob lifted it out of the water).
const FloeRow kFloeRows[] = {{-2.2f, 1.0f, 0, kFloeSide},    {-6, 1.012f, 0, kFloeSide},
                             {-12, 1.0f, 0, kFloeSide},      {-17, 0.99f, 0, kFloeSide},
                             {-19.5f, 0.99f, 0, kFloeSlush}, {-21, 0.99f, 0, kFloeSlush},
                             {-23, 0.99f, 0, kFloeSide},     {-32, 0.985f, 0, kFloeSide},
                             {-46, 0.975f, 0, kFloeSide},    {-60, 0.96f, 0, kFloeSide}};
constexpr float kFloeBottom = -60;

// Distance from the origin along angle a to the closed polygon through the corners
// (listed by increasing angle): straight broken edges between them.
float PolygonRadius(const std::vector<V3>& corners, float a) {
  V3 dir(std::cos(a), 0, std::sin(a));
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const V3& p = corners[k];
    const V3& q = corners[(k + 1) % corners.size()];
    // Ray origin + t dir meets p + s (q - p).
    V3 e = q - p;
    float den = dir.x * e.z - dir.z * e.x;
    if (std::fabs(den) < 1e-6f) continue;
    float t = (p.x * e.z - p.z * e.x) / den;
    float sp = (p.x * dir.z - p.z * dir.x) / den;
    if (t > 0 && sp >= -1e-4f && sp <= 1 + 1e-4f) return t;
  }
  return 0;
}

Mesh FloeMesh() {
  Rng rng(3);
  const int n = 72, topRings = 9;
  // Eleven corners at uneven angles, so the edge is a run of straight breaks.
  std::vector<V3> corners;
  const int cornerCount = 11;
  for (int k = 0; k < cornerCount; ++k) {
    float a = 2 * kPi * (k + rng.Range(-0.3f, 0.3f)) / cornerCount;
    // Longer behind the bear (+z in the loaded floe) than in front of its paws.
    float z = std::sin(a);
    float base = z > 0 ? Mix(88, 108, z) : Mix(88, 58, std::pow(-z, 0.7f));
    float rr = base * rng.Range(0.9f, 1.1f);
    corners.push_back(V3(std::cos(a) * rr, 0, std::sin(a) * rr));
  }
  std::vector<float> ang(n), r(n), ledge(n);
  for (int i = 0; i < n; ++i) {
    float a = 2 * kPi * (i + rng.Range(-0.3f, 0.3f)) / n;
    ang[i] = a;
    float fine = PeriodicNoise2(a / (2 * kPi) * 13, 0.5f, 13, 1, 42);
    r[i] = PolygonRadius(corners, a) * (1 + 0.035f * fine + 0.018f * rng.Range(-1, 1));
    ledge[i] = 0.03f + 0.07f * (0.5f + 0.5f * PeriodicNoise2(a / (2 * kPi) * 7, 0.3f, 7, 1, 43));
  }
  // Bites broken out of the edge: sharp V notches.
  struct Bite {
    float at, halfWidth, depth;
  };
  for (const Bite& b : {Bite{0.7f, 0.16f, 0.18f}, Bite{2.6f, 0.12f, 0.14f},
                        Bite{4.3f, 0.2f, 0.12f}, Bite{5.5f, 0.09f, 0.12f}})
    for (int i = 0; i < n; ++i) {
      float d = std::fabs(std::remainder(ang[i] - b.at, 2 * kPi)) / b.halfWidth;
      if (d < 1) r[i] *= 1 - b.depth * (1 - d);
    }
  auto top = [](float x, float z) {
    return -0.3f + 0.9f * Fbm2(x / 70 + 8, z / 70 + 8, 64, 64, 2, 0.5f, 44);
  };
  // Behind the bear (+z) and round its sides the snow heaps into drifts and pressure
  // hummocks toward the rim, so the floe's far edge stands well above its near one: when
  // a bob and a wave together all but sink the slab, a ridge of snow still stands out of
  // the sea instead of a sheet of paper. Where the bear stands and in front of its paws
  // (where it lies to drink) the top stays flat.
  auto heap = [](float x, float z, float f) {
    float r = std::max(1.0f, std::hypot(x, z));
    float away = SmoothStep(0.35f, -0.3f, -z / r);  // 0 within about 70 degrees of the front
    float rim = SmoothStep(0.55f, 0.85f, f);
    float lumps = Saturate(0.55f + 1.4f * Fbm2(x / 38 + 3, z / 38 + 3, 64, 64, 3, 0.5f, 47));
    float behind = 0.6f + 0.4f * SmoothStep(0.0f, 0.8f, z / r);
    return 15.0f * away * behind * rim * lumps;
  };

  Mesh m;
  int centre = m.AddVertex(V3(0, top(0, 0), 0), V3(0, 1, 0));
  std::vector<std::vector<int>> rows;
  for (int k = 1; k <= topRings; ++k) {
    float f = float(k) / topRings;
    std::vector<int> ring;
    for (int i = 0; i < n; ++i) {
      float x = std::cos(ang[i]) * r[i] * f, z = std::sin(ang[i]) * r[i] * f;
      float y = top(x, z) + heap(x, z, f);
      if (k == topRings) y = kFloeRows[0].y + 0.5f * heap(x, z, f);  // the lip rounds off
      else if (k == topRings - 1) y -= 0.7f;
      ring.push_back(m.AddVertex(V3(x, y, z), V3(0, 1, 0)));
    }
    rows.push_back(ring);
  }
  for (int i = 0; i < n; ++i) m.AddTri(centre, rows[0][(i + 1) % n], rows[0][i], kFloeSnow);
  auto band = [&](const std::vector<int>& a, const std::vector<int>& b, int material) {
    for (int i = 0; i < n; ++i) {
      int j = (i + 1) % n;
      m.AddTri(a[i], a[j], b[i], material);
      m.AddTri(a[j], b[j], b[i], material);
    }
  };
  for (int k = 0; k + 1 < topRings; ++k) band(rows[k], rows[k + 1], kFloeSnow);
  std::vector<int> above = rows.back();
  const int rowCount = sizeof kFloeRows / sizeof kFloeRows[0];
  for (int row = 1; row < rowCount; ++row) {
    const FloeRow& fr = kFloeRows[row];
    bool rough = fr.ledge == 0 && row + 1 < rowCount;
    std::vector<int> ring;
    for (int i = 0; i < n; ++i) {
      float s = (fr.scale + fr.ledge * ledge[i]) * (1 + (rough ? rng.Range(-0.015f, 0.015f) : 0));
      float y = fr.y + (rough ? rng.Range(-1.0f, 1.0f) : 0);
      ring.push_back(m.AddVertex(V3(std::cos(ang[i]) * r[i] * s, y, std::sin(ang[i]) * r[i] * s),
                                 V3(1, 0, 0)));
    }
    band(above, ring, kFloeRows[row - 1].material);
    above = ring;
  }
  int bottom = m.AddVertex(V3(0, kFloeBottom, 0), V3(0, -1, 0));
  for (int i = 0; i < n; ++i) m.AddTri(bottom, above[i], above[(i + 1) % n], kFloeSide);

  Mesh f = SmoothOnly(m, kFloeSnow);
  for (const Tri& tri : f.tris) {
    V3 c = (f.pos[tri.a] + f.pos[tri.b] + f.pos[tri.c]) / 3.0f;
    float ca = std::atan2(c.z, c.x);
    for (int id : {tri.a, tri.b, tri.c}) {
      const V3& p = f.pos[id];
      float a = SeamSafeAngle(p, ca) / (2 * kPi);
      if (tri.material == kFloeSnow) {
        f.u[id] = p.x / 160 + 0.5f;
        f.v[id] = p.z / 160 + 0.5f;
      } else if (tri.material == kFloeSlush) {
        f.u[id] = a * 16;
        f.v[id] = Saturate((-19.5f - p.y) / 3.5f);
      } else {
        f.u[id] = a * 8;
        f.v[id] = Saturate(-p.y / -kFloeBottom);
      }
    }
  }
  return f;
}

Canvas SnowTop(std::uint32_t seed) {
  Canvas c(128, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      float n = Fbm2(x / 16.0f, y / 16.0f, 8, 8, 4, 0.55f, seed);
      float drift = Fbm2(x / 40.0f, y / 40.0f, 3, 3, 2, 0.5f, seed + 5);
      float sparkle = HashUnit(Hash3(x, y, 0, seed + 9));
      V3 snow(0.97f, 0.98f, 1.0f), shadow(0.80f, 0.88f, 0.97f);
      V3 col = Lerp(snow, shadow, Saturate(0.35f + 0.5f * n + 0.3f * drift));
      if (sparkle > 0.985f) col = Lerp(col, V3(1, 1, 1), 0.7f);
      c.At(x, y) = {col.x, col.y, col.z, 1};
    }
  return c;
}

// Grooved blue-white ice, the groove streaks running along v.
V3 GroovedIce(int x, int y, int size, std::uint32_t seed) {
  float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
  float grooves = Fbm2(u * 24, v * 3, 24, 3, 3, 0.5f, seed);
  float streaks = Fbm2(u * 64, v * 2, 64, 2, 2, 0.5f, seed + 2);
  float vein = std::fabs(Fbm2(u * 6, v * 6, 6, 6, 4, 0.55f, seed + 1));
  V3 ice(0.96f, 0.97f, 0.99f), deep(0.74f, 0.86f, 0.94f), veinCol(0.42f, 0.64f, 0.84f);
  V3 col = Lerp(ice, deep, Saturate(0.3f + 0.8f * grooves + 0.35f * streaks));
  return Lerp(col, veinCol, 0.35f * SmoothStep(0.04f, 0.0f, vein));
}

// The floe's side at a depth below its top, grooved ice at texel (x, y) of an n-texel
// picture.
V3 FloeSideColour(int x, int y, int n, float depth) {
  V3 col = GroovedIce(x, y, n, 44);
  col = Lerp(col, V3(0.55f, 0.74f, 0.88f), Saturate((depth - 4) / 16) * 0.5f);
  // Layers of old snow pressed into the ice: faint blue bands along the wall, wavering a
  // little in height, so the side reads as a slab built up over winters.
  float wave = 1.6f * Fbm2(x * 6.0f / n, 0.3f, 6, 1, 2, 0.5f, 49);
  float strata = 0.5f + 0.5f * std::sin((depth + wave) * 1.9f);
  float banded = SmoothStep(4.0f, 7.0f, depth) * SmoothStep(19.0f, 14.0f, depth);
  col = Lerp(col, V3(0.50f, 0.66f, 0.86f), 0.22f * banded * strata * strata);
  // Snow draped over the rim: a thick cornice hanging in uneven tongues, so the edge
  // reads as a rounded cap of snow on a slab rather than the cut edge of a sheet.
  float drape = 3.0f + 4.5f * Saturate(0.5f + 1.2f * Fbm2(x * 12.0f / n, 0.5f, 12, 1, 3, 0.5f, 48));
  col = Lerp(col, V3(0.96f, 0.97f, 1.0f), SmoothStep(drape + 1.2f, drape - 0.8f, depth));
  // Under the cornice's tongues the snow is soaked: grey-blue slush with white clots, a
  // band the sea meets when a bob sinks the floe to its lip (white snow cut straight by
  // the water read as paper laid on it), and only a darker seam under the cornice when
  // a bob lifts it clear.
  float soaked =
      SmoothStep(drape - 1.5f, drape + 0.5f, depth) * SmoothStep(drape + 7, drape + 3, depth);
  float lumps = Fbm2(x * 20.0f / n, y * 20.0f / n, 20, 20, 3, 0.55f, 50);
  V3 slush = Lerp(V3(0.72f, 0.83f, 0.93f), V3(0.95f, 0.97f, 0.99f), SmoothStep(0.0f, 0.25f, lumps));
  col = Lerp(col, slush, 0.65f * soaked);
  // Wetter and bluer toward the waterline and below it, with no line anywhere: the floe
  // bobs and the waves run, so whatever rises out of the water reads as wet ice, not as a
  // second slab, and what the water covers melts into the sea.
  V3 wet(col.x * 0.62f, col.y * 0.70f, col.z * 0.88f);
  col = Lerp(col, wet, SmoothStep(11, 24, depth));
  // Under that, down to the deepest a bob and the waves lift out of the water (about
  // 33), wet ice darkening slowly and turning a little teal: whatever rises reads as ice,
  // with no edge of its own where the water cuts it.
  col = Lerp(col, V3(0.20f, 0.42f, 0.50f), 0.75f * SmoothStep(18, 34, depth));
  // Clots of slush and foam clinging over all the depths a bob and the waves set the
  // water at, thinning out with no edge above and below: wherever the sea cuts the side,
  // it meets dark wet ice broken by white (a band of foam at the rest waterline only was
  // a white stripe halfway up the side when a bob lifted it, and missing at the cut).
  // Thin lacy streaks along the side, as foam left by the waves lies, not round blots.
  float clots = Fbm2(x * 12.0f / n, y * 48.0f / n, 12, 48, 3, 0.55f, 46);
  float band = SmoothStep(12, 19, depth) * SmoothStep(38, 31, depth);
  col = Lerp(col, V3(0.86f, 0.92f, 0.96f), 0.55f * band * SmoothStep(0.12f, 0.32f, clots));
  // Below that the floe is only ever seen through the near water (blended at about 0.9),
  // so it takes the sea's own colour: anything lighter shows there as a ghost of a box.
  return Lerp(col, kFarSea, SmoothStep(32, 42, depth));
}

// The floe's side, v from the top (0) to the flat bottom at y -60 (1).
Canvas FloeSide() {
  const int n = 128;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      V3 col = FloeSideColour(x, y, n, (y + 0.5f) / n * -kFloeBottom);
      c.At(x, y) = {col.x, col.y, col.z, 1};
    }
  return c;
}

// The band at the rest waterline (depth 19.5 to 23): the side's own wet ice with a few
// flecks of foam, so it shows as no line of its own when a bob lifts it out.
Canvas FloeSlush() {
  const int n = 64;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float v = (y + 0.5f) / n;
      float clots = Fbm2(x / 8.0f, y / 8.0f, 8, 8, 3, 0.55f, 45);
      V3 col = FloeSideColour(x * 2, 0, 128, 19.5f + 3.5f * v);
      col = Lerp(col, V3(0.90f, 0.95f, 0.98f), 0.5f * SmoothStep(0.3f, 0.6f, clots));
      c.At(x, y) = {col.x, col.y, col.z, 1};
    }
  return c;
}

// ---- Icebergs ----

// What a sculpted berg needs beyond its distance field.
struct BergStyle {
  V3 lo, hi;           // polygonising box
  int triangles;       // budget
  float grooveDepth;   // vertical grooves pushed into the walls
  float roughness;     // general noise along the normal
  float yTop, yFoot;   // the side texture's v runs from yTop (0) to yFoot (1)
  std::uint32_t seed;
};

enum BergMat { kBergSnow, kBergIce };

// Faces meeting at a corner at more than this angle (about 65 degrees) keep a crisp edge
// between them: the rim of a table, a sheared cliff. Gentler turns are shaded smooth.
constexpr float kCreaseCos = 0.42f;

// Per corner of a welded mesh, its incident faces split into groups that are shaded
// together: a face joins the first group whose mean normal lies within the crease angle.
struct CornerGroups {
  std::vector<std::vector<int>> groupOfFace;  // per vertex, per incident face (in order)
  std::vector<std::vector<int>> faces;        // per vertex, the incident faces
  std::vector<std::vector<V3>> normals;       // per vertex, each group's mean normal
};

CornerGroups GroupCorners(const Mesh& m, const std::vector<V3>& faceNormal) {
  CornerGroups g;
  g.faces.assign(m.pos.size(), {});
  g.groupOfFace.assign(m.pos.size(), {});
  g.normals.assign(m.pos.size(), {});
  for (std::size_t t = 0; t < m.tris.size(); ++t)
    for (int id : {m.tris[t].a, m.tris[t].b, m.tris[t].c}) g.faces[id].push_back(int(t));
  for (std::size_t i = 0; i < m.pos.size(); ++i) {
    std::vector<V3> sums;
    for (int t : g.faces[i]) {
      const V3& n = faceNormal[t];
      int found = -1;
      for (std::size_t k = 0; k < sums.size() && found < 0; ++k)
        if (Dot(Normalized(sums[k]), n) > kCreaseCos) found = int(k);
      if (found < 0) {
        found = int(sums.size());
        sums.push_back(V3(0, 0, 0));
      }
      sums[found] += n;
      g.groupOfFace[i].push_back(found);
    }
    for (const V3& s : sums) g.normals[i].push_back(Normalized(s));
  }
  return g;
}

Mesh Sculpt(const SdfModel& sdf, const BergStyle& st) {
  Mesh m = Polygonise(sdf, st.lo, st.hi, st.triangles, 2.5f);
  m.ComputeNormals();
  for (std::size_t i = 0; i < m.pos.size(); ++i) {
    V3 p = m.pos[i], n = m.nrm[i];
    if (p.y < st.yFoot + 0.5f) continue;  // the cut at the waterline stays flat
    float az = std::atan2(p.z, p.x) / (2 * kPi) + 0.5f;
    float groove = Fbm2(az * 64, p.y / 70, 64, 64, 2, 0.5f, st.seed);
    float lump = Fbm3(p.x / 45 + 32, p.y / 45 + 32, p.z / 45 + 32, 64, 64, 64, 3, 0.5f,
                      st.seed + 1);
    lump += 0.8f * Fbm3(p.x / 110 + 16, p.y / 110 + 16, p.z / 110 + 16, 32, 32, 32, 2, 0.5f,
                        st.seed + 2);
    V3 side(n.x, 0, n.z);
    float feet = SmoothStep(st.yFoot + 0.5f, st.yFoot + 6, p.y);  // keeps the foot on the cut
    m.pos[i] = p + (side * (st.grooveDepth * groove) + n * (st.roughness * lump)) * feet;
  }
  // The walls run straight down into the sea: each corner on the cut goes under the
  // corners above it, else the last row of faces slants in under the wall, looks down
  // away from every light and draws a dark jagged fringe along the waterline.
  std::vector<V3> above(m.pos.size(), V3(0, 0, 0));
  std::vector<int> aboveCount(m.pos.size(), 0);
  for (const Tri& t : m.tris) {
    const int ids[3] = {t.a, t.b, t.c};
    for (int k = 0; k < 3; ++k)
      for (int j = 1; j < 3; ++j) {
        int lo = ids[k], hi = ids[(k + j) % 3];
        if (m.pos[lo].y < st.yFoot + 0.5f && m.pos[hi].y >= st.yFoot + 0.5f) {
          above[lo] += m.pos[hi];
          ++aboveCount[lo];
        }
      }
  }
  for (std::size_t i = 0; i < m.pos.size(); ++i) {
    if (aboveCount[i] == 0) continue;
    V3 under = above[i] / float(aboveCount[i]);
    m.pos[i].x = under.x;
    m.pos[i].z = under.z;
  }
  m.ComputeNormals();
  std::vector<V3> faceNormal;
  for (const Tri& t : m.tris)
    faceNormal.push_back(Normalized(Cross(m.pos[t.b] - m.pos[t.a], m.pos[t.c] - m.pos[t.a])));
  const CornerGroups groups = GroupCorners(m, faceNormal);

  // The loader shades smooth across every corner that shares a position. So the faces at
  // a corner that shade together share one position, and each other group of faces there
  // (across a crease) takes the corner moved by a hair along its own normal: the rims
  // and cliff edges stay crisp, the rest is shaded smooth with no facets. The hair is far
  // below the rasterizers' sub-pixel step at any distance a berg is seen from, so no crack
  // opens along a crease (a hundredth of a unit let the sky through as dots there).
  // Texture seams (the snow's edge, the walls' two projections) reuse the position, so
  // the shading runs on across them.
  Mesh f;
  std::map<std::array<int, 4>, int> made;  // (vertex, group, material, projection)
  const float height = st.yTop - st.yFoot;
  for (std::size_t t = 0; t < m.tris.size(); ++t) {
    const Tri& tri = m.tris[t];
    const int ids[3] = {tri.a, tri.b, tri.c};
    // Snow where the smoothed surface looks up, so it lies in patches, not single facets.
    V3 smooth = m.nrm[tri.a] + m.nrm[tri.b] + m.nrm[tri.c];
    V3 c = (m.pos[tri.a] + m.pos[tri.b] + m.pos[tri.c]) / 3.0f;
    int material = smooth.y / 3 > 0.6f && c.y > st.yFoot + 4 ? kBergSnow : kBergIce;
    // The walls' u runs as many units per texel as their v, so the grain is not drawn out
    // across a wide face; each face takes the projection its broad turn faces.
    int alongZ = material == kBergIce && std::fabs(smooth.x) > std::fabs(smooth.z);
    int out[3];
    for (int k = 0; k < 3; ++k) {
      const int id = ids[k];
      const std::vector<int>& incident = groups.faces[id];
      int slot = int(std::find(incident.begin(), incident.end(), int(t)) - incident.begin());
      int group = groups.groupOfFace[id][slot];
      std::array<int, 4> key{id, group, material, alongZ};
      auto found = made.find(key);
      if (found != made.end()) {
        out[k] = found->second;
        continue;
      }
      V3 p = m.pos[id];
      if (group > 0) p += groups.normals[id][group] * (0.0001f * float(group));
      float u, v;
      if (material == kBergSnow) {
        u = p.x / 160 + 0.5f;
        v = p.z / 160 + 0.5f;
      } else {
        u = (alongZ ? p.z : p.x) / height;
        v = Saturate((st.yTop - p.y) / height);
      }
      out[k] = f.AddVertex(p, groups.normals[id][group], u, v);
      made.emplace(key, out[k]);
    }
    f.AddTri(out[0], out[1], out[2], material);
  }
  return f;
}

// Icebergs are only ever seen far off; with no fog in the scene their own pictures
// carry the distance: a little bluer and paler than the floe under the bear.
Canvas Distant(Canvas c) {
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) {
      Rgba& p = c.At(x, y);
      p.r = Mix(p.r, 0.86f, 0.2f);
      p.g = Mix(p.g, 0.90f, 0.2f);
      p.b = Mix(p.b, 0.97f, 0.2f);
    }
  return c;
}

// A berg's wall ice: clean glassy ice, whiter where it is dense with air and clear blue
// in broad soft flutes about as long as they are wide (the floe's long grooves, on a
// wall a berg's height, ran down it as smeared streaks), and a few faint veins. Low
// contrast: blotches and dark cracks read as camouflage once the walls shade smooth.
V3 BergIce(int x, int y, int size, std::uint32_t seed) {
  float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
  float flutes = Fbm2(u * 6, v * 3, 6, 3, 3, 0.5f, seed);
  float mottle = Fbm2(u * 12, v * 12, 12, 12, 2, 0.5f, seed + 2);
  float vein = std::fabs(Fbm2(u * 4, v * 4, 4, 4, 3, 0.5f, seed + 1));
  V3 ice(0.95f, 0.97f, 1.0f), deep(0.66f, 0.83f, 0.98f), veinCol(0.52f, 0.74f, 0.96f);
  V3 col = Lerp(ice, deep, Saturate(0.15f + 0.8f * flutes + 0.2f * mottle));
  return Lerp(col, veinCol, 0.15f * SmoothStep(0.03f, 0.0f, vein));
}

// A berg's walls: the ice, bluer and clearer low down, the wet band and its foam over
// the last `wet` of v.
Canvas BergSide(float wet, std::uint32_t seed) {
  const int n = 128;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float v = (y + 0.5f) / n;
      V3 col = Lerp(BergIce(x, y, n, seed), V3(0.50f, 0.74f, 0.96f), 0.35f * v * v);
      // A few fine crevices running down the walls, a deeper blue.
      float crack = std::fabs(Fbm2(x / 8.0f, v * 4, 16, 4, 2, 0.5f, seed + 7));
      col = Lerp(col, V3(0.40f, 0.64f, 0.90f), 0.25f * SmoothStep(0.025f, 0.0f, crack));
      // The foot: the ice darker, bluer and glassier where the sea wets it, then a pale
      // broken line of foam and slush to the cut, so the berg sits in the water: a wet
      // band with foam under it, no dark gap (a dark band right at the cut read as a
      // shadow the berg floated over).
      V3 wetIce = Mul(col, V3(0.62f, 0.78f, 0.90f));
      col = Lerp(col, wetIce, SmoothStep(1 - wet * 1.6f, 1 - wet * 0.95f, v));
      // From the cut up past the highest the waterline stands on the tallest copies.
      float froth = 1.0f + 0.8f * Fbm2(x / 5.0f, v * 9, 26, 9, 2, 0.5f, seed + 9);
      float foam = SmoothStep(1 - wet * 0.8f, 1 - wet * 0.45f, v) * Saturate(froth);
      col = Lerp(col, V3(0.96f, 0.98f, 0.99f), 0.95f * foam);
      c.At(x, y) = {col.x, col.y, col.z, 1};
    }
  return c;
}

// Waterline of the bergs: the floe field sets them at y -70, 130 above the sea, scaled
// 1.8 to 2 in height; the cut sits just under the deepest of those.
constexpr float kBergCut = -73;

Mesh TabularBerg() {
  SdfModel s;
  // The table: overlapping slabs turned against each other give a plan of straight
  // broken walls; the top steps down from a high east end to a tilted, broken-off block
  // at the west end, with a ridge of pressure ice and a lower terrace on the south side.
  auto yaw = [](float a) { return AxisAngle(V3(0, 1, 0), a); };
  auto tilt = [](float x, float z) {
    return AxisAngle(V3(1, 0, 0), x) * AxisAngle(V3(0, 0, 1), z);
  };
  s.Box(V3(10, -36.5f, 0), V3(112, 36.5f, 66), 0, 0, 0, yaw(0.12f) * tilt(0.02f, -0.035f));
  s.Box(V3(52, -40, 28), V3(76, 38, 58), 0, 0, 0, yaw(-0.42f) * tilt(0, -0.05f));
  s.Box(V3(-58, -42, -22), V3(66, 34, 54), 0, 0, 0, yaw(0.55f) * tilt(0.04f, 0.03f));
  // The broken block: lower, tipped toward the sea.
  s.Box(V3(-158, -50, 10), V3(50, 26, 48), 2, 0, 0, yaw(-0.25f) * tilt(0.06f, 0.16f));
  // The south terrace, a step down along the front wall.
  s.Box(V3(30, -56, -84), V3(70, 18, 22), 2, 0, 0, yaw(0.1f));
  // Pressure ridge across the high end.
  s.Box(V3(80, 2, 10), V3(10, 5, 40), 5, 0, 0, yaw(0.6f) * tilt(0.2f, 0.1f));
  // A crevasse across the top, clefts and bays in the walls.
  int crevasse = s.Box(V3(-2, 0, 0), V3(5, 30, 120), 2, 0, 0, yaw(0.45f));
  int cleft1 = s.Box(V3(-40, -20, -78), V3(6, 60, 30), 2, 0, 0, yaw(-0.3f) * tilt(0, 0.25f));
  int cleft2 = s.Box(V3(110, -20, -40), V3(30, 60, 7), 2, 0, 0, yaw(0.5f));
  int bay = s.Ellipsoid(V3(60, -46, 84), V3(34, 44, 22), 3, 0, 0);
  int notch = s.Box(V3(122, -2, -70), V3(30, 18, 24), 2, 0, 0, yaw(0.7f));
  // The long wall the camera sees (+z in the file) broken up: two bays eaten into it from
  // the water to the top (no roofs: a cave's ceiling looks down away from both lights and
  // showed as a grey smudge), a saddle worn into the top between them, and rounded
  // buttresses of ice left standing in front of it, so it is no straight cliff.
  int bayW = s.Ellipsoid(V3(-38, -30, 70), V3(22, 80, 15), 5, 0, 0);
  int bayE = s.Ellipsoid(V3(96, -30, 64), V3(18, 80, 13), 5, 0, 0);
  int saddle = s.Ellipsoid(V3(-12, 6, 50), V3(34, 14, 34), 6, 0, 0);
  for (int i : {crevasse, cleft1, cleft2, bay, notch, bayW, bayE, saddle})
    s.Primitives()[i].subtract = true;
  s.Cone(V3(-82, -76, 70), 20, V3(-86, -14, 66), 13, 8, 0, 0);
  s.Cone(V3(6, -76, 74), 16, V3(8, -28, 70), 11, 7, 0, 0);
  s.Cone(V3(128, -76, 58), 17, V3(124, -8, 52), 12, 8, 0, 0);
  // A low hummock on the high end, so the top line steps instead of running level.
  s.Ellipsoid(V3(50, 0, 20), V3(34, 7, 26), 6, 0, 0);
  // A leaning pinnacle left standing off the high end, so the table shows a different
  // outline from each side as it drifts round.
  s.Cone(V3(150, -70, -52), 30, V3(162, 20, -62), 5, 9, 0, 0);
  // A bergy bit that calved off.
  s.Box(V3(190, -62, 70), V3(20, 13, 16), 2, 0, 0, yaw(0.8f) * tilt(0.2f, 0.3f));
  // Companions at other depths: a lower table on one side, in front, and a tipped slab
  // behind on the other. Copies of the file stand at different bearings from the camera,
  // so the pieces slide across each other and every copy shows another grouping.
  const M3 front = yaw(0.32f) * tilt(0.03f, 0.05f);
  const V3 frontAt(120, -50, 205);
  auto onFront = [&](float x, float y, float z) { return frontAt + front * V3(x, y, z); };
  s.Box(frontAt, V3(82, 26, 44), 2, 0, 0, front);
  // Its wall to the camera worn into bays from the water to the top, its top dipping in a
  // saddle, with a buttress between the bays: no straight cliff from end to end.
  int bite = s.Box(V3(60, -30, 250), V3(24, 30, 14), 2, 0, 0, yaw(-0.4f));
  int frontBayW = s.Ellipsoid(onFront(-46, 0, 46), V3(18, 60, 20), 4, 0, 0, front);
  int frontBayE = s.Ellipsoid(onFront(36, 0, 47), V3(20, 60, 19), 4, 0, 0, front);
  int frontSaddle = s.Ellipsoid(onFront(10, 30, 20), V3(30, 11, 40), 5, 0, 0, front);
  for (int i : {bite, frontBayW, frontBayE, frontSaddle}) s.Primitives()[i].subtract = true;
  s.Cone(onFront(-6, -26, 50), 16, onFront(-8, 16, 47), 11, 6, 0, 0);
  s.Cone(onFront(78, -26, 46), 15, onFront(76, 12, 43), 10, 6, 0, 0);
  s.Box(V3(-130, -64, -185), V3(44, 22, 26), 2, 0, 0, yaw(-0.5f) * tilt(0.18f, 0.3f));
  s.ClipPlane(V3(0, kBergCut, 0), V3(0, -1, 0));
  BergStyle st{V3(-220, kBergCut - 3, -230), V3(220, 30, 260), 1950, 5.0f, 2.0f,
               0, kBergCut, 51};
  return Sculpt(s, st);
}

Mesh PeakedBerg() {
  SdfModel s;
  // A steep shoulder rising straight from the water (cut near its middle, so its walls
  // meet the sea steeply and no skirt shows), a summit, a ridge and a pinnacle, and a
  // spur.
  s.Ellipsoid(V3(5, -88, 0), V3(86, 44, 64), 0, 0, 0);
  s.Cone(V3(-10, -80, 5), 50, V3(-4, 96, 14), 3, 14, 0, 0);
  // East, a blunt broken pinnacle; west, a long ridge sloping down from the summit, so
  // the outline is one peak over a ramp rather than a crown of three spikes.
  s.Cone(V3(44, -80, -16), 38, V3(58, 22, -26), 11, 10, 0, 0);
  s.Box(V3(-58, -18, -12), V3(58, 34, 30), 12, 0, 0,
        AxisAngle(V3(0, 0, 1), 0.42f) * AxisAngle(V3(0, 1, 0), 0.2f));
  s.Cone(V3(30, -80, 38), 28, V3(32, -14, 44), 6, 8, 0, 0);
  // A cleft between the summits, and a face sheared off the main peak: a sheer cliff on
  // one side so the berg is no cone from any side.
  int cleft = s.Box(V3(22, 40, -8), V3(5, 45, 40), 4, 0, 0, AxisAngle(V3(0, 0, 1), 0.35f));
  int shear = s.Box(V3(-52, 30, 52), V3(30, 90, 26), 3, 0, 0,
                    AxisAngle(V3(0, 1, 0), 0.7f) * AxisAngle(V3(1, 0, 0), -0.25f));
  int gully = s.Box(V3(-36, -10, -50), V3(6, 50, 30), 3, 0, 0, AxisAngle(V3(0, 1, 0), -0.5f));
  for (int i : {cleft, shear, gully}) s.Primitives()[i].subtract = true;
  // A low shelf running off the west side, a tabular foot the peaks rise from on that
  // side only, so the peaked berg's outline changes as it turns.
  s.Box(V3(-120, -62, 18), V3(62, 14, 40), 3, 0, 0, AxisAngle(V3(0, 1, 0), 0.35f));
  // A growler beside it.
  s.Ellipsoid(V3(130, -74, -50), V3(17, 9, 13), 0, 0, 0);
  // Companions at other depths (see the table): a low flat berg behind, reaching out past
  // the ridge's side, and a leaning spire ahead of the pinnacle's.
  s.Box(V3(-95, -58, -190), V3(92, 16, 46), 3, 0, 0, AxisAngle(V3(0, 1, 0), -0.25f));
  s.Box(V3(-40, -44, -205), V3(30, 10, 24), 3, 0, 0, AxisAngle(V3(0, 1, 0), 0.4f));
  s.Cone(V3(105, -80, 165), 30, V3(124, 8, 176), 4, 8, 0, 0);
  s.ClipPlane(V3(0, kBergCut, 0), V3(0, -1, 0));
  BergStyle st{V3(-200, kBergCut - 3, -260), V3(160, 112, 215), 1950, 3.0f, 4.5f,
               100, kBergCut, 61};
  return Sculpt(s, st);
}

}  // namespace

void BuildIce(PackWriter* out, std::vector<BuiltMesh>* built) {
  // The bear's floe: top at the origin, 20 above the sea. Design and file axes agree for
  // the floe: its frame and the loader both turn by 3.14.
  Mesh floe = FloeMesh();
  const std::vector<std::string> floeTex = {"floe_top.tga", "floe_side.tga", "floe_slush.tga"};
  out->XFile("xfiles/iceberg1.x", "floe", floe, {{floeTex[0]}, {floeTex[1]}, {floeTex[2]}});
  built->push_back({"iceberg1.x", floe, floeTex});
  out->Tga("xfiles/floe_top.tga", SnowTop(43));
  out->Tga("xfiles/floe_side.tga", FloeSide());
  out->Tga("xfiles/floe_slush.tga", FloeSlush());

  // The wet band and its foam: the last 11 of the 73 units of the tabular wall, the last
  // 12 of the peaked berg's 173 (its foot is seen from further off).
  Mesh tab = TabularBerg();
  out->XFile("xfiles/ice_1.x", "iceberg_tabular", tab, {{"ice1_top.tga"}, {"ice1_side.tga"}});
  built->push_back({"ice_1.x", tab, {"ice1_top.tga", "ice1_side.tga"}});
  out->Tga("xfiles/ice1_top.tga", Distant(SnowTop(53)));
  out->Tga("xfiles/ice1_side.tga", Distant(BergSide(11.0f / 73, 54)));

  Mesh peak = PeakedBerg();
  out->XFile("xfiles/ice_2.x", "iceberg_peaked", peak, {{"ice2_top.tga"}, {"ice2_side.tga"}});
  built->push_back({"ice_2.x", peak, {"ice2_top.tga", "ice2_side.tga"}});
  out->Tga("xfiles/ice2_top.tga", Distant(SnowTop(63)));
  out->Tga("xfiles/ice2_side.tga", Distant(BergSide(12.0f / 173, 64)));
}

}  // namespace kv::assetgen
