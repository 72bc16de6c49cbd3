// Just enough JSON for the corpus oracles; see mini_json.h.
#include "anim/support/mini_json.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kv::test {
namespace {

// Recursive-descent parser behind Json::Parse and Json::ParseFile. Value() picks a case by the
// first character and calls itself for nested arrays and objects, while one cursor, i_, moves
// forward through the text. Each helper leaves the cursor just past what it consumed, so the steps
// must run in text order. Errors leave as std::runtime_error carrying the cursor's byte offset.
class Parser {
 public:
  explicit Parser(const std::string& s) : s_(s) {}

  Json Value() {
    Skip();
    if (i_ >= s_.size()) Fail("unexpected end");
    const char c = s_[i_];
    Json v;
    if (c == '{') {
      v.kind = Json::Kind::Object;
      ++i_;
      Skip();
      // An empty object has to be caught here, because the loop demands a key first. The same
      // demand after a comma makes {"a":1,} fail.
      if (Peek() == '}') return ++i_, v;
      for (;;) {
        Skip();
        std::string key = String();
        Skip();
        Expect(':');
        // A repeated key overwrites the earlier value, so the last one wins.
        v.fields[key] = Value();
        Skip();
        if (Peek() == ',') {
          ++i_;
          continue;
        }
        Expect('}');
        return v;
      }
    }
    if (c == '[') {
      v.kind = Json::Kind::Array;
      ++i_;
      Skip();
      if (Peek() == ']') return ++i_, v;
      for (;;) {
        v.items.push_back(Value());
        Skip();
        if (Peek() == ',') {
          ++i_;
          continue;
        }
        Expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.kind = Json::Kind::String;
      v.text = String();
      return v;
    }
    // compare() clamps its range to the text's end, so a cut-off "tru" simply doesn't match and
    // falls through to the number case.
    if (s_.compare(i_, 4, "true") == 0)
      return i_ += 4, v.kind = Json::Kind::Bool, v.boolean = true, v;
    if (s_.compare(i_, 5, "false") == 0) return i_ += 5, v.kind = Json::Kind::Bool, v;
    if (s_.compare(i_, 4, "null") == 0) return i_ += 4, v;
    char* end = nullptr;
    v.number = std::strtod(s_.c_str() + i_, &end);
    if (end == s_.c_str() + i_) Fail("bad value");
    v.kind = Json::Kind::Number;
    // strtod stops at the first character outside the number: for "12,5" the cursor lands on the
    // comma.
    i_ = end - s_.c_str();
    return v;
  }

 private:
  // Yields '\0' at the end, so callers can test for a character without a bounds check.
  char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  void Skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
      ++i_;
  }
  void Expect(char c) {
    if (Peek() != c) Fail(std::string("expected ") + c);
    ++i_;
  }
  std::string String() {
    Expect('"');
    std::string out;
    while (i_ < s_.size() && s_[i_] != '"') {
      char c = s_[i_++];
      if (c == '\\' && i_ < s_.size()) {
        const char e = s_[i_++];
        switch (e) {
          case 'n':
            c = '\n';
            break;
          case 't':
            c = '\t';
            break;
          case 'u':
            c = '?';
            i_ += 4;
            break;
          default:
            c = e;
            break;
        }
      }
      out.push_back(c);
    }
    Expect('"');
    return out;
  }
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("json: " + what + " at " + std::to_string(i_));
  }
  // A reference, so the source text must outlive the parser.
  const std::string& s_;
  std::size_t i_ = 0;
};

}  // namespace

const Json& Json::operator[](const std::string& key) const {
  auto it = fields.find(key);
  if (it == fields.end()) throw std::runtime_error("json: no field " + key);
  return it->second;
}

Json Json::Parse(const std::string& source) {
  return Parser(source).Value();
}

Json Json::ParseFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str());
}

}  // namespace kv::test
