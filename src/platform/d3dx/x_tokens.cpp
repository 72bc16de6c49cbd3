// X-file tokenizer for the text and binary encodings.
#include "platform/d3dx/x_tokens.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace kv {
namespace {

// Binary token codes.
enum : std::uint16_t {
  kName = 1,
  kString = 2,
  kInteger = 3,
  kGuid = 5,
  kIntegerList = 6,
  kFloatList = 7,
  kOpenBrace = 10,
  kCloseBrace = 11,
  kOpenParen = 12,
  kCloseParen = 13,
  kOpenBracket = 14,
  kCloseBracket = 15,
  kOpenAngle = 16,
  kCloseAngle = 17,
  kDot = 18,
  kComma = 19,
  kSemicolon = 20,
  kTemplate = 31,
  kWord = 40,
  kDword = 41,
  kFloatType = 42,
  kDouble = 43,
  kChar = 44,
  kUchar = 45,
  kSword = 46,
  kSdword = 47,
  kVoid = 48,
  kLpstr = 49,
  kUnicode = 50,
  kCstring = 51,
  kArray = 52,
};

// Gives binary keyword codes the spelling they have in text files, so both encodings produce the
// same Name token. Null tells ReadBinary that the code is no keyword.
const char* KeywordName(std::uint16_t code) {
  switch (code) {
    case kTemplate:
      return "template";
    case kWord:
      return "WORD";
    case kDword:
      return "DWORD";
    case kFloatType:
      return "FLOAT";
    case kDouble:
      return "DOUBLE";
    case kChar:
      return "CHAR";
    case kUchar:
      return "UCHAR";
    case kSword:
      return "SWORD";
    case kSdword:
      return "SDWORD";
    case kVoid:
      return "VOID";
    case kLpstr:
      return "STRING";
    case kUnicode:
      return "UNICODE";
    case kCstring:
      return "CSTRING";
    case kArray:
      return "array";
    default:
      return nullptr;
  }
}

// Signs and the dot count as word characters so that ReadText can take a number such as "-1.5e+3"
// in one scan and decide afterwards whether it is a number or a name.
bool IsWordChar(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '+' || c == '.' || c >= 0x80;
}

}  // namespace

// Only the pointer is kept, so the caller's buffer must outlive the tokenizer. doubles matters to
// binary float lists alone.
XTokenizer::XTokenizer(const std::uint8_t* data, std::size_t size, bool binary, bool doubles)
    : data_(data), size_(size), binary_(binary), doubles_(doubles) {}

// A peeked token is moved out of peek_, and its start becomes tokenStart_ so that Where() names
// the token just handed over.
XToken XTokenizer::Next() {
  if (peeked_) {
    peeked_ = false;
    tokenStart_ = peekStart_;
    return std::move(peek_);
  }
  return binary_ ? ReadBinary() : ReadText();
}

// The reference points at peek_, whose text the following Next() moves away, so read it before
// that call. Reading ahead has already advanced pos_, which makes RemainingBytes() exclude the
// peeked token.
const XToken& XTokenizer::Peek() {
  if (!peeked_) {
    std::size_t saved = tokenStart_;
    peek_ = binary_ ? ReadBinary() : ReadText();
    peekStart_ = tokenStart_;
    // Keeps Where() on the last consumed token. If the reader throws instead, this is not reached
    // and the error names the peeked position.
    tokenStart_ = saved;
    peeked_ = true;
  }
  return peek_;
}

// The 16 puts back the file header that data_ leaves out: offset 100 is reported as "byte 116".
// Line numbers need no such shift.
std::string XTokenizer::Where() const {
  return (binary_ ? "byte " : "line ") + std::to_string(tokenStart_ + (binary_ ? 16 : 0));
}

void XTokenizer::Fail(const std::string& what) const {
  throw XSyntaxError{Where(), what};
}

// A comment is skipped up to its newline but not past it, so the next round counts that line. NUL
// bytes pass as white space.
void XTokenizer::SkipTextSpace() {
  while (pos_ < size_) {
    std::uint8_t c = data_[pos_];
    if (c == '\n') {
      ++line_;
      ++pos_;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == 0) {
      ++pos_;
    } else if (c == '#' || (c == '/' && pos_ + 1 < size_ && data_[pos_ + 1] == '/')) {
      while (pos_ < size_ && data_[pos_] != '\n') ++pos_;
    } else {
      return;
    }
  }
}

XToken XTokenizer::ReadText() {
  SkipTextSpace();
  // Taken after the skip, so it is the line the token starts on. A string or GUID running over
  // several lines, or never closed, is reported at its opening line.
  tokenStart_ = line_;
  XToken t;
  if (pos_ >= size_) return t;
  const std::uint8_t c = data_[pos_];
  if (c == '{' || c == '}') {
    ++pos_;
    t.kind = c == '{' ? XTokenKind::OpenBrace : XTokenKind::CloseBrace;
    return t;
  }
  if (c == ';' || c == ',') {
    ++pos_;
    t.kind = XTokenKind::Separator;
    return t;
  }
  if (c == '"') {
    std::size_t start = ++pos_;
    while (pos_ < size_ && data_[pos_] != '"') {
      if (data_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (pos_ >= size_) Fail("a string that is never closed");
    t.kind = XTokenKind::String;
    t.text.assign(reinterpret_cast<const char*>(data_ + start), pos_ - start);
    ++pos_;
    return t;
  }
  if (c == '<') {
    while (pos_ < size_ && data_[pos_] != '>') {
      if (data_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (pos_ >= size_) Fail("a <GUID> that is never closed");
    ++pos_;
    t.kind = XTokenKind::Guid;
    return t;
  }
  if (IsWordChar(c)) {
    std::size_t start = pos_;
    while (pos_ < size_ && IsWordChar(data_[pos_])) ++pos_;
    t.text.assign(reinterpret_cast<const char*>(data_ + start), pos_ - start);
    const char first = t.text[0];
    // The first character only makes the word a candidate. "3ds_mesh" is not consumed whole by
    // either conversion and falls through to Name, as does "...".
    if ((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.') {
      // from_chars rounds exactly as strtod does and is several times faster on the long
      // number lists of a text mesh; what it does not take whole (a leading '+', hex, a
      // value out of range) goes to strtod, so every token reads as before.
      double v = 0;
      const char* text = t.text.c_str();
      const char* last = text + t.text.size();
      const std::from_chars_result fast = std::from_chars(text, last, v);
      const char* end = fast.ptr;
      if (fast.ec != std::errc() || fast.ptr != last) {
        char* slow = nullptr;
        v = std::strtod(text, &slow);
        end = slow;
      }
      if (end && *end == '\0') {
        // A minus sign rules out Integer because the integer field is unsigned: "-5" becomes a
        // Float with number -5, while "5" is an Integer that fills both fields.
        bool integral = t.text.find_first_of(".eE") == std::string::npos && first != '-';
        t.kind = integral ? XTokenKind::Integer : XTokenKind::Float;
        t.number = v;
        // The range test comes before the cast, since converting a double that does not fit is
        // undefined. 4294967295 is accepted and 4294967296 fails on the next line, which still
        // needs t.text for its message.
        t.integer = integral && v <= 4294967295.0 ? static_cast<std::uint32_t>(v) : 0;
        if (integral && v > 4294967295.0) Fail("integer " + t.text + " is out of range");
        t.text.clear();
        return t;
      }
    }
    t.kind = XTokenKind::Name;
    return t;
  }
  // Stepping over the unknown character keeps the stream moving towards End.
  ++pos_;
  t.kind = XTokenKind::Other;
  return t;
}

// Reads little-endian and leaves pos_ alone on failure. pos_ never exceeds size_, so the
// subtraction cannot wrap.
bool XTokenizer::Get16(std::uint16_t* v) {
  if (size_ - pos_ < 2) return false;
  *v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return true;
}

bool XTokenizer::Get32(std::uint32_t* v) {
  if (size_ - pos_ < 4) return false;
  *v = std::uint32_t(data_[pos_]) | (std::uint32_t(data_[pos_ + 1]) << 8) |
       (std::uint32_t(data_[pos_ + 2]) << 16) | (std::uint32_t(data_[pos_ + 3]) << 24);
  pos_ += 4;
  return true;
}

// Returns one token per call. While a list is open its values come straight from the data, without
// token codes between them; otherwise a 16-bit code selects what follows.
XToken XTokenizer::ReadBinary() {
  XToken t;
  tokenStart_ = pos_;
  if (listLeft_ > 0) {
    --listLeft_;
    if (listFloats_) {
      t.kind = XTokenKind::Float;
      if (doubles_) {
        if (size_ - pos_ < 8) Fail("float list is truncated");
        // Copied bytewise because a value can start at any offset, aligned or not.
        std::memcpy(&t.number, data_ + pos_, 8);
        pos_ += 8;
      } else {
        float f;
        if (size_ - pos_ < 4) Fail("float list is truncated");
        std::memcpy(&f, data_ + pos_, 4);
        pos_ += 4;
        t.number = f;
      }
    } else {
      t.kind = XTokenKind::Integer;
      if (!Get32(&t.integer)) Fail("integer list is truncated");
      t.number = t.integer;
    }
    return t;
  }
  if (pos_ >= size_) return t;
  std::uint16_t code = 0;
  if (!Get16(&code)) Fail("token is truncated");
  switch (code) {
    case kName:
    case kString: {
      std::uint32_t n = 0;
      if (!Get32(&n) || n > size_ - pos_)
        Fail(code == kName ? "name is truncated" : "string is truncated");
      t.kind = code == kName ? XTokenKind::Name : XTokenKind::String;
      t.text.assign(reinterpret_cast<const char*>(data_ + pos_), n);
      pos_ += n;
      // Strings end with their own separator token; keep the text up to any NUL.
      if (code == kString) {
        // Only the text is cut at the NUL; pos_ has already moved past all n bytes.
        std::size_t nul = t.text.find('\0');
        if (nul != std::string::npos) t.text.resize(nul);
        std::uint16_t sep = 0;
        std::size_t save = pos_;
        // A separator is swallowed with the string. Any other code is put back to be read as the
        // next token.
        if (Get16(&sep) && sep != kSemicolon && sep != kComma) pos_ = save;
      }
      return t;
    }
    case kInteger:
      t.kind = XTokenKind::Integer;
      if (!Get32(&t.integer)) Fail("integer is truncated");
      t.number = t.integer;
      return t;
    case kGuid:
      if (size_ - pos_ < 16) Fail("GUID is truncated");
      pos_ += 16;
      t.kind = XTokenKind::Guid;
      return t;
    case kIntegerList:
    case kFloatList: {
      std::uint32_t n = 0;
      if (!Get32(&n)) Fail("list length is truncated");
      const std::size_t each = code == kIntegerList ? 4 : (doubles_ ? 8 : 4);
      // Dividing the remaining bytes keeps a huge n from overflowing a product. With 64-bit floats
      // and 80 bytes left, 10 values pass and 11 fail.
      if (n > (size_ - pos_) / each)
        Fail("list of " + std::to_string(n) + " values runs past the end of the data");
      listLeft_ = n;
      listFloats_ = code == kFloatList;
      if (n == 0) {
        t.kind = XTokenKind::Separator;  // an empty list carries no value
        return t;
      }
      // listLeft_ is above zero here, so the call takes the list branch and recurses just once. It
      // also moves tokenStart_ to the first value: for a list token at offset 10, past its 2-byte
      // code and 4-byte count, that is 16.
      return ReadBinary();
    }
    case kOpenBrace:
      t.kind = XTokenKind::OpenBrace;
      return t;
    case kCloseBrace:
      t.kind = XTokenKind::CloseBrace;
      return t;
    case kComma:
    case kSemicolon:
      t.kind = XTokenKind::Separator;
      return t;
    case kOpenParen:
    case kCloseParen:
    case kOpenBracket:
    case kCloseBracket:
    case kOpenAngle:
    case kCloseAngle:
    case kDot:
      t.kind = XTokenKind::Other;
      return t;
    default:
      if (const char* kw = KeywordName(code)) {
        t.kind = XTokenKind::Name;
        t.text = kw;
        return t;
      }
      // The length of an unknown token cannot be told, so there is no place to resume from.
      Fail("unknown binary token " + std::to_string(code));
  }
}

}  // namespace kv
