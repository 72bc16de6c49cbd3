// Shared by the asset generator's tests: a pack generated once per test program into
// a temporary folder, and small file helpers. Depends on the generator (tools/assetgen).
#pragma once

#include <string>
#include <vector>

#include "pack.h"

namespace kv::testing {

// A fresh temporary folder (removed with its contents by RemoveTree).
std::string MakeTempDir(const std::string& tag);
void RemoveTree(const std::string& dir);

// The pack generated once for this program, and where it lies. A failed generation
// fails the test that asks, with the generator's message.
const assetgen::GeneratedPack& SharedPack();
const std::string& SharedPackDir();

std::vector<unsigned char> ReadBytes(const std::string& path);

}  // namespace kv::testing
