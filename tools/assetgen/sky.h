// The sky dome "skybox3.x" with its picture, and the sky's colour by direction, which
// the water frames also reflect.
#pragma once

#include <vector>

#include "gen_math.h"
#include "pack_writer.h"
#include "props.h"

namespace kv::assetgen {

// Azimuth 0 is the camera's view direction +Z, positive toward +X (the low sun's side);
// elevation in radians above the horizon.
V3 SkyColour(float az, float el);

// Where the sun's disc stands in the sky (radians): right of the bear and low, inside
// the view of a 4:3 screen as well as a wide one.
constexpr float kSunAzimuth = 0.36f, kSunElevation = 0.095f;
// Toward the sun, in world axes (x right, y up, z the view direction).
V3 SunDirection();

// The scene's lights (the lights file): the global ambient, and the low warm key from the
// sun's side and the cool fill from the other, each as the direction toward the light.
// The X-file meshes take the ambient and both lights at half strength (their material);
// the sky dome takes them whole (its material is white).
struct SceneLight {
  V3 colour, toward;
};
V3 SceneAmbient();
SceneLight KeyLight();
SceneLight FillLight();

// What the far sea shows once the water frames are minified to their average: the sky's
// haze meets it at the horizon.
extern const V3 kFarSea;

// The same without the aurora, the sun's disc and the haze's foot (which takes the far
// sea's colour): the gradient, the sun's glow and the haze, which the water reflects.
V3 SkyGradient(float az, float el);

// What the screen shows of the sky at a direction: the dome's picture (each channel
// stored at most 1) times the light the dome takes there from the scene's lights.
V3 SkyAsLit(float az, float el);

void BuildSky(PackWriter* out, std::vector<BuiltMesh>* built);

}  // namespace kv::assetgen
