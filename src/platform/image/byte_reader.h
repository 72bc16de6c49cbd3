// A bounded little-endian cursor over a byte span.
//
// Every binary reader (image decoders, the X-file reader) goes through this so that
// no offset or count taken from a file can move a read outside the input. A failed
// read leaves the output alone and makes the reader fail for good; callers check
// the result of each read or Ok() once after a group of reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kv {

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t Size() const { return size_; }
  std::size_t Offset() const { return pos_; }
  std::size_t Remaining() const { return size_ - pos_; }
  bool Ok() const { return ok_; }
  const std::uint8_t* Data() const { return data_; }

  bool Seek(std::size_t offset) {
    if (!ok_ || offset > size_) return Fail();
    pos_ = offset;
    return true;
  }
  bool Skip(std::size_t count) {
    if (!ok_ || count > Remaining()) return Fail();
    pos_ += count;
    return true;
  }
  // Points *out at the next `count` bytes (inside the span) and moves past them.
  bool Bytes(std::size_t count, const std::uint8_t** out) {
    if (!ok_ || count > Remaining()) return Fail();
    *out = data_ + pos_;
    pos_ += count;
    return true;
  }
  bool U8(std::uint8_t* v) { return Read(v); }
  bool U16(std::uint16_t* v) { return Read(v); }
  bool U32(std::uint32_t* v) { return Read(v); }
  bool I32(std::int32_t* v) { return Read(v); }
  bool F32(float* v) { return Read(v); }
  bool F64(double* v) { return Read(v); }

 private:
  template <typename T>
  bool Read(T* v) {
    if (!ok_ || sizeof(T) > Remaining()) return Fail();
    // Byte-wise little-endian assembly: no alignment or host-order assumptions.
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, data_ + pos_, sizeof(T));
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(raw[i], raw[sizeof(T) - 1 - i]);
#endif
    std::memcpy(v, raw, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  bool Fail() {
    ok_ = false;
    return false;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace kv
