// Sky box: see sky_box.h.
#include "actors/sky_box.h"

#include <cmath>

#include "actors/draw_recipes.h"
#include "assets/current_texture_name.h"
#include "platform/d3dx/d3dx_math.h"
#include "platform/d3dx/mesh.h"
#include "platform/device.h"

namespace kv {

namespace {

constexpr float kMarginPixels = 3;  // the sea must cover a face by this much on every side

// What decides whether a direction from the camera ends on the far sea, on screen.
struct SeaView {
  Vec3 camera;
  SeaCover sea;
  Matrix view;
  float nearZ = 0, farZ = 0;
  float margin = 0;  // radians: kMarginPixels on screen
};

bool RayEndsOnSea(const SeaView& s, Vec3 d) {
  if (d.y >= 0) return false;
  const float t = (s.sea.level - s.camera.y) / d.y;
  const Vec3 hit = s.camera + d * t;
  const float inside = s.sea.halfSize * 0.99f;
  if (std::fabs(hit.x - s.camera.x) > inside || std::fabs(hit.z - s.camera.z) > inside)
    return false;
  const float z = Vec3TransformCoord({hit.x, hit.y, hit.z}, s.view).z;
  return z > s.nearZ * 1.01f && z < s.farZ * 0.99f;
}

// The point's direction, and the same turned up and down by the margin, all end on the sea.
bool CoveredBySea(const SeaView& s, const Vec3& point) {
  Vec3 d = point - s.camera;
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (length <= 0) return false;
  d = d * (1 / length);
  return RayEndsOnSea(s, d) && RayEndsOnSea(s, d + Vec3(0, s.margin, 0)) &&
         RayEndsOnSea(s, d - Vec3(0, s.margin, 0));
}

}  // namespace

void SkyBox::Create(const std::string& name) {
  ModelActor::Create(name);
  XMesh& mesh = meshes.back();
  mesh.scale = {1, 1, 1};
  mesh.material = D3DMATERIAL8{};
  mesh.material.diffuse = {1, 1, 1, 1};
  mesh.material.ambient = {1, 1, 1, 1};
}

void SkyBox::Update(float) {
  if (!meshes.empty() && ctx_->camera) meshes[0].transform.position = ctx_->camera->position;
}

bool SkyBox::MarkFacesUnderSea(Device* device, const XMesh& sky) {
  if (!ctx_->seaCover || !ctx_->camera || !sky.mesh) return false;
  SeaView s;
  s.camera = ctx_->camera->position;
  s.sea = *ctx_->seaCover;
  if (s.camera.y <= s.sea.level + 1) return false;
  Matrix projection;
  if (device->GetTransform(D3DTS_VIEW, &s.view) < 0 ||
      device->GetTransform(D3DTS_PROJECTION, &projection) < 0)
    return false;
  // Only a perspective projection (w = view z) has the near and far planes read below.
  const float (&p)[4][4] = projection.m;
  if (p[2][3] != 1 || p[3][3] != 0 || p[2][2] <= 1 || p[1][1] <= 0) return false;
  s.nearZ = -p[3][2] / p[2][2];
  s.farZ = p[3][2] / (1 - p[2][2]);
  const std::uint32_t height = device->BackBufferDesc().height;
  if (height == 0) return false;
  s.margin = kMarginPixels * 2 / (p[1][1] * static_cast<float>(height));

  const Matrix world = sky.WorldMatrix();
  const MeshVertex* vertices = sky.mesh->Vertices();
  covered_.resize(sky.mesh->NumVertices());
  for (std::uint32_t i = 0; i < covered_.size(); ++i) {
    const Vector3f w = Vec3TransformCoord({vertices[i].x, vertices[i].y, vertices[i].z}, world);
    covered_[i] = CoveredBySea(s, Vec3(w.x, w.y, w.z));
  }
  const std::vector<std::uint32_t>& indices = sky.mesh->Indices();
  hidden_.assign(sky.mesh->NumFaces(), 0);
  for (std::size_t f = 0; f < hidden_.size(); ++f)
    hidden_[f] = covered_[indices[f * 3]] && covered_[indices[f * 3 + 1]] &&
                 covered_[indices[f * 3 + 2]];
  return true;
}

void SkyBox::DrawMeshes(Device* device) {
  if (meshes.empty() || !device) return;
  ApplyStateSteps(device, kSkyBoxStates);
  XMesh& sky = meshes[0];
  // A face is convex, so one whose corners all lie behind the sea lies behind it whole.
  sky.hiddenFaces = MarkFacesUnderSea(device, sky) ? &hidden_ : nullptr;
  sky.Draw(device, *ctx_->currentTexture);
  sky.hiddenFaces = nullptr;
  ApplyStateSteps(device, kSkyBoxRestore);
}

}  // namespace kv
