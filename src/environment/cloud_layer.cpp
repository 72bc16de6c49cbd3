// Cloud layer: see cloud_layer.h.
#include "environment/cloud_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "assets/current_texture_name.h"
#include "assets/scoped_directory.h"
#include "assets/texture_cache.h"
#include "assets/texture_loader.h"
#include "environment/draw_recipes.h"
#include "environment/sea_horizon.h"
#include "platform/device.h"

namespace kv {

namespace {

constexpr float kHeightAboveCamera = 500.0f;
// The slope is taken from world z = 0, not from the camera: at z = 4000 the drop is 500, which
// brings the sheet down to camera height.
constexpr float kSlope = 0.125f;  // down one unit per 8 of world z

}  // namespace

void CloudLayer::CreateMesh(Device* device) {
  mesh.reset();
  // The buffer's contents are not set here; RebuildLayer must fill it before it is drawn.
  if (device) device->CreateVertexBuffer(kMeshBytes, 0, kEnvironmentFvf, D3DPOOL_SYSTEMMEM, &mesh);
}

void CloudLayer::LoadTextures(Device* device) {
  const std::string media = ctx_->meshTextures ? ctx_->meshTextures->GetMediaFolder() : "";
  // Entered() is not checked: if the folder cannot be entered, the names are looked up from the
  // unchanged directory.
  ScopedDirectory folder("textures");
  for (std::size_t i = 0; i < names.size() && i < textures.size(); ++i) {
    textures[i].reset();
    if (device) LoadTexture(device, names[i], &textures[i], D3DFMT_UNKNOWN, media);
  }
}

void CloudLayer::BuildLayer(float uSpeed_, float vSpeed_, float tiling_) {
  CreateMesh(ctx_->device);
  names.push_back("clouds.tga");
  LoadTextures(ctx_->device);
  uOffset = vOffset = 0;
  uSpeed = uSpeed_;
  vSpeed = vSpeed_;
  tiling = tiling_;
}

void CloudLayer::AnimateLayer(float dt) {
  // The vertices are written before the offsets move, so this step's scroll shows at the next
  // rebuild.
  if (ctx_->camera) RebuildLayer(*ctx_->camera);
  uOffset += dt * uSpeed;
  vOffset += dt * vSpeed;
  // Shifting by 2, a whole number of texture repeats, keeps the offset small without moving a
  // repeating picture. One correction per call suffices while a step stays within 2.
  if (uOffset > 2) uOffset -= 2;
  if (vOffset > 2) vOffset -= 2;
  if (uOffset < 0) uOffset += 2;
  if (vOffset < 0) vOffset += 2;
}

void CloudLayer::RebuildLayer(const Camera& camera) {
  cellSize = 6000.0f;
  if (!mesh) return;
  std::uint8_t* memory = nullptr;
  if (mesh->Lock(0, 0, &memory, 0) < 0 || !memory) return;
  auto* out = reinterpret_cast<CloudVertex*>(memory);
  const float s = cellSize;
  // Grid lines for k = 0..3 lie at -9000, -3000, 3000 and 9000, relative to the camera.
  auto grid = [s](int k) { return k * s - 1.5f * s; };
  const Vec3 p = camera.position;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const float corners[6][2] = {{grid(i), grid(j)},     {grid(i + 1), grid(j)},
                                   {grid(i), grid(j + 1)}, {grid(i), grid(j + 1)},
                                   {grid(i + 1), grid(j)}, {grid(i + 1), grid(j + 1)}};
      CloudVertex* cell = out + (i * 3 + j) * 6;
      for (int k = 0; k < 6; ++k) {
        float x = corners[k][0];
        float z = corners[k][1];
        float y = p.y + kHeightAboveCamera;
        // Uses x before the camera is added, so the texture travels with the camera. Across the
        // sheet the unscaled value runs from -0.25 to 1.25, or 1.5 times tiling in all.
        const float u = (x + s) / (2 * s) * tiling + uOffset;
        const float v = (z + s) / (2 * s) * tiling + vOffset;
        // Distance from the centre as a share of the half width. Inner corners give 3000 / 9000 =
        // 0.33, replaced by 0.2, hence level 204; rim corners give 1, hence level 0.
        float d = std::max(std::fabs(x), std::fabs(z)) / (1.5f * s);
        if (d < 0.35f) d = 0.2f;
        const auto level =
            static_cast<std::uint32_t>(static_cast<std::int32_t>((1 - d) * 255)) & 0xFFu;
        x += p.x;
        z += p.z;
        // Must follow the shift to world z, since the slope is measured there.
        y -= z * kSlope;
        // The same level goes into alpha and all three colours, so both fade together.
        cell[k] = {x, y, z, level << 24 | level << 16 | level << 8 | level, u, v};
      }
    }
  }
  mesh->Unlock();
}

void CloudLayer::DrawLayer(Device* device) {
  if (!device) return;
  // Recorded so that the next draw of another texture with this name binds its own.
  if (ctx_->currentTexture) {
    if (!names.empty())
      ctx_->currentTexture->Set(names[0]);
    else
      ctx_->currentTexture->Clear();
  }
  DrawInputs in;
  in.texture = textures[0].get();
  in.stream = mesh.get();
  in.streamStride = sizeof(CloudVertex);
  ApplyStateSteps(device, kCloudLayerStates, in);
  // The part of the sheet the far sea will cover next need not be drawn.
  if (ctx_->seaCover && ctx_->camera)
    device->SetRowsCoveredFrom(FirstRowUnderSea(*device, ctx_->camera->position, *ctx_->seaCover));
  // 18 triangles of three vertices use all 54 written by RebuildLayer.
  if (mesh) device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 18);
  // Lifts the row limit again so that it applies to this draw alone.
  device->SetRowsCoveredFrom(Device::kNoRowsCovered);
  ApplyStateSteps(device, kCloudLayerRestore);
}

// Reloads from the remembered names; scroll offsets, speeds and tiling carry on unchanged.
void CloudLayer::RestoreLayer(Device* device) {
  CreateMesh(device);
  for (auto& t : textures) t.reset();
  LoadTextures(device);
}

void CloudLayer::ReleaseLayer() {
  for (auto& t : textures) t.reset();
  // With the names gone, RestoreLayer would load no texture; BuildLayer has to run first.
  names.clear();
  mesh.reset();
}

}  // namespace kv
