// Which settings file is read and which is written: the user's file over the installed one,
// the installed one written only while its folder is writable.
#include "assets/settings_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace kv {
namespace {

class SettingsLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kv_settings_location_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    pack_ = root_ + "/pack";
    user_ = root_ + "/config/kelvara";
    ::mkdir(pack_.c_str(), 0755);
  }
  void TearDown() override {
    ::chmod(pack_.c_str(), 0755);
    std::system(("rm -rf '" + root_ + "'").c_str());
  }
  std::string root_, pack_, user_;
};

TEST_F(SettingsLocation, UserFileWinsOnceItExists) {
  const SettingsPaths paths = FindSettingsPaths(pack_, user_);
  EXPECT_EQ(paths.installed, pack_ + "/options.dat");
  EXPECT_EQ(paths.user, user_ + "/options.dat");
  EXPECT_EQ(paths.missingFolder, "");
  EXPECT_EQ(SettingsFileToRead(paths), pack_ + "/options.dat");
  EXPECT_EQ(SettingsFileToWrite(paths), pack_ + "/options.dat");  // the pack is writable

  ::mkdir((root_ + "/config").c_str(), 0755);
  ::mkdir(user_.c_str(), 0755);
  std::ofstream(user_ + "/options.dat") << "x";
  EXPECT_EQ(SettingsFileToRead(paths), user_ + "/options.dat");
  EXPECT_EQ(SettingsFileToWrite(paths), user_ + "/options.dat");  // written where it is read
}

TEST_F(SettingsLocation, ReadOnlyPackSendsChangesToTheUser) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any folder";
  ::chmod(pack_.c_str(), 0555);
  const SettingsPaths paths = FindSettingsPaths(pack_, user_);
  EXPECT_EQ(SettingsFileToRead(paths), pack_ + "/options.dat");
  EXPECT_EQ(SettingsFileToWrite(paths), user_ + "/options.dat");
}

TEST_F(SettingsLocation, MissingFolderAndNoRegistryValue) {
  const SettingsPaths missing = FindSettingsPaths(root_ + "/gone", user_);
  EXPECT_EQ(missing.missingFolder, root_ + "/gone");
  EXPECT_EQ(SettingsFileToWrite(missing), user_ + "/options.dat");  // never the missing folder

  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  for (const std::optional<std::string>& none : {std::optional<std::string>{},
                                                  std::optional<std::string>{""}}) {
    const SettingsPaths paths = FindSettingsPaths(none, "");
    EXPECT_EQ(paths.installed, std::string(cwd) + "/options.dat");  // the current folder
    EXPECT_EQ(paths.user, "");
    EXPECT_EQ(SettingsFileToRead(paths), paths.installed);
  }
  // A relative folder is taken from where the program started, as it is entered from there.
  EXPECT_EQ(FindSettingsPaths(std::string("rel"), "").installed,
            std::string(cwd) + "/rel/options.dat");
}

}  // namespace
}  // namespace kv
