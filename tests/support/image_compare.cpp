// Frame comparison and golden files: see image_compare.h.
#include "image_compare.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/image/png_codec.h"

namespace kv {
namespace testing {

// Judges a rendered frame against a golden PNG and puts the difference into words.
// CompareWithGolden drives the rest: in update mode it writes the golden and stops; otherwise it
// reads the golden, runs CompareFrames with tolerance 0 and, on a mismatch, writes the frame out
// and returns Describe's text. CompareFrames stops at once on unequal sizes and leaves the other
// fields at their defaults, so sameSize has to be read first.
FrameDifference CompareFrames(const Frame& expected, const Frame& actual, int tolerance) {
  FrameDifference d;
  if (expected.width != actual.width || expected.height != actual.height ||
      expected.argb.size() != actual.argb.size()) {
    d.sameSize = false;
    return d;
  }
  for (std::size_t i = 0; i < expected.argb.size(); ++i) {
    const std::uint32_t a = expected.argb[i], b = actual.argb[i];
    int worst = 0;
    // Shifts 0, 8 and 16 pick blue, green and red; alpha is left out. For 0x102030 against
    // 0x102533 the differences are 3, 5 and 0, so worst becomes 5.
    for (int shift = 0; shift <= 16; shift += 8) {
      const int ca = (a >> shift) & 255, cb = (b >> shift) & 255;
      worst = std::max(worst, std::abs(ca - cb));
    }
    // Updated before the tolerance test, so it also shows differences small enough to be accepted.
    d.maxChannelDelta = std::max(d.maxChannelDelta, worst);
    if (worst > tolerance) {
      if (d.pixelsOver == 0) {
        // Pixels are stored row by row: index 10 in a frame 4 wide is x 2, y 2.
        d.firstX = i % expected.width;
        d.firstY = i / expected.width;
        d.expected = a;
        d.actual = b;
      }
      ++d.pixelsOver;
    }
  }
  return d;
}

std::string Describe(const FrameDifference& d, int tolerance) {
  if (!d.sameSize) return "frame sizes differ";
  char text[200];
  std::snprintf(text, sizeof text,
                "%zu pixels differ by more than %d (max %d), first at (%zu, %zu): expected "
                "%06X, got %06X",
                d.pixelsOver, tolerance, d.maxChannelDelta, d.firstX, d.firstY,
                d.expected & 0xFFFFFFu, d.actual & 0xFFFFFFu);
  return text;
}

bool ReadPngFrame(const std::string& path, Frame* out, std::string* error) {
  Image image;
  if (!ReadPngFile(path, &image, error)) return false;
  out->width = image.width;
  out->height = image.height;
  out->argb = std::move(image.argb);
  return true;
}

bool WritePngFrame(const std::string& path, const Frame& frame, std::string* error) {
  std::vector<std::uint32_t> opaque(frame.argb);
  // Works on a copy and forces full alpha, so the picture shows its colours whatever the frame's
  // alpha held.
  for (auto& p : opaque) p |= 0xFF000000u;
  return WritePng(path, opaque.data(), frame.width, frame.height, error);
}

bool UpdatingGoldens() {
  const char* v = std::getenv("KELVARA_UPDATE_GOLDENS");
  return v && std::strcmp(v, "1") == 0;
}

std::string CompareWithGolden(const std::string& goldenPath, const Frame& frame,
                              const std::string& actualPath) {
  std::string error;
  if (UpdatingGoldens()) {
    if (!WritePngFrame(goldenPath, frame, &error)) return "cannot write golden: " + error;
    return "";
  }
  Frame golden;
  if (!ReadPngFrame(goldenPath, &golden, &error)) {
    WritePngFrame(actualPath, frame, &error);
    return "cannot read golden " + goldenPath + " (run with KELVARA_UPDATE_GOLDENS=1 to create it)";
  }
  const FrameDifference d = CompareFrames(golden, frame, 0);
  if (d.sameSize && d.pixelsOver == 0) return "";
  WritePngFrame(actualPath, frame, &error);
  return goldenPath + ": " + Describe(d, 0) + "; rendered frame written to " + actualPath;
}

}  // namespace testing
}  // namespace kv
