// The helicopter: its rotor stays 12 above and 10 ahead of the body along the
// body's own axes whatever the heading, and turns one radian a frame at dt 0.05.
#include "actors/helicopter.h"

#include <gtest/gtest.h>

#include <fstream>

#include "anim/support/mdl_writer.cpp"  // the model-file writer of the model tests
#include "support/actor_world.h"

namespace kv {
namespace {

TEST(Helicopter, RotorStaysTwelveAboveAndTenAheadWhateverTheHeading) {
  test::ActorWorld w;
  for (const char* name : {"resque.x", "res_prop.x"})
    std::ofstream(w.folder.Root() + "/xfiles/" + name) << test::TriangleXFile();
  // Straight in, and from far off to the side so that the heading turns.
  for (const Vec3 start : {Vec3(0, 50, 4000), Vec3(-400, 50, 4000), Vec3(3000, 50, 1800)}) {
    Helicopter heli(w.ctx);
    heli.Show();
    heli.Create("resque.x");
    heli.transform.position = start;
    EXPECT_EQ(heli.meshes[0].scale, Vec3(7, 7, 7));
    EXPECT_EQ(heli.meshes[1].scale, Vec3(7, 7, 7));
    int frames = 0;
    while (heli.transform.alive && frames < 400) {
      const Vec3 side = heli.meshes[1].transform.axisX;
      heli.Update(0.05f);
      ++frames;
      const Transform& body = heli.meshes[0].transform;
      const Transform& rotor = heli.meshes[1].transform;
      const Vec3 offset = rotor.position - body.position;
      ASSERT_NEAR(Dot(offset, body.axisY), 12.0f, 1e-3f) << frames;
      ASSERT_NEAR(Dot(offset, body.axisZ), 10.0f, 1e-3f) << frames;
      ASSERT_NEAR(Dot(offset, body.axisX), 0.0f, 1e-3f) << frames;
      ASSERT_NEAR(Dot(rotor.axisY, body.axisY), 1.0f, 1e-4f);
      if (frames > 2) {
        ASSERT_NEAR(AngleBetween(side, rotor.axisX), 1.0f, 0.01f) << frames;
      }
    }
    EXPECT_FALSE(heli.transform.alive);
  }
}

}  // namespace
}  // namespace kv
