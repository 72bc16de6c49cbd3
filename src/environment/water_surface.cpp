// Water surface: see water_surface.h.
#include "environment/water_surface.h"

#include <cstdio>
#include <cstring>

#include "assets/current_texture_name.h"
#include "assets/scoped_directory.h"
#include "assets/texture_cache.h"
#include "assets/texture_loader.h"
#include "environment/draw_recipes.h"
#include "math/trig_table.h"
#include "platform/device.h"

namespace kv {

namespace {

// Animates and draws the sea in two passes that share one texture frame. AnimateWater advances the
// wave phase and the frame number; each draw then calls StartPass, which zeroes tileCount and
// binds the frame's texture. The far pass draws a single flat quad, while the near pass fills the
// locked buffer through AddWaveTiles, whose running tileCount sets both the write position and the
// final triangle count. BuildWater must come first, as it makes the frame names that loading and
// restoring depend on.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kTwoPi = 6.28318530718f;
constexpr float kFrameSeconds = 0.04f;
constexpr float kPhaseSpeed = 70.0f;  // along the diagonal, units per second

}  // namespace

void WaterSurface::CreateTileBuffer(Device* device) {
  tiles.reset();
  if (device)
    device->CreateVertexBuffer(kTileBufferBytes, 0, kEnvironmentFvf, D3DPOOL_SYSTEMMEM, &tiles);
}

void WaterSurface::LoadFrames(Device* device) {
  const std::string media = ctx_->meshTextures ? ctx_->meshTextures->GetMediaFolder() : "";
  ScopedDirectory folder("textures");
  for (std::size_t i = 0; i < frameNames.size(); ++i) {
    textures[i].reset();
    if (device) LoadTexture(device, frameNames[i], &textures[i], D3DFMT_UNKNOWN, media);
  }
}

void WaterSurface::BuildWater(const std::string& prefix, const std::string& extension,
                              int frameCount, float amplitude_, float wavelengthX_,
                              float wavelengthZ_, float repeat_) {
  amplitude = amplitude_;
  wavelengthX = wavelengthX_;
  wavelengthZ = wavelengthZ_;
  repeat = repeat_;
  phase = {0, 0, 0};
  width = depth = 10000.0f;
  frame = 0;
  frameClock = 0;
  // Clears the old names before new ones are appended; otherwise a second build would add its
  // frames after the first set.
  ReleaseWater();
  CreateTileBuffer(ctx_->device);
  // LoadFrames uses the name's index for textures too, so there may be no more names than slots.
  if (frameCount > kMaxFrames) frameCount = kMaxFrames;  // the slots there are
  for (int i = 0; i < frameCount; ++i) {
    char name[100];
    // Prefix "water1_" and extension "tga" give "water1_0.tga" for the first frame; names longer
    // than 99 characters are cut.
    std::snprintf(name, sizeof name, "%s%d.%s", prefix.c_str(), i, extension.c_str());
    frameNames.emplace_back(name);
  }
  LoadFrames(ctx_->device);
}

void WaterSurface::AnimateWater(float dt) {
  // Each axis gets about 0.707 of the distance: a step of 0.04 s moves 2.8 units, or about 1.98 in
  // x and in z.
  phase += Normalize(Vec3(1, 0, 1)) * (kPhaseSpeed * dt);
  // WaveHeight divides by the wavelength, so this length is one full sine period and the waves do
  // not jump. For wavelength 20 it is about 125.7 units.
  if (phase.x > kTwoPi * wavelengthX) phase.x -= kTwoPi * wavelengthX;
  if (phase.z > kTwoPi * wavelengthZ) phase.z -= kTwoPi * wavelengthZ;
  frameClock += dt;
  if (frameClock > kFrameSeconds) {
    // The remainder is dropped and a call advances one frame at most: steps of 0.03 s change the
    // frame every 0.06 s.
    frameClock = 0;
    frame += 1;
    if (frame >= static_cast<std::int32_t>(frameNames.size()) || frameNames.empty()) frame = 0;
  }
}

void WaterSurface::WaveHeight(Vec3& p) const {
  const TrigTable& trig = *ctx_->trig;
  // The two sines add, so amplitude 5 keeps heights between -210 and -190.
  p.y = amplitude * (trig.TableSin((phase.z + p.z) / wavelengthZ) +
                     trig.TableSin((phase.x + p.x) / wavelengthX)) +
        kRestLevel;
}

void WaterSurface::AddWaveTiles(std::uint8_t* memory, float x0, float z0, float x1, float z1,
                                float s) {
  const Vec3 camera = ctx_->camera ? ctx_->camera->position : Vec3();
  // Shifts local coordinates so that 5000 lands on the camera.
  const Vec3 origin{camera.x - width / 2, 0, camera.z - depth / 2};
  for (float x = x0; x < x1; x += s) {
    for (float z = z0; z < z1; z += s) {
      // Matches the buffer: 4000 tiles of 6 vertices at 24 bytes are 576000 bytes.
      if (tileCount >= kMaxTiles) return;
      Vec3 c[4] = {Vec3(x, 0, z) + origin, Vec3(x, 0, z + s) + origin, Vec3(x + s, 0, z) + origin,
                   Vec3(x + s, 0, z + s) + origin};
      for (Vec3& corner : c) WaveHeight(corner);
      // Uses the world x, which keeps the texture still as the camera moves. With repeat 60, x =
      // 3000 gives 18, and a 100-unit tile spans 0.6 of a repeat.
      const float uStart = c[0].x / width * repeat;
      const float uEnd = (c[0].x + s) / width * repeat;
      const float vStart = c[0].z / depth * repeat;
      const float vEnd = (c[0].z + s) / depth * repeat;
      const float uv[4][2] = {{uStart, vStart}, {uStart, vEnd}, {uEnd, vStart}, {uEnd, vEnd}};
      // The two triangles share the diagonal between corners 1 and 2 and wind the same way.
      const int order[6] = {0, 1, 2, 1, 3, 2};
      WaterVertex out[6];
      for (int k = 0; k < 6; ++k) {
        const int i = order[k];
        out[k] = {c[i].x, c[i].y, c[i].z, kWhite, uv[i][0], uv[i][1]};
      }
      std::memcpy(memory + static_cast<std::size_t>(tileCount) * sizeof out, out, sizeof out);
      tileCount += 1;
    }
  }
}

Texture* WaterSurface::FrameTexture() {
  const bool known = frame >= 0 && frame < static_cast<std::int32_t>(frameNames.size());
  // Recorded so that the next draw of another texture with this name binds its own.
  if (ctx_->currentTexture) {
    if (known)
      ctx_->currentTexture->Set(frameNames[frame]);
    else
      ctx_->currentTexture->Clear();
  }
  // With no frames loaded this is null, and the recorded name has been cleared to match.
  return known ? textures[frame].get() : nullptr;
}

void WaterSurface::StartPass(Device* device, StateTable states) {
  tileCount = 0;
  DrawInputs in;
  in.texture = FrameTexture();
  ApplyStateSteps(device, states, in);
}

void WaterSurface::DrawFarWater(Device* device) {
  if (!device) return;
  StartPass(device, kFarWaterStates);

  const Vec3 c = ctx_->camera ? ctx_->camera->position : Vec3();
  const float y = kRestLevel;
  const float h = kFarHalfSize;
  // The texture coordinates are fixed to the corners, so unlike the near tiles this texture moves
  // with the camera.
  const WaterVertex quad[4] = {
      {c.x + h, y, c.z + h, kWhite, 0, 0},
      {c.x + h, y, c.z - h, kWhite, 0, 30},
      {c.x - h, y, c.z + h, kWhite, 30, 0},
      {c.x - h, y, c.z - h, kWhite, 30, 30},
  };
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(WaterVertex));
  ApplyStateSteps(device, kFarWaterRestore);
}

void WaterSurface::DrawNearWater(Device* device) {
  if (!device) return;
  StartPass(device, kNearWaterStates);
  if (!tiles) return;

  std::uint8_t* memory = nullptr;
  if (tiles->Lock(0, 0, &memory, 0) < 0 || !memory) return;
  // (x0, z0, x1, z1, step): far strip, the two flanks, then the fine field.
  AddWaveTiles(memory, 3500, 5900, 6500, 7500, 300);
  // Strips and flanks use coarse 300-unit tiles; a last tile may reach past the given end, as only
  // its start is tested.
  AddWaveTiles(memory, 3500, 4500, 4100, 5500, 300);
  AddWaveTiles(memory, 5900, 4500, 6500, 5500, 300);
  AddWaveTiles(memory, 4000, 5000, 6000, 6000, 100);
  tiles->Unlock();
  // The near table has no stream step, so the buffer is bound here, after the unlock.
  device->SetStreamSource(0, tiles.get(), sizeof(WaterVertex));
  // The four rectangles give 60 + 8 + 8 + 200 = 276 tiles, so 552 triangles.
  device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<std::uint32_t>(2 * tileCount));
}

void WaterSurface::RestoreWater(Device* device) {
  CreateTileBuffer(device);
  // Names, phase and frame number are kept, so the animation carries on where it was.
  for (auto& t : textures) t.reset();
  LoadFrames(device);
}

void WaterSurface::ReleaseWater() {
  for (auto& t : textures) t.reset();
  frameNames.clear();
  tiles.reset();
}

}  // namespace kv
