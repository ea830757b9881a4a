// The Server Logon dialog against real servers on loopback: a local QOR with users in its
// security store answering enumeration, and a second one whose clients' listener is on an
// address of no local interface (a non-local QOR). The dialog is driven through the dialog
// driver; the login cache is the user's own, beside the tree's user hive.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QComboBox>
#include <cstring>
#include <memory>
#include <string>

#include "default_server_fixture.h"
#include "logon_server.h"
#include "shell_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/default_server_dlg.h"
#include "vzkmon/login_cache.h"
#include "vzkmon/server_logon_dlg.h"

namespace {

using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;

// The entry as stored: its bytes, "-" when missing.
std::string Entry(const std::string& db, const char* parent, const char* name) {
  HCFG h = TSL_CfgOpen(db.c_str(), 0);
  char buf[256] = {};
  long type = 0;
  const long n = TSL_CfgRead(h, parent, name, T_ANY, sizeof buf, nullptr, buf, &type);
  TSL_CfgClose(h);
  if (n < 0) return "-";
  if (type == T_LONG) {
    int32_t v = 0;
    std::memcpy(&v, buf, 4);
    return std::to_string(v);
  }
  return std::string(buf, static_cast<size_t>(n));
}

class ServerLogon : public vzkmon_test::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    local_ = std::make_unique<vzkmon_test::LogonServer>("QORL", 31);
    ASSERT_TRUE(local_->Start()) << local_->Log();
    ASSERT_TRUE(local_->AddUsers({{"ops1", "pw-1"}, {kLongUser, "pw-long"}}));
  }
  std::unique_ptr<CTarnServerLogonDlg> Make(const std::string& cfg, int port) {
    auto d = std::make_unique<CTarnServerLogonDlg>();
    d->SetConfigFile(cfg);
    d->SetQor(&qor_);
    d->SetPort(port);
    d->SetEnumTimeout(500);
    return d;
  }
  static std::string Combo(vzk::ui::Dialog& d) { return d.ItemAs<QComboBox>(kIdcLogonServer)->currentText().toStdString(); }
  // One entry of the user's cache: "user/password", or "-".
  static std::string Cached(const std::string& server) {
    std::string user, password;
    return CTarnLoginCache().Get(server, &user, &password) == 1 ? user + "/" + password : "-";
  }

  static constexpr const char* kLongUser = "abcdefghijklmnopqrstuvwxyz01234";  // 31 characters
  std::unique_ptr<vzkmon_test::LogonServer> local_;
  CTarnCQOR qor_;
  testkit::UiRecorder ui_;
};

TEST_F(ServerLogon, WithoutAConfigurationFileNothingIsReadOrCachedAndTheLoginWorks) {
  auto dlg = Make("", local_->EnumPort());
  testkit::DialogDriver driver(ui_);
  std::string proposed, user = "?";
  driver.Dialog(kServerLogonDialogId)
      .Do([&](vzk::ui::Dialog& d) {
        proposed = Combo(d);
        user = d.ItemText(kIdcLogonUser);
      })
      .Type(kIdcLogonUser, "ops1")
      .Type(kIdcLogonPassword, "pw-1")
      .Check(kIdcLogonSavePassword, 1)
      .Press(kIdOk);
  ASSERT_EQ(dlg->DoModal(), kIdOk) << dlg->GetStatus() << local_->Log();
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(proposed, "QORL");  // the local QOR
  EXPECT_EQ(user, "");
  HTSESS s = dlg->GetSession();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(TSESS_IsLoggedIn(s), 1);
  EXPECT_EQ(TSESS_GetTimeout(s), 5000);
  EXPECT_EQ(dlg->GetSession(), nullptr) << "the session was handed over once";
  TSESS_Logoff(s, 2000);
  TSESS_Free(s);
  EXPECT_EQ(qor_.GetName(), "QORL");
  EXPECT_EQ(qor_.IsLocal(), 1);
  EXPECT_EQ(qor_.GetConnectString(), local_->server().connect());
  struct stat st {};
  EXPECT_NE(stat(CTarnLoginCache::DefaultDbPath().c_str(), &st), 0) << "no cache without a configuration file";
}

TEST_F(ServerLogon, FailedAttemptsShowWhyKeepTheDialogAndSaveNothingThenTheLoginIsCached) {
  const std::string cfg = BuildCfg("vzkccom.cfg", "Other,X,LONG,1\n");
  auto dlg = Make(cfg, local_->EnumPort());
  testkit::DialogDriver driver(ui_);
  std::vector<std::string> statuses;
  auto status = [&](vzk::ui::Dialog&) { statuses.push_back(dlg->GetStatus()); };
  driver.Dialog(kServerLogonDialogId)
      // Only a listed server can be used, though this one exists under another name.
      .Do([](vzk::ui::Dialog& d) { d.ItemAs<QComboBox>(kIdcLogonServer)->setEditText(""); })
      .Type(kIdcLogonServer, "QORX")
      .Type(kIdcLogonUser, "ops1")
      .Type(kIdcLogonPassword, "pw-1")
      .Press(kIdOk)
      .Do(status)
      .Do([&](vzk::ui::Dialog& d) { d.ItemAs<QComboBox>(kIdcLogonServer)->setCurrentIndex(0); })
      .Type(kIdcLogonPassword, "wrong")
      .Check(kIdcLogonSavePassword, 1)
      .Press(kIdOk)
      .Do(status)
      .Do([&](vzk::ui::Dialog&) { statuses.push_back(Cached("QORL")); })
      .Type(kIdcLogonPassword, "pw-1")
      .Press(kIdOk);
  ASSERT_EQ(dlg->DoModal(), kIdOk) << dlg->GetStatus();
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(statuses, (std::vector<std::string>{"Server not found!", "Login to local server\r\nfor user (ops1) failed!",
                                                "-"}));
  TSESS_Free(dlg->GetSession());
  EXPECT_EQ(Cached("QORL"), "ops1/pw-1");
  // A login to the local QOR leaves the last non-local server as it was.
  EXPECT_EQ(Entry(cfg, "QORS", "LastNonLocal"), "-");
  // The cache is private to the user, its password sealed.
  struct stat st {};
  ASSERT_EQ(stat(CTarnLoginCache::DefaultDbPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(CTarnLoginCache::DefaultKeyPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFile(CTarnLoginCache::DefaultDbPath()).find("pw-1"), std::string::npos);
  EXPECT_EQ(Entry(CTarnLoginCache::DefaultDbPath(), "QORS/CACHEDLOGINS/QORL", "LASTUSER"), std::string("ops1") + '\0');
}

TEST_F(ServerLogon, ACachedLoginIsFilledInAndUsedForAnEmptyPassword) {
  const std::string cfg = BuildCfg("vzkccom.cfg", "Other,X,LONG,1\n");
  ASSERT_EQ(CTarnLoginCache().Save("QORL", "ops1", "pw-1"), 1);
  auto dlg = Make(cfg, local_->EnumPort());
  testkit::DialogDriver driver(ui_);
  std::string shown;
  driver.Dialog(kServerLogonDialogId)
      .Do([&](vzk::ui::Dialog& d) {
        shown = Combo(d) + "|" + d.ItemText(kIdcLogonUser) + "|" + d.ItemText(kIdcLogonPassword);
      })
      // An empty password takes the server's last user and that user's password.
      .Type(kIdcLogonUser, "")
      .Type(kIdcLogonPassword, "")
      .Press(kIdOk);
  ASSERT_EQ(dlg->DoModal(), kIdOk) << dlg->GetStatus();
  EXPECT_EQ(shown, "QORL|ops1|pw-1");
  HTSESS s = dlg->GetSession();
  char login[TSESS_FIELD + 1] = {};
  TSESS_GetLoginID(s, login, TSESS_FIELD);
  EXPECT_STREQ(login, "ops1");
  TSESS_Free(s);
}

TEST_F(ServerLogon, TheDefaultServerIsProposedAndEnumeratedAtItsPort) {
  // An older file keeps the texts without their terminating zero; both forms are read.
  const std::string cfg = BuildCfg("vzkccom.cfg", "QORS,DefaultQOR,STRING,QORL\nQORS,DefaultIPAddress,STRING,127.0.0.1\n"
                                                  "QORS,DefaultIPPort,LONG," + std::to_string(local_->EnumPort()) + "\n");
  auto dlg = Make(cfg, 3000);
  testkit::DialogDriver driver(ui_);
  std::string proposed;
  driver.Dialog(kServerLogonDialogId)
      .Do([&](vzk::ui::Dialog& d) { proposed = Combo(d); })
      .Type(kIdcLogonUser, kLongUser)
      .Type(kIdcLogonPassword, "pw-long")
      .Press(kIdOk);
  ASSERT_EQ(dlg->DoModal(), kIdOk) << dlg->GetStatus();
  EXPECT_EQ(proposed, "QORL");
  EXPECT_EQ(dlg->GetPort(), local_->EnumPort());
  TSESS_Free(dlg->GetSession());
}

TEST_F(ServerLogon, ChangeDefaultServerWritesTheDefaultAndAServerNotFoundDeletesIt) {
  const std::string cfg = BuildCfg("vzkccom.cfg", "Other,X,LONG,1\n");
  const int empty = testkit::FreePortRun(20) + 10;  // a window where nobody answers
  auto dlg = Make(cfg, local_->EnumPort());
  int portTold = 0;
  dlg->SetPortChanged([&](long p) { portTold = static_cast<int>(p); });
  testkit::DialogDriver driver(ui_);
  std::vector<std::string> seen;
  auto keys = [&](vzk::ui::Dialog& d) {
    seen.push_back(Combo(d) + "|" + Entry(cfg, "QORS", "DefaultQOR") + "|" + Entry(cfg, "QORS", "DefaultIPAddress") +
                   "|" + Entry(cfg, "QORS", "DefaultIPPort"));
  };
  // The second dialog runs inside the first, which holds the steps' order: the logon dialog,
  // then each Change Default Server dialog it opens, then the box of the failed search.
  driver.Dialog(kServerLogonDialogId)
      .Press(kIdcLogonChangeDefault)
      .Do(keys)
      .Press(kIdcLogonChangeDefault)
      .Do(keys)
      .End(kIdCancel);
  driver.Dialog(kDefaultServerDialogId)
      .Do([](vzk::ui::Dialog& d) { admin_test::SetAddress(d, kIdcIPAddress, "127.0.0.1"); })
      .Type(kIdcPort, std::to_string(local_->EnumPort()))
      .Press(kIdOk);
  driver.Dialog(kDefaultServerDialogId).Type(kIdcPort, std::to_string(empty)).Press(kIdOk);
  driver.Box(kTextNoServerFound, kIdOk);
  EXPECT_EQ(dlg->DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
  const std::string port = std::to_string(local_->EnumPort());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "QORL|QORL" + std::string(1, '\0') + "|127.0.0.1" + std::string(1, '\0') + "|" + port);
  EXPECT_EQ(seen[1], "QORL|-|127.0.0.1" + std::string(1, '\0') + "|" + port);
  EXPECT_EQ(portTold, empty);
  EXPECT_EQ(dlg->GetPort(), empty);
  EXPECT_EQ(dlg->GetSession(), nullptr);
}

TEST_F(ServerLogon, OnlyALoginToANonLocalQorIsRememberedAsTheLastNonLocalServer) {
  // A real server listening on an address of no local interface too, whose enumeration
  // answer comes as from another computer.
  vzkmon_test::LogonServer remote("QORR", 32);
  remote.AlsoListenOn("127.0.0.2");
  ASSERT_TRUE(remote.Start()) << remote.Log();
  ASSERT_TRUE(remote.AddUsers({{"ops2", "pw-2"}}));
  ASSERT_NE(remote.ExtraConnect(), "") << remote.Log();
  vzkmon_test::RemoteEnumAnswer answer("QORR", 32, remote.ExtraConnect());
  const std::string cfg = BuildCfg("vzkccom.cfg", "QORS,LastNonLocal,STRING,OLDQOR\n");
  const struct {
    int port;
    const char* server;
    const char* user;
    const char* password;
    const char* lastNonLocal;
  } cases[] = {
      {answer.Port(), "QORR", "ops2", "pw-2", "QORR"},
      {local_->EnumPort(), "QORL", "ops1", "pw-1", "QORR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    CTarnCQOR qor;
    auto dlg = Make(cfg, c.port);
    dlg->SetQor(&qor);
    testkit::DialogDriver driver(ui_);
    driver.Dialog(kServerLogonDialogId)
        .Choose(kIdcLogonServer, c.server)
        .Type(kIdcLogonUser, c.user)
        .Type(kIdcLogonPassword, c.password)
        .Press(kIdOk);
    ASSERT_EQ(dlg->DoModal(), kIdOk) << dlg->GetStatus();
    EXPECT_EQ(qor.IsLocal(), std::string(c.server) == "QORL" ? 1 : 0);
    EXPECT_EQ(Entry(cfg, "QORS", "LastNonLocal"), c.lastNonLocal + std::string(1, '\0'));
    TSESS_Free(dlg->GetSession());
  }
}

// The cache itself, in files of a folder of the test's own.
class LoginCacheFiles : public vzkmon_test::TempFolder {
 protected:
  std::string db() const { return Path("logins.cfg"); }
  std::string key() const { return Path("logins.key"); }
};

TEST_F(LoginCacheFiles, ASealedPasswordOpensOnlyInItsOwnEntryWithItsOwnKey) {
  const CTarnLoginCache cache(db(), key());
  ASSERT_EQ(cache.Save("QOR1", "ops1", "secret-1"), 1);
  ASSERT_EQ(cache.Save("QOR1", "ops2", "secret-2"), 1);
  std::string user, password;
  ASSERT_EQ(cache.Get("QOR1", &user, &password), 1);
  EXPECT_EQ(user + "/" + password, "ops2/secret-2");  // the last user saved
  user = "ops1";
  ASSERT_EQ(cache.Get("QOR1", &user, &password), 1);
  EXPECT_EQ(password, "secret-1");
  // Each refusal leaves the password as it was.
  auto refused = [&](const std::string& server, const std::string& who) {
    std::string u = who, p = "kept";
    return cache.Get(server, &u, &p) == 0 && p == "kept";
  };
  // ops1's sealed password copied into ops2's entry, and into another server's, opens in
  // neither: it is bound to its server and user.
  HCFG h = TSL_CfgOpen(db().c_str(), TSL_CFG_READWRITE);
  char sealed[256] = {};
  ASSERT_GT(TSL_CfgRead(h, "QORS/CACHEDLOGINS/QOR1", "ops1", T_STRING, sizeof sealed, nullptr, sealed, nullptr), 0);
  TSL_CfgWrite(h, "QORS/CACHEDLOGINS/QOR1", "ops2", T_STRING, static_cast<long>(std::strlen(sealed) + 1), sealed);
  TSL_CfgWrite(h, "QORS/CACHEDLOGINS/QOR2", "ops1", T_STRING, static_cast<long>(std::strlen(sealed) + 1), sealed);
  // A changed byte of a sealed password: it no longer opens.
  std::string changed = sealed;
  changed[30] = changed[30] == '0' ? '1' : '0';
  TSL_CfgWrite(h, "QORS/CACHEDLOGINS/QOR3", "ops1", T_STRING, static_cast<long>(changed.size() + 1), changed.c_str());
  TSL_CfgClose(h);
  EXPECT_TRUE(refused("QOR1", "ops2"));
  EXPECT_TRUE(refused("QOR2", "ops1"));
  EXPECT_TRUE(refused("QOR3", "ops1"));
  // Another user's key opens nothing.
  const CTarnLoginCache other(db(), Path("other.key"));
  ASSERT_EQ(other.Save("QOR9", "x", "y"), 1);
  std::string u = "ops1", p = "kept";
  EXPECT_EQ(other.Get("QOR1", &u, &p), 0);
  EXPECT_EQ(p, "kept");
  // Names that would leave their level of the key path are not cached.
  EXPECT_EQ(cache.Save("QOR1/../X", "ops1", "pw"), 0);
  EXPECT_EQ(cache.Save("QOR1", "a/b", "pw"), 0);
  EXPECT_EQ(cache.Save("QOR1", "LASTUSER", "pw"), 0);
  // Emptied: every server's logins go; the key stays for the next save.
  EXPECT_TRUE(cache.Empty());
  user.clear();
  EXPECT_EQ(cache.Get("QOR1", &user, &password), 0);
  EXPECT_EQ(cache.Save("QOR1", "ops1", "again"), 1);
  EXPECT_EQ(cache.Get("QOR1", &user, &password), 1);
  EXPECT_EQ(password, "again");
}

}  // namespace
