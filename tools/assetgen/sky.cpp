// The sky: a dome of rows packed toward the horizon, its picture painted by direction:
// a blue-grey zenith, a rose and peach band low down, the low sun's disc and glow on the
// right, a faint green aurora ribbon far to the left and a haze band where the sea meets the sky.
// Depends on noise.h and the PackWriter.
#include "sky.h"

#include <cmath>

#include "noise.h"

namespace kv::assetgen {
namespace {

// The texture's texels go where the view is: 60 % of u to the 80 degrees ahead (a wide
// screen sees 72), 65 % of v to the first 28 degrees above the horizon and 3 % to the
// first degree below it, where the haze meets the sea's far edge, so the sun's disc and
// the aurora's rays stay crisp on a large screen. (At 1920 x 1080 a texel spans three and
// a half pixels across; twice as many showed no difference there, since the sun's limb
// and the glow are painted soft, for 2 MB more to load.) Both mappings are piecewise
// linear between knots that are also rows or columns of the dome, so the texture
// coordinates the rasterizer interpolates across a face land where the painter put them.
struct Knot {
  float t, angle;  // texture coordinate, degrees
};
const Knot kUKnots[] = {{0, -180}, {0.2f, -40}, {0.8f, 40}, {1, 180}};
const Knot kVKnots[] = {{0, 90}, {0.1f, 40}, {0.22f, 28}, {0.87f, 0}, {0.9f, -1}, {1, -25}};

template <std::size_t N>
float ToAngle(const Knot (&k)[N], float t) {
  for (std::size_t i = 0; i + 1 < N; ++i)
    if (t <= k[i + 1].t || i + 2 == N)
      return Mix(k[i].angle, k[i + 1].angle, (t - k[i].t) / (k[i + 1].t - k[i].t));
  return k[N - 1].angle;
}
template <std::size_t N>
float ToCoordinate(const Knot (&k)[N], float angle) {
  bool rising = k[N - 1].angle > k[0].angle;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    bool inside = rising ? angle <= k[i + 1].angle : angle >= k[i + 1].angle;
    if (inside || i + 2 == N)
      return Mix(k[i].t, k[i + 1].t, (angle - k[i].angle) / (k[i + 1].angle - k[i].angle));
  }
  return k[N - 1].t;
}

float UToAzimuth(float u) { return ToAngle(kUKnots, u) / 180 * kPi; }
float ElevationToV(float e) { return Saturate(ToCoordinate(kVKnots, e / kPi * 180)); }
float VToElevation(float v) { return ToAngle(kVKnots, v) / 180 * kPi; }

}  // namespace

// The far sea's colour at the horizon (measured on the screen: the water frames' average).
const V3 kFarSea(0.33f, 0.316f, 0.42f);

// The ambient is all the light the animated models take (their shading is baked), so it
// stays bright for them; the X-file meshes take it at half, under a key stronger than
// white, so the ice's lit faces glow warm, its shadow faces turn to the fill's blue and
// its forms read.
V3 SceneAmbient() { return V3(0xE8, 0xE3, 0xDE) / 255.0f; }
SceneLight KeyLight() { return {V3(1.60f, 0.88f, 0.48f), Normalized(V3(0.90f, 0.36f, 0.12f))}; }
SceneLight FillLight() { return {V3(0.45f, 0.64f, 1.10f), Normalized(V3(-0.55f, 0.55f, -0.62f))}; }

V3 SunDirection() {
  return V3(std::sin(kSunAzimuth) * std::cos(kSunElevation), std::sin(kSunElevation),
            std::cos(kSunAzimuth) * std::cos(kSunElevation));
}

namespace {

// The far sea is a square reaching 10000 from the camera, which stands 60 above it (the
// far plane is as far), so its edge lies a third of a degree below the horizon ahead and a
// little higher toward the sides.
constexpr float kEyeAboveSea = 60, kSeaReach = 10000;
// How far the haze at the horizon goes from the far sea's colour toward the glow, and how
// high (degrees) it melts into the glow.
constexpr float kHorizonHaze = 0.85f, kHazeAbove = 0.35f;

// Degrees (negative) at which a direction meets the far sea's edge.
float SeaEdgeElevation(float az) {
  float across = std::max(std::fabs(std::cos(az)), std::fabs(std::sin(az)));
  return -std::atan(kEyeAboveSea * across / kSeaReach) / kPi * 180;
}

V3 Direction(float az, float el) {
  return V3(std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el));
}

// Degrees between a direction and the sun.
float FromSun(float az, float el) {
  return std::acos(Clamp(Dot(Direction(az, el), SunDirection()), -1.0f, 1.0f)) / kPi * 180;
}

}  // namespace

V3 SkyGradient(float az, float el) {
  float e = el / kPi * 180;
  // Stops by elevation: blue-grey zenith, lilac, rose, a peach band on the horizon.
  struct Stop {
    float e;
    V3 c;
  };
  static const Stop stops[] = {{90, V3(0.24f, 0.36f, 0.56f)}, {42, V3(0.33f, 0.45f, 0.64f)},
                               {20, V3(0.52f, 0.56f, 0.72f)}, {9, V3(0.86f, 0.60f, 0.62f)},
                               {3, V3(0.98f, 0.70f, 0.50f)},  {0.6f, V3(1.0f, 0.80f, 0.60f)}};
  V3 c = stops[5].c;
  for (int i = 0; i + 1 < 6; ++i)
    if (e <= stops[i].e && e > stops[i + 1].e) {
      float t = (e - stops[i + 1].e) / (stops[i].e - stops[i + 1].e);
      c = Lerp(stops[i + 1].c, stops[i].c, SmoothStep(0, 1, t));
    }
  // The low sun's glow: a wide orange halo over a tighter golden one, brighter along the
  // horizon beside it, so the sky round the disc reads as a sunset's and not a moon's.
  float d = FromSun(az, el);
  float daz = std::fabs(std::remainder(az - kSunAzimuth, 2 * kPi)) / kPi * 180;
  float wide = std::exp(-d / 16) * 0.6f + std::exp(-d / 6.0f) * 0.4f;
  float along = std::exp(-daz / 40) * std::exp(-std::max(e, 0.0f) / 6) * 0.45f;
  c = Lerp(c, V3(1.0f, 0.64f, 0.36f), Saturate(wide * 0.75f + along));
  c = Lerp(c, V3(1.0f, 0.74f, 0.40f), 0.8f * std::exp(-d / 3.2f));
  // A bright corona hugging the limb, so the disc radiates instead of sitting flat on its
  // halo; a little less bright than the limb itself, so the disc keeps its edge.
  c = Lerp(c, V3(1.0f, 0.83f, 0.52f), 0.85f * std::exp(-std::max(d - 1.5f, 0.0f) / 1.4f));
  // The glow where sea and sky meet: the sky is brightest just above a sunset's horizon,
  // so a light peach and lilac band a few degrees high, gold under the sun (a darker haze
  // there, under the clouds' cream streaks, reads as a band of grey fog).
  V3 haze = Lerp(V3(1.0f, 0.84f, 0.76f), V3(1.0f, 0.86f, 0.62f), Saturate(along * 2));
  c = Lerp(c, haze, 0.6f * std::exp(-std::pow(std::max(e, 0.0f) / 2.2f, 1.5f)));
  return c;
}

V3 SkyColour(float az, float el) {
  V3 c = SkyGradient(az, el);
  float e = el / kPi * 180;
  // Haze where sea and sky meet: the sea's far edge lies a third of a degree below the
  // horizon, and the sky seen between the two (where the clouds' sheets also reach) is the
  // far sea's colour at that edge, so the edge does not show, lightening up to a pale haze
  // at the horizon that melts into the glow within half a degree above it. A sharp line
  // between the dark sea and the bright glow read as the water simply stopping.
  float edge = SeaEdgeElevation(az);
  V3 haze = Lerp(kFarSea, SkyGradient(az, 0), kHorizonHaze);
  if (e <= edge)
    c = kFarSea;
  else if (e < 0)
    c = Lerp(kFarSea, haze, SmoothStep(0, 1, (e - edge) / -edge));
  else
    c = Lerp(haze, c, SmoothStep(0.0f, kHazeAbove, e));
  float d = FromSun(az, el);
  // The sun's disc: golden, hotter at the core and redder at the limb, a little
  // flattened by the low air; the brightest thing in the sky, but never white, so it
  // reads as the setting sun.
  float dy = (e - kSunElevation / kPi * 180) * 1.15f;
  float dx = std::remainder(az - kSunAzimuth, 2 * kPi) / kPi * 180 * std::cos(el);
  float r = std::sqrt(dx * dx + dy * dy);
  V3 disc = Lerp(V3(1.0f, 0.97f, 0.76f), V3(1.0f, 0.86f, 0.52f), SmoothStep(0.4f, 1.6f, r));
  c = Lerp(c, disc, SmoothStep(1.72f, 1.52f, r));
  // Aurora: faint curtains, high up and only on the far left, away from the sun (the two
  // together read oddly). The ribbon's foot wanders in height, its folds are bright and
  // dim at uneven spacing, its rays are warped so no two gaps match, and it fades in over
  // its lower edge and out toward the top.
  float u = az / (2 * kPi);
  float centre = 24.0f + 4 * Fbm2(u * 5, 0.3f, 5, 1, 4, 0.5f, 71);
  float rise = SmoothStep(centre - 3.5f, centre + 1.0f, e);
  float fall = std::exp(-std::max(0.0f, e - centre) / 6.5f);
  float band = rise * fall * SmoothStep(centre + 20, centre + 8, e);
  // Folds: a slow field sets where the curtain hangs bright; the rays' spacing is
  // stretched and squeezed by a second field.
  float folds = Saturate(0.5f + 1.6f * Fbm2(u * 22, 0.2f, 22, 1, 3, 0.55f, 74));
  float warped = u * 110 + 4.0f * Fbm2(u * 14, 0.6f, 14, 1, 2, 0.5f, 75);
  float rays = 0.3f + 0.7f * Saturate(0.5f + 1.3f * Fbm2(warped, e * 0.04f, 110, 4, 3, 0.55f, 72));
  // Only well left of the bear, fading out toward the middle of the view and the sun.
  float azDeg = az / kPi * 180;
  float left = SmoothStep(-12.0f, -34.0f, azDeg) * SmoothStep(-150.0f, -90.0f, azDeg);
  float glow = band * folds * rays * left * SmoothStep(30.0f, 60.0f, d);
  c = c + V3(-0.07f, 0.13f, -0.04f) * glow;
  return c;
}

namespace {

// The dome's rows (degrees), packed toward the horizon; the texture's knots are among them.
const float kRows[] = {90, 64, 40, 28, 21, 15, 10, 6.5f, 4, 2, 0.7f, 0, -1, -4, -10, -25};
constexpr int kRowCount = sizeof kRows / sizeof kRows[0];
// Columns even in texture u (60 % of them ahead); a multiple of five, so columns fall on
// the texture's knots at u 0.2 and 0.8.
constexpr int kColumns = 65;

// The sky is drawn lit like every mesh, with a white material: what the lights give a
// vertex of the dome.
V3 LitByScene(const V3& normal) {
  const SceneLight key = KeyLight(), fill = FillLight();
  V3 c = SceneAmbient() + key.colour * std::max(0.0f, Dot(normal, key.toward)) +
         fill.colour * std::max(0.0f, Dot(normal, fill.toward));
  return V3(Saturate(c.x), Saturate(c.y), Saturate(c.z));
}

// The dome, and the light each of its vertices takes (the near-white ambient and the
// fill from behind the camera light the sky ahead fully; the picture is divided by what
// they give, so the screen shows the painted colour wherever the light allows).
struct Dome {
  Mesh mesh;
  std::vector<V3> light;  // per vertex, rows of kColumns + 1
};

Dome SkyDome() {
  Dome d;
  Mesh& m = d.mesh;
  const float radius = 5000;
  for (float e : kRows) {
    float el = e / 180 * kPi;
    for (int i = 0; i <= kColumns; ++i) {
      float u = float(i) / kColumns;
      V3 dir = Direction(UToAzimuth(u), el);
      m.AddVertex(dir * radius, -dir, u, ElevationToV(el));
    }
  }
  for (int r = 0; r + 1 < kRowCount; ++r)
    for (int i = 0; i < kColumns; ++i) {
      int a = r * (kColumns + 1) + i, b = a + 1, c = a + kColumns + 1, dd = c + 1;
      // Faces turn inward: the camera is inside.
      m.AddTri(a, b, c, 0);
      m.AddTri(b, dd, c, 0);
    }
  Mesh lit = m;
  lit.ComputeNormals();
  for (const V3& n : lit.nrm) d.light.push_back(LitByScene(n));
  return d;
}

// The light of the dome at a direction, between its vertices as the rasterizer blends it.
V3 DomeLight(const Dome& d, float u, float e) {
  float x = Saturate(u) * kColumns;
  int i = std::min(kColumns - 1, static_cast<int>(x));
  int r = 0;
  while (r + 2 < kRowCount && e < kRows[r + 1]) ++r;
  float fy = Saturate((kRows[r] - e) / (kRows[r] - kRows[r + 1]));
  float fx = x - i;
  auto at = [&](int row, int col) { return d.light[row * (kColumns + 1) + col]; };
  return Lerp(Lerp(at(r, i), at(r, i + 1), fx), Lerp(at(r + 1, i), at(r + 1, i + 1), fx), fy);
}

// The picture, divided by the light the dome takes, so the screen shows the sky's colour
// (up to what the light allows).
Canvas SkyTexture(const Dome& d) {
  const int w = 1024, h = 512;
  Canvas c(w, h);
  PaintRows(h, [&](int y) {
    float el = VToElevation((y + 0.5f) / h);
    for (int x = 0; x < w; ++x) {
      float u = (x + 0.5f) / w;
      V3 col = SkyColour(UToAzimuth(u), el);
      V3 light = DomeLight(d, u, el / kPi * 180);
      // A little noise keeps the gradient from banding after the 8-bit store.
      float n = ((Hash3(x, y, 0, 77) & 255) / 255.0f - 0.5f) / 255.0f;
      c.At(x, y) = {Saturate(col.x / light.x + n), Saturate(col.y / light.y + n),
                    Saturate(col.z / light.z + n), 1};
    }
  });
  return c;
}

}  // namespace

V3 SkyAsLit(float az, float el) {
  static const Dome dome = SkyDome();
  V3 col = SkyColour(az, el);
  V3 light = DomeLight(dome, ToCoordinate(kUKnots, az / kPi * 180), el / kPi * 180);
  return V3(std::min(1.0f, col.x / light.x) * light.x, std::min(1.0f, col.y / light.y) * light.y,
            std::min(1.0f, col.z / light.z) * light.z);
}

void BuildSky(PackWriter* out, std::vector<BuiltMesh>* built) {
  Dome dome = SkyDome();
  out->XFile("xfiles/skybox3.x", "sky", ToFile(dome.mesh), {{"sky_dome.tga"}});
  built->push_back({"skybox3.x", dome.mesh, {"sky_dome.tga"}});
  out->Tga("xfiles/sky_dome.tga", SkyTexture(dome));
}

}  // namespace kv::assetgen
