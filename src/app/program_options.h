// The program's Linux options, read before the screensaver switch.
//
// `--help`, `--version`, `--device hal|ref`, `--seed N`, `--fixed-step SECONDS`,
// `--frames N`, `--screenshot FILE.png`, `--profile-frame FILE.png`, `--window` and
// `--antialias N`. Options come first; the
// first argument that is not one of them starts the screensaver switch, which
// is rebuilt into a command line (command_line.h). None of the options changes
// what a switch does. The scene reads the seed and the fixed step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv {

enum class DeviceChoice { Any, Hal, Ref };

// Frames of a --profile-frame run without --frames: past the loading screen.
constexpr std::uint64_t kProfiledFrameDefault = 100;

struct ProgramOptions {
  bool help = false;
  bool version = false;
  DeviceChoice device = DeviceChoice::Any;
  std::optional<std::uint32_t> seed;    // random seed instead of the time
  std::optional<double> fixedStep;      // seconds per frame instead of the clock
  std::optional<std::uint64_t> frames;  // end after this many rendered frames
  std::string screenshot;               // PNG of the last presented frame; empty: none
  std::string profileFrame;             // heat map of the last frame's cost; empty: none
  bool window = false;                  // run in a normal window instead of fullscreen
  bool showStats = false;               // the frame-statistics line on every frame (-fps)
  std::optional<int> brightness;        // 0..255 instead of the settings' (-brightness)
  std::optional<int> antialias;         // samples per pixel: 0, 2, 4 or 8
  std::vector<std::string> switchArgs;  // what follows the options
};

// argv[0] is the program; the rest are looked at in order. False, with what is wrong
// in *error (for the usage message), for an unknown option or a bad value.
bool ParseProgramOptions(int argc, const char* const* argv, ProgramOptions* options,
                         std::string* error);
std::string UsageText(const std::string& program);
std::string VersionText();

// "0", "2", "4" or "8": the samples per pixel of --antialias and the registry's antialias.
bool ParseAntialias(const std::string& text, int* samples);

}  // namespace kv
