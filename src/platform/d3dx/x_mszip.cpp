// MSZIP inflation with zlib.
#include "platform/d3dx/x_mszip.h"

#include <zlib.h>

#include "platform/image/byte_reader.h"

namespace kv {
namespace {

// Inflates the body of a compressed X file block by block into one vector. The declared total is
// checked first; then each round reads a block's two sizes and signature, grows the output by the
// uncompressed size and inflates straight into the new tail. One z_stream serves the whole run and
// is reset per block, with the previous block's output as its dictionary, so blocks must be taken
// in file order. Failures return false through a helper that fills the error text if the caller
// passed one.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Deflate can expand at most ~1032:1; anything claiming more is forged. The cap also
// stops a header from reserving gigabytes.
constexpr std::size_t kMaxInflated = std::size_t(512) << 20;

}  // namespace

bool InflateMsZip(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out,
                  std::string* error) {
  ByteReader r(data, size);
  std::uint32_t total = 0;
  if (!r.U32(&total))
    return Fail(error, "compressed X file is truncated in its size field (byte 16)");
  if (total < 16)
    return Fail(error, "compressed X file declares a size of " + std::to_string(total) + " bytes");
  const std::size_t body = total - 16;
  // With 100 bytes of input a body of 110,099 still passes (110099 / 1100 = 100) and 110,100 does
  // not. Dividing body avoids the overflow that size * 1100 could have.
  if (body > kMaxInflated || body / 1100 > size)
    return Fail(error, "compressed X file declares " + std::to_string(total) +
                           " bytes, more than its data can hold");
  out->clear();
  out->reserve(body);
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Fail(error, "zlib could not start");
  // Frees zlib's state on every return below, failures included.
  struct Ender {
    z_stream* z;
    ~Ender() { inflateEnd(z); }
  } ender{&z};
  std::size_t previousStart = 0;  // the previous block's output inside *out
  int block = 0;
  while (out->size() < body) {
    const std::size_t at = r.Offset() + 16;
    std::uint16_t raw = 0, packed = 0;
    const std::uint8_t* sig = nullptr;
    if (!r.U16(&raw) || !r.U16(&packed))
      return Fail(error, "compressed X file ends before block " + std::to_string(block) +
                             " (byte " + std::to_string(at) + "); " + std::to_string(out->size()) +
                             " of " + std::to_string(body) + " bytes inflated");
    if (packed < 2 || !r.Bytes(2, &sig) || sig[0] != 'C' || sig[1] != 'K')
      return Fail(error, "block " + std::to_string(block) + " at byte " + std::to_string(at) +
                             " has no \"CK\" signature");
    const std::uint8_t* src = nullptr;
    if (!r.Bytes(packed - 2, &src))
      return Fail(error, "block " + std::to_string(block) + " at byte " + std::to_string(at) +
                             " is truncated (" + std::to_string(packed) + " bytes declared)");
    // raw is held against the room left, so the output cannot pass body, and thanks to the reserve
    // above the resize does not move the data.
    if (raw == 0 || raw > body - out->size())
      return Fail(error, "block " + std::to_string(block) + " at byte " + std::to_string(at) +
                             " declares " + std::to_string(raw) +
                             " bytes, past the declared total");
    const std::size_t start = out->size();
    out->resize(start + raw);
    // The reset drops the last block's window, so the dictionary has to be set after it.
    if (inflateReset(&z) != Z_OK) return Fail(error, "zlib reset failed");
    if (block > 0 && inflateSetDictionary(&z, out->data() + previousStart,
                                          static_cast<uInt>(start - previousStart)) != Z_OK)
      return Fail(error, "zlib refused the dictionary for block " + std::to_string(block));
    z.next_in = const_cast<Bytef*>(src);
    z.avail_in = packed - 2;
    z.next_out = out->data() + start;
    z.avail_out = raw;
    int rc = inflate(&z, Z_FINISH);
    // Both tests are needed: a stream can end properly and still yield fewer than raw bytes.
    if (rc != Z_STREAM_END || z.avail_out != 0)
      return Fail(error, "block " + std::to_string(block) + " at byte " + std::to_string(at) +
                             " does not inflate to its " + std::to_string(raw) + " bytes (" +
                             (z.msg ? z.msg : "data ends early") + ")");
    previousStart = start;
    ++block;
  }
  return true;
}

}  // namespace kv
