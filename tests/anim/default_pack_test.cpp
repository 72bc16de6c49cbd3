// The default asset pack's creatures: the bear and the gull load with all their files and
// play and draw every clip. Skipped until the pack has been generated into the build.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "anim/support/model_fixture.h"
#include "assets/current_texture_name.h"
#include "platform/d3dx/d3dx_math.h"
#include "platform/ref/ref_device.h"
#include "support/image_compare.h"

namespace kv {
namespace {

using namespace kv::test;

// The closing slash matters: file names are appended to this directly.
const std::string kPack = std::string(KELVARA_BUILD_DIR) + "/assets/model/";

// The pack's model folder, models and their texture pictures, into the test's own.
void CopyModelFiles(const ModelFolder& folder) {
  // If the folder cannot be opened, nothing is copied and the tests' own check for the model file
  // decides whether to skip.
  if (DIR* dir = opendir(kPack.c_str())) {
    while (dirent* e = readdir(dir)) {
      // Leaves out "." and ".." along with hidden files.
      if (e->d_name[0] != '.') folder.CopyFrom(kPack + e->d_name, e->d_name);
    }
    closedir(dir);
  }
}

class MdlDefaultPackTest : public ::testing::TestWithParam<const char*> {};

// Each clip is stepped at 0.04 s for slightly more than one pass and drawn after every step, so a
// bad frame anywhere in the clip is caught.
TEST_P(MdlDefaultPackTest, LoadsAndPlaysEveryClip) {
  const std::string name = GetParam();
  if (!std::ifstream(kPack + name)) GTEST_SKIP() << "no " << kPack << name << " yet";
  ModelWorld world;
  CopyModelFiles(world.folder);
  // Declared after `world`, so it is destroyed before the temporary folder that it refers to.
  ScopedDirectory root(world.folder.Root());
  MdlModel model(world.Context(), name, 0, 0, 0);
  ModelDrawScratch scratch;
  CurrentTextureName current;
  const ByteView main = model.Data().Main();
  MdlHeader h{main};
  ASSERT_GT(model.ClipCount(), 0);
  // If the model has an idle clip, it must already be playing it after loading. An index of
  // `ClipCount()` or more counts as having none, and the check then compares "idle" with itself.
  EXPECT_EQ(model.FindClip("idle") < model.ClipCount() ? model.ClipName() : "idle", "idle");
  for (int clip = 0; clip < model.ClipCount(); ++clip) {
    const MdlSequence seq = SequenceAt(main, h, clip);
    model.PlayClip(seq.Name());
    ASSERT_EQ(model.SequenceIndex(), clip) << seq.Name();
    int wraps = 0, triangles = 0;
    // Frames over rate gives seconds, and dividing by 0.04 gives steps. 30 frames at 15 per second
    // last 2 s, so 50 steps, plus 2 to get past rounding and the wrap. A clip with no rate gets 3
    // steps, which avoids dividing by zero.
    const int steps =
        seq.Fps() > 0 ? static_cast<int>(seq.FrameCount() / seq.Fps() / 0.04f) + 2 : 3;
    for (int step = 0; step < steps; ++step) {
      model.StepAnimation(0.04f);
      model.UpdateModel(0.04f);
      wraps += model.Wrapped() ? 1 : 0;
      // Keeps the checks below to the vertices of this step.
      world.device.draws.clear();
      model.DrawModel(&world.device, world.textures, current, scratch);
      for (const auto& draw : world.device.draws) {
        triangles += static_cast<int>(draw.call.primitiveCount);
        // Vertices are 24 bytes apart with the position in the first 12. They are copied out
        // because the record is bytes, not floats.
        for (std::size_t v = 0; v + 24 <= draw.vertices.size(); v += 24) {
          float xyz[3];
          std::memcpy(xyz, &draw.vertices[v], 12);
          ASSERT_TRUE(std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]));
        }
      }
    }
    EXPECT_GT(triangles, 0) << seq.Name();
    // A clip with one frame or no rate has no end to run past, so no wrap is asked of it.
    if (seq.FrameCount() > 1 && seq.Fps() > 0) {
      EXPECT_GE(wraps, 1) << seq.Name();
    }
  }
}

// Drawn on the software device at its first clip's start, written beside the build for a
// look; the figure must cover a fair part of the frame.
TEST_P(MdlDefaultPackTest, DrawsOnTheSoftwareDevice) {
  const std::string name = GetParam();
  if (!std::ifstream(kPack + name)) GTEST_SKIP() << "no " << kPack << name << " yet";
  ModelWorld world;
  CopyModelFiles(world.folder);
  D3DPRESENT_PARAMETERS params = RecordingDevice::DefaultParameters();
  params.backBufferWidth = params.backBufferHeight = 256;
  auto device = CreateRefDevice(params, nullptr);
  ScopedDirectory root(world.folder.Root());
  MdlModel model(ModelContext{world.cache, world.textures, device.get()}, name, 0, 0, 0);
  // Moves 0.4 s into the clip that the model starts with.
  for (int i = 0; i < 10; ++i) model.StepAnimation(0.04f);
  // Frame the model from the scene's -Z side, with an eye on its skinned extent.
  ModelDrawScratch scratch;
  CurrentTextureName current;
  RecordingDevice probe;
  // A first draw into a recording device yields the skinned vertices, whose extent places the
  // camera for the real draw.
  model.DrawModel(&probe, world.textures, current, scratch);
  // Started inside out so that the first vertex sets both corners. With no vertices the size stays
  // negative and the assertion below stops the test.
  Vec3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
  const Matrix w = model.WorldMatrix();
  for (const auto& draw : probe.draws) {
    for (std::size_t v = 0; v + 24 <= draw.vertices.size(); v += 24) {
      Vector3f p;
      std::memcpy(&p, &draw.vertices[v], 12);
      // The recorded positions are in model space, so the world matrix has to be applied before
      // measuring.
      const Vector3f q = Vec3TransformCoord(p, w);
      lo = Vec3(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
      hi = Vec3(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
    }
  }
  const Vec3 centre = (lo + hi) * 0.5f;
  const float size = std::max(std::max(hi.x - lo.x, hi.y - lo.y), hi.z - lo.z);
  ASSERT_GT(size, 0.0f);
  Matrix view, projection;
  // About 1.66 sizes from the centre. A field of view of 0.8 rad shows some 0.7 sizes to each side
  // there, enough for the half size of 0.5.
  const Vector3f eye{centre.x + size * 0.8f, centre.y + size * 0.4f, centre.z - size * 1.4f};
  MatrixLookAtLH(&view, eye, Vector3f{centre.x, centre.y, centre.z}, Vector3f{0, 1, 0});
  MatrixPerspectiveFovLH(&projection, 0.8f, 1.0f, size * 0.05f, size * 10.0f);
  device->BeginScene();
  device->SetTransform(D3DTS_VIEW, view);
  device->SetTransform(D3DTS_PROJECTION, projection);
  device->SetRenderState(D3DRS_LIGHTING, 0);
  // The colour must match the one that the pixel count below treats as background.
  device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff203040u, 1.0f, 0);
  model.DrawModel(device.get(), world.textures, current, scratch);
  device->EndScene();
  device->Present();
  testing::Frame frame;
  device->ReadFrame(&frame.argb, &frame.width, &frame.height);
  int covered = 0;
  for (std::uint32_t px : frame.argb) covered += (px & 0xffffff) != 0x203040 ? 1 : 0;
  // More than 655 of the 65536 pixels, about one in a hundred.
  EXPECT_GT(covered, 256 * 256 / 100);  // a gliding gull is mostly thin wings
  const std::string stem = name.substr(0, name.size() - 4);
  testing::WritePngFrame(std::string(KELVARA_BUILD_DIR) + "/anim_" + stem + ".png", frame, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Pack, MdlDefaultPackTest, ::testing::Values("bear_intro.mdl", "gull1.mdl"),
                         [](const auto& info) {
                           // gtest allows only letters, digits and underscores in these names, so
                           // the ".mdl" ending has to go.
                           std::string n = info.param;
                           return n.substr(0, n.size() - 4);
                         });

}  // namespace
}  // namespace kv
