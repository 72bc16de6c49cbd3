// The end on activity: every key code is polled, buttons count as keys, one unit of mouse
// movement counts, the wheel alone does not, and no mouse still leaves the keys.
#include "scene/input_activity.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/system/virtual_keys.h"

namespace kv {
namespace {

// Feeds InputActivity scripted keys and mouse readings. Check runs one round in the order set up,
// read the mouse, check activity, and returns whether the end callback ran and which key codes
// were asked for. The scripted mouse takes its copy of the motion when it is created, so a script
// has to be filled in before the set-up.
class ScriptedMouse : public MouseDevice {
 public:
  explicit ScriptedMouse(MouseState2 s, bool ok) : state_(s), ok_(ok) {}
  bool GetState(MouseState2* state) override {
    state->x = 99;  // a failing read must not leave this behind
    if (ok_) *state = state_;
    return ok_;
  }

 private:
  MouseState2 state_;
  bool ok_;
};

class ScriptedInput : public InputSystem {
 public:
  std::set<int> down;
  std::vector<int> polled;
  bool mouse = true;
  bool mouseReads = true;
  MouseState2 motion;
  bool KeyDown(int vk) override {
    polled.push_back(vk);
    return down.count(vk) != 0;
  }
  std::unique_ptr<MouseDevice> CreateMouse(Window*) override {
    // Null plays a machine without a mouse; a mouse that exists but fails to read is the separate
    // mouseReads case.
    if (!mouse) return nullptr;
    return std::make_unique<ScriptedMouse>(motion, mouseReads);
  }
};

struct Outcome {
  bool ended = false;
  std::vector<int> polled;
};

// Takes the script by value, so the caller can use it again and its polled list stays empty.
// InputActivity points at this copy, which outlives it.
Outcome Check(ScriptedInput input) {
  Outcome o;
  InputActivity activity(&input, [&o]() { o.ended = true; });
  activity.SetUpInput(nullptr);
  activity.ReadMouseState();
  activity.ActivityCheck();
  o.polled = input.polled;
  return o;
}

TEST(InputActivity, EndsOnAnyKeyButtonOrMovement) {
  struct Case {
    const char* name;
    std::set<int> keys;
    std::int32_t x, y, z;
    bool ends;
  };
  // The -1 shows that movement counts in either direction, and 254 is the highest code polled.
  const Case cases[] = {
      {"nothing", {}, 0, 0, 0, false},
      {"shift", {kVkShift}, 0, 0, 0, true},
      {"control", {kVkLeftControl}, 0, 0, 0, true},
      {"last code", {254}, 0, 0, 0, true},
      {"left button", {kVkLeftButton}, 0, 0, 0, true},
      {"one unit right", {}, 1, 0, 0, true},
      {"one unit up", {}, 0, -1, 0, true},
      {"wheel alone", {}, 0, 0, 120, false},
  };
  for (const Case& c : cases) {
    ScriptedInput input;
    input.down = c.keys;
    input.motion.x = c.x;
    input.motion.y = c.y;
    input.motion.z = c.z;
    const Outcome o = Check(input);
    EXPECT_EQ(o.ended, c.ends) << c.name;
    // Fatal, because front and back need a list that is not empty.
    ASSERT_EQ(o.polled.size(), 255u) << c.name;  // all codes, even after a down key
    EXPECT_EQ(o.polled.front(), 0);
    EXPECT_EQ(o.polled.back(), 254);
  }
}

TEST(InputActivity, WithoutAMouseKeysStillEndAndFailedReadsAreStill) {
  ScriptedInput noMouse;
  noMouse.mouse = false;
  // Movement is scripted too, to show that it is ignored when there is no mouse.
  noMouse.motion.x = 5;
  EXPECT_FALSE(Check(noMouse).ended);
  noMouse.down = {kVkA};
  EXPECT_TRUE(Check(noMouse).ended);

  ScriptedInput failing;
  failing.mouseReads = false;
  // Neither these five units nor the 99 that the failing read writes may count as movement.
  failing.motion.x = 5;
  EXPECT_FALSE(Check(failing).ended);
}

TEST(InputActivity, SetUpReplacesTheMouse) {
  ScriptedInput input;
  InputActivity activity(&input, []() {});
  EXPECT_EQ(activity.SetUpInput(nullptr), S_OK);
  EXPECT_TRUE(activity.hasMouse());
  // The second set-up fails, and must also drop the mouse that the first one created.
  input.mouse = false;
  EXPECT_LT(activity.SetUpInput(nullptr), 0);
  EXPECT_FALSE(activity.hasMouse());
}

}  // namespace
}  // namespace kv
