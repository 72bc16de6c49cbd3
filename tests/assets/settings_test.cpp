// Settings file: reading a file written elsewhere, the fallbacks to the
// defaults, bounds of the count byte, field parsing and the atomic writer.
#include "assets/settings.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "assets/crc32.h"
#include "assets/des.h"

namespace kv {
namespace {

// The tests pass this key explicitly wherever they encode or decode a file, so their results do
// not depend on the key set in the build. The bytes of kForeignFile were made under it and no
// longer decode if it changes.
const SettingsKey kProductKey = MakeSettingsKey("kpaxtho");

// The text 128 1 1 100 1 100 1 1024 768 1 3 (TAB-separated, 32 bytes, so the
// last block carries 0 text bytes) enciphered by an independent DES-CBC
// implementation under the product key, followed by its CRC.
const std::vector<std::uint8_t> kForeignFile = {
    0xa8, 0xd9, 0x36, 0x0f, 0x04, 0xf3, 0xcc, 0x08, 0xfe, 0x2e, 0xeb, 0x4f, 0x28, 0xac, 0x67,
    0xe8, 0x61, 0x7c, 0x2e, 0x42, 0x2b, 0xbb, 0x42, 0x31, 0xc9, 0x63, 0x0b, 0x64, 0xe5, 0x8b,
    0x66, 0x70, 0x6b, 0x85, 0xd2, 0x65, 0xaa, 0xd1, 0xf6, 0x7a, 0xba, 0xd3, 0x13, 0x82};

// Each test gets a fresh folder of its own, so files from one test cannot be seen by another and
// Entries can check the exact folder contents.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kv_settings_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Path(const std::string& name = "options.dat") const { return dir_ + "/" + name; }

  void Put(const std::vector<std::uint8_t>& bytes, const std::string& name = "options.dat") {
    // The stream is a temporary: it is closed at the end of the statement, so the bytes are on
    // file before a test reads them. Opening it truncates, so a second Put replaces the earlier
    // file.
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }

  // Blocks whose plain text is given exactly (padding and count byte included).
  static std::vector<std::uint8_t> RawFile(std::vector<std::uint8_t> plain, std::uint32_t crc) {
    // Enciphers in place and counts whole blocks by dividing by 8, so the plain text must be a
    // multiple of 8 bytes long; a remainder would stay in clear.
    const Des des(kProductKey.data());
    DesCbcEncrypt(des, DesBlock{}, plain.data(), plain.size() / 8);
    // The CRC follows the cipher blocks unenciphered, lowest byte first: 0x11223344 is stored as
    // 44 33 22 11.
    for (int i = 0; i < 4; ++i) plain.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return plain;
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir_.c_str());
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      // Leaves out the two entries that each directory has, so an empty folder gives an empty
      // list.
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    return names;
  }

  std::string dir_;
};

TEST_F(SettingsFileTest, MissingFileGivesDefaults) {
  const SettingsReadResult r = ReadSettingsExplained(Path(), kProductKey);
  EXPECT_EQ(r.source, SettingsSource::kMissing);
  EXPECT_NE(r.reason.find("no such file"), std::string::npos);
  // ReadSettings returns the settings without a source or reason, so a caller sees the defaults
  // and cannot tell that the file was missing.
  const Settings s = ReadSettings(Path());
  EXPECT_EQ(s.brightness, 255);
  EXPECT_EQ(s.screenWidth, 800);
  EXPECT_EQ(s.screenHeight, 600);
  EXPECT_EQ(s, Settings{});
  EXPECT_EQ(FormatSettingsText(s), "255\t1\t1\t100\t1\t100\t1\t800\t600\t1\t3");
}

TEST_F(SettingsFileTest, ReadsAFileWrittenElsewhere) {
  Put(kForeignFile);
  std::string text;
  ASSERT_TRUE(ReadEncryptedFile(Path(), text, nullptr, kProductKey));
  EXPECT_EQ(text, "128\t1\t1\t100\t1\t100\t1\t1024\t768\t1\t3");  // count byte 0
  const SettingsReadResult r = ReadSettingsExplained(Path(), kProductKey);
  EXPECT_EQ(r.source, SettingsSource::kFile);
  EXPECT_EQ(r.settings.brightness, 128);
  EXPECT_EQ(r.settings.screenWidth, 1024);
  EXPECT_EQ(r.settings.screenHeight, 768);
  EXPECT_EQ(r.settings.value11, 3);
  // Our writer produces the very same bytes.
  EXPECT_EQ(EncodeSettingsFile(text, kProductKey), kForeignFile);
}

TEST_F(SettingsFileTest, IgnoresPartialBlockBeforeTrailer) {
  std::vector<std::uint8_t> bytes = kForeignFile;
  // The file grows from 44 to 49 bytes. Without the 4-byte trailer 45 remain, which is five whole
  // blocks and 5 bytes over; those 5 are skipped and the CRC is still taken from the end.
  bytes.insert(bytes.end() - 4, {1, 2, 3, 4, 5});
  Put(bytes);
  EXPECT_EQ(ReadSettingsExplained(Path(), kProductKey).settings.screenWidth, 1024);
}

TEST_F(SettingsFileTest, UnusableFilesGiveDefaults) {
  // The checksum covers the seven text bytes, not the padding, the count byte or the cipher text.
  const std::uint32_t crc7 = Crc32(reinterpret_cast<const std::uint8_t*>("1234567"), 7);
  auto withCount = [&](std::uint8_t count) {
    // The last byte of the last block says how many of its bytes are text. The CRC is right for
    // the seven characters, so a refusal can come only from the count.
    return RawFile({'1', '2', '3', '4', '5', '6', '7', count}, crc7);
  };
  std::vector<std::uint8_t> badCrc = kForeignFile;
  // One flipped bit in the trailer leaves the cipher blocks intact, so the text still deciphers
  // and just the comparison of checksums fails.
  badCrc.back() ^= 0x01;
  // The eleven-byte case leaves 7 bytes after the trailer is taken off, one short of a block. The
  // counts 0xFF and 0x80 are -1 and -128 as signed bytes: a check against the upper bound alone
  // would let them through.
  struct Case {
    const char* label;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"checksum changed", badCrc, "checksum mismatch"},
      {"count byte 8", withCount(8), "count byte"},
      {"count byte 127", withCount(127), "count byte"},
      {"count byte -1", withCount(0xFF), "count byte"},
      {"count byte -128", withCount(0x80), "count byte"},
      {"too short for a block", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "no settings text"},
      {"empty", {}, "no settings text"},
      {"empty text", RawFile({0, 0, 0, 0, 0, 0, 0, 0}, 0), "no settings text"},
  };
  for (const Case& c : cases) {
    Put(c.bytes);
    const SettingsReadResult r = ReadSettingsExplained(Path(), kProductKey);
    EXPECT_EQ(r.source, SettingsSource::kUnusable) << c.label;
    EXPECT_EQ(r.settings, Settings{}) << c.label;
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.label << ": " << r.reason;
    // The reason names the file, so a message shown by itself still tells which one was refused.
    EXPECT_NE(r.reason.find(Path()), std::string::npos) << c.label;
  }
  // The same count byte in range reads the seven bytes.
  Put(withCount(7));
  std::string text;
  EXPECT_TRUE(ReadEncryptedFile(Path(), text, nullptr, kProductKey));
  EXPECT_EQ(text, "1234567");
}

TEST_F(SettingsFileTest, WrongKeyOrNonFileGivesDefaults) {
  Put(kForeignFile);
  // A wrong key has no result of its own: the deciphered bytes fail the checks, and the file is
  // reported like a damaged one.
  const SettingsReadResult wrong = ReadSettingsExplained(Path(), MakeSettingsKey("another"));
  EXPECT_EQ(wrong.source, SettingsSource::kUnusable);
  EXPECT_EQ(wrong.settings, Settings{});

  const SettingsReadResult folder = ReadSettingsExplained(dir_, kProductKey);
  EXPECT_EQ(folder.source, SettingsSource::kUnusable);
  EXPECT_NE(folder.reason.find("not a regular file"), std::string::npos);
}

TEST(SettingsCipherTest, DecryptNeverWritesPastCapacity) {
  // Sixteen characters fill two blocks exactly, so a third is added to carry the count byte.
  const std::vector<std::uint8_t> cipher = EncryptCbc("0123456789abcdef", kProductKey);  // 3 blocks
  std::vector<std::uint8_t> out(40, 0xAA);
  // Room for the 16 text bytes is not enough, as the output must hold the 24 deciphered bytes
  // including padding. The size is checked before anything is written, so the fill value 0xAA
  // survives.
  EXPECT_EQ(DecryptCbc(cipher.data(), cipher.size(), out.data(), 16, kProductKey), kDecryptNoRoom);
  EXPECT_EQ(out[0], 0xAA);
  // Seven bytes hold no whole block, which gives length 0 and not an error.
  EXPECT_EQ(DecryptCbc(cipher.data(), 7, out.data(), out.size(), kProductKey), 0);
  // A capacity of exactly 24 is accepted. The result is the text length, 16, and the byte just
  // after the capacity keeps its fill value.
  EXPECT_EQ(DecryptCbc(cipher.data(), cipher.size(), out.data(), 24, kProductKey), 16);
  EXPECT_EQ(out[24], 0xAA);
}

TEST(SettingsCipherTest, PaddingAlwaysLeavesRoomForTheCount) {
  for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 40u}) {
    const std::string text(length, 'x');
    const std::vector<std::uint8_t> cipher = EncryptCbc(text, kProductKey);
    // Length 7 still fits one block beside its count byte, while length 8 needs two: (8 / 8 + 1) *
    // 8 = 16.
    EXPECT_EQ(cipher.size(), (length / 8 + 1) * 8) << length;
    std::vector<std::uint8_t> plain(cipher.size());
    ASSERT_EQ(DecryptCbc(cipher.data(), cipher.size(), plain.data(), plain.size(), kProductKey),
              static_cast<int>(length));
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + static_cast<long>(length)), text);
  }
}

TEST(SettingsTextTest, NextFieldRules) {
  // Leading white space is skipped and reading stops at the first character that is no digit. A
  // field without a leading number reads 0, and values beyond 32 bits are clamped to the nearest
  // limit instead of wrapping.
  struct Case {
    const char* field;
    std::int32_t value;
  } cases[] = {
      {"42", 42},
      {"  \n 12abc", 12},
      {"-5", -5},
      {"+7", 7},
      {"x9", 0},
      {"", 0},
      {"- 3", 0},
      {"3\r\n", 3},
      {"2147483647", INT32_MAX},
      {"99999999999999999999", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-99999999999", INT32_MIN},
  };
  for (const Case& c : cases) {
    // The second field shows whether pos was moved past the whole first one, including the unread
    // rest such as the "abc" in "12abc".
    const std::string text = std::string(c.field) + "\t5";
    std::size_t pos = 0;
    EXPECT_EQ(NextField(text, pos), c.value) << '"' << c.field << '"';
    EXPECT_EQ(NextField(text, pos), 5) << "position did not move past the TAB";
    // The last field has no TAB after it, so pos stops at the end of the text.
    EXPECT_EQ(pos, text.size());
  }
}

TEST(SettingsTextTest, ShortLongAndEmptyFieldTexts) {
  const Settings shortText = ParseSettingsText("10\t2");
  EXPECT_EQ(shortText.brightness, 10);
  EXPECT_EQ(shortText.value2, 2);
  EXPECT_EQ(shortText.screenWidth, 800);  // absent fields keep the defaults

  const Settings emptyField = ParseSettingsText("10\t\t3");
  EXPECT_EQ(emptyField.value2, 0);  // a present field that is no number reads 0
  EXPECT_EQ(emptyField.value3, 3);

  // Thirteen fields are given and eleven are known; the surplus is ignored without shifting the
  // others.
  const Settings longText = ParseSettingsText("1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\n");
  EXPECT_EQ(longText.value11, 11);
}

TEST_F(SettingsFileTest, WriterRoundTripsAndReplacesAtomically) {
  Settings s;
  s.brightness = 128;
  s.screenWidth = 1024;
  s.screenHeight = 768;
  s.value4 = -17;
  std::string why;
  ASSERT_TRUE(WriteSettings(Path(), s, &why, kProductKey)) << why;
  EXPECT_EQ(ReadSettingsExplained(Path(), kProductKey).settings, s);

  // Replacing a file creates a new one, which would not carry over the old mode by itself. The
  // mode is set by hand here so that the second write has something to preserve.
  ASSERT_EQ(::chmod(Path().c_str(), 0600), 0);
  s.brightness = 7;
  ASSERT_TRUE(WriteSettings(Path(), s, &why, kProductKey)) << why;
  struct stat st;
  ASSERT_EQ(::stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // permissions kept
  EXPECT_EQ(ReadSettingsExplained(Path(), kProductKey).settings.brightness, 7);
  EXPECT_EQ(Entries(), std::vector<std::string>{"options.dat"});  // no temporary left behind

  // The temporary file is made in the target's own folder, so a missing folder already fails
  // there.
  EXPECT_FALSE(WriteSettings(dir_ + "/no/such/folder/options.dat", s, &why, kProductKey));
  EXPECT_NE(why.find("temporary"), std::string::npos) << why;
  EXPECT_FALSE(WriteSettings(dir_, s, &why, kProductKey));
  EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
}

TEST(SettingsKeyTest, KeyComesFromTheBuildSetting) {
  EXPECT_EQ(BuiltInSettingsKey(), MakeSettingsKey(KELVARA_SETTINGS_KEY));
  const SettingsKey k = MakeSettingsKey("kpaxtho");
  // Seven characters fill bytes 0 to 6, and the eighth byte of the key stays 0.
  EXPECT_EQ(k[6], 'o');
  EXPECT_EQ(k[7], 0);
}

}  // namespace
}  // namespace kv
