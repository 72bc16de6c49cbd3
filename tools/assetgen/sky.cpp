// The sky: a dome of rows packed toward the horizon, its picture painted by direction:
// a blue-grey zenith, a rose and peach band low down, the glow of the low sun on the
// right, a green aurora ribbon and a haze band where the sea meets the sky.
// Depends on noise.h and the PackWriter.
#include "sky.h"

#include <cmath>

#include "noise.h"

namespace kv::assetgen {
namespace {

// Texture u by world azimuth (0 = the camera's view direction +Z): the front quarter of
// the sky gets half the texture, since the camera never turns away from the bear.
float AzimuthToU(float az) {
  float a = az / kPi * 180;  // -180..180
  if (a < -45) return Mix(0.0f, 0.25f, (a + 180) / 135);
  if (a < 45) return Mix(0.25f, 0.75f, (a + 45) / 90);
  return Mix(0.75f, 1.0f, (a - 45) / 135);
}
float UToAzimuth(float u) {
  float a;
  if (u < 0.25f)
    a = -180 + u / 0.25f * 135;
  else if (u < 0.75f)
    a = -45 + (u - 0.25f) / 0.5f * 90;
  else
    a = 45 + (u - 0.75f) / 0.25f * 135;
  return a / 180 * kPi;
}
// v by elevation, stretched near the horizon where the view is.
float ElevationToV(float e) {
  return 1 - std::sqrt(Saturate((e / kPi * 180 + 20) / 110));
}
float VToElevation(float v) {
  float s = 1 - v;
  return (s * s * 110 - 20) / 180 * kPi;
}

}  // namespace

V3 SkyGradient(float az, float el) {
  float e = el / kPi * 180;
  V3 zenith(0.56f, 0.64f, 0.75f), mid(0.70f, 0.72f, 0.79f), rose(0.86f, 0.70f, 0.70f),
      peach(0.96f, 0.80f, 0.64f), below(0.55f, 0.62f, 0.66f);
  V3 c;
  if (e > 30)
    c = Lerp(mid, zenith, Saturate((e - 30) / 60));
  else if (e > 9)
    c = Lerp(rose, mid, (e - 9) / 21);
  else
    c = Lerp(peach, rose, Saturate((e - 1) / 8));
  // Warmer glow toward the low sun on the right.
  float sunAz = 1.2f;
  float d = std::fabs(std::remainder(az - sunAz, 2 * kPi));
  float glow = std::exp(-d * d * 1.6f) * std::exp(-std::fabs(e - 2) / 10);
  c = Lerp(c, V3(1.0f, 0.82f, 0.60f), 0.45f * glow);
  // Haze where sea and sky meet: the sea's far colour at the horizon, thinning upward
  // over a few degrees into the peach band.
  V3 haze = Lerp(V3(0.76f, 0.72f, 0.72f), V3(0.90f, 0.77f, 0.66f), 0.6f * glow + 0.2f);
  float e0 = std::max(e, 0.0f);
  c = Lerp(c, haze, 0.8f * std::exp(-std::pow(e0 / 3.2f, 1.6f)));
  c = Lerp(c, V3(0.56f, 0.54f, 0.62f), std::exp(-std::pow(e0 / 1.1f, 1.2f)));
  if (e < 0) c = Lerp(c, below, Saturate(-e / 6));
  return c;
}

V3 SkyColour(float az, float el) {
  V3 c = SkyGradient(az, el);
  float e = el / kPi * 180;
  // Aurora: a soft green ribbon with rays, high in the view.
  float u = az / (2 * kPi);
  float centre = 15 + 5 * Fbm2(u * 6, 0.3f, 6, 1, 3, 0.5f, 71);
  float band = std::exp(-std::pow((e - centre) / 3.2f, 2.0f));
  float upper = std::exp(-std::pow((e - centre - 4) / 6.0f, 2.0f)) * 0.5f;
  float rays = 0.55f + 0.45f * Fbm2(u * 96, 0.5f, 96, 1, 2, 0.5f, 72);
  float presence = Saturate(0.6f + 0.8f * Fbm2(u * 4, 0.7f, 4, 1, 2, 0.5f, 73));
  float aurora = (band + upper) * rays * presence;
  return c + V3(-0.06f, 0.32f, 0.10f) * (0.75f * aurora);
}

namespace {

Canvas SkyTexture() {
  Canvas c(1024, 512);
  for (int y = 0; y < 512; ++y) {
    float el = VToElevation((y + 0.5f) / 512);
    for (int x = 0; x < 1024; ++x) {
      V3 col = SkyColour(UToAzimuth((x + 0.5f) / 1024), el);
      // A little noise keeps the gradient from banding after the 8-bit store.
      float n = ((Hash3(x, y, 0, 77) & 255) / 255.0f - 0.5f) / 255.0f;
      c.At(x, y) = {col.x + n, col.y + n, col.z + n, 1};
    }
  }
  return c;
}

Mesh SkyDome() {
  Mesh m;
  const float radius = 5000;
  const std::vector<float> elevations = {90, 75, 60, 48,   38, 30, 24, 19,  15, 11,
                                         8,  5,  3,  1.5f, 0,  -2, -6, -12, -25};
  const int columns = 48;
  // Columns span the azimuth seam exactly once (duplicated vertices at u = 0 and 1).
  std::vector<std::vector<int>> rows;
  for (float e : elevations) {
    float el = e / 180 * kPi;
    std::vector<int> row;
    for (int i = 0; i <= columns; ++i) {
      float az = -kPi + 2 * kPi * i / columns;
      V3 dir(std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el));
      float u = i == columns ? 1.0f : AzimuthToU(az);
      row.push_back(m.AddVertex(dir * radius, -dir, u, ElevationToV(el)));
    }
    rows.push_back(row);
  }
  for (std::size_t r = 0; r + 1 < rows.size(); ++r)
    for (int i = 0; i < columns; ++i) {
      int a = rows[r][i], b = rows[r][i + 1], c = rows[r + 1][i], d = rows[r + 1][i + 1];
      // Faces turn inward: the camera is inside.
      m.AddTri(a, b, c, 0);
      m.AddTri(b, d, c, 0);
    }
  return m;
}

}  // namespace

void BuildSky(PackWriter* out, std::vector<BuiltMesh>* built) {
  Mesh sky = SkyDome();
  out->XFile("xfiles/skybox3.x", "sky", ToFile(sky), {{"sky_dome.tga"}});
  built->push_back({"skybox3.x", sky, {"sky_dome.tga"}});
  out->Tga("xfiles/sky_dome.tga", SkyTexture());
}

}  // namespace kv::assetgen
