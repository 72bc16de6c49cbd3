// Tokens of an X file, from either of its encodings.
//
// The text and binary encodings carry the same grammar; XTokenizer turns either
// into one stream of tokens so the object reader above it is written once.
// Binary integer and float lists come out as one token per value. Positions are
// lines (text) or byte offsets (binary) for messages. Reads only inside its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

enum class XTokenKind {
  End,
  Name,    // identifiers and keywords ("template", "array", "DWORD", ...)
  String,  // quoted text
  Integer,
  Float,
  Guid,  // <...> in text, 16 bytes in binary; content not kept
  OpenBrace,
  CloseBrace,
  Separator,  // ';' and ','
  Other,      // ( ) [ ] . and the like: only inside template declarations
};

struct XToken {
  XTokenKind kind = XTokenKind::End;
  std::string text;  // Name, String
  std::uint32_t integer = 0;
  double number = 0;  // Float, and Integer converted
};

// Thrown for malformed input; `where` is "line 12" or "byte 3456".
struct XSyntaxError {
  std::string where;
  std::string what;
};

class XTokenizer {
 public:
  // data excludes the 16-byte file header. binary: the bin encoding; doubles: 64-bit floats.
  XTokenizer(const std::uint8_t* data, std::size_t size, bool binary, bool doubles);

  // The next token (End at the end of input, repeatedly).
  XToken Next();
  // The next token without consuming it.
  const XToken& Peek();
  // Where the last token returned by Next() began.
  std::string Where() const;
  // Bytes not yet read: an upper bound on how many values can still follow.
  std::size_t RemainingBytes() const { return size_ - pos_; }
  [[noreturn]] void Fail(const std::string& what) const;

 private:
  XToken ReadText();
  XToken ReadBinary();
  void SkipTextSpace();
  bool Get16(std::uint16_t* v);
  bool Get32(std::uint32_t* v);

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool binary_;
  bool doubles_;
  std::size_t line_ = 1;
  std::size_t tokenStart_ = 0;  // line (text) or offset (binary) of the last token
  bool peeked_ = false;
  XToken peek_;
  std::size_t peekStart_ = 0;
  // A binary list being handed out value by value.
  std::uint32_t listLeft_ = 0;
  bool listFloats_ = false;
};

}  // namespace kv
