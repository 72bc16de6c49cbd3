// Sprites: motion, colour rate, frame loops, endings, and both draws' device calls.
#include "actors/sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/draw_recipes.h"
#include "assets/current_texture_name.h"
#include "assets/texture_cache.h"
#include "platform/recording_device.h"
#include "support/table_calls.h"

namespace kv {
namespace {

// The context gets just the device, the mesh texture pool and the current texture name. It holds
// plain pointers to the fixture's own members, which gtest builds anew for each test, so pool
// slots start again from 0 and no name is current through an earlier test.
struct SpriteFixture : ::testing::Test {
  RecordingDevice device;
  TextureCache meshTextures{500};
  CurrentTextureName current;
  SceneContext ctx;

  SpriteFixture() {
    ctx.device = &device;
    ctx.meshTextures = &meshTextures;
    ctx.currentTexture = &current;
  }

  // A white single-frame sprite. Its 1000 s frame time outlasts the updates of the tests that keep
  // it, so there only fading can end the sprite.
  static SpriteSetup Flake() {
    SpriteSetup s;
    s.baseName = "snow";
    s.extension = "tga";
    s.colour = {255, 255, 255, 255};
    s.frameTime = 1000;
    return s;
  }

  // Log lines from the first one that starts with `from`.
  std::vector<std::string> LogFrom(std::size_t start) const {
    // `start` is an index, taken from `device.log.size()` just before a draw, so the copy holds
    // what was recorded from that draw on.
    return std::vector<std::string>(device.log.begin() + start, device.log.end());
  }
};

TEST_F(SpriteFixture, FrameNamesAndPoolIndices) {
  SpriteSetup one = Flake();
  Sprite single(ctx, one);
  EXPECT_EQ(single.frameNames, std::vector<std::string>{"snow.tga"});

  // With several frames the frame number goes between base name and extension; the single frame
  // above has no number.
  SpriteSetup three = Flake();
  three.baseName = "water";
  three.frameCount = 3;
  Sprite multi(ctx, three);
  EXPECT_EQ(multi.frameNames, (std::vector<std::string>{"water0.tga", "water1.tga", "water2.tga"}));
  // Shared names share a pool entry; the indices point at the names' slots.
  EXPECT_EQ(meshTextures.Count(), 4);
  // snow.tga took slot 0 when `single` was built, so the three water frames follow in 1 to 3.
  EXPECT_EQ(multi.frameTextures, (std::vector<std::int32_t>{1, 2, 3}));
  Sprite again(ctx, one);
  EXPECT_EQ(meshTextures.Count(), 4);
  EXPECT_EQ(again.frameTextures, std::vector<std::int32_t>{0});

  // After the pool is emptied, reloading finds the names at their new slots.
  meshTextures.Clear();
  // Reloading in the opposite order to construction moves every name to another slot: water now
  // takes 0 to 2 and snow 3. An index kept from before the clear would show up here.
  multi.ReloadTextures();
  single.ReloadTextures();
  EXPECT_EQ(multi.frameTextures, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(single.frameTextures, std::vector<std::int32_t>{3});
}

TEST_F(SpriteFixture, MovesAlongDampedLineAndWidensZeroSize) {
  SpriteSetup s = Flake();
  s.position = {1, 2, 3};
  // Length 2 on purpose: the sprite must normalise the direction, or the speed would count double.
  // From y = 2, half a second at 10 units per second gives 2 - 5 = -3.
  s.motionDirection = {0, -2, 0};
  s.motionSpeed = 10;
  s.halfWidth = 0;
  Sprite sprite(ctx, s);
  EXPECT_EQ(sprite.transform.motionDirection, Vec3(0, -1, 0));
  sprite.Update(0.5f);
  EXPECT_FLOAT_EQ(sprite.transform.position.y, -3.0f);
  // The zero width has become 0.01 by the end of the update, while the height, which was not zero,
  // keeps its value.
  EXPECT_FLOAT_EQ(sprite.halfWidth, 0.01f);
  EXPECT_FLOAT_EQ(sprite.halfHeight, 1.0f);
}

TEST_F(SpriteFixture, ColourRateIsClampedPerChannel) {
  SpriteSetup s = Flake();
  s.colour = {250, 10, 0, 155};
  // One second takes red to 260 and green to -10, so both ends of the 0 to 255 range are tested.
  s.colourRate = {10, -20, 0, 0};
  Sprite sprite(ctx, s);
  sprite.Update(1.0f);
  EXPECT_FLOAT_EQ(sprite.colour.r, 255);
  EXPECT_FLOAT_EQ(sprite.colour.g, 0);
  EXPECT_FLOAT_EQ(sprite.colour.a, 155);  // rate 0 on alpha: never fades
  EXPECT_TRUE(sprite.alive);
}

TEST_F(SpriteFixture, FadedSpriteEndsInTheUpdateThatReachesZero) {
  SpriteSetup s = Flake();
  s.colourRate = {0, 0, 0, -100};
  Sprite sprite(ctx, s);
  for (int i = 0; i < 50; ++i) sprite.Update(0.05f);  // 2.5 s: alpha about 5 left
  EXPECT_TRUE(sprite.alive);
  EXPECT_NEAR(sprite.colour.a, 5.0f, 0.01f);
  // Another 0.1 s takes 10 from the remaining 5. Alpha stops at exactly 0 and the sprite ends in
  // this same update, not in the next one.
  sprite.Update(0.1f);
  EXPECT_FALSE(sprite.alive);
  EXPECT_EQ(sprite.colour.a, 0.0f);
  // A finished sprite is left as it is.
  const Vec3 before = sprite.transform.position;
  sprite.Update(1.0f);
  EXPECT_EQ(sprite.transform.position, before);
}

TEST_F(SpriteFixture, FrameStepsOncePerUpdateAndLoopsRunOut) {
  struct Case {
    int loops;
    int runs;  // complete passes through the frames before the end
  };
  // Loops 0 and 1 both mean a single pass; 3 means three passes, so 9 updates for three frames.
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}}) {
    SpriteSetup s = Flake();
    s.frameCount = 3;
    s.frameTime = 0.1f;
    s.loops = c.loops;
    Sprite sprite(ctx, s);
    std::vector<int> frames;
    int updates = 0;
    // The limit of 100 turns a sprite that never ends into a failed count instead of a hanging
    // test.
    while (sprite.alive && updates < 100) {
      sprite.Update(10.0f);  // a long step still moves one frame only
      frames.push_back(sprite.frame);
      ++updates;
    }
    EXPECT_EQ(updates, 3 * c.runs) << "loops " << c.loops;
    EXPECT_EQ(frames[0], 1);
    EXPECT_EQ(frames[1], 2);
    // For loops 0 and 1 the third update both returns to frame 0 and ends the sprite.
    EXPECT_EQ(frames[2], 0);
  }
}

TEST_F(SpriteFixture, SingleFrameEndsAfterItsTimeAndEndlessLoopsNeverEnd) {
  SpriteSetup s = Flake();
  s.frameTime = 25;
  s.loops = 0;
  Sprite once(ctx, s);
  for (int i = 0; i < 500; ++i) once.Update(0.05f);  // 25 s, give or take rounding
  // Adding 0.05 five hundred times in floats can stop just short of 25, so up to two more updates
  // are allowed.
  for (int i = 0; i < 2 && once.alive; ++i) once.Update(0.05f);
  EXPECT_FALSE(once.alive);

  s.frameTime = 0.01f;
  s.frameCount = 2;
  s.loops = 10000;
  Sprite endless(ctx, s);
  // Each update is longer than the frame time and so steps one frame: 5000 updates make 2500
  // passes.
  for (int i = 0; i < 5000; ++i) endless.Update(0.05f);
  EXPECT_TRUE(endless.alive);
  // This is the check that tells an endless sprite apart. A count that ran down would still leave
  // it alive after 2500 passes, but with 7500 loops.
  EXPECT_EQ(endless.loops, 10000);
}

TEST_F(SpriteFixture, TheTablesTakeDepthBlendAndOpsFromTheSetup) {
  SpriteSetup s = Flake();
  s.srcBlend = D3DBLEND_ONE;
  s.destBlend = D3DBLEND_SRCCOLOR;
  s.alphaOp = D3DTOP_SELECTARG1;
  s.colourOp = D3DTOP_MODULATE2X;
  s.depthTest = false;
  const DrawInputs in = Sprite(ctx, s).StateInputs();
  EXPECT_EQ(in.values[kSpriteDepth], 0u);
  EXPECT_EQ(in.values[kSpriteSrcBlend], std::uint32_t{D3DBLEND_ONE});
  EXPECT_EQ(in.values[kSpriteDestBlend], std::uint32_t{D3DBLEND_SRCCOLOR});
  EXPECT_EQ(in.values[kSpriteColourOp], std::uint32_t{D3DTOP_MODULATE2X});
  EXPECT_EQ(in.values[kSpriteAlphaOp], std::uint32_t{D3DTOP_SELECTARG1});
  // The unchanged setup has its depth test on, which covers the other value of this input.
  EXPECT_EQ(Sprite(ctx, Flake()).StateInputs().values[kSpriteDepth], 1u);
}

TEST_F(SpriteFixture, FacingDrawSendsItsTableThenBindsAndDraws) {
  SpriteSetup s = Flake();
  s.destBlend = D3DBLEND_ONE;
  s.colourOp = D3DTOP_MODULATE2X;
  s.depthTest = false;
  Sprite sprite(ctx, s);
  Camera camera;
  camera.position = {0, 0, -100};
  // Taken after the sprite is built, so that anything logged while loading its texture stays out
  // of the comparison.
  const std::size_t start = device.log.size();
  sprite.DrawFacing(camera, &device);
  // The expected calls come from the same table and the sprite's own inputs. The test therefore
  // fixes the order, states before bind before draw, and not the table's contents. The strip's 2
  // triangles use four vertices of 24 bytes each.
  const std::vector<std::string> expected = testing::Calls({
      testing::TableCalls(kFacingSpriteStates, sprite.StateInputs()),
      {"SetTexture(0, null)",  // the file is absent here, so the slot is empty
       "DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 24)"},
  });
  EXPECT_EQ(LogFrom(start), expected);
  // The name becomes current even though its slot is empty, so a following sprite with the same
  // name skips the bind too.
  EXPECT_EQ(current.Get(), "snow.tga");
}

TEST_F(SpriteFixture, FixedDrawSendsItsTableAndSkipsTheBindOfTheCurrentName) {
  SpriteSetup s = Flake();
  Sprite sprite(ctx, s);
  sprite.faceCamera = false;
  // Only the name is set and nothing is bound on the device, which shows that the skip depends on
  // comparing names alone.
  current.Set("snow.tga");  // already bound: no SetTexture
  const std::size_t start = device.log.size();
  sprite.DrawFixed(&device);
  const std::vector<std::string> expected = testing::Calls({
      testing::TableCalls(kFixedSpriteStates, sprite.StateInputs()),
      {"DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 24)"},
  });
  EXPECT_EQ(LogFrom(start), expected);
}

TEST_F(SpriteFixture, ConsecutiveSpritesWithOneNameBindOnceAndFinishedOnesDrawNothing) {
  Sprite a(ctx, Flake());
  Sprite b(ctx, Flake());
  SpriteSetup other = Flake();
  other.baseName = "shade";
  Sprite c(ctx, other);
  Camera camera;
  camera.position = {0, 0, -100};
  const std::size_t start = device.log.size();
  a.DrawFacing(camera, &device);
  b.DrawFacing(camera, &device);
  c.DrawFixed(&device);
  int binds = 0, draws = 0;
  for (const std::string& line : LogFrom(start)) {
    // `rfind` with position 0 matches only at the start of the line, and the true or false result
    // adds 1 or 0.
    binds += line.rfind("SetTexture(", 0) == 0;
    draws += line.rfind("DrawPrimitiveUP", 0) == 0;
  }
  // The first sprite binds snow.tga, the second finds it current, and the third binds shade.tga,
  // even though it uses the other draw method.
  EXPECT_EQ(binds, 2);
  EXPECT_EQ(draws, 3);
  EXPECT_EQ(current.Get(), "shade.tga");

  a.alive = false;
  const std::size_t after = device.log.size();
  a.DrawFacing(camera, &device);
  a.DrawFixed(&device);
  // Not even the state table is sent for a finished sprite, by either draw.
  EXPECT_EQ(device.log.size(), after);
}

TEST_F(SpriteFixture, FacingQuadStandsAcrossTheLineToTheCamera) {
  SpriteSetup s = Flake();
  s.position = {10, 5, 300};
  s.halfWidth = 4;
  s.halfHeight = 2;
  s.colour = {10, 20, 30, 40};
  Sprite sprite(ctx, s);
  Camera camera;
  camera.position = {0, -140, 1100};
  sprite.DrawFacing(camera, &device);
  ASSERT_EQ(device.draws.size(), 1u);
  // The device keeps the vertices as raw bytes. The pointer leads into its record, so it must not
  // be used after `draws` changes.
  const auto* v = reinterpret_cast<const SpriteVertex*>(device.draws[0].vertices.data());
  const Vec3 p[4] = {{v[0].x, v[0].y, v[0].z},
                     {v[1].x, v[1].y, v[1].z},
                     {v[2].x, v[2].y, v[2].z},
                     {v[3].x, v[3].y, v[3].z}};
  const Vec3 toCamera = Normalize(camera.position - s.position);
  // Corners 0 and 1 share an edge along the width, 0 and 2 one along the height. That leaves 0 and
  // 3 as opposite corners, whose midpoint is the centre.
  const Vec3 side = p[0] - p[1];
  const Vec3 up = p[0] - p[2];
  EXPECT_NEAR(Length(side), 8.0f, 0.01f);
  EXPECT_NEAR(Length(up), 4.0f, 0.01f);
  EXPECT_NEAR(Dot(Normalize(side), toCamera), 0.0f, 0.01f);
  EXPECT_NEAR(Dot(Normalize(up), toCamera), 0.0f, 0.01f);
  const Vec3 centre = (p[0] + p[3]) * 0.5f;
  EXPECT_NEAR(Distance(centre, s.position), 0.0f, 0.001f);
  // Packed as alpha, red, green, blue: 40, 10, 20, 30 are 0x28, 0x0A, 0x14, 0x1E.
  EXPECT_EQ(v[0].colour, 0x280A141Eu);
  EXPECT_EQ(v[1].u, 1.0f);
  EXPECT_EQ(v[2].v, 1.0f);
}

TEST_F(SpriteFixture, FixedQuadLiesInItsOwnFrame) {
  SpriteSetup s = Flake();
  s.halfWidth = 3;
  s.halfHeight = 1;
  Sprite sprite(ctx, s);
  sprite.faceCamera = false;
  // Turned so that axisZ points up: the quad lies flat.
  sprite.transform.TurnToward(sprite.transform.axisZ, sprite.transform.position + Vec3(0, 1, 0));
  sprite.DrawFixed(&device);
  ASSERT_EQ(device.draws.size(), 1u);
  const auto* v = reinterpret_cast<const SpriteVertex*>(device.draws[0].vertices.data());
  // The quad spans the two axes other than axisZ, so with axisZ upright all four corners share one
  // height.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i].y, 0.0f, 0.002f) << i;
  // Measured across x and z together, because the turn need not leave the width along either one.
  // Twice the half width of 3 is 6.
  EXPECT_NEAR(std::hypot(v[0].x - v[1].x, v[0].z - v[1].z), 6.0f, 0.01f);
}

}  // namespace
}  // namespace kv
