// Clip playback, queueing, controllers, blends, body-part choice and bone decoding on
// small written fixtures.
#include <gtest/gtest.h>

#include <cmath>

#include "anim/support/model_fixture.h"

namespace kv {
namespace {

using namespace kv::test;

// Rotation about Z of a bone transform, from its rotation part.
float AngleZ(const Affine3x4& m) {
  return std::atan2(m.m[1][0], m.m[0][0]);
}

TEST(MdlPlayback, StepCapsAtATenthOfASecond) {
  ModelWorld world;
  auto model = world.Create(TwoBoneModel());
  ASSERT_EQ(model->ClipName(), "idle");
  model->StepAnimation(0.5f);
  EXPECT_FLOAT_EQ(model->Frame(), 1.0f);  // 0.1 s at 10 fps
  EXPECT_FLOAT_EQ(model->PreviousFrame(), 0.0f);
}

TEST(MdlPlayback, ElevenFramesAtTenFpsWrapOnTheTenthStep) {
  ModelWorld world;
  auto model = world.Create(TwoBoneModel());
  for (int step = 1; step <= 9; ++step) {
    model->StepAnimation(0.1f);
    EXPECT_FALSE(model->Wrapped()) << step;
  }
  EXPECT_NEAR(model->Frame(), 9.0f, 1e-4);
  model->StepAnimation(0.1f);
  EXPECT_TRUE(model->Wrapped());
  EXPECT_NEAR(model->Frame(), 0.0f, 1e-4);
  model->StepAnimation(0.1f);
  EXPECT_FALSE(model->Wrapped());
}

TEST(MdlPlayback, ClipsOfOneOrNoFramesStayAtZero) {
  FixtureModel m = TwoBoneModel();
  m.sequences[0].frames = 1;
  m.sequences[1].frames = 0;
  ModelWorld world;
  auto model = world.Create(m);
  for (const char* clip : {"idle", "walk"}) {
    model->PlayClip(clip);
    for (int i = 0; i < 5; ++i) {
      model->StepAnimation(0.1f);
      EXPECT_EQ(model->Frame(), 0.0f);
      EXPECT_FALSE(model->Wrapped());
    }
  }
}

TEST(MdlPlayback, UnknownNamesChangeNothing) {
  ModelWorld world;
  auto model = world.Create(TwoBoneModel());
  for (int i = 0; i < 10; ++i) model->StepAnimation(0.1f);  // wraps on the last step
  ASSERT_TRUE(model->Wrapped());
  const float frame = model->Frame();
  model->PlayClip("Walk");  // names are case-sensitive
  EXPECT_EQ(model->ClipName(), "idle");
  EXPECT_EQ(model->Frame(), frame);
  EXPECT_TRUE(model->Wrapped());
  model->QueueClip("run");
  EXPECT_EQ(model->ClipQueueLength(), 0u);
  EXPECT_EQ(model->FindClip("nothing"), model->ClipCount());
}

TEST(MdlPlayback, QueueTakesOneEntryPerLoop) {
  ModelWorld world;
  auto model = world.Create(TwoBoneModel());
  model->QueueClip("idle");  // the current clip: it loops once more
  model->QueueClip("walk");
  ASSERT_EQ(model->ClipQueueLength(), 2u);
  auto loop = [&] {
    for (int i = 0; i < 10; ++i) {
      model->StepAnimation(0.1f);
      model->UpdateModel(0.1f);
    }
  };
  model->StepAnimation(0.1f);
  model->UpdateModel(0.1f);
  EXPECT_EQ(model->ClipQueueLength(), 2u);  // nothing taken without a wrap
  loop();
  EXPECT_EQ(model->ClipName(), "idle");
  EXPECT_EQ(model->ClipQueueLength(), 1u);
  loop();
  EXPECT_EQ(model->ClipName(), "walk");
  EXPECT_EQ(model->ClipQueueLength(), 0u);
  EXPECT_FALSE(model->Wrapped());  // PlayClip cleared it
  model->QueueClip("idle");
  model->ClearClipQueue();
  EXPECT_EQ(model->ClipQueueLength(), 0u);
}

TEST(MdlPlayback, SelectSubmodelArithmetic) {
  FixtureModel m = TwoBoneModel();
  FixtureBodyPart second;
  second.base = 3;
  second.submodels = {m.bodyParts[0].submodels[0], m.bodyParts[0].submodels[0],
                      m.bodyParts[0].submodels[0]};
  m.bodyParts[0].submodels.push_back(m.bodyParts[0].submodels[0]);
  m.bodyParts[0].submodels.push_back(m.bodyParts[0].submodels[0]);
  m.bodyParts.push_back(second);
  ModelWorld world;
  auto model = world.Create(m);
  EXPECT_EQ(model->SelectSubmodel(1, 2), 2);
  EXPECT_EQ(model->BodyNumber(), 6);
  EXPECT_EQ(model->SelectSubmodel(1, 3), 2);  // out of range: the current choice
  EXPECT_EQ(model->SelectSubmodel(1, -1), 2);
  EXPECT_EQ(model->BodyNumber(), 6);
  EXPECT_EQ(model->SelectSubmodel(0, 1), 1);
  EXPECT_EQ(model->BodyNumber(), 7);
  EXPECT_EQ(model->SelectSubmodel(1, 0), 0);
  EXPECT_EQ(model->BodyNumber(), 1);
  EXPECT_EQ(model->SelectSubmodel(2, 0), -1);
  EXPECT_EQ(model->SelectSubmodel(-1, 0), -1);
}

TEST(MdlPlayback, ControllerSettings) {
  FixtureModel m = TwoBoneModel();
  m.controllers = {
      {8, -30, 30, 0},           // rotation, midpoint-corrected
      {16 | 0x8000, 0, 360, 1},  // wrapping rotation
      {2, 0, 10, 4},             // controller 4: 0-64 steps
      {8, 30, -30, 2},           // reversed range
  };
  m.bones[1].controllers[4] = 1;  // child rotation Y follows the wrapping controller
  ModelWorld world;
  auto model = world.Create(m);
  EXPECT_EQ(model->ControllerByte(0), 127);  // creation sets every controller to 0.0
  EXPECT_NEAR(model->SetControllerValue(0, 0.0f), -30.0f + 60.0f * 127 / 255, 1e-5);
  EXPECT_EQ(model->ControllerByte(0), 127);
  EXPECT_EQ(model->SetControllerValue(0, 90.0f), 30.0f);  // clamped to 255
  EXPECT_EQ(model->ControllerByte(0), 255);
  EXPECT_NEAR(model->SetControllerValue(0, 350.0f), -10.0f, 1e-5);  // a turn toward the middle
  EXPECT_EQ(model->ControllerByte(0), 85);

  EXPECT_NEAR(model->SetControllerValue(1, 450.0f), 360.0f * 63 / 255, 1e-4);
  EXPECT_EQ(model->ControllerByte(1), 63);  // 450 wraps to 90: 90 * 255 / 360 = 63.75
  ModelDrawScratch scratch;
  model->ComputeBoneTransforms(*scratch.bones);
  // The wrapping controller reads its byte as 1.40625-degree steps from its start.
  const float expected = 63 * 1.40625f * 3.14159265f / 180.0f;
  Affine3x4 child = scratch.bones->transforms[1];
  EXPECT_NEAR(std::atan2(-child.m[2][0], child.m[0][0]), expected, 1e-4);

  EXPECT_NEAR(model->SetControllerValue(4, 5.0f), 5.0f, 1e-5);
  EXPECT_EQ(model->MouthByte(), 32);
  EXPECT_EQ(model->SetControllerValue(3, 7.0f), 7.0f);  // no record numbered 3
  EXPECT_EQ(model->ControllerByte(3), 0);

  model->SetControllerValue(2, 10.0f);       // reversed range: the value is negated first
  EXPECT_EQ(model->ControllerByte(2), 170);  // (-10 - 30) * 255 / (-30 - 30)
}

TEST(MdlPlayback, BlendSettings) {
  FixtureModel m = TwoBoneModel();
  m.sequences[1].blendCount = 2;
  m.sequences[1].blendType = {8, 0};
  m.sequences[1].blendStart = {-30, 0};
  m.sequences[1].blendEnd = {30, 0};
  ModelWorld world;
  auto model = world.Create(m);
  EXPECT_EQ(model->SetBlendValue(0, 5.0f), 5.0f);  // "idle" has no blend axes
  EXPECT_EQ(model->BlendByte(0), 0);
  model->PlayClip("walk");
  EXPECT_NEAR(model->SetBlendValue(0, 30.0f), 30.0f, 1e-5);
  EXPECT_EQ(model->BlendByte(0), 255);
  EXPECT_EQ(model->SetBlendValue(1, 3.0f), 3.0f);  // unused axis
  model->UpdateModel(0.0f);                        // holds the axes at the setting for 0
  EXPECT_EQ(model->BlendByte(0), 127);
}

// The run-length streams of the fixture's "idle" root bone:
//   frames 0-4: 0, 10, 20, 20, 20 (a repeated tail); frames 5-6: 100, 110 (no tail);
//   frames 7-10: 200 repeated. Positions step 1 unit per value, rotations 0.01 rad.
struct DecodeCase {
  float frame;
  float position;  // root X
  float angle;     // root rotation about Z
};

class MdlDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(MdlDecodeTest, RootAtFrame) {
  ModelWorld world;
  auto model = world.Create(TwoBoneModel());
  const DecodeCase c = GetParam();
  float dt = c.frame / 10.0f;
  while (dt > 0.0f) {  // steps are capped at 0.1 s
    model->StepAnimation(std::min(dt, 0.1f));
    dt -= 0.1f;
  }
  ASSERT_NEAR(model->Frame(), c.frame, 1e-4);
  ModelDrawScratch scratch;
  model->ComputeBoneTransforms(*scratch.bones);
  const Affine3x4& root = scratch.bones->transforms[0];
  EXPECT_NEAR(root.m[0][3], c.position, 1e-3);
  EXPECT_NEAR(AngleZ(root), c.angle, 1e-4);
  // The child's channels have offset 0: its own position is its base value (10, 0, 0),
  // carried by the root's transform.
  const Affine3x4& child = scratch.bones->transforms[1];
  EXPECT_NEAR(child.m[0][3], c.position + 10 * std::cos(c.angle), 1e-3);
  EXPECT_NEAR(child.m[1][3], 10 * std::sin(c.angle), 1e-3);
  EXPECT_NEAR(AngleZ(child), c.angle, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, MdlDecodeTest,
    ::testing::Values(DecodeCase{0.0f, 0.0f, 0.0f},
                      DecodeCase{1.5f, 15.0f, 0.15f},  // between stored values
                      DecodeCase{3.5f, 20.0f, 0.20f},  // inside the repeated tail
                      DecodeCase{4.5f, 60.0f, 0.60f},  // from the tail into the next run
                      // The last stored value of a run without a tail: the rotation
                      // interpolates into the next run, the position holds.
                      DecodeCase{6.5f, 110.0f, 1.55f}, DecodeCase{8.5f, 200.0f, 2.00f}));

TEST(MdlDecode, NearlyEqualAnglesUseTheFirst) {
  FixtureModel m = TwoBoneModel();
  m.bones[0].scales[5] = 0.0001f;  // stored 0 then 5: angles 0 and 0.0005
  m.sequences[0].streams[0][0][5] = {RunHeader(2, 2), Value(0), Value(5), RunHeader(1, 9),
                                     Value(5)};
  ModelWorld world;
  auto model = world.Create(m);
  model->StepAnimation(0.05f);  // frame 0.5
  ModelDrawScratch scratch;
  model->ComputeBoneTransforms(*scratch.bones);
  EXPECT_EQ(scratch.bones->transforms[0].m[1][0], 0.0f);
}

TEST(MdlDecode, MotionBitsClearTheMotionBone) {
  FixtureModel m = TwoBoneModel();
  m.sequences[0].motionBits = 1 | 4;
  m.sequences[0].motionBone = 1;
  m.bones[1].values[2] = 7;
  ModelWorld world;
  auto model = world.Create(m);
  ModelDrawScratch scratch;
  model->ComputeBoneTransforms(*scratch.bones);
  EXPECT_EQ(scratch.bones->transforms[1].m[0][3], 0.0f);  // X of the child, root at 0
  EXPECT_EQ(scratch.bones->transforms[1].m[2][3], 0.0f);
}

TEST(MdlDecode, BlendsMixTheSets) {
  FixtureModel m = TwoBoneModel();
  FixtureSequence& walk = m.sequences[1];
  walk.blendCount = 4;
  walk.blendType = {1, 2};
  walk.blendStart = {0, 0};
  walk.blendEnd = {1, 1};
  walk.streams.clear();
  for (int set = 0; set < 4; ++set) {
    Stream constant = {RunHeader(1, 5), Value(100 * set)};
    walk.streams.push_back({{constant, {}, {}, {}, {}, {}}, {}});
  }
  ModelWorld world;
  auto model = world.Create(m);
  model->PlayClip("walk");
  model->SetBlendValue(0, 0.5f);  // byte 127
  model->SetBlendValue(1, 1.0f);  // byte 255
  ModelDrawScratch scratch;
  model->ComputeBoneTransforms(*scratch.bones);
  const float w0 = 127.0f / 255.0f;
  // Set 1 with 2 at w0, set 3 with 4 at w0, then the second into the first at w1 = 1.
  EXPECT_NEAR(scratch.bones->transforms[0].m[0][3], 200 + 100 * w0, 1e-3);
  model->SetBlendValue(1, 0.0f);
  model->ComputeBoneTransforms(*scratch.bones);
  EXPECT_NEAR(scratch.bones->transforms[0].m[0][3], 100 * w0, 1e-3);
}

}  // namespace
}  // namespace kv
