// Inflating the MSZIP-compressed X-file encodings ("tzip", "bzip").
//
// After the 16-byte header come the uncompressed size (4 bytes, header
// included) and blocks of: uncompressed size (2 bytes), compressed size (2 bytes,
// counting the "CK" signature), "CK", raw deflate data. Each block is its own
// deflate stream but may refer back into the previous block's output, which is
// therefore handed to zlib as the preset dictionary. Depends on zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// data/size: the file after its 16-byte header. out: the inflated body (no header).
// On failure *error says which block and what went wrong, with the byte offset.
bool InflateMsZip(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out,
                  std::string* error);

}  // namespace kv
