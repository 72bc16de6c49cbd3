// The store of prepared asset work and its helper threads: see prepared_assets.h.
#include "platform/d3dx/prepared_assets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <tuple>

#include "platform/d3dx/load_mesh_from_x.h"
#include "platform/image/image_decode.h"

namespace kv {

// Keeps decoded textures and parsed meshes in a map keyed by file identity and request, so a later
// load of the same file can skip that work. Ahead adds an entry and queues its key; a helper
// thread takes the key, runs Prepare without the lock and marks the entry done. Loaders try
// FindTexture or FindMesh first, and on null do the work and hand it back through KeepTexture or
// KeepMesh. One mutex guards the shared state, and one condition variable serves both idle helpers
// and waiting loaders. Until Open is called, lookups return null and offered work is dropped.
bool FileIdentity::operator<(const FileIdentity& o) const {
  return std::tie(device, inode, size, changedNs) <
         std::tie(o.device, o.inode, o.size, o.changedNs);
}

bool IdentifyFile(const std::string& path, FileIdentity* out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out->device = st.st_dev;
  out->inode = st.st_ino;
  out->size = static_cast<std::uint64_t>(st.st_size);
  // The change time moves with every write and rename onto the name, which the
  // modification time need not.
  out->changedNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

namespace {

// Falls back to the path as given when the current directory can't be read.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

}  // namespace

// FileIdentity offers just operator<, so equal files are those where neither is less. Meshes and
// textures of one file get separate entries.
bool PreparedAssets::Key::operator<(const Key& o) const {
  if (file < o.file) return true;
  if (o.file < file) return false;
  if (mesh != o.mesh) return mesh < o.mesh;
  return request < o.request;
}

PreparedAssets::~PreparedAssets() {
  Close();
}

PreparedAssets& PreparedAssets::Shared() {
  static PreparedAssets store;
  return store;
}

void PreparedAssets::Open(unsigned helpers) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Opening an open store changes nothing, so the second call's helper count is ignored.
  if (open_) return;
  open_ = true;
  ending_ = false;
  counts_ = Counts{};
  // New helpers block on mutex_ until Open returns, so they see the flags already set.
  for (unsigned i = 0; i < helpers; ++i) helpers_.emplace_back([this] { HelperLoop(); });
}

// Works in two locked sections with the joins between them: a helper in the middle of a file needs
// the mutex to record its result, so joining under the lock would deadlock.
void PreparedAssets::Close() {
  std::vector<std::thread> helpers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return;
    ending_ = true;
    // Work not yet begun is dropped; a file already being prepared is finished first.
    queue_.clear();
    helpers.swap(helpers_);
  }
  changed_.notify_all();
  for (std::thread& t : helpers) t.join();
  std::lock_guard<std::mutex> lock(mutex_);
  lastCoverage_ = Coverage{};
  // Coverage is the difference of two key sets. With A and B asked for and B and C queued ahead,
  // notAhead gets A and unused gets C.
  for (const auto& [key, text] : asked_)
    if (!ahead_.count(key)) lastCoverage_.notAhead.push_back(text);
  for (const auto& [key, text] : ahead_)
    if (!asked_.count(key)) lastCoverage_.unused.push_back(text);
  entries_.clear();
  ahead_.clear();
  asked_.clear();
  open_ = false;
}

PreparedAssets::Coverage PreparedAssets::LastCoverage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastCoverage_;
}

std::string DescribeWork(const std::string& path, bool mesh, const TextureRequest& r) {
  if (mesh) return path;
  auto n = [](std::uint32_t v) {
    return v == 0xFFFFFFFFu ? std::string("default") : std::to_string(v);
  };
  return path + " (mips " + n(r.mipLevels) + ", format " + std::to_string(r.format) +
         ", filters " + n(r.filter) + "/" + n(r.mipFilter) + ", key " + std::to_string(r.colourKey) +
         ", size " + n(r.width) + "x" + n(r.height) + ")";
}

bool PreparedAssets::IsOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

PreparedAssets::Counts PreparedAssets::counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counts_;
}

void PreparedAssets::TextureAhead(const std::string& path, const TextureRequest& request) {
  Ahead(path, false, request);
}

void PreparedAssets::MeshAhead(const std::string& path) {
  Ahead(path, true, TextureRequest{});
}

void PreparedAssets::Ahead(const std::string& path, bool mesh, const TextureRequest& request) {
  Key key;
  if (!IdentifyFile(path, &key.file)) return;
  key.mesh = mesh;
  // A mesh key keeps the default request, matching the key FindMesh builds.
  if (!mesh) key.request = request;
  // The helpers must find the file whatever directory the main thread is in by then.
  std::string absolute = Absolute(path);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A key already present, whether queued, running or done, is not queued again.
    if (!open_ || entries_.count(key)) return;
    // The new entry starts as kQueued. It and its queue slot are made under one lock, so a helper
    // that pops the key can find it.
    Entry& e = entries_[key];
    e.path = std::move(absolute);
    ahead_[key] = DescribeWork(e.path, mesh, key.request);
    queue_.push_back(key);
  }
  changed_.notify_one();
}

void PreparedAssets::HelperLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    if (ending_) return;
    const Key key = queue_.front();
    queue_.pop_front();
    auto found = entries_.find(key);
    // Find erases a queued entry but leaves its key in the queue, so a popped key may have no
    // entry, or one that has since moved on. Such keys are skipped.
    if (found == entries_.end() || found->second.state != State::kQueued) continue;
    Entry* entry = &found->second;  // map nodes stay put while others come and go
    entry->state = State::kRunning;
    const std::string path = entry->path;
    lock.unlock();
    // The result is built in a local entry because the mutex is released while decoding; the
    // shared entry is written after locking again.
    Entry made;
    made.path = path;
    Prepare(key, &made);
    lock.lock();
    entry->texture = std::move(made.texture);
    entry->mesh = std::move(made.mesh);
    // Set even when Prepare failed. Both pointers are then null, which sends the waiting loader
    // off to read the file itself.
    entry->state = State::kDone;
    // Loaders may be waiting on different entries, so all are woken to check their own.
    changed_.notify_all();
  }
}

void PreparedAssets::Prepare(const Key& key, Entry* entry) {
  // What is read must be the file that was queued.
  FileIdentity now;
  // Returning early leaves the result pointers null, which is how failure is reported here; the
  // text in why is discarded.
  if (!IdentifyFile(entry->path, &now) || key.file < now || now < key.file) return;
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!ReadFileBytes(entry->path, &bytes, &why)) return;
  if (key.mesh) {
    auto mesh = std::make_shared<PreparedMesh>();
    if (Succeeded(PrepareMeshFromX(bytes.data(), bytes.size(), mesh.get(), &why)))
      entry->mesh = std::move(mesh);
  } else {
    auto texture = std::make_shared<PreparedTexture>();
    if (Succeeded(PrepareTexture(bytes.data(), bytes.size(), key.request, texture.get(), &why)))
      entry->texture = std::move(texture);
  }
}

// The caller must hold the lock, and may use the returned pointer just while holding it.
PreparedAssets::Entry* PreparedAssets::Find(const Key& key, std::unique_lock<std::mutex>& lock) {
  if (!open_) return nullptr;
  auto found = entries_.find(key);
  if (found == entries_.end()) return nullptr;
  if (found->second.state == State::kQueued) {
    // Not begun: the caller does it now rather than wait behind the queue.
    entries_.erase(found);
    return nullptr;
  }
  // Waiting releases the mutex, which lets the helper store its result.
  changed_.wait(lock, [&] { return found->second.state == State::kDone; });
  return &found->second;
}

std::shared_ptr<const PreparedTexture> PreparedAssets::FindTexture(const std::string& path,
                                                                   const FileIdentity& file,
                                                                   const TextureRequest& request) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!open_) return nullptr;
  const Key key{file, false, request};
  if (!asked_.count(key)) asked_[key] = DescribeWork(Absolute(path), false, request);
  const Entry* entry = Find(key, lock);
  // The shared pointer is copied under the lock, so the texture outlives the entry if the store is
  // closed during the upload.
  std::shared_ptr<const PreparedTexture> kept = entry ? entry->texture : nullptr;
  // An entry whose preparation failed counts as loadedHere. A good file loaded twice with nothing
  // ahead gives loadedHere 1, then found 1.
  ++(kept ? counts_.found : counts_.loadedHere);
  return kept;
}

std::shared_ptr<const PreparedMesh> PreparedAssets::FindMesh(const std::string& path,
                                                             const FileIdentity& file) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!open_) return nullptr;
  const Key key{file, true, TextureRequest{}};
  if (!asked_.count(key)) asked_[key] = DescribeWork(Absolute(path), true, key.request);
  const Entry* entry = Find(key, lock);
  std::shared_ptr<const PreparedMesh> kept = entry ? entry->mesh : nullptr;
  ++(kept ? counts_.found : counts_.loadedHere);
  return kept;
}

void PreparedAssets::KeepTexture(const FileIdentity& file, const TextureRequest& request,
                                 std::shared_ptr<const PreparedTexture> prepared) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_ || !prepared) return;
  // Creates the entry, or fills one left empty by a failed helper, and marks it done without
  // passing through the queue.
  Entry& e = entries_[Key{file, false, request}];
  e.state = State::kDone;
  e.texture = std::move(prepared);
}

void PreparedAssets::KeepMesh(const FileIdentity& file, std::shared_ptr<const PreparedMesh> prepared) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_ || !prepared) return;
  Entry& e = entries_[Key{file, true, TextureRequest{}}];
  e.state = State::kDone;
  e.mesh = std::move(prepared);
}

}  // namespace kv
