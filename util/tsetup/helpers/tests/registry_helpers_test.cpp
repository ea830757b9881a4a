// Subkey lists, deletion and copies of keys in the registry layer's hives (private files of
// the test).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "helpers_fixture.h"
#include "vzk/registry/registry.h"

namespace {

using namespace helpers_test;

struct FreeC {
  void operator()(void* p) const { std::free(p); }
};

TEST(TsetupRegistry, KeyListsHoldEveryNameAndAnEmptyListIsOneZero) {
  PrivateHives hives;
  std::vector<std::string> want;
  for (int i = 0; i < 300; ++i) {
    char name[21];
    // The layer keeps key names in capitals.
    std::snprintf(name, sizeof name, "SUBKEY%014d", i);
    want.push_back(name);
    ASSERT_EQ(VZKREG_CreateKey(VZKREG_HKEY_LOCAL_MACHINE, ("SOFTWARE\\Many\\" + want.back()).c_str()), VZKREG_OK);
  }
  ASSERT_EQ(VZKREG_CreateKey(VZKREG_HKEY_LOCAL_MACHINE, "SOFTWARE\\Empty"), VZKREG_OK);
  ASSERT_EQ(VZKREG_SetString(VZKREG_HKEY_LOCAL_MACHINE, "SOFTWARE\\Empty", "AValue", "not a key"), VZKREG_OK);

  std::unique_ptr<char, FreeC> many(TWIN_getRegKeyListAsArray(TWIN_HKEY_LOCAL_MACHINE, "SOFTWARE\\Many"));
  ASSERT_TRUE(many) << Texts(TakeStatus());
  std::vector<std::string> got = Names(many.get());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);

  std::unique_ptr<char, FreeC> none(TWIN_getRegKeyListAsArray(TWIN_HKEY_LOCAL_MACHINE, "SOFTWARE\\Empty"));
  ASSERT_TRUE(none);
  EXPECT_EQ(none.get()[0], '\0');

  struct Bad {
    long root;
    const char* path;
    long location;
  };
  for (const Bad& b : std::vector<Bad>{{TWIN_HKEY_LOCAL_MACHINE, nullptr, 26048050},
                                       {TWIN_HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing", 26048100},
                                       {7, "SOFTWARE", 26048100}}) {
    TSL_ResetStatus(0);
    EXPECT_EQ(TWIN_getRegKeyListAsArray(b.root, b.path), nullptr);
    const std::vector<Status> s = TakeStatus();
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[0].location, b.location) << Texts(s);
  }
}

TEST(TsetupRegistry, DeleteTakesTheKeyWithEverythingBelowIt) {
  PrivateHives hives;
  const long hklm = VZKREG_HKEY_LOCAL_MACHINE;
  ASSERT_EQ(VZKREG_SetString(hklm, "SOFTWARE\\Tree\\A\\B\\C", "v", "1"), VZKREG_OK);
  ASSERT_EQ(VZKREG_SetString(hklm, "SOFTWARE\\Tree\\D", "v", "2"), VZKREG_OK);
  ASSERT_EQ(VZKREG_CreateKey(hklm, "SOFTWARE\\Keep"), VZKREG_OK);
  EXPECT_EQ(TWIN_deleteRegKey(TWIN_HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree"), 0);
  EXPECT_EQ(VZKREG_KeyExists(hklm, "SOFTWARE\\Tree"), 0);
  EXPECT_EQ(VZKREG_KeyExists(hklm, "SOFTWARE\\Keep"), 1);
  EXPECT_EQ(TWIN_deleteRegKey(TWIN_HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree"), -1);
  EXPECT_EQ(TWIN_deleteRegKey(9, "SOFTWARE\\Keep"), -1);
  EXPECT_EQ(VZKREG_KeyExists(hklm, "SOFTWARE\\Keep"), 1);
}

TEST(TsetupRegistry, CopyBetweenHivesKeepsValuesAndSubkeysAndLeavesNoFile) {
  PrivateHives hives;
  testkit::TempDir tmp("tsetup_copytmp");
  setenv("TMPDIR", tmp.path().c_str(), 1);
  const long hklm = VZKREG_HKEY_LOCAL_MACHINE, hkcu = VZKREG_HKEY_CURRENT_USER;
  const unsigned char blob[] = {0, 1, 2, 0xFF, 0};
  ASSERT_EQ(VZKREG_SetString(hklm, "SOFTWARE\\Src", "Text", "line one\nline two"), VZKREG_OK);
  ASSERT_EQ(VZKREG_SetDword(hklm, "SOFTWARE\\Src", "Number", -7), VZKREG_OK);
  ASSERT_EQ(VZKREG_SetValue(hklm, "SOFTWARE\\Src\\Inner\\Deep", "Bytes", VZKREG_BINARY, blob, sizeof blob), VZKREG_OK);
  ASSERT_EQ(VZKREG_CreateKey(hklm, "SOFTWARE\\Src\\EmptyChild"), VZKREG_OK);

  ASSERT_EQ(TWIN_copyRegKey(TWIN_HKEY_LOCAL_MACHINE, "SOFTWARE\\Src", TWIN_HKEY_CURRENT_USER, "Copied\\Here"), 0);
  std::string text;
  long number = 0, type = 0, length = 0;
  unsigned char got[16] = {};
  EXPECT_EQ(VZKREG_GetString(hkcu, "Copied\\Here", "Text", &text), VZKREG_OK);
  EXPECT_EQ(text, "line one\nline two");
  EXPECT_EQ(VZKREG_GetDword(hkcu, "Copied\\Here", "Number", &number), VZKREG_OK);
  EXPECT_EQ(number, -7);
  EXPECT_EQ(VZKREG_QueryValue(hkcu, "Copied\\Here\\Inner\\Deep", "Bytes", &type, got, sizeof got, &length), VZKREG_OK);
  EXPECT_EQ(type, VZKREG_BINARY);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), static_cast<size_t>(length)),
            std::string(reinterpret_cast<const char*>(blob), sizeof blob));
  EXPECT_EQ(VZKREG_KeyExists(hkcu, "Copied\\Here\\EmptyChild"), 1);
  // The source is as it was.
  EXPECT_EQ(VZKREG_GetString(hklm, "SOFTWARE\\Src", "Text", &text), VZKREG_OK);

  // A missing source copies nothing; no temporary file or folder stays behind either way.
  EXPECT_EQ(TWIN_copyRegKey(TWIN_HKEY_LOCAL_MACHINE, "SOFTWARE\\NoSuch", TWIN_HKEY_CURRENT_USER, "Other"), -1);
  EXPECT_EQ(VZKREG_KeyExists(hkcu, "Other"), 0);
  EXPECT_EQ(TWIN_copyRegKey(8, "SOFTWARE\\Src", TWIN_HKEY_CURRENT_USER, "Other"), -1);
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  unsetenv("TMPDIR");
}

}  // namespace
