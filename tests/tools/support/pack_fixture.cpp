// Pack fixture for the generator tests. Depends on pack.h and POSIX file calls.
#include "tools/support/pack_fixture.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace kv::testing {

// Creates and removes temporary folders, and holds one generated pack per test program. SharedPack
// and SharedPackDir both go through Instance, whose first call generates the pack and whose static
// object removes the folder at normal program exit.
std::string MakeTempDir(const std::string& tag) {
  std::string pattern = "/tmp/kv-" + tag + "-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  // mkdtemp replaces the six X characters in place, so it needs a writable, null-terminated
  // buffer.
  buf.push_back('\0');
  const char* made = mkdtemp(buf.data());
  return made ? std::string(made) : std::string();
}

void RemoveTree(const std::string& dir) {
  if (dir.empty()) return;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string path = dir + "/" + name;
      struct stat st;
      // lstat does not follow links, so a symbolic link to a folder is unlinked and its target
      // keeps its contents.
      if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        RemoveTree(path);
      else
        unlink(path.c_str());
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

namespace {

struct Shared {
  std::string dir;
  assetgen::GeneratedPack pack;
  bool ok = false;
  std::string error;
  Shared() : dir(MakeTempDir("pack")) {
    ok = assetgen::GeneratePack(dir, assetgen::DefaultFontPath(), &pack, &error);
  }
  ~Shared() { RemoveTree(dir); }
};

Shared& Instance() {
  static Shared shared;
  return shared;
}

}  // namespace

const assetgen::GeneratedPack& SharedPack() {
  const Shared& shared = Instance();
  // Checked on each call, so every test that asks for the pack fails, not just the first.
  EXPECT_TRUE(shared.ok) << shared.error;
  return shared.pack;
}
const std::string& SharedPackDir() {
  return Instance().dir;
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

}  // namespace kv::testing
