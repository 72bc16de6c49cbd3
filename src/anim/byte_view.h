// A bounded, read-only view of a file image with little-endian typed reads.
//
// Model files are kept whole in memory and read in place. Every read names a
// byte offset and is checked against the image: a read that does not fit gives
// 0 instead of touching memory outside the image. The model validator uses Has()
// to reject such files at load, so in a loaded model the fallback never fires;
// it is there so that no path can read outside a file, validated or not.
// Depends only on the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace kv {

class ByteView {
 public:
  ByteView() = default;
  ByteView(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(static_cast<std::int64_t>(size)) {}

  std::int64_t Size() const { return size_; }
  const std::uint8_t* Data() const { return data_; }

  // True when [offset, offset + length) lies inside the image. 64-bit arithmetic, so
  // offsets and counts taken from a file cannot overflow the test.
  bool Has(std::int64_t offset, std::int64_t length) const {
    return offset >= 0 && length >= 0 && offset <= size_ && length <= size_ - offset;
  }

  std::uint8_t U8(std::int64_t offset) const { return Has(offset, 1) ? data_[offset] : 0; }
  std::uint16_t U16(std::int64_t offset) const {
    if (!Has(offset, 2)) return 0;
    return static_cast<std::uint16_t>(data_[offset] | (data_[offset + 1] << 8));
  }
  std::int16_t I16(std::int64_t offset) const { return static_cast<std::int16_t>(U16(offset)); }
  std::uint32_t U32(std::int64_t offset) const {
    if (!Has(offset, 4)) return 0;
    return static_cast<std::uint32_t>(data_[offset]) |
           (static_cast<std::uint32_t>(data_[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(data_[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(data_[offset + 3]) << 24);
  }
  std::int32_t I32(std::int64_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
  float F32(std::int64_t offset) const {
    std::uint32_t bits = U32(offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  // The bytes [offset, offset + length) for a run of reads checked once; null when they do
  // not lie inside the image. Read them with the Load functions below.
  const std::uint8_t* Span(std::int64_t offset, std::int64_t length) const {
    return Has(offset, length) ? data_ + offset : nullptr;
  }

  // A fixed-width, NUL-terminated name field; stops at the first NUL, the field's
  // width or the end of the image, whichever comes first.
  std::string Text(std::int64_t offset, std::int64_t width) const {
    std::string out;
    for (std::int64_t i = 0; i < width && Has(offset + i, 1); ++i) {
      char c = static_cast<char>(data_[offset + i]);
      if (c == '\0') break;
      out.push_back(c);
    }
    return out;
  }

 private:
  const std::uint8_t* data_ = nullptr;
  std::int64_t size_ = 0;
};

// Little-endian loads from a span that ByteView::Span has checked.
inline std::int16_t LoadI16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(p[0] | (p[1] << 8));
}
inline float LoadF32(const std::uint8_t* p) {
  const std::uint32_t bits =
      static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace kv
