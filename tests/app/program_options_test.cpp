// The Linux options in front of the screensaver switch.
#include "app/program_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv {
namespace {

// Checks how a command line is split into program options and the arguments of the screensaver
// switch. Each test hands a list of arguments to Parse, which puts a program name in front, runs
// ParseProgramOptions and returns options and message as one OptionsParse. The tests then compare
// single fields for good input, or search the message for bad input.
struct OptionsParse {
  ProgramOptions options;
  std::string error;  // empty when the parse succeeded
};

// Does not fail on refused input: it only demands that the return value and the message agree. A
// test that needs a successful parse checks error itself.
OptionsParse Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "kelvara");
  OptionsParse p;
  const bool ok = ParseProgramOptions(static_cast<int>(args.size()), args.data(), &p.options,
                                      &p.error);
  EXPECT_EQ(ok, p.error.empty()) << p.error;
  return p;
}

TEST(ProgramOptions, ReadsEveryOptionAndLeavesTheSwitch) {
  // The last "--frames" has no value and would be refused as an option. It is accepted here
  // because it stands behind "/s".
  const OptionsParse p = Parse({"--device", "ref", "--seed=42", "--fixed-step", "0.02", "--frames",
                                "10", "--screenshot", "out.png", "--window", "/s", "--frames"});
  // Stops the test on a refusal, because fixedStep is dereferenced below and holds a value only
  // after the option was read.
  ASSERT_EQ(p.error, "");
  const ProgramOptions& o = p.options;
  EXPECT_EQ(o.device, DeviceChoice::Ref);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_DOUBLE_EQ(*o.fixedStep, 0.02);
  EXPECT_EQ(o.frames, 10u);
  EXPECT_EQ(o.screenshot, "out.png");
  EXPECT_TRUE(o.window);
  EXPECT_FALSE(o.antialias);
  // Everything from the switch on belongs to the switch, even what looks like an option.
  EXPECT_EQ(o.switchArgs, (std::vector<std::string>{"/s", "--frames"}));
}

TEST(ProgramOptions, AntialiasTakesTheSampleCounts) {
  for (int samples : {0, 2, 4, 8}) {
    // The argument list holds bare pointers, so the strings are named variables that live until
    // Parse has returned.
    const std::string value = std::to_string(samples);
    EXPECT_EQ(Parse({"--antialias", value.c_str(), "/s"}).options.antialias, samples);
    const std::string joined = "--antialias=" + value;
    EXPECT_EQ(Parse({joined.c_str()}).options.antialias, samples);
  }
}

TEST(ProgramOptions, HelpVersionAndNoArguments) {
  EXPECT_TRUE(Parse({"--help"}).options.help);
  EXPECT_TRUE(Parse({"--version", "/s"}).options.version);
  const OptionsParse none = Parse({});
  EXPECT_EQ(none.error, "");
  EXPECT_TRUE(none.options.switchArgs.empty());
  // The "--" ends the options and is dropped, so "--s" arrives as a switch argument instead of
  // being refused as an unknown option.
  EXPECT_EQ(Parse({"--", "--s"}).options.switchArgs, (std::vector<std::string>{"--s"}));
}

TEST(ProgramOptions, ProfileFrameTakesTheSoftwareDeviceAndAFixedRun) {
  const ProgramOptions alone = Parse({"--profile-frame", "heat.png", "/s"}).options;
  EXPECT_EQ(alone.profileFrame, "heat.png");
  EXPECT_EQ(alone.device, DeviceChoice::Ref);
  EXPECT_EQ(alone.frames, kProfiledFrameDefault);
  // The frame count stands before --profile-frame, so the default that option brings must not
  // overwrite a value already read.
  const OptionsParse given = Parse({"--frames", "7", "--device", "ref", "--profile-frame=h.png"});
  EXPECT_EQ(given.error, "");
  EXPECT_EQ(given.options.frames, 7u);
}

TEST(ProgramOptions, BadValuesAreNamed) {
  // 4294967296 is 2^32, one more than 32 bits hold. "--help=yes" gives a value to an option that
  // takes none. The hal row is refused for the combination, since profiling needs the ref device.
  const std::vector<std::vector<const char*>> bad = {
      {"--device", "gpu"}, {"--seed", "-1"},      {"--seed", "4294967296"},
      {"--seed", "12x"},   {"--fixed-step", "0"}, {"--fixed-step", "nan"},
      {"--frames", "0"},   {"--frames"},          {"--screenshot="},
      {"--bogus"},         {"--help=yes"},        {"--fixed-step", "4e-10"},
      {"--profile-frame="}, {"--device", "hal", "--profile-frame", "heat.png"},
      {"--antialias", "3"}, {"--antialias=16"}, {"--antialias", "-4"}, {"--antialias"},
  };
  for (const auto& args : bad) {
    const OptionsParse p = Parse(args);
    EXPECT_NE(p.error, "") << args[0];
    // Cuts the argument at "=" so that "--screenshot=" is searched for as "--screenshot". Without
    // a "=" find gives npos and substr keeps the whole name.
    EXPECT_NE(p.error.find(std::string(args[0]).substr(0, std::string(args[0]).find('='))),
              std::string::npos)
        << p.error;
  }
}

// A step that rounds to no nanosecond at all would spin a fixed-length run forever.
TEST(ProgramOptions, FixedStepsDownToOneNanosecond) {
  // 6e-10 s is 0.6 ns and rounds up to 1, so it passes, while 4.9e-10 s rounds to 0 and is refused
  // below. The upper limit of 10 is itself allowed.
  for (const char* good : {"1e-9", "6e-10", "10"})
    EXPECT_EQ(Parse({"--fixed-step", good}).error, "") << good;
  for (const char* bad : {"4.9e-10", "1e-300", "10.001"})
    EXPECT_EQ(Parse({"--fixed-step", bad}).error,
              std::string("--fixed-step needs seconds from 0.000000001 to 10, not '") + bad + "'");
}

}  // namespace
}  // namespace kv
