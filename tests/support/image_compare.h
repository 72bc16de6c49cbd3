// Comparing rendered frames with each other and with golden PNG files.
//
// Frames are 32-bit ARGB words, top row first, as Device::ReadFrame returns
// them; only red, green and blue are compared. Golden files are read and
// written through the PNG codec of platform/image. Setting the environment
// variable KELVARA_UPDATE_GOLDENS=1 makes CompareWithGolden write the frame as
// the new golden instead of comparing (review the files by eye before keeping).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {
namespace testing {

struct Frame {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint32_t> argb;
};

struct FrameDifference {
  bool sameSize = true;
  int maxChannelDelta = 0;             // largest difference of one colour channel
  std::size_t pixelsOver = 0;          // pixels with some channel off by more than the tolerance
  std::size_t firstX = 0, firstY = 0;  // first such pixel
  std::uint32_t expected = 0, actual = 0;
};

// Differences per channel beyond `tolerance` are counted.
FrameDifference CompareFrames(const Frame& expected, const Frame& actual, int tolerance);

// A readable summary, e.g. "12 pixels differ by more than 0 (max 3), first at (4, 7): ...".
std::string Describe(const FrameDifference& d, int tolerance);

bool ReadPngFrame(const std::string& path, Frame* out, std::string* error);
bool WritePngFrame(const std::string& path, const Frame& frame, std::string* error);

// Compares with the golden file (exact match); returns an empty string when equal,
// otherwise what differs. With KELVARA_UPDATE_GOLDENS=1 it writes the golden and passes.
// On a mismatch the frame is written beside the build as <name>.actual.png for review.
std::string CompareWithGolden(const std::string& goldenPath, const Frame& frame,
                              const std::string& actualPath);

bool UpdatingGoldens();

}  // namespace testing
}  // namespace kv
