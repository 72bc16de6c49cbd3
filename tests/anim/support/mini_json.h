// Just enough JSON to read the corpus oracles in tests: objects, arrays, strings,
// numbers, true, false, null. Throws std::runtime_error on malformed input.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kv::test {

struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> fields;

  const Json& operator[](const std::string& key) const;
  const Json& operator[](std::size_t i) const { return items.at(i); }
  std::size_t size() const { return kind == Kind::Array ? items.size() : fields.size(); }
  int Int() const { return static_cast<int>(number); }
  bool Has(const std::string& key) const { return fields.count(key) != 0; }

  static Json Parse(const std::string& source);
  static Json ParseFile(const std::string& path);
};

}  // namespace kv::test
