#include "tsl/entity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

TEST(EntityWords, CommandIdsStatusWordsAndTypes) {
  struct {
    const char* text;
    long id;
    const char* rest;
  } commands[] = {{"attach obj", 140, "obj"}, {"frobnicate", 999, ""}, {"  SHUTDOWN now", 990, "now"},
                  {"getversion", 220, ""},  {"Release x y", 10, "x y"}, {"", 999, ""}};
  for (const auto& c : commands) {
    const char* rest = nullptr;
    EXPECT_EQ(TSL_ParseCommandID(c.text, &rest), c.id) << c.text;
    EXPECT_STREQ(rest, c.rest) << c.text;
  }
  const char* words[] = {"NEW", "CONTINUING", "RESET", "OPEN", "CLOSED", "HOLD",
                         "PENDING", "DISPATCHED", "COMPLETE", "PENDINGRETRY", "CANCELLED"};
  for (long code = 1; code <= 11; ++code) {
    char buf[32];
    ASSERT_EQ(TSL_ConvertStatusToText(code, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, words[code - 1]);
    EXPECT_EQ(TSL_ConvertTextToStatus(words[code - 1]), code);
  }
  char small[4];
  EXPECT_EQ(TSL_ConvertStatusToText(8, small, sizeof small), 0);
  EXPECT_STREQ(small, "DIS");
  EXPECT_EQ(TSL_ConvertStatusToText(12, small, sizeof small), -3);
  EXPECT_EQ(TSL_ConvertTextToStatus("pending"), 7);
  EXPECT_EQ(TSL_ConvertTextToStatus("nope"), -3);

  char word[16];
  EXPECT_EQ(TSL_EntTypeToStr(3, word), 0);
  EXPECT_STREQ(word, "MSSQLSERVER");
  long code = 0;
  EXPECT_EQ(TSL_StrToEntType("oracle", &code), 0);
  EXPECT_EQ(code, 2);
  TSL_ResetStatus(1);
  EXPECT_EQ(TSL_EntTypeToStr(5, word), -1);
  TSL_STATUS s;
  TSL_GetLastStatus(&s);
  EXPECT_EQ(s.location, 1150010);
}

TEST(EntityWords, VersionComparisons) {
  EXPECT_EQ(TSL_CompareVersionIDs("4.0", "10.0", 1), -1);
  EXPECT_EQ(TSL_CompareVersionIDs("4.0", "10.0", 0), 1);
  EXPECT_EQ(TSL_CompareVersionIDs("  11.5", "11.5", 0), 0);
  EXPECT_EQ(TSL_CompareVersionIDs("4", "10", 1), -1);
  EXPECT_EQ(TSL_CompareVersionIDs("40", "10", 1), 1);
  EXPECT_EQ(TSL_CompareVersionIDs(nullptr, "1", 0), -1);
  EXPECT_EQ(TSL_CompareProductVersion("2.00.08", "2.00.08"), 0);
}

class EntityDb : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    dir_ = fs::temp_directory_path() / ("tsl_entity_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    path_ = (dir_ / "entities.cfg").string();
    cfg_ = TSL_CfgOpen(path_.c_str(), 3);
    // A database that cannot be opened is a failure of its own, never a reason to skip.
    ASSERT_FALSE(TSL_CfgBadHandle(cfg_)) << "cannot open " << path_;
    const char qor[] = "ALPHA";
    TSL_CfgWrite(cfg_, "QOR_INFO", "QorName", T_STRING, sizeof qor, qor);
    TSL_CfgWrite(cfg_, "QOR_INFO", "QORNAME", T_STRING, sizeof qor, qor);
  }
  void TearDown() override {
    if (!TSL_CfgBadHandle(cfg_)) TSL_CfgClose(cfg_);
    fs::remove_all(dir_);
    TSL_ResetStatus(1);
  }
  long LastLocation() {
    TSL_STATUS s;
    TSL_GetLastStatus(&s);
    return s.location;
  }
  fs::path dir_;
  std::string path_;
  HCFG cfg_ = nullptr;
};

TEST_F(EntityDb, MaintainReadFormatAndDelete) {
  ASSERT_EQ(TSL_MaintainEntity(cfg_, "PROD", 70, "TYPE=ORACLE;CONNECTSTRING=PROD;KEEPALIVE=2 minutes"), 0);
  TSL_ENTITY e;
  ASSERT_EQ(TSL_GetEntityInfo(cfg_, "PROD", &e), 0);
  EXPECT_STREQ(e.name, "ALPHA.PROD");
  EXPECT_STREQ(e.qorName, "ALPHA");
  EXPECT_EQ(e.type, 2);
  EXPECT_STREQ(e.connectString, "PROD");
  EXPECT_EQ(e.keepAlive, 120);
  EXPECT_EQ(e.remote, 0);

  EXPECT_EQ(TSL_MaintainEntity(cfg_, "PROD", 70, "TYPE=ORACLE"), -1);
  EXPECT_EQ(LastLocation(), 1170100);
  EXPECT_EQ(TSL_MaintainEntity(cfg_, "PROD", 80, "TYP=SYBASE;CONNECTSTRING=srv/db;PUBLICUSER=scott/tiger"), 0);
  ASSERT_EQ(TSL_GetEntityInfo(cfg_, "ALPHA.PROD", &e), 0);
  EXPECT_EQ(e.type, 1);
  EXPECT_STREQ(e.attributes, "MS");  // a SYBASE connect string with "/" carries MS
  EXPECT_STREQ(e.publicUserId, "scott");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(e.publicPassword)), "tiger");
  EXPECT_EQ(TSL_MaintainEntity(cfg_, "PROD", 80, "CONNECTSTRING=plain"), 0);
  ASSERT_EQ(TSL_GetEntityInfo(cfg_, "PROD", &e), 0);
  EXPECT_STREQ(e.attributes, "");

  // Values in braces may hold the separators; inner pairs stay.
  EXPECT_EQ(TSL_MaintainEntity(cfg_, "PROD", 80,
                               "type=ORACLE;version={9.2};connect=\"h=a;p=1\";public={mon/pw;x};attr={A={1};B=2};"
                               "keepalive=60;local;"), 0);
  ASSERT_EQ(TSL_GetEntityInfo(cfg_, "PROD", &e), 0);
  EXPECT_STREQ(e.version, "9.2");
  EXPECT_STREQ(e.connectString, "h=a;p=1");
  EXPECT_STREQ(e.publicUserId, "mon");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(e.publicPassword), strnlen(reinterpret_cast<char*>(e.publicPassword), 32)), "pw;x");
  EXPECT_STREQ(e.attributes, "A={1};B=2");
  EXPECT_EQ(e.keepAlive, 60);
  // An empty value takes nothing of the options after it.
  EXPECT_EQ(TSL_MaintainEntity(cfg_, "PROD", 80, "keepalive=;remote;StdRule=;StdStore=1;"), 0);
  ASSERT_EQ(TSL_GetEntityInfo(cfg_, "PROD", &e), 0);
  EXPECT_EQ(e.keepAlive, 0);
  EXPECT_EQ(e.remote, 1);
  EXPECT_EQ(e.stdRule, 0);
  EXPECT_EQ(e.stdStore, 1);
  EXPECT_EQ(TSL_MaintainEntity(cfg_, "PROD", 80, "local;keepalive=60"), 0);
  EXPECT_EQ(TSL_MaintainEntity(cfg_, "PROD", 80, "TYPE=SYBASE;CONNECTSTRING=srv/db;PUBLICUSER=scott/tiger"), 0);

  // The stored password is scrambled.
  unsigned char raw[32] = {};
  ASSERT_EQ(TSL_CfgRead(cfg_, "ENTITIES/ALPHA.PROD", "PublicPassword", T_UCHAR, 32, nullptr, raw, nullptr), 32);
  EXPECT_NE(std::memcmp(raw, "tiger", 5), 0);

  EXPECT_EQ(TSL_MaintainEntity(cfg_, "X", 70, "TY=ORACLE"), -1);
  EXPECT_EQ(LastLocation(), 1170120);
  EXPECT_EQ(TSL_MaintainEntity(cfg_, "X", 70, "CONNECTSTRING=a"), -1);
  EXPECT_EQ(LastLocation(), 1170130);
  EXPECT_EQ(TSL_MaintainEntity(cfg_, "GHOST", 80, "TYPE=ORACLE"), -1);
  EXPECT_EQ(LastLocation(), 1170100);

  char path[128] = "PROD";
  EXPECT_EQ(TSL_CheckEntityFormat(cfg_, path, sizeof path), static_cast<long>(std::strlen("ALPHA.SYBASE.ALPHA.PROD") + 1));
  EXPECT_STREQ(path, "ALPHA.SYBASE.ALPHA.PROD");
  char three[128] = "A.ORACLE.X";
  TSL_CheckEntityFormat(cfg_, three, sizeof three);
  EXPECT_STREQ(three, "A.ORACLE.A.X");
  char four[128] = "W.X.Y.Z";
  EXPECT_EQ(TSL_CheckEntityFormat(cfg_, four, sizeof four), 8);
  EXPECT_STREQ(four, "W.X.Y.Z");

  EXPECT_EQ(TSL_MaintainEntity(cfg_, "PROD", 90, ""), 0);
  EXPECT_EQ(TSL_GetEntityInfo(cfg_, "PROD", &e), -1);
  EXPECT_EQ(LastLocation(), 1120005);
  EXPECT_EQ(TSL_MaintainEntity(cfg_, "PROD", 90, ""), 0);  // already gone: success
}

TEST_F(EntityDb, RequiredEntriesAndKeepAliveFromRules) {
  int32_t type = 6;
  TSL_CfgWrite(cfg_, "ENTITIES/ALPHA.HOST", "Type", T_LONG, 4, &type);
  TSL_ENTITY e;
  EXPECT_EQ(TSL_GetEntityInfo(cfg_, "HOST", &e), -1);
  EXPECT_EQ(LastLocation(), 1120020);  // no connect string
  const char cs[] = "localhost";
  TSL_CfgWrite(cfg_, "ENTITIES/ALPHA.HOST", "ConnectString", T_STRING, sizeof cs, cs);
  ASSERT_EQ(TSL_GetEntityInfo(cfg_, "HOST", &e), 0);
  EXPECT_EQ(e.keepAlive, 0);
  TSL_CfgWrite(cfg_, "ENTITIES/ALPHA.HOST/RULES", "CPU", T_KEY, 0, nullptr);
  ASSERT_EQ(TSL_GetEntityInfo(cfg_, "HOST", &e), 0);
  EXPECT_EQ(e.keepAlive, 120);

  TSL_CfgWrite(cfg_, "ENTITIES/ALPHA.NOTYPE", "ConnectString", T_STRING, sizeof cs, cs);
  EXPECT_EQ(TSL_GetEntityInfo(cfg_, "NOTYPE", &e), -1);
  EXPECT_EQ(LastLocation(), 1120010);
}

TEST_F(EntityDb, ProductVersions) {
  TSL_CfgClose(cfg_);
  cfg_ = nullptr;
  std::string file = (dir_ / "versions.cfg").string();
  EXPECT_EQ(TSL_WriteProductVersion(file.c_str(), "Monitor", "2.00.08"), 0);
  char buf[32];
  EXPECT_EQ(TSL_GetProductVersion(file.c_str(), "monitor", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "2.00.08");
  EXPECT_EQ(TSL_GetProductVersion(file.c_str(), "Other", buf, sizeof buf), -6);
  EXPECT_EQ(TSL_GetProductVersion("", "x", buf, sizeof buf), -1);
  EXPECT_EQ(TSL_GetProductVersion(file.c_str(), "", buf, sizeof buf), -2);
  EXPECT_EQ(TSL_GetProductVersion(file.c_str(), "x", nullptr, 4), -3);
  EXPECT_EQ(TSL_GetProductVersion(file.c_str(), "x", buf, 0), -4);
  EXPECT_EQ(TSL_WriteProductVersion(file.c_str(), "Monitor", ""), -3);
  EXPECT_EQ(TSL_DeleteProduct(file.c_str(), "Monitor"), 0);
  EXPECT_EQ(TSL_DeleteProduct(file.c_str(), "Monitor"), -6);
}

}  // namespace
