// The sky box: centred on the camera, axis-aligned however the camera turns,
// drawn unlit and without depth whatever its flags say.
#include "actors/sky_box.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "actors/draw_recipes.h"
#include "anim/support/mdl_writer.cpp"  // the model-file writer of the model tests
#include "support/actor_world.h"
#include "support/table_calls.h"

namespace kv {
namespace {

struct SkyFixture : ::testing::Test {
  test::ActorWorld w;
  SkyBox sky{w.ctx};

  SkyFixture() {
    std::ofstream(w.folder.Root() + "/xfiles/skybox3.x") << test::TriangleXFile();
    sky.Show();
    sky.Create("skybox3.x");
  }
};

TEST_F(SkyFixture, FollowsTheCameraAndKeepsTheWorldsAxes) {
  ASSERT_EQ(sky.meshes.size(), 1u);
  EXPECT_EQ(sky.meshes[0].scale, Vec3(1, 1, 1));
  const D3DMATERIAL8& m = sky.meshes[0].material;
  EXPECT_EQ(m.diffuse.r + m.diffuse.g + m.diffuse.b + m.diffuse.a, 4.0f);
  EXPECT_EQ(m.ambient.r + m.ambient.g + m.ambient.b + m.ambient.a, 4.0f);
  EXPECT_EQ(m.specular.r + m.emissive.r + m.power, 0.0f);

  w.camera.position = {5, -140, 1100};
  w.camera.Rotate({0, 1, 0}, 0.7f);
  w.camera.Rotate({1, 0, 0}, 0.3f);
  sky.Update(0.05f);
  const Transform& t = sky.meshes[0].transform;
  EXPECT_EQ(t.position, w.camera.position);
  EXPECT_EQ(t.axisX, Vec3(1, 0, 0));
  EXPECT_EQ(t.axisY, Vec3(0, 1, 0));
  EXPECT_EQ(t.axisZ, Vec3(0, 0, 1));
  EXPECT_TRUE(sky.timers.empty() && sky.spriteListA.empty() && sky.spriteListC.empty() &&
              sky.models.empty());
}

TEST_F(SkyFixture, DrawsUnlitWithoutDepthWhateverItsFlags) {
  for (const bool enabled : {true, false}) {
    sky.transform.enabled = enabled;
    sky.transform.alive = enabled;
    w.device.log.clear();
    w.device.draws.clear();
    w.current.Clear();
    sky.DrawMeshes(&w.device);
    ASSERT_EQ(w.device.draws.size(), 1u);
    // Its tables around the mesh's draw, which sets lighting on again in between.
    const std::vector<std::string> before = testing::TableCalls(kSkyBoxStates);
    const std::vector<std::string> after = testing::TableCalls(kSkyBoxRestore);
    const std::vector<std::string>& log = w.device.log;
    ASSERT_GE(log.size(), before.size() + after.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + before.size()), before);
    EXPECT_EQ(std::vector<std::string>(log.end() - after.size(), log.end()), after);
  }
}

}  // namespace
}  // namespace kv
