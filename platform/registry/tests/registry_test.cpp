#include "vzk/registry/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>
#include <cstring>
#include <string>

#include "tsl/locks.h"
#include "tsl/status.h"

namespace {

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(1);
    char templ[] = "/tmp/vzkreg_XXXXXX";
    dir_ = mkdtemp(templ);
    setenv("VZK_REGISTRY_SYSTEM", (dir_ + "/deep/sys.cfg").c_str(), 1);
    setenv("VZK_REGISTRY_USER", (dir_ + "/user.cfg").c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

constexpr long HKLM = VZKREG_HKEY_LOCAL_MACHINE;
constexpr long HKCU = VZKREG_HKEY_CURRENT_USER;

TEST_F(Registry, ValuesKeepTheirTypeAndBytesPerHive) {
  ASSERT_EQ(VZKREG_SetString(HKLM, "SYSTEM\\CurrentControlSet\\Services\\My Svc", "ImagePath", "/opt/x/bin/p"), 0);
  ASSERT_EQ(VZKREG_SetDword(HKLM, "SYSTEM/CurrentControlSet/Services/My Svc", "Start", -7), 0);
  const unsigned char bin[] = {0, 1, 2, 255};
  ASSERT_EQ(VZKREG_SetValue(HKCU, "Software\\X", "Blob", VZKREG_BINARY, bin, 4), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/deep/sys.cfg"));

  std::string s;
  long v = 0;
  EXPECT_EQ(VZKREG_GetString(HKLM, "system\\currentcontrolset\\services\\my svc\\", "imagepath", &s), 0);
  EXPECT_EQ(s, "/opt/x/bin/p");
  EXPECT_EQ(VZKREG_GetDword(HKLM, "SYSTEM\\CurrentControlSet\\Services\\My Svc", "Start", &v), 0);
  EXPECT_EQ(v, -7);
  unsigned char out[8] = {};
  long type = 0, len = 0;
  EXPECT_EQ(VZKREG_QueryValue(HKCU, "Software\\X", "Blob", &type, out, sizeof out, &len), 0);
  EXPECT_EQ(type, VZKREG_BINARY);
  EXPECT_EQ(len, 4);
  EXPECT_EQ(std::memcmp(out, bin, 4), 0);
  EXPECT_EQ(VZKREG_QueryValue(HKCU, "Software\\X", "Blob", &type, out, 2, &len), VZKREG_MORE_DATA);
  EXPECT_EQ(len, 4);
  // The hives are separate files.
  EXPECT_EQ(VZKREG_KeyExists(HKCU, "SYSTEM\\CurrentControlSet"), 0);
  EXPECT_EQ(VZKREG_GetString(HKLM, "Software\\X", "Blob", &s), VZKREG_NO_KEY);
}

TEST_F(Registry, MissingKeysAndValuesAreToldApartAndDeletesAreRecursive) {
  const char* key = "SYSTEM\\CurrentControlSet\\Services\\A";
  std::string s;
  EXPECT_EQ(VZKREG_GetString(HKLM, key, "ImagePath", &s), VZKREG_NO_KEY);  // no hive file yet
  ASSERT_EQ(VZKREG_CreateKey(HKLM, key), 0);
  EXPECT_EQ(VZKREG_KeyExists(HKLM, key), 1);
  EXPECT_EQ(VZKREG_GetString(HKLM, key, "ImagePath", &s), VZKREG_NO_VALUE);
  ASSERT_EQ(VZKREG_SetString(HKLM, std::string(key).append("\\Sub").c_str(), "V", "x"), 0);
  ASSERT_EQ(VZKREG_SetString(HKLM, key, "ImagePath", "p"), 0);
  EXPECT_EQ(VZKREG_DeleteValue(HKLM, key, "ImagePath"), 0);
  EXPECT_EQ(VZKREG_DeleteValue(HKLM, key, "ImagePath"), VZKREG_NO_VALUE);
  EXPECT_EQ(VZKREG_DeleteKey(HKLM, key), 0);
  EXPECT_EQ(VZKREG_KeyExists(HKLM, std::string(key).append("\\Sub").c_str()), 0);
  EXPECT_EQ(VZKREG_DeleteKey(HKLM, key), VZKREG_NO_KEY);
  EXPECT_EQ(VZKREG_KeyExists(HKLM, "SYSTEM\\CurrentControlSet\\Services"), 1);
  // A value name cannot hold a separator; an unknown hive is refused.
  EXPECT_EQ(VZKREG_SetString(HKLM, key, "a\\b", "x"), VZKREG_ERROR);
  EXPECT_EQ(VZKREG_SetString(99, key, "a", "x"), VZKREG_ERROR);
  EXPECT_EQ(TSL_GetStatusCount(), 0);
}

TEST_F(Registry, TheCallersStatusEntriesComeBackAsTheyWere) {
  // A hive that cannot be opened makes the configuration layer push its own entries.
  const std::string blocker = dir_ + "/file";
  FILE* f = std::fopen(blocker.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  setenv("VZK_REGISTRY_SYSTEM", (blocker + "/sys.cfg").c_str(), 1);
  TSL_PushStatus(11, -1, 0, "older entry");
  TSL_STATUS numbered{};
  numbered.location = 22;
  numbered.rc = -3;
  numbered.errorNo = 1230020;
  std::strcpy(numbered.text, "text as it came");
  tsl::PushStatusEntry(numbered);
  EXPECT_NE(VZKREG_SetString(HKLM, "SYSTEM\\X", "V", "x"), 0);
  const auto entries = tsl::StatusEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].location, 22);
  EXPECT_EQ(entries[0].rc, -3);
  EXPECT_EQ(entries[0].errorNo, 1230020);
  EXPECT_STREQ(entries[0].text, "text as it came");
  EXPECT_EQ(entries[1].location, 11);
  EXPECT_STREQ(entries[1].text, "older entry");
}

}  // namespace

TEST_F(Registry, ClassesRootIsTheSystemHivesSoftwareClasses) {
  ASSERT_EQ(VZKREG_SetString(VZKREG_HKEY_CLASSES_ROOT, "CLSID\\{4711}", "Name", "control"), 0);
  std::string s;
  EXPECT_EQ(VZKREG_GetString(HKLM, "SOFTWARE\\Classes\\CLSID\\{4711}", "Name", &s), 0);
  EXPECT_EQ(s, "control");
  EXPECT_EQ(VZKREG_KeyExists(VZKREG_HKEY_CLASSES_ROOT, "CLSID"), 1);
  EXPECT_EQ(VZKREG_HivePath(VZKREG_HKEY_CLASSES_ROOT), VZKREG_HivePath(HKLM));
}

TEST_F(Registry, LoadedHivesAppearUnderUsersUntilUnloaded) {
  constexpr long HKU = VZKREG_HKEY_USERS;
  const std::string home = dir_ + "/home/u7";
  std::filesystem::create_directories(home);
  const std::string file = VZKREG_UserHivePath(home + "/");
  EXPECT_EQ(file, home + "/.vzk/registry-user.cfg");
  EXPECT_EQ(VZKREG_KeyExists(HKU, "S-1-22-1-7"), 0);
  EXPECT_EQ(VZKREG_SetString(HKU, "S-1-22-1-7\\Software\\X", "V", "y"), VZKREG_ERROR);

  // The layer makes the hive's folder and file for their owner.
  ASSERT_EQ(VZKREG_LoadHive("S-1-22-1-7", file.c_str(), 4321, 4322), 0);
  EXPECT_EQ(VZKREG_LoadHive("s-1-22-1-7", file.c_str(), 4321, 4322), 0);
  EXPECT_EQ(VZKREG_LoadHive("S-1-22-1-7", (dir_ + "/other.cfg").c_str(), -1, -1), VZKREG_ERROR);
  EXPECT_EQ(VZKREG_KeyExists(HKU, "S-1-22-1-7"), 1);
  EXPECT_FALSE(std::filesystem::exists(file));  // nothing written yet
  ASSERT_EQ(VZKREG_SetString(HKU, "S-1-22-1-7\\Software\\X", "V", "y"), 0);
  for (const std::string& p : {home + "/.vzk", file}) {
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0) << p;
    EXPECT_EQ(st.st_uid, 4321u) << p;
    EXPECT_EQ(st.st_gid, 4322u) << p;
  }
  std::string s;
  EXPECT_EQ(VZKREG_GetString(HKU, "s-1-22-1-7/software/x", "v", &s), 0);
  EXPECT_EQ(s, "y");
  // The same file is that user's HKEY_CURRENT_USER.
  setenv("VZK_REGISTRY_USER", file.c_str(), 1);
  EXPECT_EQ(VZKREG_GetString(HKCU, "Software\\X", "V", &s), 0);
  EXPECT_EQ(s, "y");
  // A hive's root holds no values and is not deleted.
  EXPECT_EQ(VZKREG_SetString(HKU, "S-1-22-1-7", "V", "y"), VZKREG_ERROR);
  EXPECT_EQ(VZKREG_DeleteKey(HKU, "S-1-22-1-7"), VZKREG_ERROR);
  EXPECT_EQ(VZKREG_CreateKey(HKU, "S-1-22-1-7"), 0);

  EXPECT_EQ(VZKREG_UnloadHive("S-1-22-1-7"), 0);
  EXPECT_EQ(VZKREG_UnloadHive("S-1-22-1-7"), VZKREG_NO_KEY);
  EXPECT_EQ(VZKREG_KeyExists(HKU, "S-1-22-1-7"), 0);
  EXPECT_EQ(VZKREG_GetString(HKU, "S-1-22-1-7\\Software\\X", "V", &s), VZKREG_NO_KEY);
  EXPECT_EQ(VZKREG_GetString(HKCU, "Software\\X", "V", &s), 0);  // the file stays
}

namespace {

TEST_F(Registry, EnumKeysListsSubkeysButNotValues) {
  std::vector<std::string> names;
  EXPECT_EQ(VZKREG_EnumKeys(HKCU, "Software\\P", &names), VZKREG_NO_KEY);
  ASSERT_EQ(VZKREG_SetString(HKCU, "Software\\P", "Default", "B"), 0);
  EXPECT_EQ(VZKREG_EnumKeys(HKCU, "Software\\P", &names), 0);
  EXPECT_TRUE(names.empty());
  // Enough names that the list outgrows its first buffer; the store keeps names upper-cased.
  std::vector<std::string> made;
  for (int i = 0; i < 120; ++i) {
    const std::string name = "Profile number " + std::to_string(1000 + i) + " with a long name";
    ASSERT_EQ(VZKREG_SetString(HKCU, ("Software\\P\\" + name).c_str(), "Host", "h"), 0);
    made.push_back("PROFILE NUMBER " + std::to_string(1000 + i) + " WITH A LONG NAME");
  }
  ASSERT_EQ(VZKREG_CreateKey(HKCU, "Software\\P\\Profile number 1000 with a long name\\Deeper"), 0);
  ASSERT_EQ(VZKREG_EnumKeys(HKCU, "software/p/", &names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, made);
  EXPECT_EQ(VZKREG_EnumKeys(HKCU, "Software\\P\\Profile number 1000 with a long name\\Host", &names), VZKREG_NO_KEY);
  EXPECT_EQ(VZKREG_EnumKeys(HKCU, "Software\\P", nullptr), VZKREG_ERROR);
}

}  // namespace
