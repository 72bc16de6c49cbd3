// Models drawn on the software device: a corpus figure mid-walk, compared with a golden
// image, and a fixture whose triangles must all face the camera under the default culling.
#include <gtest/gtest.h>

#include <fstream>

#include "anim/support/model_fixture.h"
#include "assets/current_texture_name.h"
#include "platform/d3dx/d3dx_math.h"
#include "platform/gl/gl_device.h"
#include "platform/ref/ref_device.h"
#include "support/image_compare.h"
#include "support/xvfb.h"

namespace kv {
namespace {

using namespace kv::test;

const std::string kCorpus = std::string(KELVARA_SOURCE_DIR) + "/../shared/corpus/mdl/";
const std::string kGoldens = std::string(KELVARA_SOURCE_DIR) + "/tests/anim/golden/";

D3DPRESENT_PARAMETERS SmallTarget() {
  D3DPRESENT_PARAMETERS p = RecordingDevice::DefaultParameters();
  p.backBufferWidth = 160;
  p.backBufferHeight = 160;
  return p;
}

// Camera on the scene's -Z side looking at `target`, with the scene's lighting off so the
// model's own vertex greys show.
void SetUpView(Device& device, Vector3f eye, Vector3f target) {
  Matrix view, projection;
  MatrixLookAtLH(&view, eye, target, Vector3f{0, 1, 0});
  MatrixPerspectiveFovLH(&projection, 0.8f, 1.0f, 1.0f, 1000.0f);
  device.SetTransform(D3DTS_VIEW, view);
  device.SetTransform(D3DTS_PROJECTION, projection);
  device.SetRenderState(D3DRS_LIGHTING, 0);
  device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff203040u, 1.0f, 0);
}

testing::Frame Read(Device& device) {
  testing::Frame frame;
  device.ReadFrame(&frame.argb, &frame.width, &frame.height);
  return frame;
}

// The corpus figure mid-walk, facing the camera, drawn on `device`.
testing::Frame DrawFigure(Device& device, ModelWorld& world) {
  ModelContext context{world.cache, world.textures, &device};
  ScopedDirectory root(world.folder.Root());
  MdlModel man(context, "man.mdl", 0, 0, 0);
  man.PlayClip("walk");
  for (int i = 0; i < 12; ++i) man.StepAnimation(1.0f / 30.0f);  // frame 12 of 26
  man.SelectSubmodel(1, 2);
  man.Placement().Rotate(Vec3(0, 1, 0), 3.14159265f);  // turned half about the scene's up
  ModelDrawScratch scratch;
  CurrentTextureName current;
  device.BeginScene();
  SetUpView(device, {0, 5, -18}, {0, 5, 0});
  man.DrawModel(&device, world.textures, current, scratch);
  device.EndScene();
  device.Present();
  return Read(device);
}

class MdlRenderFigure : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::ifstream(kCorpus + "man.mdl")) GTEST_SKIP() << "no corpus";
    for (const char* f : {"man.mdl", "manT.mdl", "man01.mdl"}) {
      world_.folder.CopyFrom(kCorpus + f, f);
    }
  }
  ModelWorld world_;
};

TEST_F(MdlRenderFigure, SoftwareDeviceMatchesTheGolden) {
  auto device = CreateRefDevice(SmallTarget(), nullptr);
  const testing::Frame frame = DrawFigure(*device, world_);
  const std::string actual = std::string(KELVARA_BUILD_DIR) + "/anim_man_walk.actual.png";
  EXPECT_EQ(testing::CompareWithGolden(kGoldens + "man_walk.png", frame, actual), "");
}

// The OpenGL device rasterizes by its own rules; the figure must cover the same pixels
// with the same greys, up to edge pixels.
TEST_F(MdlRenderFigure, OpenGlDeviceDrawsTheSameFigure) {
  std::string why;
  if (!testing::EnsureXDisplay(&why)) GTEST_SKIP() << why;
  std::unique_ptr<Device> device;
  if (CreateOffscreenGlDevice(SmallTarget(), &device, &why) < 0) GTEST_SKIP() << why;
  const testing::Frame gl = DrawFigure(*device, world_);
  testing::WritePngFrame(std::string(KELVARA_BUILD_DIR) + "/anim_man_walk.gl.png", gl, nullptr);
  testing::Frame golden;
  ASSERT_TRUE(testing::ReadPngFrame(kGoldens + "man_walk.png", &golden, &why)) << why;
  const testing::FrameDifference d = testing::CompareFrames(golden, gl, 8);
  ASSERT_TRUE(d.sameSize);
  EXPECT_LT(d.pixelsOver, 120u) << testing::Describe(d, 8);
}

// Every triangle the conversion writes keeps the winding the format's tools intended:
// a flat square facing the camera survives the default counter-clockwise culling whole,
// drawn as a strip and as a fan.
TEST(MdlRender, ConvertedTrianglesFaceTheCamera) {
  for (bool fan : {false, true}) {
    FixtureModel m = TwoBoneModel();
    FixtureSubmodel& sub = m.bodyParts[0].submodels[0];
    // A square in the model's Y-Z plane (the scene's X-Y plane), facing model -X.
    sub.vertices = {{0, 0, -10, -10}, {0, 0, 10, -10}, {0, 0, -10, 10}, {0, 0, 10, 10}};
    FixtureCommand command;
    command.fan = fan;
    command.vertices = fan ? std::vector<FixtureVertexEntry>{{0, 0}, {1, 0}, {3, 0}, {2, 0}}
                           : std::vector<FixtureVertexEntry>{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    sub.meshes[0].commands = {command};
    m.bones[1].parent = 0;
    ModelWorld world;
    world.folder.Write("sq.mdl", m.Write());
    auto device = CreateRefDevice(SmallTarget(), nullptr);
    ScopedDirectory root(world.folder.Root());
    MdlModel square(ModelContext{world.cache, world.textures, device.get()}, "sq.mdl", 0, 0, 0);
    ModelDrawScratch scratch;
    CurrentTextureName current;
    device->BeginScene();
    SetUpView(*device, {0, 0, -40}, {0, 0, 0});
    square.DrawModel(device.get(), world.textures, current, scratch);
    device->EndScene();
    device->Present();
    const testing::Frame frame = Read(*device);
    int lit = 0;
    for (std::uint32_t px : frame.argb) lit += (px & 0xffffff) != 0x203040 ? 1 : 0;
    EXPECT_GT(lit, 2000) << (fan ? "fan" : "strip");
    testing::WritePngFrame(
        std::string(KELVARA_BUILD_DIR) + (fan ? "/anim_fan.png" : "/anim_strip.png"), frame,
        nullptr);
  }
}

}  // namespace
}  // namespace kv
