// The device-free work on asset files, kept for the start and done ahead on a few threads.
//
// A start loads every texture and X file twice (for the windowed device, then again after
// the switch to fullscreen), and most of a load is work no device takes part in: decoding,
// the mip chain, parsing. While the store is open the loaders keep that work per file
// (and per texture parameters), so the second load only uploads; and helper threads may
// do it ahead for the files the start is known to ask for, while the main thread opens
// the display and the device. A file is known by its identity (device, inode, size,
// change time): one replaced in between is read again. Failures are never kept, so a bad
// file is read by the load that asks for it, with that load's own messages. Closed, the
// store keeps nothing and the loaders run as without it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3dx/mesh.h"
#include "platform/d3dx/texture_prep.h"
#include "platform/d3dx/x_file.h"

namespace kv {

struct FileIdentity {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t changedNs = 0;
  bool operator<(const FileIdentity& o) const;
};
// false for anything but a regular file that exists.
bool IdentifyFile(const std::string& path, FileIdentity* out);

// An X file's merged mesh before it becomes a Mesh object (load_mesh_from_x.h).
struct PreparedMesh {
  std::vector<XMaterial> materials;
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices, attributes;
};

class PreparedAssets {
 public:
  PreparedAssets() = default;
  ~PreparedAssets();
  PreparedAssets(const PreparedAssets&) = delete;
  PreparedAssets& operator=(const PreparedAssets&) = delete;

  // The one store the loaders consult.
  static PreparedAssets& Shared();

  // Starts keeping, with `helpers` threads for the work ahead (0: none).
  void Open(unsigned helpers);
  // Waits for the helpers' current files, ends them and forgets everything.
  void Close();
  bool IsOpen() const;

  // Work ahead, in the order asked; the path is absolute or relative to the current
  // directory of the call. Files that are not regular files are left to their loads.
  void TextureAhead(const std::string& path, const TextureRequest& request);
  void MeshAhead(const std::string& path);

  // The kept work for this file, waiting while a helper is on it; null when there is none
  // (work still queued is then left to the caller, who keeps its result).
  // `path` is the name the load was given, for the coverage.
  std::shared_ptr<const PreparedTexture> FindTexture(const std::string& path,
                                                     const FileIdentity& file,
                                                     const TextureRequest& request);
  std::shared_ptr<const PreparedMesh> FindMesh(const std::string& path, const FileIdentity& file);
  void KeepTexture(const FileIdentity& file, const TextureRequest& request,
                   std::shared_ptr<const PreparedTexture> prepared);
  void KeepMesh(const FileIdentity& file, std::shared_ptr<const PreparedMesh> prepared);

  // How the loads fared since Open: found kept (or made ahead) or done by the load itself.
  struct Counts {
    int found = 0, loadedHere = 0;
  };
  Counts counts() const;
  // What the last Close found of the work ahead: loads that were not asked for ahead, and
  // work ahead no load asked for ("path" or "path with <request>").
  struct Coverage {
    std::vector<std::string> notAhead, unused;
  };
  Coverage LastCoverage() const;

 private:
  struct Key {
    FileIdentity file;
    bool mesh = false;
    TextureRequest request;
    bool operator<(const Key& o) const;
  };
  enum class State { kQueued, kRunning, kDone };
  struct Entry {
    State state = State::kQueued;
    std::string path;
    std::shared_ptr<const PreparedTexture> texture;
    std::shared_ptr<const PreparedMesh> mesh;
  };
  void Ahead(const std::string& path, bool mesh, const TextureRequest& request);
  Entry* Find(const Key& key, std::unique_lock<std::mutex>& lock);
  void HelperLoop();
  static void Prepare(const Key& key, Entry* entry);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  bool ending_ = false;
  std::map<Key, Entry> entries_;
  std::deque<Key> queue_;
  std::vector<std::thread> helpers_;
  Counts counts_;
  std::map<Key, std::string> ahead_, asked_;  // described, for the coverage
  Coverage lastCoverage_;
};

// "path" for a mesh, "path (mips M, format F, filters A/B, key K, size WxH)" for a texture.
std::string DescribeWork(const std::string& path, bool mesh, const TextureRequest& request);

}  // namespace kv
