// The name of the texture last bound to stage 0 by a draw routine.
//
// Sprite and mesh draws compare the name they are about to bind with it and
// skip the binding when equal; the model draw binds every time and records it.
// One record exists per scene; draws receive it by reference.
#pragma once

#include <string>

namespace kv {

class CurrentTextureName {
 public:
  static constexpr std::size_t kCapacity = 79;  // an 80-byte field with its terminator

  bool Equals(const std::string& name) const { return name.substr(0, kCapacity) == name_; }
  void Set(const std::string& name) { name_ = name.substr(0, kCapacity); }
  void Clear() { name_.clear(); }
  const std::string& Get() const { return name_; }

 private:
  std::string name_;
};

}  // namespace kv
