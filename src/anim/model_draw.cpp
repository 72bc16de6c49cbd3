// Drawing an instance: world transform, skinning, lighting, strips and fans to a
// triangle list, and the render states of every mesh. See mdl_model.h.
#include <algorithm>
#include <cstring>

#include "anim/draw_recipes.h"
#include "anim/mdl_model.h"
#include "assets/current_texture_name.h"
#include "assets/texture_cache.h"
#include "platform/device.h"

namespace kv {
namespace {

// Turns one posed instance into Direct3D triangle lists. DrawModel sets the world matrix, has the
// bones computed into the shared scratch, turns the light into each bone's space and picks one
// submodel per body part. DrawSubmodel then skins the vertices, lights the normals, and expands
// each mesh's commands into the vertex buffer before drawing that mesh. The order matters, because
// commands only look up positions and greys that the earlier passes left in the scratch, and the
// next submodel overwrites them.
constexpr int kMaxBufferTriangles = static_cast<int>(MdlModel::kVertexBufferBytes / (3 * 24));

// `vertex` counts vertices, not bytes. The copy goes through memcpy because the locked buffer is
// plain bytes.
inline void Put(std::uint8_t* buffer, int vertex, const ModelVertex& v) {
  std::memcpy(buffer + std::size_t(vertex) * sizeof(ModelVertex), &v, sizeof v);
}

// Appends the triangles of one command of n vertices at triangle index *t, in the
// vertex orders the models were authored for; returns how many were added.
int AppendTriangles(std::uint8_t* buffer, const ModelVertex* s, int n, bool fan, int* t) {
  int added = 0;
  auto triangle = [&](int a, int b, int c) {
    if (*t >= kMaxBufferTriangles) return;  // the loader refuses such files; never overrun
    Put(buffer, 3 * *t, s[a]);
    Put(buffer, 3 * *t + 1, s[b]);
    Put(buffer, 3 * *t + 2, s[c]);
    ++*t;
    ++added;
  };
  if (fan) {
    // Every triangle shares vertex 0: 5 vertices give (1,2,0), (2,3,0), (3,4,0).
    for (int j = 0; j + 2 < n; ++j) triangle(j + 1, j + 2, 0);
  } else {
    // Even triangles come first, then the odd ones with two corners swapped, because a strip
    // alternates its winding and all triangles must face the same way. 5 vertices give (1,2,0),
    // (3,4,2), then (1,3,2).
    for (int j = 0; j + 2 < n; j += 2) triangle(j + 1, j + 2, j);
    for (int j = 1; j + 2 < n; j += 2) triangle(j, j + 2, j + 1);
  }
  return added;
}

}  // namespace

Matrix MdlModel::WorldMatrix() const {
  Transform frame = placement_;
  // 1.57, not a quarter turn exactly: the models were authored against this turn.
  frame.Rotate(frame.axisX, 1.57f);
  // Turns about the Z axis as the first turn left it, so the two turns can't be swapped.
  frame.Rotate(frame.axisZ, 1.57f);
  const Vec3 rows[3] = {frame.axisX, frame.axisY, frame.axisZ};
  const float scale[3] = {scale_.x, scale_.y, scale_.z};
  Matrix world;
  for (int r = 0; r < 3; ++r) {
    // Each row is one turned axis times its scale, so scaling acts along the model's own axes
    // before rotation. Direct3D multiplies row vectors, which puts the position in the last row.
    world.m[r][0] = scale[r] * rows[r].x;
    world.m[r][1] = scale[r] * rows[r].y;
    world.m[r][2] = scale[r] * rows[r].z;
    world.m[r][3] = 0.0f;
  }
  world.m[3][0] = frame.position.x;
  world.m[3][1] = frame.position.y;
  world.m[3][2] = frame.position.z;
  world.m[3][3] = 1.0f;
  return world;
}

void MdlModel::DrawModel(Device* device, const TextureCache& modelTextures,
                         CurrentTextureName& currentTexture, ModelDrawScratch& scratch) {
  if (!visible_ || !vertexBuffer_ || device == nullptr) return;
  device->SetTransform(D3DTS_WORLD, WorldMatrix());
  const ByteView main = data_->Main();
  MdlHeader h{main};
  if (h.BodyPartCount() <= 0) return;

  BoneWork& work = *scratch.bones;
  // Recomputed for every draw, since the scratch is lent to other instances in between. The light
  // loop below needs the result.
  ComputeBoneTransforms(work);
  const int bones = std::min<int>(h.BoneCount(), kMaxBones);
  for (int b = 0; b < bones; ++b) {
    // Turning the light once per bone lets each normal be lit in its bone's space by a single dot
    // product, without being rotated itself.
    InverseRotateAffine(scratch.lightDirection, work.transforms[b], scratch.boneLights[b]);
  }
  for (int p = 0; p < h.BodyPartCount(); ++p) {
    MdlBodyPart part = BodyPartAt(main, h, p);
    const int base = part.Base();
    const int count = part.SubmodelCount();
    if (base < 1 || count < 1 || body_ < 0) continue;  // refused at load
    // The body number packs one choice per part. With body_ 5, a part of base 1 and 2 submodels
    // shows 5 / 1 % 2 = 1, and a part of base 2 and 3 submodels shows 5 / 2 % 3 = 2.
    DrawSubmodel(device, modelTextures, currentTexture, scratch,
                 SubmodelAt(part, (body_ / base) % count));
  }
  device->SetTransform(D3DTS_WORLD, Matrix::Identity());
}

void MdlModel::DrawSubmodel(Device* device, const TextureCache& modelTextures,
                            CurrentTextureName& currentTexture, ModelDrawScratch& scratch,
                            const MdlSubmodel& sub) {
  const ByteView main = data_->Main();
  const BoneWork& work = *scratch.bones;
  const int boneCount = std::min<int>(MdlHeader{main}.BoneCount(), kMaxBones);
  const auto& textures = data_->TextureInfos();
  MdlHeader th{data_->Textures()};

  // Skinning: every vertex in the space of its bone into the model's space.
  const int vertexCount = std::max(0, std::min(sub.VertexCount(), kMaxSubmodelVertices));
  const std::uint8_t* vertexBones = main.Span(sub.VertexBoneOffset(), vertexCount);
  const std::uint8_t* points = main.Span(sub.VertexOffset(), 12 * std::int64_t{vertexCount});
  for (int v = 0; v < vertexCount; ++v) {
    if (!vertexBones || !points) {  // refused at load
      scratch.vertices[v] = Vec3();
      continue;
    }
    const int bone = vertexBones[v];
    const std::uint8_t* point = points + 12 * v;
    const Vec3 p(LoadF32(point), LoadF32(point + 4), LoadF32(point + 8));
    if (bone < boneCount) {
      TransformPointAffine(p, work.transforms[bone], scratch.vertices[v]);
    } else {
      scratch.vertices[v] = p;
    }
  }

  // Lighting: the normal table is consumed across the meshes in order.
  const int meshCount = sub.MeshCount();
  const int normalCount = std::max(0, std::min(sub.NormalCount(), kMaxSubmodelNormals));
  const std::uint8_t* normalBones = main.Span(sub.NormalBoneOffset(), normalCount);
  const std::uint8_t* normals = main.Span(sub.NormalOffset(), 12 * std::int64_t{normalCount});
  int normal = 0;
  for (int m = 0; m < meshCount; ++m) {
    MdlMesh mesh = MeshAt(sub, m);
    const int texture = th.SkinEntry(mesh.SkinRef());
    // The mesh's texture flags decide how its share of the normals is shaded. Meshes of 10 and 6
    // normals light entries 0-9 and 10-15, so `normal` must not restart per mesh.
    const int flags = texture >= 0 && texture < int(textures.size()) ? textures[texture].flags : 0;
    for (int i = 0; i < mesh.NormalCount() && normal < normalCount; ++i, ++normal) {
      float illum = static_cast<float>(scratch.ambient);
      if (flags & kTextureFlatShade) {
        illum += scratch.shade * 0.8f;
      } else {
        float lc = 0.0f;
        if (normalBones && normals && normalBones[normal] < boneCount) {
          const std::uint8_t* at = normals + 12 * normal;
          const Vec3 n(LoadF32(at), LoadF32(at + 4), LoadF32(at + 8));
          lc = Dot(n, scratch.boneLights[normalBones[normal]]);
        }
        if (lc > 1.0f) lc = 1.0f;
        // Full shade is added, then taken away in proportion to lc. With ambient 40 and shade 160,
        // lc 0.5 gives 120, lc 1 gives 40, and zero or less gives 200. The cap at 1 keeps the
        // result from falling below ambient.
        illum += scratch.shade;
        if (lc > 0.0f) illum -= scratch.shade * lc;
      }
      float value = 0.0f;
      if (illum > 0.0f) value = (illum > 255.0f ? 255.0f : illum) / 255.0f;
      scratch.lights[normal] = scratch.lightColour * value;
      // Worked out once per normal rather than at every command entry that names it.
      const std::uint32_t g =
          static_cast<std::uint32_t>(static_cast<int>(scratch.lights[normal].x * 200.0f + 55.0f)) &
          0xffu;
      // Only the x component of the light sets the grey: 0 gives 55, 0.5 gives 155 and 1 gives
      // 255. The mask keeps a larger value from spilling into the neighbouring channels.
      scratch.greys[normal] = 0xff000000u | (g << 16) | (g << 8) | g;
    }
  }

  // Counts triangles over all meshes of the submodel, so each mesh writes behind the previous one
  // and leaves its vertices intact.
  int t = 0;
  for (int m = 0; m < meshCount; ++m) {
    MdlMesh mesh = MeshAt(sub, m);
    std::uint8_t* buffer = nullptr;
    if (vertexBuffer_->Lock(0, 0, &buffer, 0) < 0) buffer = nullptr;
    const int texture = th.SkinEntry(mesh.SkinRef());
    if (texture < 0 || texture >= int(textures.size())) {  // refused at load
      // A successful lock has to be released on this early way out too.
      if (buffer) vertexBuffer_->Unlock();
      continue;
    }
    const MdlTextureInfo& info = textures[texture];
    const int before = t;
    if (buffer && !(info.flags & kTextureHidden)) {
      std::int64_t at = mesh.CommandOffset();
      for (;;) {
        const int n16 = main.I16(at);
        const bool fan = n16 < 0;
        const int n = std::min(fan ? -n16 : n16, kMaxCommandVertices);
        const std::uint8_t* entry = main.Span(at + 2, std::int64_t{n} * kCommandVertexSize);
        if (n == 0 || entry == nullptr) break;
        at += 2 + std::int64_t{n} * kCommandVertexSize;
        for (int j = 0; j < n; ++j, entry += kCommandVertexSize) {
          const int vi = LoadI16(entry);
          const int ni = LoadI16(entry + 2);
          const Vec3 p = vi >= 0 && vi < vertexCount ? scratch.vertices[vi] : Vec3();
          ModelVertex& s = scratch.command[j];
          s.x = p.x;
          // Mirroring y reverses the facing of every triangle, so this sign and the corner orders
          // in AppendTriangles belong together.
          s.y = -p.y;
          s.z = p.z;
          // The fallback's 0x37 is 55, the grey of an unlit normal.
          s.colour = ni >= 0 && ni < normalCount ? scratch.greys[ni] : 0xff373737u;
          s.u = static_cast<float>(LoadI16(entry + 4)) * info.su;
          s.v = static_cast<float>(LoadI16(entry + 6)) * info.sv;
        }
        AppendTriangles(buffer, scratch.command.data(), n, fan, &t);
      }
    }
    // Direct3D needs the buffer unlocked before it draws from it.
    if (buffer) vertexBuffer_->Unlock();
    // Models bind every time; only the record of the name is spared a needless copy.
    DrawInputs in;
    in.stream = vertexBuffer_.get();
    in.streamStride = sizeof(ModelVertex);
    in.texture = modelTextures.At(modelTextures.FindIndex(info.name));
    ApplyStateSteps(device, kModelMeshStates, in);
    if (currentTexture.Get() != info.name) currentTexture.Set(info.name);

    // A mesh that added nothing (hidden, or only short commands) makes no draw call.
    if (t > before) {
      // The start is given in vertices and the length in triangles: going from 12 to 20 triangles
      // draws 8, starting at vertex 36.
      device->DrawPrimitive(D3DPT_TRIANGLELIST, 3 * static_cast<std::uint32_t>(before),
                            static_cast<std::uint32_t>(t - before));
    }
  }
}

}  // namespace kv
