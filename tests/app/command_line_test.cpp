// The screensaver switch: rebuilding the command line and decoding it; the entry's modes.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "app/entry.h"
#include "app/info_dialog.h"
#include "support/fake_platform.h"

namespace kv {
namespace {

TEST(CommandLine, DecodesTheSwitches) {
  using Owner = SwitchDecode::Owner;
  struct Case {
    const char* line;
    RunMode mode;
    Owner owner;
    std::uint64_t handle;
  };
  const Case cases[] = {
      {"", kRunModeConfigure, Owner::None, 0},
      {"kelvara", kRunModeConfigure, Owner::None, 0},
      {"kelvara   ", kRunModeConfigure, Owner::None, 0},
      {"\"/opt/my apps/kelvara\"", kRunModeConfigure, Owner::None, 0},
      {"kelvara /c", kRunModeConfigure, Owner::Foreground, 0},
      {"kelvara /c:1234", kRunModeConfigure, Owner::Handle, 1234},
      {"kelvara /c 1234", kRunModeConfigure, Owner::Handle, 1234},
      {"kelvara -C", kRunModeConfigure, Owner::Foreground, 0},
      {"kelvara /s", kRunModeRun, Owner::None, 0},
      {"kelvara /S", kRunModeRun, Owner::None, 0},
      {"kelvara -s", kRunModeRun, Owner::None, 0},
      {"kelvara s", kRunModeRun, Owner::None, 0},
      {"kelvara /p 1234", kRunModePreview, Owner::None, 0},
      {"kelvara /l", kRunModePreview, Owner::None, 0},
      {"kelvara /a:5678", kRunModePassword, Owner::None, 0},
      {"kelvara /x", kRunModeNone, Owner::None, 0},
      {"kelvara foo", kRunModeNone, Owner::None, 0},
      {"kelvara /", kRunModeNone, Owner::None, 0},
      {"\"/opt/my apps/kelvara\" /s", kRunModeRun, Owner::None, 0},
      {"/opt/kelvara    /s", kRunModeRun, Owner::None, 0},
      {"\"/opt/unterminated /s", kRunModeConfigure, Owner::None, 0},  // the quote eats it all
  };
  for (const Case& c : cases) {
    const SwitchDecode d = DecodeSwitch(c.line);
    EXPECT_EQ(d.mode, c.mode) << c.line;
    EXPECT_EQ(d.owner, c.owner) << c.line;
    EXPECT_EQ(d.ownerHandle, c.handle) << c.line;
  }
}

TEST(CommandLine, RebuildsFromArgumentsQuotingAProgramPathWithSpaces) {
  EXPECT_EQ(BuildCommandLine("/usr/bin/kelvara", {"/s"}), "/usr/bin/kelvara /s");
  EXPECT_EQ(BuildCommandLine("/opt/my apps/kelvara", {"/p", "1234"}),
            "\"/opt/my apps/kelvara\" /p 1234");
  EXPECT_EQ(BuildCommandLine("kelvara", {}), "kelvara");
  EXPECT_EQ(DecodeSwitch(BuildCommandLine("/opt/my apps/kelvara", {"/s"})).mode, kRunModeRun);
  // Empty arguments become the extra spaces of a hand-typed line.
  EXPECT_EQ(DecodeSwitch(BuildCommandLine("/opt/kelvara", {"", "", "/s"})).mode, kRunModeRun);
  // A Linux path may hold quotes too; with a space as well, the quote used to end the
  // program name early and "b/kelvara\"" was taken for the switch.
  for (const char* path : {"/tmp/a \"b/kelvara", "/tmp/\"a b\"/kelvara", "/tmp/a\"b/kelvara"}) {
    EXPECT_EQ(DecodeSwitch(BuildCommandLine(path, {"/s"})).mode, kRunModeRun) << path;
    EXPECT_EQ(DecodeSwitch(BuildCommandLine(path, {"/p", "1"})).mode, kRunModePreview) << path;
  }
}

// An application whose Open must never run in the modes that end at once.
class NoOpenApp : public AppFramework {
 public:
  bool opened = false;
  Result Open() override {
    opened = true;
    return E_FAIL;
  }
};

TEST(Entry, ModesOtherThanRunEndAtOnceWithoutOpening) {
  for (const char* line : {"k /p 1234", "k /l", "k /a:5678", "k /x", "k foo"}) {
    NoOpenApp app;
    testing::RecordingBoxes boxes;
    EntryServices services;
    services.messages = &boxes;
    EXPECT_EQ(RunEntry(app, line, services), 0) << line;
    EXPECT_FALSE(app.opened) << line;
    EXPECT_TRUE(boxes.shown.empty()) << line;
  }
  NoOpenApp app;  // a failing Open has reported itself; the status tells of the failure
  EXPECT_EQ(RunEntry(app, "k /s", EntryServices{}), 1);
  EXPECT_TRUE(app.opened);
}

TEST(Entry, ConfigureShowsTheInformationBoxAndOkOpensTheAddress) {
  for (int answer : {kMessageOk, kMessageClosed}) {
    NoOpenApp app;
    testing::RecordingBoxes boxes;
    boxes.answer = answer;
    std::vector<std::string> opened;
    EntryServices services;
    services.messages = &boxes;
    services.makerUrl = "https://maker.example/";
    services.openWebAddress = [&](const std::string& a) {
      opened.push_back(a);
      return true;
    };
    EXPECT_EQ(RunEntry(app, "kelvara /c", services), 0);
    EXPECT_FALSE(app.opened);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "Please visit our site https://maker.example/\n- games\n- screensavers\n"
              "- free downloads");
    EXPECT_EQ(opened.size(), answer == kMessageOk ? 1u : 0u);
  }
}

}  // namespace
}  // namespace kv
