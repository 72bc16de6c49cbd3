// Looks at a running scene the way the soak and the loss cycles judge it: the counts of
// its lists, the sanity of every placement in it, the pools and caches, and the process's
// resident memory and open file handles. Depends on scene/ (SceneApp) and the soak platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/scene_app.h"
#include "soak_platform.h"

namespace kv::soak {

struct SceneCounts {
  std::size_t flakes = 0, floes = 0, aircraft = 0, mainActors = 0;
};
SceneCounts CountScene(SceneApp& app);

// Everything that must not grow over a run or across resets.
struct PoolCounts {
  int modelTextures = 0, meshTextures = 0, screenTextures = 0, models = 0, meshes = 0;
  std::int64_t liveTextures = 0, liveVertexBuffers = 0;
  int fileHandles = 0;
  bool operator==(const PoolCounts& o) const;
  std::string Text() const;
};
PoolCounts CountPools(SceneApp& app, const SoakPlatformLog& log);

// The first placement in the scene (camera, actors, their meshes, sprites and models) that
// is not finite or whose axes are not unit length and orthogonal within `tolerance`;
// empty when all are sound.
std::string FirstBadTransform(SceneApp& app, float tolerance = 1e-3f);

// The names in the three texture pools, for messages.
std::string PoolNames(SceneApp& app);

// The X files the scene's actors show, sorted and joined: the mesh cache and the mesh
// textures after a reset depend on nothing else.
std::string MeshesInUse(SceneApp& app);

// The bear's current clip, or "" when there is no bear model.
std::string BearClip(SceneApp& app);

std::size_t ResidentBytes();
// Bytes the allocator has handed out and not had back: exact, unlike resident memory.
std::size_t HeapInUse();
int OpenFileHandles();

}  // namespace kv::soak
