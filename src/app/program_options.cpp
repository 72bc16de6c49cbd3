// Linux option parsing: see program_options.h.
#include "app/program_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kv {

namespace {

// Turns the command line into a ProgramOptions value and supplies the help and version texts.
// ParseProgramOptions reads options from left to right, checks each value with the small parsers
// here, and stops at the first argument that is not an option; what remains goes to switchArgs
// untouched. Rules that join several options are applied after the loop, once their order no
// longer matters. On failure the result may be partly filled, so callers should use it only after
// true.
bool ParseUnsigned(const std::string& text, std::uint64_t max, std::uint64_t* out) {
  // strtoull would take a sign and turn "-1" into a huge number, so signs are refused before the
  // conversion.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v > max) return false;
  *out = v;
  return true;
}

bool ParsePositiveSeconds(const std::string& text, double* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod also reads "nan" and "inf", which isfinite refuses. The limit of 10 keeps the
  // nanosecond count below at no more than 10000000000, well within a 64-bit integer.
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v <= 0.0 || v > 10.0) return false;
  // The stepping clock counts whole nanoseconds: a shorter step would be no step at all,
  // and a fixed-length run would then never end.
  if (std::llround(v * 1e9) < 1) return false;
  *out = v;
  return true;
}

}  // namespace

// Compares the whole text, so "04" or "4x" is refused and samples stays unwritten. An accepted
// text is one digit, which makes the subtraction enough: '8' - '0' is 8.
bool ParseAntialias(const std::string& text, int* samples) {
  if (text != "0" && text != "2" && text != "4" && text != "8") return false;
  *samples = text[0] - '0';
  return true;
}

bool ParseProgramOptions(int argc, const char* const* argv, ProgramOptions* options,
                         std::string* error) {
  auto fail = [error](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  ProgramOptions& o = *options;
  // Clears anything the caller had set. showStats and brightness are not filled by this parser, so
  // they have to be set after the call.
  o = ProgramOptions{};
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    // Unlike the switch, the "--" is stepped over and not stored: "-- --window" leaves "--window"
    // as the first switch argument.
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "-h") {  // no switch letter 'h': the usual short form of --help
      // Parsing goes on after a help request, so a bad option later on still makes the call fail.
      o.help = true;
      continue;
    }
    if (arg.rfind("--", 0) != 0) break;  // the screensaver switch starts here
    std::string name = arg, value;
    bool hasValue = false;
    // Only the first '=' splits, so "--screenshot=a=b.png" gives the file name "a=b.png".
    const auto eq = arg.find('=');
    if (eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    // Moves i past a separate value, so it may run only once per option. "--seed=" counts as
    // having a value, an empty one, which the value's own check then refuses.
    auto needValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= argc) return fail("option " + name + " needs a value");
      value = argv[++i];
      return true;
    };
    // Refuses a joined value, such as "--window=1", instead of ignoring it.
    auto flag = [&]() -> bool {
      if (!hasValue) return true;
      return fail("option " + name + " takes no value");
    };
    if (name == "--help") {
      if (!flag()) return false;
      o.help = true;
    } else if (name == "--version") {
      if (!flag()) return false;
      o.version = true;
    } else if (name == "--window") {
      if (!flag()) return false;
      o.window = true;
    } else if (name == "--device") {
      if (!needValue()) return false;
      if (value == "hal") {
        o.device = DeviceChoice::Hal;
      } else if (value == "ref") {
        o.device = DeviceChoice::Ref;
      } else {
        return fail("--device must be hal or ref, not '" + value + "'");
      }
    } else if (name == "--seed") {
      std::uint64_t v = 0;
      if (!needValue()) return false;
      // The limit is the largest 32-bit value, so the cast below loses nothing.
      if (!ParseUnsigned(value, 0xFFFFFFFFull, &v)) {
        return fail("--seed needs a whole number from 0 to 4294967295, not '" + value + "'");
      }
      o.seed = static_cast<std::uint32_t>(v);
    } else if (name == "--fixed-step") {
      double v = 0;
      if (!needValue()) return false;
      if (!ParsePositiveSeconds(value, &v)) {
        return fail("--fixed-step needs seconds from 0.000000001 to 10, not '" + value + "'");
      }
      o.fixedStep = v;
    } else if (name == "--frames") {
      std::uint64_t v = 0;
      if (!needValue()) return false;
      // ParseUnsigned accepts 0, so it is excluded here; the upper limit is 2 to the 40th.
      if (!ParseUnsigned(value, 1ull << 40, &v) || v == 0) {
        return fail("--frames needs a whole number above 0, not '" + value + "'");
      }
      o.frames = v;
    } else if (name == "--antialias") {
      int samples = 0;
      if (!needValue()) return false;
      if (!ParseAntialias(value, &samples)) {
        return fail("--antialias needs 0, 2, 4 or 8 samples, not '" + value + "'");
      }
      o.antialias = samples;
    } else if (name == "--screenshot" || name == "--profile-frame") {
      if (!needValue()) return false;
      if (value.empty()) {
        return fail(name + " needs a file name");
      }
      (name == "--screenshot" ? o.screenshot : o.profileFrame) = value;
    } else {
      return fail("unknown option " + name);
    }
  }
  // Options placed after the switch are not parsed: "/s --window" stores both words here.
  for (; i < argc; ++i) o.switchArgs.push_back(argv[i]);
  // Checked after the loop because --device and --frames may follow --profile-frame on the command
  // line.
  if (!o.profileFrame.empty()) {
    // Only the reference device counts its pixels.
    if (o.device == DeviceChoice::Hal) {
      return fail("--profile-frame needs the software device (--device ref)");
    }
    // Turns Any into Ref. A given frame count is kept, so "--frames 250" profiles the 250th frame
    // rather than the default one.
    o.device = DeviceChoice::Ref;
    if (!o.frames) o.frames = kProfiledFrameDefault;
  }
  return true;
}

// The default of 100 frames and the accepted values are plain text here, so they must be kept in
// step with kProfiledFrameDefault and the parsers above.
std::string UsageText(const std::string& program) {
  return "Usage: " + program +
         " [OPTION]... [/s | /c | /p HANDLE | /l | /a]\n"
         "An arctic scene rendered in real time, as a screensaver.\n"
         "\n"
         "Screensaver switches (with / or -, or bare; any case):\n"
         "  s            run the screensaver until a key, a button or the mouse moves\n"
         "  c            show the information box (also with no switch at all)\n"
         "  p, l, a      preview, list and password: not supported, exit at once\n"
         "\n"
         "Options (before the switch):\n"
         "  --device hal|ref        use only the OpenGL (hal) or the software (ref) device\n"
         "  --seed N                seed the random generator with N instead of the time\n"
         "  --fixed-step SECONDS    advance every frame by SECONDS instead of the clock\n"
         "  --frames N              end after N rendered frames with status 0\n"
         "  --screenshot FILE.png   write the last presented frame to FILE.png\n"
         "  --profile-frame FILE.png\n"
         "                          on the software device, print what the last frame of the\n"
         "                          run (--frames, default 100) cost by kind of draw, and\n"
         "                          write its overdraw as a heat map to FILE.png\n"
         "  --window                run in a normal window instead of fullscreen\n"
         "  --antialias 0|2|4|8     smooth edges with this many samples per pixel (0: off);\n"
         "                          default 4 on a graphics card, 0 on a software renderer\n"
         "                          (Mesa's llvmpipe or softpipe, and --device ref)\n"
         "  -h, --help              show this help and exit\n"
         "  --version               show the version and exit\n"
         "\n"
         "The asset folder is the registry value init_in, read from\n"
         "$XDG_CONFIG_HOME/kelvara/registry (or ~/.config/kelvara/registry), else from\n"
         "kelvara.registry next to the program; so is antialias (0, 2, 4 or 8),\n"
         "which --antialias overrides.\n";
}

std::string VersionText() {
  // Starting from a std::string makes + join the pieces; two character pointers could not be
  // added.
  return std::string("kelvara ") + KELVARA_VERSION + "\n";
}

}  // namespace kv
