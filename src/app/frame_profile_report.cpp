// The --profile-frame report: see frame_profile_report.h.
#include "app/frame_profile_report.h"

#include <algorithm>
#include <cstdio>

namespace kv {

namespace {

// Turns a frame's profile into a text table and an overdraw picture. Table rows, the total
// included, go through one formatter, which prints 0.00 shaded pixels per screen pixel when the
// screen has no area. The picture first computes one colour for each count up to kHeatMapTop, then
// looks up every pixel.
void AppendRow(std::string* out, const char* kind, const DrawKindCost& c, double screen) {
  char line[200];
  std::snprintf(line, sizeof line, "%-16s %6llu %7llu %9llu %9llu %9llu %6.2f %8.2f %8.2f\n", kind,
                static_cast<unsigned long long>(c.draws),
                static_cast<unsigned long long>(c.triangles),
                static_cast<unsigned long long>(c.covered),
                static_cast<unsigned long long>(c.shaded),
                static_cast<unsigned long long>(c.written), screen > 0 ? c.shaded / screen : 0.0,
                c.geometryMs, c.pixelMs);
  *out += line;
}

}  // namespace

std::string FormatFrameProfile(const FrameProfile& profile) {
  // Widening the first factor makes the whole product a double, so a large frame size cannot wrap
  // around.
  const double screen = double(profile.width) * profile.height;
  char head[200];
  std::snprintf(head, sizeof head,
                "profile: one frame at %ux%u on ref, %u threads, %.2f ms wall clock "
                "(times below are processor time of all threads)\n",
                profile.width, profile.height, profile.threads, profile.wallMs);
  std::string out = head;
  // Spaced by hand to the field widths in AppendRow; change the two together.
  out += "kind              draws    tris   covered    shaded   written  sh/px  geom ms pixel ms\n";
  // Summed as a cost of its own, so its ratio comes from the total shaded count rather than from
  // adding rounded rows.
  DrawKindCost total;
  for (const DrawKindCost& c : profile.kinds) {
    AppendRow(&out, c.kind.c_str(), c, screen);
    total.draws += c.draws;
    total.triangles += c.triangles;
    total.covered += c.covered;
    total.shaded += c.shaded;
    total.written += c.written;
    total.geometryMs += c.geometryMs;
    total.pixelMs += c.pixelMs;
  }
  AppendRow(&out, "total", total, screen);
  char tail[120];
  std::snprintf(tail, sizeof tail, "clears: %.2f ms\n", profile.clearMs);
  out += tail;
  return out;
}

std::vector<std::uint32_t> HeatMap(const FrameProfile& profile) {
  // Colour stops at 0, 1, 2, 3, 4, 6 and kHeatMapTop shaded pixels.
  struct Stop {
    int at;
    std::uint32_t rgb;
  };
  static constexpr Stop kStops[] = {{0, 0x000000}, {1, 0x1030C0}, {2, 0x00B0D0},
                                    {3, 0x20C040}, {4, 0xE0E000}, {6, 0xE02010},
                                    {kHeatMapTop, 0xFFFFFF}};
  std::uint32_t lut[kHeatMapTop + 1];
  for (int n = 0; n <= kHeatMapTop; ++n) {
    // Finds the segment whose upper stop is at or above n. The last stop equals kHeatMapTop, which
    // ends the search inside the table.
    int i = 0;
    while (kStops[i + 1].at < n) ++i;
    const Stop& a = kStops[i];
    const Stop& b = kStops[std::min<std::size_t>(i + 1, std::size(kStops) - 1)];
    // For n = 5 the stops are 4 and 6, so span is 2 and f is 1: green goes from 224 halfway to 32,
    // giving 128, and the colour is 0xFFE08008.
    const int span = std::max(1, b.at - a.at), f = n - a.at;
    std::uint32_t c = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int x = int((a.rgb >> shift) & 255), y = int((b.rgb >> shift) & 255);
      c |= std::uint32_t(x + (y - x) * f / span) << shift;
    }
    lut[n] = c;
  }
  std::vector<std::uint32_t> argb(profile.shadedPerPixel.size());
  for (std::size_t i = 0; i < argb.size(); ++i)
    argb[i] = lut[std::min<int>(profile.shadedPerPixel[i], kHeatMapTop)];
  return argb;
}

}  // namespace kv
