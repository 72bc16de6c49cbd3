// Token-level reading of the lights file and the default rules of its records.
#include "assets/lights_file.h"

#include "assets/text_tokens.h"
#include "math/look_at.h"
#include "platform/regular_file.h"

namespace kv {

namespace {

// Turns the text of a lights file into device light records. LightsParser pulls tokens in a fixed
// order and writes the first failure straight into the LightsFile being returned, while the bool
// results stop the reading. Each complete record then passes through BuildLight, which applies the
// defaults, before it joins the list. A failure therefore costs the current record and those after
// it, but not the earlier ones.
bool Given(float v) {
  return v != kLightDefault;
}

// Reads tokens for one record at a time and records the first failure.
class LightsParser {
 public:
  // Keeps references to fileName and out, so both must outlive the parser.
  LightsParser(const std::string& text, const std::string& fileName, LightsFile& out)
      : reader_(text), fileName_(fileName), out_(out) {}

  bool AtEnd() { return reader_.AtEnd(); }
  // Until the first call record_ is 0, which Message reports as the header.
  void StartRecord(int record) { record_ = record; }

  // The label of a group; any token will do.
  bool Word(const char* group) {
    std::string token;
    if (reader_.Next(token)) return true;
    return Fail(LightsFileError::Kind::kTruncated, std::string("the label of ") + group, "", 0);
  }

  bool Float(const char* what, float& value) {
    std::string token;
    if (!reader_.Next(token)) {
      return Fail(LightsFileError::Kind::kTruncated, std::string(what) + " (a number)", "", 0);
    }
    if (ParseDecimalFloat(token, value)) return true;
    return Fail(LightsFileError::Kind::kMalformed, std::string(what) + " (a number)", token,
                reader_.Line());
  }

  // `what` says what is expected, kind of number included.
  bool Integer(const char* what, std::int64_t lo, std::int64_t hi, std::int64_t& value) {
    std::string token;
    if (!reader_.Next(token)) return Fail(LightsFileError::Kind::kTruncated, what, "", 0);
    // The value is parsed as 64 bits and then checked, so an out-of-range number is reported as
    // malformed instead of being wrapped by the caller's cast.
    if (ParseDecimalInteger(token, value) && value >= lo && value <= hi) return true;
    return Fail(LightsFileError::Kind::kMalformed, what, token, reader_.Line());
  }

  bool Group(const char* group, const char* const* names, float* values, int count) {
    if (!Word(group)) return false;
    for (int i = 0; i < count; ++i) {
      // Joins group and component so that an error can say "diffuse green (a number)".
      if (!Float((std::string(group) + " " + names[i]).c_str(), values[i])) return false;
    }
    return true;
  }

  bool Single(const char* group, float& value) { return Word(group) && Float(group, value); }

 private:
  bool Fail(LightsFileError::Kind kind, std::string expected, std::string found, std::size_t line) {
    LightsFileError e;
    e.kind = kind;
    e.fileName = fileName_;
    e.record = record_;
    e.line = line;
    e.expected = std::move(expected);
    e.found = std::move(found);
    out_.error = std::move(e);
    return false;
  }

  TextTokenReader reader_;
  const std::string& fileName_;
  LightsFile& out_;
  int record_ = 0;
};

const char* const kColour[] = {"red", "green", "blue", "alpha"};
const char* const kXyz[] = {"x", "y", "z"};

// The && chain follows the file order and stops at the first failure, so the recorded error is not
// overwritten. Labels are not compared, which makes position alone decide meaning: a record is 39
// tokens, 13 labels and 26 numbers.
bool ReadRecord(LightsParser& p, LightRecord& r) {
  std::int64_t type = 0;
  if (!p.Word("type") || !p.Integer("type (an integer)", INT32_MIN, INT32_MAX, type)) return false;
  r.type = static_cast<std::int32_t>(type);
  return p.Group("diffuse", kColour, r.diffuse, 4) && p.Group("specular", kColour, r.specular, 4) &&
         p.Group("ambient", kColour, r.ambient, 4) && p.Group("position", kXyz, r.position, 3) &&
         p.Group("direction", kXyz, r.direction, 3) && p.Single("range", r.range) &&
         p.Single("falloff", r.falloff) && p.Single("attenuation0", r.attenuation0) &&
         p.Single("attenuation1", r.attenuation1) && p.Single("attenuation2", r.attenuation2) &&
         p.Single("theta", r.theta) && p.Single("phi", r.phi);
}

void ReplaceColour(ColourValue& c, const float v[4]) {
  // v[3], the alpha, is read from the file but deliberately has no line here.
  if (Given(v[0])) c.r = v[0];
  if (Given(v[1])) c.g = v[1];
  if (Given(v[2])) c.b = v[2];
}

void Replace(float& field, float v) {
  if (Given(v)) field = v;
}

}  // namespace

D3DLIGHT8 BuildLight(const LightRecord& r) {
  D3DLIGHT8 light;  // all zeros
  light.type = static_cast<D3DLIGHTTYPE>(r.type);
  light.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  // Position has no default, so 9999 here is an ordinary coordinate.
  light.position = {r.position[0], r.position[1], r.position[2]};
  // Serves as the default direction: a light at (0, 3, 4) points along (0, 0.6, 0.8).
  const Vec3 unit = UnitOrZero({r.position[0], r.position[1], r.position[2]});
  light.direction = {unit.x, unit.y, unit.z};
  light.range = 1000.0f;

  ReplaceColour(light.diffuse, r.diffuse);
  ReplaceColour(light.specular, r.specular);
  ReplaceColour(light.ambient, r.ambient);
  // Only x decides; y and z are then taken as they stand, even when one of them is 9999.
  if (Given(r.direction[0])) light.direction = {r.direction[0], r.direction[1], r.direction[2]};
  Replace(light.range, r.range);
  Replace(light.attenuation0, r.attenuation0);
  Replace(light.attenuation1, r.attenuation1);
  Replace(light.attenuation2, r.attenuation2);
  Replace(light.theta, r.theta);
  Replace(light.phi, r.phi);
  return light;
}

std::string LightsFileError::Message() const {
  std::string m = fileName + ": ";
  switch (kind) {
    case Kind::kMissing:
      return m + "lights file not found";
    case Kind::kUnreadable:
      return detail.empty() ? m + "cannot be read" : detail;
    case Kind::kTooMany:
      return m + "more than " + std::to_string(kMaxLightRecords) +
             " light records; the rest are ignored (at most 8 are lit)";
    case Kind::kTruncated:
    case Kind::kMalformed:
      break;
  }
  m += record == 0 ? std::string("header") : "light record " + std::to_string(record);
  if (line > 0) m += " (line " + std::to_string(line) + ")";
  m += ": expected " + expected + ", ";
  m += found.empty() ? std::string("but the file ends") : "found '" + found + "'";
  return m;
}

LightsFile ParseLightsFile(const std::string& text, const std::string& fileName) {
  LightsFile out;
  LightsParser p(text, fileName, out);
  std::int64_t ambient = 0;
  // Written in decimal as an unsigned word; a negative 32-bit form is taken
  // as its two's complement, as a C unsigned read would.
  if (!p.Word("ambient") || !p.Integer("the ambient colour (a whole number up to 4294967295)",
                                       INT32_MIN, UINT32_MAX, ambient)) {
    return out;
  }
  // The conversion is modulo 2^32, so -1 becomes 4294967295.
  out.ambient = static_cast<std::uint32_t>(ambient);
  // The end is tested between records, so a file that stops after a full record is no error, while
  // one leftover token starts a new record and reports truncation.
  for (int record = 1; !p.AtEnd(); ++record) {
    // Record 65 is refused before it is read; the 64 already built are kept.
    if (record > kMaxLightRecords) {
      LightsFileError e;
      e.kind = LightsFileError::Kind::kTooMany;
      e.fileName = fileName;
      e.record = record;
      out.error = std::move(e);
      break;
    }
    p.StartRecord(record);
    LightRecord r;
    // The parser has already stored the error in out; the half-filled record is dropped.
    if (!ReadRecord(p, r)) break;
    out.lights.push_back(BuildLight(r));
  }
  return out;
}

LightsFile ReadLightsFile(const std::string& fileName) {
  std::string text, why;
  bool missing = false;
  if (!ReadRegularFile(fileName, kMaxTextFileBytes, &text, &missing, &why)) {
    LightsFile out;
    LightsFileError e;
    // LoadLights gives the two kinds different messages, so the distinction must survive here.
    e.kind = missing ? LightsFileError::Kind::kMissing : LightsFileError::Kind::kUnreadable;
    e.fileName = fileName;
    e.detail = why;
    out.error = std::move(e);
    return out;
  }
  return ParseLightsFile(text, fileName);
}

}  // namespace kv
