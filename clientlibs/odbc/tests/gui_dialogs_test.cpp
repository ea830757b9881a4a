// The driver's two dialogs, reached through the driver manager from a Qt program that
// passes its widget as the window: the connect dialog of SQLDriverConnect and the set-up
// dialog of SQLConfigDataSource.
#include <gtest/gtest.h>
#include <odbcinst.h>

#include <QLineEdit>
#include <QListWidget>
#include <QWidget>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "odbc_fixture.h"
#include "qorfiles/qordata.h"
#include "testkit/dialog_driver.h"
#include "testkit/free_ports.h"
#include "testkit/ui_recorder.h"
#include "vzk/registry/registry.h"

namespace {

using odbctest::kPassword;
using odbctest::kUser;
using vzk::ui::Dialog;

const std::string kPrefix = "[TARN SYSTEMS][QV ODBC DRIVER]";
// The dialogs' templates.
constexpr int kConnectDialog = 100;
constexpr int kSetupDialog = 1001;

std::vector<std::string> ListLines(Dialog& d, int id) {
  std::vector<std::string> out;
  QListWidget* l = d.ItemAs<QListWidget>(id);
  for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
  return out;
}

class Dialogs : public odbctest::ConnectionTest {
 protected:
  static void SetUpTestSuite() { StartServer(false); }
  // searched: the server answers searches (its datagram listener in the searched range).
  static void StartServer(bool searched) {
    q_ = std::make_unique<odbctest::QueryInstallation>();
    q_->Start([searched](testkit::InstallTree& t) {
      int enumPort = 0;
      for (int p = 12193; searched && p <= 12212 && enumPort == 0; ++p)
        if (testkit::PortIsFree(SOCK_DGRAM, p) && testkit::ClaimPorts(p, 1)) enumPort = p;
      if (searched) {
        ASSERT_NE(enumPort, 0) << "no free port in the searched range";
        t.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(enumPort) + ",CONN01");
      }
      // The installation's QOR data file, which the lists read first.
      const std::string home = t.root() + "/home";
      std::filesystem::create_directories(home + "/cfg");
      TQORDATA* data = TQORDATA_create((home + "/cfg/qordata.txt").c_str());
      ASSERT_NE(data, nullptr);
      TQORINFO* info = TQORINFO_create(1, "FILEQOR", "DOMAIN1", "SOCKET,STREAM,CLIENT,10.1.2.3,4000");
      EXPECT_EQ(TQORDATA_putQorInfo(data, info), 0);
      TQORINFO_destroy(info);
      TQORDATA_destroy(data);
      ASSERT_EQ(VZKREG_SetValue(VZKREG_HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvalen", "KESTRAVON_HOME", VZKREG_SZ,
                                home.c_str(), static_cast<long>(home.size() + 1)),
                VZKREG_OK);
    }, QorName());
  }
  static void TearDownTestSuite() { q_.reset(); }
  // Other tests' servers may answer the same search: this one's name is its own.
  static std::string QorName() { return "ODBCDLG" + std::to_string(getpid()); }


  SQLRETURN Prompt(const std::string& in, std::string* out = nullptr) {
    SQLCHAR buf[512] = {};
    SQLSMALLINT len = 0;
    const SQLRETURN rc = SQLDriverConnect(dbc_, &window_, (SQLCHAR*)in.c_str(), SQL_NTS, buf, sizeof buf, &len,
                                          SQL_DRIVER_PROMPT);
    if (out != nullptr) *out = reinterpret_cast<char*>(buf);
    return rc;
  }
  static std::string Entries(const std::string& name) {
    const testkit::ProgramResult r = testkit::RunProgram({"odbcinst", "-q", "-s", "-n", name});
    std::string out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) out += (out.empty() ? "" : ";") + line;
    return out;
  }
  BOOL Configure(WORD request, const std::string& attributes) {
    std::string list = attributes;
    for (char& c : list)
      if (c == '|') c = '\0';
    list.append(2, '\0');
    return SQLConfigDataSource(&window_, request, odbctest::kDriverName, list.data());
  }

  static std::unique_ptr<odbctest::QueryInstallation> q_;
  QWidget window_;
  testkit::UiRecorder ui_;
  testkit::DialogDriver driver_{ui_};
};
std::unique_ptr<odbctest::QueryInstallation> Dialogs::q_;

TEST_F(Dialogs, ConnectDialogRefusesThenConnects) {
  driver_.Dialog(kConnectDialog)
      .Do([&](Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Zelko Varnosk ODBC Connect...");
        EXPECT_EQ(d.ItemText(1011), q_->address);  // from the data source
        EXPECT_EQ(d.ItemText(1002), kUser);
        EXPECT_EQ(d.ItemAs<QLineEdit>(1004)->echoMode(), QLineEdit::Password);
      })
      // The two refusals.
      .Type(1011, "  ")
      .Press(1)
      .Do([&](Dialog& d) {
        EXPECT_EQ(d.ItemText(1012), "!!! Connect String Required !!!");
        EXPECT_EQ(d.focusWidget(), d.Item(1011));
      })
      .Type(1011, q_->address)
      .Type(1002, "")
      .Press(1)
      .Do([&](Dialog& d) {
        EXPECT_EQ(d.ItemText(1012), "!!! User ID Required !!!");
        EXPECT_EQ(ui_.beeps.size(), 2u);
      })
      // A failed connect shows the driver's message and stays open.
      .Type(1002, kUser)
      .Type(1004, "wrong-password")
      .Press(1)
      .Do([&](Dialog& d) {
        EXPECT_EQ(d.ItemText(1012), kPrefix + "Connection for ANALYST failed: Login was rejected!");
        EXPECT_TRUE(d.isVisible());
      })
      .Type(1004, kPassword)
      .Type(407, "6")
      .Press(1);
  std::string out;
  EXPECT_EQ(Prompt("DSN=QV;UID=ANALYST", &out), SQL_SUCCESS);
  EXPECT_TRUE(driver_.Finished());
  EXPECT_EQ(out, "DSN=QV;UID=ANALYST;PWD=" + std::string(kPassword) + ";CONNECT=" + q_->address + ";LOGINTIMEOUT=6;");
  EXPECT_EQ(SQLDisconnect(dbc_), SQL_SUCCESS);
}

TEST_F(Dialogs, CancelLeavesTheHandleUnconnected) {
  driver_.Dialog(kConnectDialog).Press(2);
  EXPECT_EQ(Prompt("DSN=QV"), SQL_NO_DATA_FOUND);
  // Not connected: the driver manager refuses a disconnect, and a connect works.
  EXPECT_EQ(SQLDisconnect(dbc_), SQL_ERROR);
  EXPECT_EQ(SQLConnect(dbc_, (SQLCHAR*)"QV", SQL_NTS, (SQLCHAR*)kUser, SQL_NTS, (SQLCHAR*)kPassword, SQL_NTS), SQL_SUCCESS);
}

// Only this suite's server listens in the searched range, so that the tests of the other
// suite, run at the same time, do not take its port.
class DialogsSearch : public Dialogs {
 protected:
  static void SetUpTestSuite() { StartServer(true); }
};

TEST_F(DialogsSearch, SearchNetworkListsTheFileAndTheServersThatAnswered) {
  const std::string server = QorName() + "  (127.0.0.1," + std::to_string(q_->server->port()) + ")";
  const std::string file = "FILEQOR  (10.1.2.3,4000)";
  auto step = driver_.Dialog(kConnectDialog);
  // "0" searches for no time: the file alone; a search lists the file's QORs first, then
  // the servers that answered, this one among them.
  step.Do([&](Dialog& d) { EXPECT_TRUE(ListLines(d, 1007).empty()); }).Type(1010, "0").Press(1013).Do([&](Dialog& d) {
    EXPECT_EQ(ListLines(d, 1007), std::vector<std::string>{file});
  });
  for (const char* timeout : {"2", ""}) {
    step.Type(1010, timeout).Press(1013).Do([&, timeout](Dialog& d) {
      const std::vector<std::string> lines = ListLines(d, 1007);
      ASSERT_GE(lines.size(), 2u) << "time-out \"" << timeout << "\"";
      EXPECT_EQ(lines[0], file);
      EXPECT_NE(std::find(lines.begin(), lines.end(), server), lines.end()) << testing::PrintToString(lines);
    });
  }
  // Picking a server puts its address in the connect field.
  step.Choose(1007, server)
      .Do([&](Dialog& d) { EXPECT_EQ(d.ItemText(1011), "127.0.0.1," + std::to_string(q_->server->port())); })
      .Press(2);
  EXPECT_EQ(Prompt("DRIVER={TARNODBC};UID=ANALYST"), SQL_NO_DATA_FOUND);
}

TEST_F(Dialogs, SetupDialogRenamesAndChecksTheTimeout) {
  q_->odbc->AddDataSource("OLDNAME", {{"Description", "before"}, {"Connect", "127.0.0.1,9"}});
  driver_.Dialog(kSetupDialog)
      .Do([&](Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "KESTRAVON ODBC Data Source Definition");
        EXPECT_EQ(d.ItemText(400), "OLDNAME");
        EXPECT_EQ(d.ItemText(404), "before");
        EXPECT_EQ(d.ItemText(1011), "127.0.0.1,9");
        EXPECT_EQ(d.ItemText(1012), "");
      })
      // OK only while the name holds text.
      .Type(400, "")
      .Do([&](Dialog& d) { EXPECT_FALSE(d.Item(1)->isEnabled()); })
      .Type(400, "NEWNAME")
      .Type(407, "12a")
      .Press(1)
      .Do([&](Dialog& d) {
        EXPECT_EQ(d.ItemText(1012), "!!! Invalid LoginTimeout !!!");
        EXPECT_EQ(d.focusWidget(), d.Item(407));
        EXPECT_TRUE(d.isVisible());
      })
      .Type(407, "")
      .Type(404, "after")
      .Press(1);
  EXPECT_EQ(Configure(ODBC_CONFIG_DSN, "DSN=OLDNAME"), 1);
  EXPECT_EQ(Entries("NEWNAME"), "[NEWNAME];Driver=TARNODBC;Description=after;Connect=127.0.0.1,9;LoginTimeout=");
  EXPECT_EQ(Entries("OLDNAME").find("[OLDNAME]"), std::string::npos);
}

TEST_F(Dialogs, TheDefaultDataSourceKeepsItsName) {
  driver_.Dialog(kSetupDialog)
      .Do([&](Dialog& d) {
        EXPECT_FALSE(d.Item(400)->isEnabled());
        EXPECT_FALSE(d.Item(401)->isEnabled());
        EXPECT_TRUE(d.Item(1)->isEnabled());
        // With no address the list holds the file's QORs.
        EXPECT_EQ(ListLines(d, 1007), std::vector<std::string>{"FILEQOR  (10.1.2.3,4000)"});
      })
      .Choose(1007, "FILEQOR  (10.1.2.3,4000)")
      .Do([&](Dialog& d) { EXPECT_EQ(d.ItemText(1011), "10.1.2.3,4000"); })
      .Press(1);
  EXPECT_EQ(Configure(ODBC_ADD_DSN, "DSN=dEfAuLt"), 1);
  EXPECT_EQ(Entries("dEfAuLt"), "[dEfAuLt];Driver=TARNODBC;Description=;Connect=10.1.2.3,4000;LoginTimeout=");
  // Cancel writes nothing.
  driver_.Dialog(kSetupDialog).Press(2);
  EXPECT_EQ(Configure(ODBC_ADD_DSN, "DSN=NEVER"), 0);
  EXPECT_EQ(Entries("NEVER").find("[NEVER]"), std::string::npos);
}

// Where the installation has no qordata.txt, the old binary QOR data file is read: 144-byte
// records, those whose first word is below 0 skipped, the address behind the third comma.
TEST_F(Dialogs, TheOldQorDataFileWhereNoTextFileIs) {
  const std::string home = q_->tree->root() + "/oldhome";
  std::filesystem::create_directories(home + "/QV/bin");
  std::string records;
  const auto record = [&](int32_t word, const std::string& name, const std::string& cs) {
    std::string r(144, '\0');
    std::memcpy(&r[0], &word, 4);
    std::memcpy(&r[4], name.data(), name.size());
    std::memcpy(&r[36], "DOMAIN", 6);
    std::memcpy(&r[68], cs.data(), cs.size());
    records += r;
  };
  record(1, "OLDQOR1", "SOCKET,STREAM,CLIENT,10.9.9.1,5000");
  record(-1, "GONE", "SOCKET,STREAM,CLIENT,10.9.9.2,5000");
  record(2, "OLDQOR2", "SOCKET,STREAM,CLIENT,oldhost,5001");
  std::ofstream(home + "/QV/bin/QorData", std::ios::binary) << records;
  char saved[512] = {};
  long type = 0, length = 0;
  ASSERT_EQ(VZKREG_QueryValue(VZKREG_HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvalen", "KESTRAVON_HOME", &type, saved,
                              sizeof saved - 1, &length),
            VZKREG_OK);
  ASSERT_EQ(VZKREG_SetValue(VZKREG_HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvalen", "KESTRAVON_HOME", VZKREG_SZ, home.c_str(),
                            static_cast<long>(home.size() + 1)),
            VZKREG_OK);
  driver_.Dialog(kConnectDialog)
      .Type(1010, "0")
      .Press(1013)
      .Do([&](Dialog& d) {
        EXPECT_EQ(ListLines(d, 1007), (std::vector<std::string>{"OLDQOR1  (10.9.9.1,5000)", "OLDQOR2  (oldhost,5001)"}));
      })
      .Press(2);
  EXPECT_EQ(Prompt("DRIVER={TARNODBC}"), SQL_NO_DATA_FOUND);
  VZKREG_SetValue(VZKREG_HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvalen", "KESTRAVON_HOME", VZKREG_SZ, saved, length);
}

}  // namespace
