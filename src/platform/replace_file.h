// Replacing a file whole: the settings written by kelvara-config, screenshots, golden images.
//
// The bytes go to a temporary file beside the target, are flushed to disk and then
// renamed over it, so a full disk or a crash leaves either the old file or the new one,
// never a truncated one. An existing target keeps its permission bits; a target that is
// not a regular file is refused. Locking against other writers is the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

// Messages name the file: "PATH: not a regular file", "PATH: cannot replace: <reason>".
bool ReplaceFile(const std::string& path, const std::uint8_t* data, std::size_t size,
                 std::string* error);

}  // namespace kv
