// The user helpers over accounts that the test makes with useradd, groupadd and gpasswd,
// compared with id and getent; user hives; event sources and a real rsyslogd.
#include "twin/twin.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/host_accounts.h"
#include "testkit/rsyslogd.h"
#include "tsl/locks.h"
#include "tsl/status.h"
#include "twin/netapi_binding.h"
#include "vzk/netapi/netapi.h"
#include "vzk/registry/registry.h"

namespace {

// True when some entry of the status stack holds text.
bool HasStatus(const std::string& text) {
  for (const TSL_STATUS& e : tsl::StatusEntries())
    if (std::strstr(e.text, text.c_str()) != nullptr) return true;
  return false;
}

std::string StatusDump() {
  std::string out;
  for (const TSL_STATUS& e : tsl::StatusEntries()) out += std::to_string(e.location) + " " + e.text + "\n";
  return out;
}

struct Freer {
  void operator()(void* p) const { std::free(p); }
};
using Text = std::unique_ptr<char, Freer>;
using Wide = std::unique_ptr<wchar_t, Freer>;

std::string Str(const Text& t) { return t ? std::string(t.get()) : std::string("(null)"); }
std::string Str(const Wide& w) {
  if (!w) return "(null)";
  Text t(TUNI_wcstombs(w.get()));
  return Str(t);
}
Wide W(const std::string& s) { return Wide(TUNI_mbstowcs(s.c_str())); }

std::string Out(std::vector<std::string> args) {
  std::string out = testkit::RunProgram(args).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class Twin : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(1);
    ASSERT_EQ(TWIN_init(), 0);
  }
  void TearDown() override { TWIN_shutDown(); }
};

TEST_F(Twin, TheBindingsSlotsAreStubsUntilBound) {
  ASSERT_EQ(TWIN_shutDown(), 0);
  EXPECT_EQ(TDLL_isNetApiBound(), 0);
  const TDLL_NETAPI& t = TDLL_netApi();
  std::vector<std::string> groups;
  std::string a, b;
  VZKNET_USER_INFO info;
  std::vector<VZKNET_DISPLAY_ENTRY> rows;
  void* buf = nullptr;
  struct Slot {
    const char* name;
    long rc;
  } slots[] = {
      {"NetUserAdd", t.NetUserAdd("", "u", "p")},
      {"NetLocalGroupAddMembers", t.NetLocalGroupAddMembers("", "g", "u")},
      {"NetUserGetLocalGroups", t.NetUserGetLocalGroups("", "root", &groups)},
      {"NetApiBufferFree", t.NetApiBufferFree(nullptr)},
      {"NetUserGetInfo", t.NetUserGetInfo("", "root", &info)},
      {"NetGetDCName", t.NetGetDCName("", "D", &a)},
      {"NetWkstaUserGetInfo", t.NetWkstaUserGetInfo(&a, &b)},
      {"NetUserGetGroups", t.NetUserGetGroups("", "root", &groups)},
      {"NetApiBufferAllocate", t.NetApiBufferAllocate(8, &buf)},
      {"NetUserModalsGet", t.NetUserModalsGet("", &a, &b)},
      {"NetGetAnyDCName", t.NetGetAnyDCName("", "D", &a)},
      {"NetQueryDisplayInformation", t.NetQueryDisplayInformation("", 1, 0, 1, &rows)},
  };
  auto entries = tsl::StatusEntries();
  ASSERT_EQ(entries.size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(slots[i].rc, 1) << slots[i].name;
    // Newest first.
    const TSL_STATUS& e = entries[11 - i];
    EXPECT_EQ(std::string(e.text), std::string(slots[i].name) + "() called.  Function not found.");
    EXPECT_EQ(e.location, 0);
    EXPECT_EQ(e.rc, -1);
  }
  // Unbound, the helpers report what the stub said and answer no.
  TSL_ResetStatus(1);
  EXPECT_EQ(TWIN_doesUserExistA("root"), 0);
  EXPECT_TRUE(HasStatus("NetUserGetInfo() called.  Function not found.")) << StatusDump();

  // Bound: ten slots reach the network-user layer; the two that add accounts stay stubs.
  ASSERT_EQ(TWIN_init(), 0);
  ASSERT_EQ(TWIN_init(), 0);
  EXPECT_EQ(TDLL_isNetApiBound(), 1);
  TSL_ResetStatus(1);
  EXPECT_EQ(t.NetUserGetInfo(nullptr, "root", &info), VZKNET_OK);
  EXPECT_EQ(info.uid, 0);
  EXPECT_EQ(t.NetUserAdd("", "u", "p"), 1);
  EXPECT_EQ(t.NetLocalGroupAddMembers("", "g", "u"), 1);
  EXPECT_EQ(TSL_GetStatusCount(), 2);
  EXPECT_EQ(TWIN_isPlatformWindowsNT(), 1);
  EXPECT_EQ(TWIN_doesUserExistA("root"), 1);
}

TEST_F(Twin, WideTextsAreTheUtf8Texts) {
  const std::string text = "J\xC3\xBCrgen \xE2\x9C\x93 \xF0\x9D\x84\x9E";
  Wide w = W(text);
  ASSERT_TRUE(w);
  EXPECT_EQ(std::wcslen(w.get()), 10u);
  EXPECT_EQ(w.get()[1], L'\u00FC');
  EXPECT_EQ(static_cast<uint32_t>(w.get()[9]), 0x1D11Eu);
  EXPECT_EQ(Str(w), text);
  for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xFF"})
    EXPECT_EQ(TUNI_mbstowcs(bad), nullptr) << bad;
  const wchar_t surrogate[] = {0xD800, 0};
  EXPECT_EQ(TUNI_wcstombs(surrogate), nullptr);
  EXPECT_EQ(TUNI_mbstowcs(nullptr), nullptr);
  EXPECT_EQ(TUNI_wcstombs(nullptr), nullptr);
}

TEST_F(Twin, PartsOfUserNames) {
  struct Case {
    std::string name, userId, domain, computer;
  } cases[] = {
      {"CORP\\alice", "alice", "CORP", "\\\\CORP"},
      {"\\\\HOST7\\bob", "bob", "", "\\\\HOST7"},
      {"HOST7\\bob", "bob", "HOST7", "\\\\HOST7"},
      {"carol", "carol", "", ""},
      {"\\dave", "dave", "", "\\\\"},
      {"D\xC3\x9C\\\xC3\xA9ve", "\xC3\xA9ve", "D\xC3\x9C", "\\\\D\xC3\x9C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSL_ResetStatus(1);
    EXPECT_EQ(Str(Text(TWIN_getUserIdPortionOfUserNameA(c.name.c_str()))), c.userId);
    EXPECT_EQ(Str(Wide(TWIN_getUserIdPortionOfUserNameW(W(c.name).get()))), c.userId);
    Text domain(TWIN_getDomainPortionOfUserNameA(c.name.c_str()));
    EXPECT_EQ(Str(domain), c.domain.empty() ? "(null)" : c.domain);
    if (c.domain.empty()) {
      EXPECT_TRUE(HasStatus("Could not get domain portion of username " + c.name +
                            ", because no domain portion present."));
    }
    EXPECT_EQ(Str(Wide(TWIN_getComputerPortionOfUserNameW(W(c.name).get()))), c.computer);
  }
  TSL_ResetStatus(1);
  EXPECT_EQ(TWIN_getUserIdPortionOfUserNameA(nullptr), nullptr);
  EXPECT_EQ(TWIN_isDomainUserA(nullptr), 0);
  EXPECT_TRUE(HasStatus("Username is null."));
  EXPECT_EQ(TWIN_doesUserExistA("a\xFF"), 0);
  EXPECT_TRUE(HasStatus("Could not convert MBS to WCS; username = a"));
}

class TwinAccounts : public Twin {
 protected:
  void SetUp() override {
    Twin::SetUp();
    ASSERT_EQ(geteuid(), 0u) << "the account tests add accounts and need root";
    plain_ = testkit::HostAccounts::UniqueName("vzp");
    admin_ = testkit::HostAccounts::UniqueName("vza");
    admins_ = testkit::HostAccounts::UniqueName("vzs");
    domain_ = testkit::HostAccounts::UniqueName("VZD");
    realm_ = testkit::HostAccounts::UniqueName("vzr");
    ASSERT_TRUE(accounts_.AddGroup(admins_));
    ASSERT_TRUE(accounts_.AddUser(plain_));
    ASSERT_TRUE(accounts_.AddUser(admin_));
    ASSERT_TRUE(accounts_.AddToGroup(admin_, admins_));
    ASSERT_TRUE(accounts_.AddUser(domain_ + "\\dbob"));
    ASSERT_TRUE(accounts_.AddUser("dcarl@" + realm_));
    setenv("VZK_ADMIN_GROUPS", (admins_ + ", wheel").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VZK_ADMIN_GROUPS");
    Twin::TearDown();
  }
  testkit::HostAccounts accounts_;
  std::string plain_, admin_, admins_, domain_, realm_;
};

TEST_F(TwinAccounts, AccountsOfThisHostAndOfItsDomains) {
  const std::string host = VZKNET_HostName();
  struct Case {
    std::string name;
    int exists, domainUser;
    std::string idName;               // the account as id and getent know it
    std::string sidName, sidDomain;   // what its SID leads back to
  } cases[] = {
      {plain_, 1, 0, plain_, plain_, host},
      {host + "\\" + plain_, 1, 0, plain_, plain_, host},
      {"\\\\" + host + "\\" + admin_, 1, 0, admin_, admin_, host},
      {domain_ + "\\dbob", 1, 1, domain_ + "\\dbob", "dbob", domain_},
      {realm_ + "\\dcarl", 1, 1, "dcarl@" + realm_, "dcarl", realm_},
      {"dcarl@" + realm_, 1, 0, "dcarl@" + realm_, "dcarl", realm_},
      {domain_ + "\\" + plain_, 0, 1, "", "", ""},
      {testkit::HostAccounts::UniqueName("vzx"), 0, 0, "", "", ""},
      {"root", 1, 0, "root", "root", host},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSL_ResetStatus(1);
    EXPECT_EQ(TWIN_isDomainUserA(c.name.c_str()), c.domainUser);
    EXPECT_EQ(TWIN_doesUserExistA(c.name.c_str()), c.exists);
    EXPECT_EQ(TSL_GetStatusCount(), 0) << StatusDump();  // a missing account is no error
    Text sid(TWIN_getSidAsStringA(c.name.c_str()));
    if (!c.exists) {
      EXPECT_FALSE(sid);
      EXPECT_TRUE(HasStatus("Could not find user " + c.name + " in ProfileList in registry (no such account)."));
      continue;
    }
    const std::string uid = Out({"id", "-u", c.idName});
    EXPECT_EQ(Str(sid), "S-1-22-1-" + uid);
    EXPECT_EQ(TWIN_isRidInSid(sid.get(), std::stol(uid)), 1);
    // Administrators: uid 0 or a member of the groups of the setting, as id says.
    const std::string groups = " " + Out({"id", "-Gn", c.idName}) + " ";
    const bool admin = uid == "0" || groups.find(" " + admins_ + " ") != std::string::npos;
    EXPECT_EQ(TWIN_isAdminUserA(c.name.c_str()), admin ? 1 : 0) << groups;
    wchar_t* name = nullptr;
    wchar_t* domain = nullptr;
    ASSERT_EQ(TWIN_getNameAndDomainFromSidW(nullptr, sid.get(), &name, &domain), 0);
    Wide n(name), d(domain);
    EXPECT_EQ(Str(n), c.sidName);
    EXPECT_EQ(Str(d), c.sidDomain);
  }
  EXPECT_EQ(TWIN_isAdminUserA(admin_.c_str()), 1);
  EXPECT_EQ(TWIN_isAdminUserA(plain_.c_str()), 0);
  ASSERT_TRUE(accounts_.AddToGroup(domain_ + "\\dbob", admins_));
  EXPECT_EQ(TWIN_isAdminUserA((domain_ + "\\dbob").c_str()), 1);
  // Without the setting the groups are sudo and wheel.
  unsetenv("VZK_ADMIN_GROUPS");
  EXPECT_EQ(TWIN_isAdminUserA(admin_.c_str()), 0);

  // Domains and their controllers.
  EXPECT_EQ(TWIN_isDomainW(W(domain_).get()), 1);
  EXPECT_EQ(TWIN_isDomainW(W(realm_).get()), 1);
  TSL_ResetStatus(1);
  EXPECT_EQ(TWIN_isDomainW(W(domain_ + "NOT").get()), 0);
  EXPECT_EQ(TSL_GetStatusCount(), 0);
  EXPECT_EQ(Str(Wide(TWIN_getDomainControllerNameW(nullptr, W(domain_).get()))), "\\\\" + domain_);
  EXPECT_EQ(TWIN_getDomainControllerNameW(nullptr, W(domain_ + "NOT").get()), nullptr);
  EXPECT_TRUE(HasStatus("Domain " + domain_ + "NOT does not exist."));
}

TEST_F(TwinAccounts, AnotherComputersAccountsCannotBeLookedUp) {
  const std::string name = "\\\\another-computer-27\\" + plain_;
  EXPECT_EQ(TWIN_doesUserExistA(name.c_str()), 0);
  EXPECT_TRUE(HasStatus("Could not look up userid " + plain_ + " on target computer \\\\another-computer-27"))
      << StatusDump();
  EXPECT_EQ(TWIN_getSidAsStringA(name.c_str()), nullptr);
  EXPECT_TRUE(HasStatus("(an account of another computer)."));
}

TEST_F(TwinAccounts, TheCurrentUserGroupsSidsAndThisProcess) {
  EXPECT_EQ(Str(Text(TWIN_getCurrentUserNameA())), Out({"id", "-un"}));
  EXPECT_EQ(TWIN_isRunningAsLocalSystem(), 1);
  char* sid = nullptr;
  long size = 0;
  wchar_t* domain = nullptr;
  ASSERT_EQ(TWIN_getSidAndDomainFromNameW(nullptr, W(admins_).get(), &sid, &size, &domain), 0);
  Text s(sid);
  Wide d(domain);
  const std::string group = Out({"getent", "group", admins_});
  const std::string gid = group.substr(group.find(':', group.find(':') + 1) + 1);
  EXPECT_EQ(Str(s), "S-1-22-2-" + gid.substr(0, gid.find(':')));
  EXPECT_EQ(size, static_cast<long>(Str(s).size() + 1));
  EXPECT_EQ(Str(d), VZKNET_HostName());
  ASSERT_EQ(TWIN_getSidAndDomainFromNameW(nullptr, W(domain_ + "\\dbob").get(), &sid, &size, &domain), 0);
  Text s2(sid);
  Wide d2(domain);
  EXPECT_EQ(Str(s2), "S-1-22-1-" + Out({"id", "-u", domain_ + "\\dbob"}));
  EXPECT_EQ(Str(d2), domain_);
  struct Rid {
    const char* sid;
    long rid;
    int in;
  } rids[] = {{"S-1-22-1-1000", 1000, 1}, {"S-1-22-1-1000", 1, 1}, {"S-1-22-1-1000", 22, 0},
              {"S-1-5-32-544", 544, 1},   {"S-1-5-32-544", 32, 1}, {"not a sid", 1, 0}};
  for (const auto& r : rids) EXPECT_EQ(TWIN_isRidInSid(r.sid, r.rid), r.in) << r.sid << " " << r.rid;
  char cwd[4096] = {};
  ASSERT_EQ(TWIN_getCurrentDirectory(cwd, sizeof cwd), 0);
  EXPECT_EQ(std::string(cwd), std::filesystem::current_path().string());
  EXPECT_EQ(TWIN_getCurrentDirectory(cwd, 1), -1);
  EXPECT_EQ(TWIN__assertPrivilege("SeRestorePrivilege", 1), 1);
}

TEST_F(TwinAccounts, AUsersHiveIsLoadedTestedAndUnloaded) {
  const std::string sid = "S-1-22-1-" + Out({"id", "-u", plain_});
  const std::string home = Out({"getent", "passwd", plain_});
  const std::string homeDir = home.substr(0, home.rfind(':'));
  const std::string hive = homeDir.substr(homeDir.rfind(':') + 1) + "/.vzk/registry-user.cfg";
  EXPECT_EQ(TWIN_isUserProfileLoadedA(plain_.c_str()), 0);
  char* path = nullptr;
  long root = -1;
  ASSERT_EQ(TWIN_makeRegPathInUserProfile(plain_.c_str(), "Software\\Vzk\\Mail", &path, &root), 0);
  Text p(path);
  EXPECT_EQ(Str(p), sid + "\\Software\\Vzk\\Mail");
  EXPECT_EQ(root, TWIN_HKEY_USERS);
  EXPECT_EQ(TWIN_doesRegKeyExist(root, p.get()), 0);

  ASSERT_EQ(TWIN_loadUserProfileA(plain_.c_str()), 0) << StatusDump();
  EXPECT_EQ(TWIN_isUserProfileLoadedA(plain_.c_str()), 1);
  const long hkey = TWIN__getHkeyFromDefine(root);
  ASSERT_EQ(VZKREG_SetString(hkey, p.get(), "Profile", "ops"), 0);
  EXPECT_EQ(TWIN_doesRegKeyExist(root, p.get()), 1);
  EXPECT_EQ(TWIN_isRegKeyStringEqualTo(root, p.get(), "Profile", "ops"), 1);
  EXPECT_EQ(TWIN_isRegKeyStringEqualTo(root, p.get(), "Profile", "OPS"), 0);
  // The value lives in the user's own file, which stays the user's.
  struct stat st {};
  ASSERT_EQ(stat(hive.c_str(), &st), 0) << hive;
  EXPECT_EQ(std::to_string(st.st_uid), Out({"id", "-u", plain_}));

  ASSERT_EQ(TWIN_unloadUserProfileA(plain_.c_str()), 0);
  EXPECT_EQ(TWIN_isUserProfileLoadedA(plain_.c_str()), 0);
  EXPECT_EQ(TWIN_doesRegKeyExist(root, p.get()), 0);
  TSL_ResetStatus(1);
  EXPECT_EQ(TWIN_unloadUserProfileA(plain_.c_str()), -1);
  EXPECT_TRUE(HasStatus("Could not unload user profile " + sid + " from HKEY_USERS."));
  // Loaded again, the value is there.
  ASSERT_EQ(TWIN_loadUserProfileA(plain_.c_str()), 0);
  EXPECT_EQ(TWIN_isRegKeyStringEqualTo(root, p.get(), "Profile", "ops"), 1);
  ASSERT_EQ(TWIN_unloadUserProfileA(plain_.c_str()), 0);

  // A hive file that is a link (to a file of root's, say) is not loaded.
  const std::string adminHome = Out({"getent", "passwd", admin_});
  const std::string adminDir = adminHome.substr(0, adminHome.rfind(':'));
  const std::string adminVzk = adminDir.substr(adminDir.rfind(':') + 1) + "/.vzk";
  std::filesystem::create_directories(adminVzk);
  ASSERT_EQ(chown(adminVzk.c_str(), static_cast<uid_t>(std::stol(Out({"id", "-u", admin_}))), 0), 0);
  std::filesystem::create_symlink(hive, adminVzk + "/registry-user.cfg");
  TSL_ResetStatus(1);
  EXPECT_EQ(TWIN_loadUserProfileA(admin_.c_str()), -1);
  EXPECT_TRUE(HasStatus("Could not load user profile file " + adminVzk + "/registry-user.cfg into HKEY_USERS."))
      << StatusDump();
  EXPECT_EQ(TWIN_isUserProfileLoadedA(admin_.c_str()), 0);
  EXPECT_EQ(TWIN_loadUserProfileA(testkit::HostAccounts::UniqueName("vzx").c_str()), -1);
}

class TwinEvents : public Twin {
 protected:
  void SetUp() override {
    Twin::SetUp();
    char templ[] = "/tmp/twin_events_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    setenv("VZK_REGISTRY_SYSTEM", (dir_ + "/system.cfg").c_str(), 1);
    unsetenv("VZK_EVENTLOG_FILE");
  }
  void TearDown() override {
    unsetenv("VZK_REGISTRY_SYSTEM");
    unsetenv("VZK_EVENTLOG_SOCKET");
    std::filesystem::remove_all(dir_);
    Twin::TearDown();
  }
  std::string Bytes() const {
    std::ifstream in(dir_ + "/system.cfg", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string dir_;
};

TEST_F(TwinEvents, AnEventSourceIsWrittenOnceAndRewrittenForAnotherFile) {
  const char* key = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Zelko Varnosk Server";
  ASSERT_EQ(TWIN_verifyEventLogSource("Zelko Varnosk Server", "/opt/vzk/bin/VZKMSG.DLL"), 0);
  char buf[256] = {};
  long type = 0, len = 0, types = 0;
  ASSERT_EQ(VZKREG_QueryValue(VZKREG_HKEY_LOCAL_MACHINE, key, "EventMessageFile", &type, buf, sizeof buf, &len), 0);
  EXPECT_EQ(type, VZKREG_EXPAND_SZ);
  EXPECT_STREQ(buf, "/opt/vzk/bin/VZKMSG.DLL");
  ASSERT_EQ(VZKREG_GetDword(VZKREG_HKEY_LOCAL_MACHINE, key, "TypesSupported", &types), 0);
  EXPECT_EQ(types, 7);

  // The same file again: nothing is written.
  const std::string before = Bytes();
  struct stat st1 {}, st2 {};
  stat((dir_ + "/system.cfg").c_str(), &st1);
  ASSERT_EQ(TWIN_verifyEventLogSource("Zelko Varnosk Server", "/opt/vzk/bin/VZKMSG.DLL"), 0);
  stat((dir_ + "/system.cfg").c_str(), &st2);
  EXPECT_TRUE(Bytes() == before);
  EXPECT_EQ(st1.st_mtim.tv_nsec, st2.st_mtim.tv_nsec);
  EXPECT_EQ(st1.st_mtim.tv_sec, st2.st_mtim.tv_sec);

  // Another file, or a changed TypesSupported, is written anew.
  ASSERT_EQ(TWIN_verifyEventLogSource("Zelko Varnosk Server", "/srv/VZKMSG.DLL"), 0);
  EXPECT_FALSE(Bytes() == before);
  std::string file;
  ASSERT_EQ(VZKREG_GetString(VZKREG_HKEY_LOCAL_MACHINE, key, "EventMessageFile", &file), 0);
  EXPECT_EQ(file, "/srv/VZKMSG.DLL");
  ASSERT_EQ(VZKREG_SetDword(VZKREG_HKEY_LOCAL_MACHINE, key, "TypesSupported", 3), 0);
  ASSERT_EQ(TWIN_verifyEventLogSource("Zelko Varnosk Server", "/srv/VZKMSG.DLL"), 0);
  ASSERT_EQ(VZKREG_GetDword(VZKREG_HKEY_LOCAL_MACHINE, key, "TypesSupported", &types), 0);
  EXPECT_EQ(types, 7);
  EXPECT_EQ(TWIN_verifyEventLogSource(nullptr, "x"), -1);
}

TEST_F(TwinEvents, EventsReachARealRsyslogd) {
  testkit::Rsyslogd daemon;
  ASSERT_TRUE(daemon.Start());
  setenv("VZK_EVENTLOG_SOCKET", daemon.socket().c_str(), 1);
  const std::string marker = "queue full " + std::to_string(getpid());
  struct Case {
    long type;
    const char* severity;
  } cases[] = {{TWIN_EVENT_ERROR, "err"}, {TWIN_EVENT_WARNING, "warning"}, {2, "info"}, {77, "info"}};
  for (const auto& c : cases) {
    const std::string text = marker + " type " + std::to_string(c.type);
    const char* texts[] = {text.c_str(), "only the first text is written", nullptr};
    ASSERT_EQ(TWIN_logEvent(c.type, "Zelko Varnosk Server", "/opt/vzk/bin/VZKMSG.DLL", 0x40020001, texts), 0)
        << StatusDump();
    const std::string line = daemon.WaitForLine(text);
    EXPECT_EQ(line, std::string(c.severity) + " Zelko_Varnosk_Server[" + std::to_string(getpid()) + "]: " + text);
  }
  std::string file;
  EXPECT_EQ(VZKREG_GetString(VZKREG_HKEY_LOCAL_MACHINE,
                             "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Zelko Varnosk Server",
                             "EventMessageFile", &file),
            0);
  // Without a daemon the event is not written, and the caller learns it.
  daemon.Stop();
  TSL_ResetStatus(1);
  const char* texts[] = {"lost", nullptr};
  EXPECT_EQ(TWIN_logEvent(0, "Zelko Varnosk Server", "/opt/vzk/bin/VZKMSG.DLL", 1, texts), -1);
  EXPECT_TRUE(HasStatus("Could not report an event of source Zelko Varnosk Server to the system log."));
}

}  // namespace
