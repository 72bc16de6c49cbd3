// The daemons' options: what is taken out of the command line, what is refused, which window.
#include "app/hosted_mode.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/program_options.h"
#include "platform/system/hosted_window.h"

namespace kv {
namespace {

// What a parse gave: the options and the rest, or the message (empty on success).
struct Parsed : HostedParse {
  std::string error;
};

// Runs ParseHostedOptions as main would and returns its output together with the message. The
// parser writes options and rest straight into the HostedParse base of p. The expectation ties the
// two results together: success must leave the message empty and a refusal must fill it.
Parsed Parse(std::vector<const char*> args) {
  // Stands in for argv[0]. The parser hands it back as the first element of rest, so the expected
  // lists begin with "kelvara" too.
  args.insert(args.begin(), "kelvara");
  Parsed p;
  const bool ok = ParseHostedOptions(static_cast<int>(args.size()), args.data(), &p, &p.error);
  EXPECT_EQ(ok, p.error.empty()) << p.error;
  return p;
}

// Builds the other parser's result by hand, so that the target tests depend on ResolveHostedTarget
// alone and not on ParseProgramOptions.
ProgramOptions WithSwitch(std::vector<std::string> switchArgs, bool window = false) {
  ProgramOptions o;
  o.switchArgs = std::move(switchArgs);
  o.window = window;
  return o;
}

TEST(HostedOptions, TakesTheDaemonOptionsAnywhereAndLeavesTheRest) {
  // Mixes one and two dashes, joined and separate values, and options of the other parser. "--seed
  // 4" and "--frames 3" must come through with their values and in their order.
  const Parsed p = Parse({"--seed", "4", "-root", "--fps", "-delay", "300", "--brightness=90",
                               "--window-id", "0x2a", "--frames", "3"});
  ASSERT_EQ(p.error, "");
  EXPECT_TRUE(p.options.root);
  EXPECT_TRUE(p.options.fps);
  EXPECT_EQ(p.options.delayMicroseconds, 300u);
  EXPECT_EQ(p.options.brightness, 90);
  EXPECT_EQ(p.options.windowId, "0x2a");
  const std::vector<std::string> rest = {"kelvara", "--seed", "4", "--frames", "3"};
  EXPECT_EQ(p.rest, rest);
  // After "--" nothing is taken: a file could be called -root.
  EXPECT_EQ(Parse({"--", "-root"}).rest, (std::vector<std::string>{"kelvara", "--", "-root"}));
}

TEST(HostedOptions, RefusesBadValues) {
  // Each message is only a fragment to look for. "-5" has to be consumed as the value of
  // -window-id: the complaint is about the window id, not about a missing value. 0x1ffffffff needs
  // 33 bits, and 256 is one past the top of the range.
  const struct {
    std::vector<const char*> args;
    const char* message;
  } cases[] = {
      {{"-window-id"}, "needs a value"},
      {{"-window-id", "0"}, "X window id"},
      {{"-window-id", "12abc"}, "X window id"},
      {{"-window-id", "-5"}, "X window id"},
      {{"-window-id", "0x1ffffffff"}, "X window id"},
      {{"-delay", "1000001"}, "microseconds"},
      {{"-delay", "-1"}, "microseconds"},
      {{"-brightness", "256"}, "0 to 255"},
      {{"-brightness", ""}, "0 to 255"},
  };
  for (const auto& c : cases) {
    const Parsed p = Parse(c.args);
    EXPECT_NE(p.error.find(c.message), std::string::npos) << c.args[0] << ": " << p.error;
  }
}

TEST(HostedOptions, WindowIdsInDecimalAndHex) {
  // The first two inputs are one number in two notations: 0x400007 is 4194304 + 7 = 4194311.
  unsigned long id = 0;
  EXPECT_TRUE(ParseWindowId("4194311", &id));
  EXPECT_EQ(id, 4194311ul);
  EXPECT_TRUE(ParseWindowId("0x400007", &id));
  EXPECT_EQ(id, 0x400007ul);
  EXPECT_TRUE(ParseWindowId("0X1F", &id));
  EXPECT_EQ(id, 0x1Ful);
  // The whole text must be a number: a bare "0x", a blank at either end and a plus sign are
  // refused, and so is zero.
  for (const char* bad : {"", "0x", "wayland-1", " 12", "12 ", "+12", "0"})
    EXPECT_FALSE(ParseWindowId(bad, &id)) << "'" << bad << "'";
}

// The rows fix the precedence: -window-id first, then the environment variable, then -root.
// Without any daemon option the variable still counts, but a switch turns it off. An empty
// variable counts as unset.
TEST(HostedTarget, WhichWindowAndWhatIsRefused) {
  HostedOptions none, root, id, both;
  root.root = true;
  id.windowId = "0x400007";
  both.root = true;
  both.windowId = "77";
  const struct {
    const char* what;
    HostedOptions hosted;
    ProgramOptions options;
    const char* environment;
    bool hosted_;
    // Zero together with hosted_ true is the root window, as in the "-root" row.
    unsigned long window;
    const char* error;  // part of it; "" = none
  } cases[] = {
      {"nothing: the Windows entry", none, WithSwitch({}), nullptr, false, 0, ""},
      {"a switch alone", none, WithSwitch({"/s"}), nullptr, false, 0, ""},
      {"a switch keeps its meaning beside the variable", none, WithSwitch({"/s"}), "0x400007",
       false, 0, ""},
      {"-root", root, WithSwitch({}), nullptr, true, 0, ""},
      {"-window-id", id, WithSwitch({}), "123", true, 0x400007, ""},
      {"-window-id wins over -root", both, WithSwitch({}), nullptr, true, 77, ""},
      {"the variable names the window -root means", root, WithSwitch({}), "4194311", true,
       4194311, ""},
      {"-window-id wins over -root and the variable", both, WithSwitch({}), "4194311", true, 77,
       ""},
      {"an empty variable leaves -root the root", root, WithSwitch({}), "", true, 0, ""},
      {"a Wayland token with -root", root, WithSwitch({}), "wl-5f3a", false, 0,
       "not an X window id"},
      {"the variable", none, WithSwitch({}), "4194311", true, 4194311, ""},
      {"an empty variable", none, WithSwitch({}), "", false, 0, ""},
      {"a Wayland token", none, WithSwitch({}), "wl-5f3a", false, 0, "not an X window id"},
      {"a switch with -root", root, WithSwitch({"/s"}), nullptr, false, 0, "means nothing"},
      {"--window with -window-id", id, WithSwitch({}, true), nullptr, false, 0,
       "--window means nothing"},
  };
  for (const auto& c : cases) {
    // A fresh target for each row, so that no result of the row before can satisfy a check.
    HostedTarget t;
    std::string error;
    const bool ok = ResolveHostedTarget(c.hosted, c.options, c.environment, &t, &error);
    // A row with a message expects a refusal, and the target must then still be unhosted. Its
    // hosted_ and window columns are not compared, hence the continue.
    if (c.error[0] != '\0') {
      EXPECT_FALSE(ok) << c.what;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
      EXPECT_FALSE(t.hosted) << c.what;
      continue;
    }
    EXPECT_TRUE(ok) << c.what << ": " << error;
    EXPECT_EQ(t.hosted, c.hosted_) << c.what;
    EXPECT_EQ(t.windowId, c.window) << c.what;
  }
}

TEST(HostedTarget, FrameDelayDefaultsOnlyInADaemonsWindow) {
  HostedOptions given;
  // An explicit 0 is a value the user gave. It must stay distinct from an option that was not
  // given, which takes the default of 20000 microseconds (20 ms) in a hosted window.
  given.delayMicroseconds = 0;
  HostedTarget hosted;
  hosted.hosted = true;
  EXPECT_EQ(FrameDelay(HostedOptions{}, hosted), 20000u);
  EXPECT_EQ(FrameDelay(HostedOptions{}, HostedTarget{}), 0u);
  EXPECT_EQ(FrameDelay(given, hosted), 0u);
}

}  // namespace
}  // namespace kv
