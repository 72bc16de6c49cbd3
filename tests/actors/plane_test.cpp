// The plane: its flight from (10, 80, 4000) to the end line, its propeller's
// place and spin, and a plane that starts past the line.
#include "actors/plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "anim/support/mdl_writer.cpp"  // the model-file writer of the model tests
#include "support/actor_world.h"

namespace kv {
namespace {

// Flies one plane in fixed steps of 0.05 s and checks its path and its two meshes. The fixture is
// built anew for each test: it writes both mesh files before Create asks for them, and sets the
// start position after Create. Tests call Update themselves, then read the plane's own transform
// for the flight and the mesh transforms for the propeller.
struct PlaneFixture : ::testing::Test {
  test::ActorWorld w;
  Plane plane{w.ctx};

  PlaneFixture() {
    for (const char* name : {"cessna.x", "ces_prop.x"})
      std::ofstream(w.folder.Root() + "/xfiles/" + name) << test::TriangleXFile();
    plane.Show();
    plane.Create("cessna.x");
    plane.transform.position = {10, 80, 4000};
  }
};

TEST_F(PlaneFixture, CreationFacesMinusZWithBothMeshesAtScaleEight) {
  ASSERT_EQ(plane.meshes.size(), 2u);
  EXPECT_EQ(plane.meshes[0].name, "cessna.x");
  EXPECT_EQ(plane.meshes[1].name, "ces_prop.x");
  EXPECT_EQ(plane.meshes[0].scale, Vec3(8, 8, 8));
  EXPECT_EQ(plane.meshes[1].scale, Vec3(8, 8, 8));
  EXPECT_NEAR(plane.transform.axisZ.z, -1.0f, 1e-3f);
  EXPECT_NEAR(plane.transform.axisY.y, 1.0f, 1e-3f);  // levelled, not rolled
  EXPECT_EQ(plane.transform.cruiseSpeed, 400.0f);
  EXPECT_EQ(plane.meshes[1].transform.position, Vec3(10000, 10000, 10000));
}

TEST_F(PlaneFixture, FromFourThousandItIsGoneAfterAboutSevenAndAHalfSeconds) {
  int frames = 0;
  float lowest = 80, highest = 80;
  float xAtEnd = 0;
  while (plane.transform.alive && frames < 1000) {
    plane.Update(0.05f);
    ++frames;
    lowest = std::min(lowest, plane.transform.position.y);
    highest = std::max(highest, plane.transform.position.y);
    xAtEnd = plane.transform.position.x;
  }
  // The 3000 units from z = 4000 to 1000 at 400 a second take 7.5 s, or 150 steps of 20; the
  // tolerance allows one step more or less.
  EXPECT_NEAR(frames * 0.05f, 7.5f, 0.06f);
  EXPECT_LT(plane.transform.position.z, 1000.0f);
  // One step covers 20 units, so the plane must finish less than 21 past the line.
  EXPECT_GT(plane.transform.position.z, 1000.0f - 21.0f);
  // Drifting to x = 0 in proportion: about 1.4 at z = 1000.
  EXPECT_NEAR(xAtEnd, 1.4f, 0.2f);
  EXPECT_GT(lowest, 79.0f);
  EXPECT_LT(highest, 81.0f);
}

TEST_F(PlaneFixture, PropellerSitsAheadAndBelowAndTurnsTwoRadiansAFrame) {
  plane.Update(0.05f);
  plane.Update(0.05f);
  const Transform& body = plane.meshes[0].transform;  // the frame before the move
  const Transform& prop = plane.meshes[1].transform;
  const Vec3 expected = body.position + body.axisZ * 55.0f - body.axisY * 3.0f;
  EXPECT_NEAR(Distance(prop.position, expected), 0.0f, 1e-3f);
  EXPECT_NEAR(Dot(prop.axisZ, body.axisZ), 1.0f, 1e-4f);

  // Copied by value because prop refers to the mesh's own transform, which the next update
  // changes.
  const Vec3 side = prop.axisX;
  plane.Update(0.05f);
  EXPECT_NEAR(AngleBetween(side, plane.meshes[1].transform.axisX), 2.0f, 0.01f);
}

TEST_F(PlaneFixture, StartingPastTheLineItFinishesInItsFirstUpdate) {
  // Already 10 units beyond the line at z = 1000, so a single update must end it.
  plane.transform.position = {0, 80, 990};
  plane.Update(0.05f);
  EXPECT_FALSE(plane.transform.alive);
}

}  // namespace
}  // namespace kv
