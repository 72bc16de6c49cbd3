// The user's settings file: eleven integers, DES-CBC enciphered, with a CRC-32.
//
// Reading never fails from the caller's view: a missing or unusable file gives
// the defaults (ReadSettingsExplained also says why). The writer exists for the
// configuration tool; the screensaver itself never writes. The key text is the
// build setting KELVARA_SETTINGS_KEY. Locating the file in the installation
// folder is left to the caller. Depends on des.h and crc32.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// --- Values -----------------------------------------------------------------
struct Settings {
  std::int32_t brightness = 255;  // gamma ramp level, 255 = full brightness
  std::int32_t value2 = 1;        // value2..value7, value10, value11: kept, unused here
  std::int32_t value3 = 1;
  std::int32_t value4 = 100;
  std::int32_t value5 = 1;
  std::int32_t value6 = 100;
  std::int32_t value7 = 1;
  std::int32_t screenWidth = 800;  // wanted fullscreen mode
  std::int32_t screenHeight = 600;
  std::int32_t value10 = 1;
  std::int32_t value11 = 3;
};

bool operator==(const Settings& a, const Settings& b);

constexpr std::size_t kSettingsFieldCount = 11;

// One value of the file, in file order, with the range a writer accepts.
struct SettingsField {
  const char* name;
  std::int32_t Settings::*member;
  std::int32_t min;
  std::int32_t max;
};
const std::array<SettingsField, kSettingsFieldCount>& SettingsFields();
const SettingsField* FindSettingsField(const std::string& name);  // nullptr if unknown

// --- Key --------------------------------------------------------------------
using SettingsKey = std::array<std::uint8_t, 8>;

// The key text's characters (at most 8) followed by zero bytes.
SettingsKey MakeSettingsKey(const std::string& text);
// The key the program and its configuration tool share (build setting).
SettingsKey BuiltInSettingsKey();

// --- Cipher layer -----------------------------------------------------------
constexpr int kDecryptBadCount = -1;  // last byte not a text count 0..7
constexpr int kDecryptNoRoom = -2;    // out cannot hold the whole blocks

// Decrypts the whole 8-byte blocks of `in` (zero IV) into `out` and returns
// the text length: 8 * (blocks - 1) + the last byte. 0 when there is no whole
// block; a negative kDecrypt* value when the count byte is out of range or
// `capacity` is too small (nothing beyond `capacity` is ever written).
int DecryptCbc(const std::uint8_t* in, std::size_t count, std::uint8_t* out, std::size_t capacity,
               const SettingsKey& key);

// Pads the text's last partial block (or adds a block when it fills its blocks
// exactly), puts the count of text bytes of that block (0..7) in its last
// byte, and enciphers with a zero IV.
std::vector<std::uint8_t> EncryptCbc(const std::string& text, const SettingsKey& key);

// --- File layer -------------------------------------------------------------
// Reads, deciphers and checks a settings file. On failure returns false and,
// when `error` is given, a message naming the file and what is wrong. A file
// shorter than 12 bytes succeeds with an empty text.
bool ReadEncryptedFile(const std::string& file, std::string& text, std::string* error = nullptr,
                       const SettingsKey& key = BuiltInSettingsKey());

// Ciphertext followed by the CRC-32 of the text, least significant byte first.
std::vector<std::uint8_t> EncodeSettingsFile(const std::string& text, const SettingsKey& key);

// --- Text layer -------------------------------------------------------------
// Reads the field at `pos` (up to the next TAB or the end): leading white
// space, optional sign, decimal digits (none give 0; beyond 32 bits clamps),
// the rest ignored. Moves `pos` past the field and its TAB.
std::int32_t NextField(const std::string& text, std::size_t& pos);

// The eleven values as decimal numbers separated by TABs.
std::string FormatSettingsText(const Settings& settings);

// Parses a text: a field present but not a number reads 0; fields missing at
// the end of the text keep their defaults; more than eleven are ignored.
Settings ParseSettingsText(const std::string& text);

// --- Reading and writing ----------------------------------------------------
enum class SettingsSource {
  kFile,      // values came from the file
  kMissing,   // no such file: defaults
  kUnusable,  // present but unreadable, damaged or empty: defaults
};

struct SettingsReadResult {
  Settings settings;
  SettingsSource source = SettingsSource::kMissing;
  std::string reason;  // empty for kFile
};

// Starts from the defaults every time.
Settings ReadSettings(const std::string& file);
SettingsReadResult ReadSettingsExplained(const std::string& file,
                                         const SettingsKey& key = BuiltInSettingsKey());

// Writes a valid file and replaces `file` atomically (temporary file in the
// same folder, flushed to disk, renamed over it), so an interrupted write
// never leaves a damaged settings file. Keeps the old file's permissions.
bool WriteSettings(const std::string& file, const Settings& settings, std::string* error = nullptr,
                   const SettingsKey& key = BuiltInSettingsKey());

}  // namespace kv
