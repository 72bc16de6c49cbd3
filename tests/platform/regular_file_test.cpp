// Opening files without blocking: FIFOs, folders and devices are refused at once by name,
// regular files read whole, sizes over the cap are refused before anything is read.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace kv {
namespace {

// Tries the file helpers on real directory entries, made afresh for each test. SetUp creates a
// FIFO, a folder, a link to /dev/zero and a ten-byte file, and TearDown removes them; the process
// id in the folder name keeps parallel runs apart. Refusals are compared with the exact reason
// text, so a change of wording breaks these tests.
struct SpecialFiles : ::testing::Test {
  std::string dir = std::string(KELVARA_BUILD_DIR) + "/regular_file_test_" +
                    std::to_string(::getpid());
  void SetUp() override {
    ::mkdir(dir.c_str(), 0755);
    // A fatal failure here makes gtest skip the test body, while TearDown still runs.
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0644), 0);
    ::mkdir((dir + "/folder").c_str(), 0755);
    // The check has to judge the link's target: a read of /dev/zero would never reach an end.
    ASSERT_EQ(::symlink("/dev/zero", (dir + "/zero").c_str()), 0);
    std::ofstream(dir + "/plain", std::ios::binary) << "0123456789";
  }
  void TearDown() override {
    for (const char* name : {"fifo", "zero", "plain"}) std::remove((dir + "/" + name).c_str());
    ::rmdir((dir + "/folder").c_str());
    ::rmdir(dir.c_str());
  }
};

TEST_F(SpecialFiles, AreRefusedAtOnceByName) {
  for (const char* name : {"fifo", "folder", "zero"}) {
    const std::string path = dir + "/" + name;
    std::vector<std::uint8_t> bytes;
    std::string text, why, whyText;
    // Starts as true so the call has to clear it: a refused entry does exist.
    bool missing = true;
    // A FIFO without a writer would block a plain open() here for good.
    EXPECT_FALSE(ReadRegularFile(path, 1 << 30, &bytes, &missing, &why)) << name;
    EXPECT_EQ(why, path + ": not a regular file");
    EXPECT_FALSE(missing) << name;
    // The string overload must give the same verdict, and has to accept a null missing pointer.
    EXPECT_FALSE(ReadRegularFile(path, 1 << 30, &text, nullptr, &whyText)) << name;
    EXPECT_EQ(whyText, why);
    EXPECT_FALSE(RegularFileOpens(path)) << name;
  }
}

TEST_F(SpecialFiles, RegularFilesReadWholeAndMissingOnesSaySo) {
  std::string text, why;
  bool missing = true;
  // The cap is inclusive: ten bytes pass a cap of 10 and fail a cap of 9 below.
  ASSERT_TRUE(ReadRegularFile(dir + "/plain", 10, &text, &missing, &why)) << why;
  EXPECT_EQ(text, "0123456789");
  EXPECT_FALSE(missing);
  EXPECT_TRUE(RegularFileOpens(dir + "/plain"));

  EXPECT_FALSE(ReadRegularFile(dir + "/plain", 9, &text, &missing, &why));
  EXPECT_EQ(why, dir + "/plain: the file is 10 bytes, more than 9");

  EXPECT_FALSE(ReadRegularFile(dir + "/absent", 9, &text, &missing, &why));
  EXPECT_TRUE(missing);
  EXPECT_EQ(why, dir + "/absent: cannot open: No such file or directory");
}

TEST_F(SpecialFiles, TheDescriptorIsLeftBlockingForItsReader) {
  RegularFile file;
  ASSERT_TRUE(file.Open(dir + "/plain", nullptr, nullptr));
  EXPECT_EQ(file.size(), 10u);
  // O_NONBLOCK stays on a descriptor until it is cleared, so a flag used for opening would
  // otherwise reach the reader.
  EXPECT_EQ(::fcntl(file.fd(), F_GETFL) & O_NONBLOCK, 0);
}

}  // namespace
}  // namespace kv
