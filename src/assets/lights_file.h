// Reader of the lights file ("lights1.txt"): an ambient colour, then light
// records of thirteen labelled groups, turned into D3DLIGHT8 records with the
// 9999-means-default rules.
//
// Only reads and builds; setting the lights on a device (and ending the
// program when the file is missing) belongs to light_list.h. A truncated or
// malformed record ends the reading and is reported; the lights before it
// are kept. Depends on text_tokens.h and platform/d3d_types.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/d3d_types.h"

namespace kv {

// A field written as this keeps its built-in default.
constexpr float kLightDefault = 9999.0f;

// The devices light at most 8; every record set costs each draw, so a file of
// thousands is cut here rather than slowing the saver down.
constexpr int kMaxLightRecords = 64;

// One record as written in the file, before the defaults are applied.
struct LightRecord {
  std::int32_t type = 0;
  float diffuse[4] = {};
  float specular[4] = {};
  float ambient[4] = {};
  float position[3] = {};
  float direction[3] = {};
  float range = 0, falloff = 0;
  float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
  float theta = 0, phi = 0;
};

// Starts from zeros, diffuse (1, 1, 1, 0), direction = the normalised
// position, range 1000; every value not 9999 replaces its default. Alphas
// stay 0 and falloff 0 whatever the file says; a direction whose x is not
// 9999 is used as written.
D3DLIGHT8 BuildLight(const LightRecord& record);

struct LightsFileError {
  enum class Kind {
    kMissing,     // no such file
    kUnreadable,  // present but cannot be read
    kTruncated,   // the text ends inside the header or a record
    kMalformed,   // a token where a number was expected is not one
    kTooMany,     // records past kMaxLightRecords; those before them are kept
  };
  Kind kind = Kind::kMalformed;
  std::string fileName;
  int record = 0;        // 1 for the first light record; 0 for the header
  std::size_t line = 0;  // line of the offending token; 0 at the end of the text
  std::string expected;  // what was expected, e.g. "the diffuse green (a number)"
  std::string found;     // the token found, or empty at the end of the text
  std::string detail;    // for kUnreadable: the reason, naming the file

  // One line naming the file, the record and what was wrong.
  std::string Message() const;
};

struct LightsFile {
  std::uint32_t ambient = 0;      // ARGB; 0 when the header could not be read
  std::vector<D3DLIGHT8> lights;  // the complete records, in file order
  std::optional<LightsFileError> error;
};

// Parses the text of a lights file named `fileName` (used in messages).
LightsFile ParseLightsFile(const std::string& text, const std::string& fileName);

// Reads and parses the file; a missing file gives error kind kMissing.
LightsFile ReadLightsFile(const std::string& fileName);

}  // namespace kv
