// Reading and writing the enciphered settings file.
#include "assets/settings.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "assets/crc32.h"
#include "assets/des.h"
#include "platform/regular_file.h"
#include "platform/replace_file.h"

#ifndef KELVARA_SETTINGS_KEY
#error "KELVARA_SETTINGS_KEY must be set by the build"
#endif

namespace kv {

// Stores settings as tab-separated decimal text, enciphered with DES in CBC mode and followed by a
// CRC-32 of the plain text. Reading reverses this: it deciphers, checks the count byte, compares
// the checksum and only then parses. SettingsFields fixes the order of the values, and both
// formatting and parsing walk it, so the two directions stay in step. A failed read yields default
// settings together with a source and a reason.
static_assert(sizeof(KELVARA_SETTINGS_KEY) - 1 <= 8,
              "the settings key text has at most 8 characters");

namespace {

// A settings text is under 200 bytes; anything this large is not one, and the
// cap keeps a path to a device or a huge file from exhausting memory.
constexpr std::size_t kMaxFileSize = 1 << 20;
constexpr std::size_t kTrailerSize = 4;
// Even an empty text takes one 8-byte block, so with the checksum a written file has at least 12
// bytes.
constexpr std::size_t kMinFileSize = 8 + kTrailerSize;

bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

std::string Hex32(std::uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", v);
  return buffer;
}

}  // namespace

bool operator==(const Settings& a, const Settings& b) {
  // Compares through the table, so a member without an entry there would not count towards
  // equality.
  for (const SettingsField& f : SettingsFields()) {
    if (a.*f.member != b.*f.member) return false;
  }
  return true;
}

// The order of entries is the order of values in the file: inserting or moving one shifts the
// meaning of files already written. The table is static, so pointers to its entries stay valid.
const std::array<SettingsField, kSettingsFieldCount>& SettingsFields() {
  constexpr std::int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  static const std::array<SettingsField, kSettingsFieldCount> fields = {{
      {"brightness", &Settings::brightness, 0, 255},
      {"value2", &Settings::value2, kMin, kMax},
      {"value3", &Settings::value3, kMin, kMax},
      {"value4", &Settings::value4, kMin, kMax},
      {"value5", &Settings::value5, kMin, kMax},
      {"value6", &Settings::value6, kMin, kMax},
      {"value7", &Settings::value7, kMin, kMax},
      {"screenWidth", &Settings::screenWidth, 320, 16384},
      {"screenHeight", &Settings::screenHeight, 320, 16384},
      {"value10", &Settings::value10, kMin, kMax},
      {"value11", &Settings::value11, kMin, kMax},
  }};
  return fields;
}

const SettingsField* FindSettingsField(const std::string& name) {
  for (const SettingsField& f : SettingsFields()) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

SettingsKey MakeSettingsKey(const std::string& text) {
  SettingsKey key{};
  // Short text leaves the remaining key bytes zero; characters beyond the key size are ignored.
  for (std::size_t i = 0; i < key.size() && i < text.size(); ++i) {
    key[i] = static_cast<std::uint8_t>(text[i]);
  }
  return key;
}

SettingsKey BuiltInSettingsKey() {
  return MakeSettingsKey(KELVARA_SETTINGS_KEY);
}

int DecryptCbc(const std::uint8_t* in, std::size_t count, std::uint8_t* out, std::size_t capacity,
               const SettingsKey& key) {
  // Rounds down to whole blocks: of 21 bytes, 16 are deciphered and 5 ignored.
  const std::size_t m = count - count % 8;
  if (m < 8) return 0;
  if (m > capacity || m > static_cast<std::size_t>(INT32_MAX)) return kDecryptNoRoom;
  const Des des(key.data());
  // The chain must start from the same block as in EncryptCbc, or the first 8 bytes come out
  // wrong.
  DesCbcDecrypt(des, DesBlock{}, in, out, m / 8);
  // The count byte is trusted by nothing: a value outside 0..7 would make the
  // text end before its last block or run past the decrypted bytes.
  const int last = static_cast<std::int8_t>(out[m - 1]);
  if (last < 0 || last > 7) return kDecryptBadCount;
  // Leaves out the last block, then adds back its text bytes: 16 deciphered bytes with count 5
  // give 13.
  return static_cast<int>(m) - 8 + last;
}

std::vector<std::uint8_t> EncryptCbc(const std::string& text, const SettingsKey& key) {
  // The extra block guarantees room for the count byte: 13 characters take 2 blocks, and 16 take
  // 3.
  const std::size_t blocks = text.size() / 8 + 1;
  std::vector<std::uint8_t> data(blocks * 8, 0);
  std::memcpy(data.data(), text.data(), text.size());
  // The last block holds at most 7 text bytes, so the count never overwrites text.
  data.back() = static_cast<std::uint8_t>(text.size() % 8);
  const Des des(key.data());
  DesCbcEncrypt(des, DesBlock{}, data.data(), blocks);
  return data;
}

bool ReadEncryptedFile(const std::string& file, std::string& text, std::string* error,
                       const SettingsKey& key) {
  // Cleared first, so a failed read leaves no old text behind.
  text.clear();
  std::vector<std::uint8_t> bytes;
  bool missing = false;
  if (!ReadRegularFile(file, kMaxFileSize, &bytes, &missing, error)) return false;
  const std::size_t n = bytes.size();
  if (n < kMinFileSize) return true;  // no whole block: an empty text

  std::vector<std::uint8_t> plain(n + 8);
  // The trailer is not enciphered and must be kept out of the count.
  const int length = DecryptCbc(bytes.data(), n - kTrailerSize, plain.data(), plain.size(), key);
  if (length == kDecryptBadCount) {
    return Fail(error, file +
                         ": last block's count byte is out of range 0..7 (damaged, or written "
                         "with another key)");
  }
  if (length < 0 || static_cast<std::size_t>(length) > n + 8) {
    return Fail(error, file + ": text length does not fit the file");
  }
  // Low byte first, matching EncodeSettingsFile: the bytes 78 56 34 12 (hex) are 0x12345678.
  const std::uint32_t stored = static_cast<std::uint32_t>(bytes[n - 4]) |
                               static_cast<std::uint32_t>(bytes[n - 3]) << 8 |
                               static_cast<std::uint32_t>(bytes[n - 2]) << 16 |
                               static_cast<std::uint32_t>(bytes[n - 1]) << 24;
  // Covers the plain text without count byte or padding, the same range that EncodeSettingsFile
  // sums.
  const std::uint32_t computed = Crc32(plain.data(), static_cast<std::size_t>(length));
  if (stored != computed) {
    return Fail(error, file + ": checksum mismatch (stored " + Hex32(stored) + ", computed " +
                         Hex32(computed) + ")");
  }
  text.assign(reinterpret_cast<const char*>(plain.data()), static_cast<std::size_t>(length));
  return true;
}

std::vector<std::uint8_t> EncodeSettingsFile(const std::string& text, const SettingsKey& key) {
  std::vector<std::uint8_t> bytes = EncryptCbc(text, key);
  const std::uint32_t crc = Crc32(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  return bytes;
}

std::int32_t NextField(const std::string& text, std::size_t& pos) {
  if (pos > text.size()) pos = text.size();
  std::size_t end = text.find('\t', pos);
  if (end == std::string::npos) end = text.size();
  std::size_t i = pos;
  // Moves past the tab before parsing, so a malformed field cannot shift the ones after it. For
  // "12", tab, "-5" the first call returns 12 and leaves pos at 3.
  pos = end < text.size() ? end + 1 : end;

  while (i < end && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // A field without digits yields 0, and characters after the digits are ignored.
  std::int64_t value = 0;
  for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Stops growing once the value is past 2147483648, so a long run of digits cannot overflow 64
    // bits and the clamps below still see it as too large.
    if (value <= static_cast<std::int64_t>(INT32_MAX) + 1) value = value * 10 + (text[i] - '0');
  }
  // Negated before clamping, so -2147483648 is kept exactly.
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

std::string FormatSettingsText(const Settings& settings) {
  std::string text;
  for (const SettingsField& f : SettingsFields()) {
    if (!text.empty()) text += '\t';
    text += std::to_string(settings.*f.member);
  }
  return text;
}

Settings ParseSettingsText(const std::string& text) {
  Settings settings;
  std::size_t pos = 0;
  for (const SettingsField& f : SettingsFields()) {
    // A trailing tab also ends here, so the field after it keeps its default instead of becoming
    // 0.
    if (pos >= text.size()) break;  // the text ended: the rest keep their defaults
    settings.*f.member = NextField(text, pos);
  }
  return settings;
}

Settings ReadSettings(const std::string& file) {
  return ReadSettingsExplained(file).settings;
}

SettingsReadResult ReadSettingsExplained(const std::string& file, const SettingsKey& key) {
  SettingsReadResult result;
  std::string text, error;
  if (!ReadEncryptedFile(file, text, &error, key)) {
    struct stat st;
    // ReadEncryptedFile does not pass on whether the file was missing, so the path is looked up
    // again; errno counts only because stat has just failed.
    result.source = ::stat(file.c_str(), &st) != 0 && errno == ENOENT ? SettingsSource::kMissing
                                                                      : SettingsSource::kUnusable;
    result.reason = result.source == SettingsSource::kMissing ? file + ": no such file" : error;
    return result;
  }
  // Files under 12 bytes arrive here, because ReadEncryptedFile accepts them as empty text.
  if (text.empty()) {
    result.source = SettingsSource::kUnusable;
    result.reason = file + ": holds no settings text";
    return result;
  }
  result.settings = ParseSettingsText(text);
  result.source = SettingsSource::kFile;
  return result;
}

bool WriteSettings(const std::string& file, const Settings& settings, std::string* error,
                   const SettingsKey& key) {
  // All bytes are built in memory before the file is touched.
  const std::vector<std::uint8_t> bytes = EncodeSettingsFile(FormatSettingsText(settings), key);
  return ReplaceFile(file, bytes.data(), bytes.size(), error);
}

}  // namespace kv
