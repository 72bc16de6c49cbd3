// Scene probe: see scene_probe.h.
#include "scene_probe.h"

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <set>

namespace kv::soak {
namespace {

// Turns a running scene and the process into counts, strings and a verdict on transforms.
// FirstBadTransform goes through the camera, the actor lists and the sky box in that order and
// hands each actor to JudgeActor, which applies Judge to the actor's own transform and then to its
// parts. An empty string means sound at every level, so the first complaint ends the search.
// CountPools joins the director's caches with the platform's live totals and the open file count,
// giving one value that can be compared between moments. The process figures rely on /proc and
// mallinfo2, so this needs Linux with glibc.
bool Finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::string Judge(const Transform& t, float tol, const std::string& what) {
  char buf[256];
  // Must come before the tolerance tests: with a NaN length or dot product the "greater than tol"
  // comparisons are false, so a NaN axis would pass as sound.
  if (!Finite(t.position) || !Finite(t.axisX) || !Finite(t.axisY) || !Finite(t.axisZ)) {
    return what + ": not finite";
  }
  const Vec3* axes[3] = {&t.axisX, &t.axisY, &t.axisZ};
  for (int i = 0; i < 3; ++i) {
    const float len = std::sqrt(Dot(*axes[i], *axes[i]));
    // The length itself is compared, not its square: with a tolerance of 0.001, 1.0005 passes and
    // 1.002 is reported.
    if (std::fabs(len - 1.0f) > tol) {
      std::snprintf(buf, sizeof buf, ": axis %c has length %.6f", "XYZ"[i], len);
      return what + buf;
    }
    // Starting at i + 1 meets each pair once: X with Y, X with Z, then Y with Z.
    for (int j = i + 1; j < 3; ++j) {
      const float d = Dot(*axes[i], *axes[j]);
      if (std::fabs(d) > tol) {
        std::snprintf(buf, sizeof buf, ": axes %c and %c meet at dot %.6f", "XYZ"[i], "XYZ"[j], d);
        return what + buf;
      }
    }
  }
  return {};
}

std::string JudgeActor(const Actor& a, float tol, const std::string& what) {
  std::string bad = Judge(a.transform, tol, what);
  // The bad.empty() test in this and the following loops keeps the first complaint; without it a
  // later sound part would overwrite it with an empty string.
  for (std::size_t i = 0; bad.empty() && i < a.meshes.size(); ++i)
    bad = Judge(a.meshes[i].transform, tol, what + " mesh " + std::to_string(i));
  for (std::size_t i = 0; bad.empty() && i < a.models.size(); ++i)
    bad = Judge(a.models[i]->Placement(), tol, what + " model " + std::to_string(i));
  const std::vector<std::unique_ptr<Sprite>>* lists[] = {&a.spriteListA, &a.spriteListC};
  for (const auto* list : lists) {
    for (std::size_t i = 0; bad.empty() && i < list->size(); ++i)
      bad = Judge((*list)[i]->transform, tol, what + " sprite " + std::to_string(i));
  }
  return bad;
}

}  // namespace

SceneCounts CountScene(SceneApp& app) {
  SceneWorld& w = app.director().world();
  SceneCounts c;
  // Flakes are sprites held by the snowfall actors, so they are summed over those actors' lists;
  // the number of snowfall actors says nothing about them.
  for (const auto& s : w.snowFalls) c.flakes += s->spriteListA.size();
  c.floes = w.floes.size();
  c.aircraft = w.aircraft.size();
  c.mainActors = w.mainActors.size();
  return c;
}

// Exact equality with no slack. A field added to PoolCounts has to be added here and in Text() as
// well, or a change in it goes unnoticed by the tests.
bool PoolCounts::operator==(const PoolCounts& o) const {
  return modelTextures == o.modelTextures && meshTextures == o.meshTextures &&
         screenTextures == o.screenTextures && models == o.models && meshes == o.meshes &&
         liveTextures == o.liveTextures && liveVertexBuffers == o.liveVertexBuffers &&
         fileHandles == o.fileHandles;
}

std::string PoolCounts::Text() const {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "pools %d/%d/%d, models %d, meshes %d, textures %lld, vertex buffers %lld, "
                "files %d",
                modelTextures, meshTextures, screenTextures, models, meshes,
                static_cast<long long>(liveTextures), static_cast<long long>(liveVertexBuffers),
                fileHandles);
  return buf;
}

PoolCounts CountPools(SceneApp& app, const SoakPlatformLog& log) {
  SceneDirector& d = app.director();
  PoolCounts p;
  p.modelTextures = d.modelTextures().Count();
  p.meshTextures = d.meshTextures().Count();
  p.screenTextures = d.screenTextures().Count();
  // Either cache pointer may be null, which counts as 0, the same as an empty cache.
  p.models = d.mdlCache() ? d.mdlCache()->Count() : 0;
  p.meshes = d.meshCache() ? d.meshCache()->Count() : 0;
  p.liveTextures = log.counts->textures;
  p.liveVertexBuffers = log.counts->vertexBuffers;
  p.fileHandles = OpenFileHandles();
  return p;
}

std::string FirstBadTransform(SceneApp& app, float tol) {
  SceneWorld& w = app.director().world();
  std::string bad = Judge(app.director().camera(), tol, "camera");
  const std::pair<const char*, ActorList*> lists[] = {
      {"main actor", &w.mainActors}, {"floe", &w.floes}, {"snowfall", &w.snowFalls},
      {"aircraft", &w.aircraft}};
  for (const auto& [name, list] : lists) {
    for (std::size_t i = 0; bad.empty() && i < list->size(); ++i)
      bad = JudgeActor(*(*list)[i], tol, std::string(name) + " " + std::to_string(i));
  }
  if (bad.empty() && w.skyBox) bad = JudgeActor(*w.skyBox, tol, "sky box");
  return bad;
}

std::string PoolNames(SceneApp& app) {
  SceneDirector& d = app.director();
  std::string text;
  for (TextureCache* pool : {&d.modelTextures(), &d.meshTextures(), &d.screenTextures()}) {
    text += "[";
    for (int i = 0; i < pool->Count(); ++i) text += (i ? " " : "") + pool->NameAt(i);
    text += "] ";
  }
  return text;
}

std::string MeshesInUse(SceneApp& app) {
  SceneWorld& w = app.director().world();
  // The set sorts the names and drops repeats, so two moments showing the same files give the same
  // string however many actors share a file. The loss test relies on this when it uses the string
  // as a map key.
  std::set<std::string> names;
  for (const ActorList* list : {&w.mainActors, &w.floes, &w.snowFalls, &w.aircraft}) {
    for (const auto& actor : *list) {
      for (const XMesh& m : actor->meshes) names.insert(m.name);
    }
  }
  if (w.skyBox) {
    for (const XMesh& m : w.skyBox->meshes) names.insert(m.name);
  }
  std::string joined;
  for (const std::string& n : names) joined += n + " ";
  return joined;
}

std::string BearClip(SceneApp& app) {
  SceneWorld& w = app.director().world();
  // The bear is taken to be the first main actor, and its clip that of its first model; a change
  // in the order of that list changes what is watched.
  if (w.mainActors.empty() || w.mainActors.front()->models.empty()) return {};
  return w.mainActors.front()->models.front()->ClipName();
}

std::size_t ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  const int n = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  // The second field of statm is in pages: 5000 pages of 4096 bytes give 20480000 bytes. A failed
  // open or parse gives 0.
  return n == 2 ? resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

std::size_t HeapInUse() {
  const struct mallinfo2 m = ::mallinfo2();
  // uordblks leaves out blocks that malloc took straight from mmap; hblkhd adds them, so large
  // buffers are counted too.
  return m.uordblks + m.hblkhd;
}

int OpenFileHandles() {
  DIR* d = ::opendir("/proc/self/fd");
  // A failed listing gives -1, which stays distinct from a real count of 0.
  if (!d) return -1;
  int n = 0;
  while (::readdir(d)) ++n;
  ::closedir(d);
  return n - 3;  // ".", ".." and the handle of this listing
}

}  // namespace kv::soak
