// Hosted mode: see hosted_mode.h.
#include "app/hosted_mode.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/system_timer.h"
#include "platform/system/hosted_window.h"

namespace kv {

namespace {

// Takes the daemon options out of the command line, decides which window they mean and runs the
// application in it. ParseHostedOptions fills the options and passes other arguments through in
// rest; ResolveHostedTarget then weighs them against the parsed program options and the
// environment. FrameDelay needs that resolved target, and its result goes to UseDelayedTimer,
// which prepares the platform that RunHosted completes and hands over. The two parsing steps
// report a refusal by returning false with a message.
constexpr std::uint32_t kMaxDelay = 1000000;  // a second: more would make the end sluggish

// "-name" or "--name", and a value joined with '='.
bool Matches(const std::string& arg, const char* name, std::string* value, bool* hasValue) {
  std::string body;
  if (arg.rfind("--", 0) == 0) {
    body = arg.substr(2);
  } else if (arg.rfind("-", 0) == 0) {
    body = arg.substr(1);
  } else {
    return false;
  }
  // The whole name must match, or the name followed directly by '='. For "delay", "--delay=5"
  // matches with value "5", while "-delayed" does not match.
  const std::string n = name;
  if (body == n) {
    *hasValue = false;
    return true;
  }
  if (body.rfind(n + "=", 0) == 0) {
    *value = body.substr(n.size() + 1);
    *hasValue = true;
    return true;
  }
  return false;
}

}  // namespace

bool ParseHostedOptions(int argc, const char* const* argv, HostedParse* out, std::string* error) {
  auto fail = [error](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  HostedParse& parse = *out;
  parse = HostedParse{};
  HostedOptions& o = parse.options;
  // rest keeps the shape of an argument vector with the program at index 0, so the options parser,
  // which starts at index 1, can read it.
  if (argc > 0) parse.rest.push_back(argv[0] ? argv[0] : "kelvara");
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    // The "--" itself is copied as well, so a later parser of rest also sees where the options
    // end.
    if (arg == "--") {  // everything after it is the program's own
      for (; i < argc; ++i) parse.rest.push_back(argv[i]);
      break;
    }
    std::string value;
    bool hasValue = false;
    // A joined value is used as it is; otherwise the next argument is consumed by moving i, so the
    // loop does not read it again as an option. That argument is taken even when it begins with a
    // dash.
    auto takeValue = [&](const char* name) -> bool {
      if (hasValue) return true;
      if (i + 1 >= argc) return fail(std::string("option -") + name + " needs a value");
      value = argv[++i];
      return true;
    };
    // With a joined value, as in "-root=1", this test fails and the argument ends up in rest.
    if (Matches(arg, "root", &value, &hasValue) && !hasValue) {
      o.root = true;
    } else if (Matches(arg, "fps", &value, &hasValue) && !hasValue) {
      o.fps = true;
    } else if (Matches(arg, "window-id", &value, &hasValue)) {
      if (!takeValue("window-id")) return false;
      o.windowId = value;
      // The number is dropped here: this call only checks the text, and ResolveHostedTarget parses
      // it again.
      unsigned long id = 0;
      if (!ParseWindowId(value, &id)) {
        return fail("-window-id needs an X window id (decimal or 0x hexadecimal), not '" + value +
                    "'");
      }
    } else if (Matches(arg, "delay", &value, &hasValue)) {
      if (!takeValue("delay")) return false;
      // strtoull sets errno on overflow but does not clear it, so an old error would otherwise
      // refuse a good number.
      errno = 0;
      char* end = nullptr;
      const unsigned long long v = std::strtoull(value.c_str(), &end, 10);
      // strtoull accepts a minus sign and wraps the result, hence the test of the first character.
      // Text left after the digits is refused too, so "20ms" fails at the 'm'.
      if (value.empty() || value[0] == '-' || errno != 0 || *end != '\0' || v > kMaxDelay) {
        return fail("-delay needs microseconds from 0 to 1000000, not '" + value + "'");
      }
      o.delayMicroseconds = static_cast<std::uint32_t>(v);
    } else if (Matches(arg, "brightness", &value, &hasValue)) {
      if (!takeValue("brightness")) return false;
      errno = 0;
      char* end = nullptr;
      const long v = std::strtol(value.c_str(), &end, 10);
      // The signed conversion keeps a negative number negative, so the range test catches "-5"
      // without a separate look at the sign.
      if (value.empty() || errno != 0 || *end != '\0' || v < 0 || v > 255) {
        return fail("-brightness needs a level from 0 to 255, not '" + value + "'");
      }
      o.brightness = static_cast<int>(v);
    } else {
      parse.rest.push_back(arg);
    }
  }
  return true;
}

bool ResolveHostedTarget(const HostedOptions& hosted, const ProgramOptions& options,
                         const char* environmentWindow, HostedTarget* out, std::string* error) {
  auto fail = [error](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  HostedTarget& target = *out;
  target = HostedTarget{};
  // given covers what the command line asked for; environment, below, covers the variable. With
  // -root and the variable set both are true, and the variable supplies the window.
  const bool given = hosted.root || !hosted.windowId.empty();
  const bool hasEnvironment = environmentWindow && environmentWindow[0] != '\0';
  // The daemons' convention: XSCREENSAVER_WINDOW names the window -root means (a locker
  // starts its saver with -root and its own window there); alone it stands for -root.
  const bool environment =
      hosted.windowId.empty() && hasEnvironment && (hosted.root || options.switchArgs.empty());
  // Success with hosted still false means an ordinary run. This is also the result for the
  // variable together with a switch such as /s but no -root: the variable is ignored.
  if (!given && !environment) return true;

  // A settings dialog's preview adds -window-id to the command that holds -root; it wins.
  const std::string how = !hosted.windowId.empty() ? "-window-id"
                          : environment            ? "XSCREENSAVER_WINDOW"
                                                   : "-root";
  // The variable alone does not count when a switch is present, so reaching this refusal takes an
  // explicit -root or -window-id.
  if (!options.switchArgs.empty()) {
    return fail("the screensaver switch '" + options.switchArgs[0] +
                "' means nothing when drawing into a given window (" + how + ")");
  }
  if (options.window) {
    return fail("--window means nothing when drawing into a given window (" + how + ")");
  }
  // Plain -root without the variable enters neither branch and leaves windowId at 0, which stands
  // for the root window.
  if (!hosted.windowId.empty()) {
    ParseWindowId(hosted.windowId, &target.windowId);  // checked by the parse
  } else if (environment && !ParseWindowId(environmentWindow, &target.windowId)) {
    return fail(std::string("XSCREENSAVER_WINDOW holds '") + environmentWindow +
                "', which is not an X window id; Kelvara draws only into X windows "
                "(a Wayland session's screen saver cannot run it)");
  }
  target.hosted = true;
  return true;
}

std::uint32_t FrameDelay(const HostedOptions& hosted, const HostedTarget& target) {
  // The optional tells "-delay 0" from no -delay: an explicit 0 turns the sleep off even in a
  // hosted window.
  if (hosted.delayMicroseconds) return *hosted.delayMicroseconds;
  return target.hosted ? 20000 : 0;
}

void UseDelayedTimer(const ProgramOptions& options, std::uint32_t delayMicroseconds,
                     AppPlatform* platform) {
  // Has to come first, because it assigns frameStarted and would overwrite the wrapper installed
  // below.
  UseSystemTimer(options.fixedStep, platform);
  if (delayMicroseconds == 0) return;
  // A copy of the earlier hook, kept inside the new closure. It is empty with the real clock,
  // hence the test before the call; with a fixed step it advances the clock, and the sleep does
  // not change that step.
  std::function<void()> advance = platform->frameStarted;
  platform->frameStarted = [advance, delayMicroseconds] {
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds));
    if (advance) advance();
  };
}

int RunHosted(AppFramework& app, const HostedTarget& target, AppPlatform platform) {
  PrepareHostedVideo();
  std::string error;
  std::unique_ptr<HostedWindow> host =
      HostedWindow::Open(target.windowId, app.options().device != DeviceChoice::Ref, &error);
  if (!host) {
    std::fprintf(stderr, "kelvara: %s\n", error.c_str());
    return 1;
  }
  // The closure borrows the window while host keeps ownership, so createWindow may be called only
  // while this function is running.
  HostedWindow* h = host.get();
  platform.hosted = true;
  platform.createWindow = [h](bool wantOpenGl, std::string* error) {
    return h->Adopt(wantOpenGl, error);
  };
  // platform is moved from here, so its hosted flag and window hook must be set before this line.
  app.SetPlatform(std::move(platform));
  if (Failed(app.Open())) return 1;  // already reported
  return app.RunLoop();
}

// The limits and the default delay are written out as text, so a change to kMaxDelay or to the
// 20000 in FrameDelay has to be repeated here.
std::string HostedUsageText() {
  return "\nScreen-saver daemon options (one or two dashes, anywhere):\n"
         "  -root                   draw on the root window (or the daemon's virtual root)\n"
         "  -window-id ID           draw into the X window ID (decimal or 0x hexadecimal);\n"
         "                          XSCREENSAVER_WINDOW, when set, names the window -root\n"
         "                          means (and stands for -root when neither is given)\n"
         "  -fps                    show the frame-statistics line all the time\n"
         "  -delay MICROSECONDS     sleep this long before every frame (0 to 1000000;\n"
         "                          default 20000 in a given window, else 0)\n"
         "  -brightness N           brightness 0 to 255 instead of the settings' level\n"
         "In a given window only the daemon ends the saver (SIGTERM, or destroying the\n"
         "window); keys and the mouse do not, and reports go to standard error only.\n";
}

}  // namespace kv
