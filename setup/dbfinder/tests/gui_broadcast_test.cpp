// The server selection page against two real servers whose enumeration listeners sit in the
// ports the page's broadcast asks (around 12203), each case in a network namespace of its
// own so that no other server answers and no other test's request is counted: the list from
// the QOR data file and the answers, the cache of a second pass, the choice from the list,
// address mode with its login and refusals, and the QOR data file written under its locks.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QComboBox>
#include <QProgressBar>
#include <QTest>
#include <thread>

#include "dbfinder/ip_address_ctrl.h"
#include "dbfinder/login_dlg.h"
#include "dbfinder/qor_data_file.h"
#include "dbfinder/start_dlg.h"
#include "dbfinder/wizard_dlg.h"
#include "testkit/dialog_driver.h"
#include "testkit/private_network.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/ids.h"
#include "wizard_fixture.h"

namespace {

using namespace dbfinder;
using namespace dbfinder_test;
using vzk::ui::kCmdWizBack;
using vzk::ui::kCmdWizNext;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;

// A datagram socket of the test on a port that the enumeration asks: it counts requests.
class RequestCounter {
 public:
  explicit RequestCounter(int port) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  }
  ~RequestCounter() { close(fd_); }
  // The requests that came since the last call.
  int Take() {
    int n = 0;
    char buf[1024];
    for (ssize_t r; (r = recv(fd_, buf, sizeof buf, 0)) >= 0;)
      if (memmem(buf, static_cast<size_t>(r), "TSESS_QOR_REQUEST", 17) != nullptr) ++n;
    return n;
  }

 private:
  int fd_ = -1;
};

std::vector<std::string> Items(const vzk::ui::Dialog& page) {
  auto* c = page.ItemAs<QComboBox>(kIdcServerList);
  std::vector<std::string> out;
  for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
  return out;
}

std::vector<std::string> FileNames(const std::string& path) {
  std::vector<QorRecord> records;
  EXPECT_TRUE(ReadQorRecords(path, &records));
  std::vector<std::string> out;
  for (const QorRecord& r : records)
    out.push_back(r.name + " " + r.domain + " " + std::to_string(r.id) + " " + r.connectString);
  std::sort(out.begin(), out.end());
  return out;
}

// Two servers of their own trees: QORA listening at 12201 (enumeration 12202), QORB at 12208
// (12209); the page's broadcast asks 12193 to 12212.
class DbfinderBroadcast : public ::testing::Test {
 protected:
  struct Server {
    Server(const char* name, int32_t id) : tree_(name, id) {}
    testkit::InstallTree& tree() { return tree_; }
    testkit::InstallTree tree_;
  };
  void SetUp() override {
    if (!testkit::InPrivateNetwork()) return;
    ASSERT_TRUE(testkit::PrepareNetwork());
    Configure(a_, "DOMA", 12201);
    Configure(b_, "DOMB", 12208);
    a_.tree().Long("QOR_INFO", "AutoUpdateQorData", 0);
    b_.tree().Long("QOR_INFO", "AutoUpdateQorData", 0);
    ASSERT_TRUE(qa_.Start()) << a_.tree().Log("QOR");
    ASSERT_TRUE(qb_.Start()) << b_.tree().Log("QOR");
    file_ = dir_.path() + "/qordata.txt";
    ASSERT_TRUE(AddQorRecordIfAbsent(file_, {41, "QORA", "DOMA", qa_.connect()}));
    ASSERT_TRUE(AddQorRecordIfAbsent(file_, {7, "HOSTA", "DOMH", "SOCKET,STREAM,CLIENT,10.1.2.3,12203"}));
  }
  static void Configure(Server& s, const char* domain, int port) {
    s.tree().String("QOR_INFO", "DomainName", domain);
    s.tree().Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(port));
    s.tree().Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(port + 1) + ",CONN01");
  }
  // The wizard state's QOR login.
  static void Login(CWizardData& d) {
    SetField(d.qorUser, "ADMIN");
    SetField(d.qorPassword, kAdminPassword);
  }
  TempDir dir_;
  Server a_{"QORA", 41}, b_{"QORB", 42};
  testkit::QorServer qa_{a_.tree()}, qb_{b_.tree()};
  std::string file_;
  testkit::UiRecorder ui;
  testkit::DialogDriver driver{ui};
};

TEST_F(DbfinderBroadcast, TheListHoldsTheFileAndTheAnswersOnceAndASecondPassTakesItsCache) {
  if (!testkit::InPrivateNetwork()) return testkit::RunCaseInPrivateNetwork();
  RequestCounter requests(12195);
  const std::string fileBefore = Slurp(file_);
  const std::string a = "QORA, 127.0.0.1," + std::to_string(qa_.port());
  const std::string b = "QORB, 127.0.0.1," + std::to_string(qb_.port());
  const std::vector<std::string> listed = {"HOSTA, 10.1.2.3,12203", a, b};
  CStartDlg start("");
  start.qorDataFile = file_;
  std::vector<int> progress;
  driver.Dialog(kIddStart).Do([&](vzk::ui::Dialog&) {
    Login(start.Data());
    QObject::connect(start.ItemAs<QProgressBar>(kIdcProgress), &QProgressBar::valueChanged,
                     [&](int v) { progress.push_back(v); });
    requests.Take();  // the servers' own requests at their start
  }).Press(kIdOk);
  CWizardDlg* sheet = nullptr;
  driver.Sheet(kWizardTitle)
      .Do([&](vzk::ui::PropertySheet& s) {
        sheet = start.Sheet();
        ASSERT_EQ(s.ActivePage(), &sheet->broadcast);
        // The file's records and every answer, a server in both once with the file's text.
        EXPECT_EQ(Items(sheet->broadcast), listed);
        EXPECT_EQ(sheet->broadcast.ItemText(kIdcServerList), "");  // nothing chosen yet
        EXPECT_EQ(progress, (std::vector<int>{10, 30, 60, 95, 20}));
        EXPECT_FALSE(start.isVisible());
        EXPECT_GT(requests.Take(), 0);
        EXPECT_EQ(Slurp(file_), fileBefore);  // an answer is listed, not written
        EXPECT_EQ(sheet->broadcast.ItemText(kIdcPort), "12203");
        EXPECT_FALSE(sheet->broadcast.Item(kIdcIpAddress)->isEnabled());
        start.Data().connection = [&] {
          int32_t h = 0;
          char errorText[400] = {};
          TQEL_ConnectByIP(qa_.connect().c_str(), "ADMIN", kAdminPassword, 20, nullptr, &h, errorText);
          return h;
        }();
        EXPECT_NE(start.Data().connection, 0);
      })
      .Choose(kIdcServerList, "HOSTA, 10.1.2.3,12203")
      .PressSheet(kCmdWizNext)
      .Do([&](vzk::ui::PropertySheet& s) {
        EXPECT_EQ(s.ActivePage(), &sheet->discover);
        EXPECT_EQ(Field(start.Data().qorName), "HOSTA");
        EXPECT_EQ(Field(start.Data().qorAddress), " 10.1.2.3,12203");  // the blank after the comma kept
        EXPECT_EQ(start.Data().connection, 0);                          // closed: the next page logs in
        EXPECT_TRUE(QTest::qWaitFor([&] { return s.Button(kCmdWizBack)->isEnabled(); }, 5000));
      })
      .PressSheet(kCmdWizBack)
      .Choose(kIdcServerList, b)
      .PressSheet(kCmdWizNext)
      .Do([&](vzk::ui::PropertySheet&) { EXPECT_EQ(Field(start.Data().qorName), "QORB"); })
      .Choose(kIdcTypeList, "ORACLE")
      .Check(kIdcPingCheck, 0)
      .PressSheet(kCmdWizNext)  // logs in to QORB, which has no ORACLE agent
      .Do([&](vzk::ui::PropertySheet& s) {
        EXPECT_EQ(s.ActivePage(), &sheet->discover);
        EXPECT_NE(start.Data().connection, 0);
        // Chosen and logged in to: now the file knows it.
        EXPECT_EQ(FileNames(file_),
                  (std::vector<std::string>{"HOSTA DOMH 7 SOCKET,STREAM,CLIENT,10.1.2.3,12203",
                                            "QORA DOMA 41 " + qa_.connect(), "QORB DOMB 42 " + qb_.connect()}));
      })
      .End(kIdCancel);
  driver.Box("", kIdOk);  // the discovery's failure
  EXPECT_EQ(start.DoModal(), kIdOk);
  EXPECT_TRUE(driver.Finished());
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(sheet->broadcast.Cache(), nullptr);
  EXPECT_EQ(*sheet->broadcast.Cache(), listed);

  // A second pass: the list from the cache, no request on the network.
  requests.Take();
  driver.Sheet(kWizardTitle).Do([&](vzk::ui::PropertySheet& s) {
    EXPECT_EQ(s.ActivePage(), &sheet->broadcast);
    EXPECT_EQ(Items(sheet->broadcast), listed);
    EXPECT_EQ(requests.Take(), 0);
  }).End(kIdCancel);
  EXPECT_EQ(sheet->DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(progress.size(), 5u);
}

TEST_F(DbfinderBroadcast, AddressModeLogsInAtOnceAndTakesTheNameTheServerAnswersWith) {
  if (!testkit::InPrivateNetwork()) return testkit::RunCaseInPrivateNetwork(true);
  CWizardData d;
  Login(d);
  CWizardDlg sheet(d);
  sheet.broadcast.qorDataFile = file_;
  auto ip = [&](std::vector<int> fields) {
    return [&sheet, fields](vzk::ui::PropertySheet&) {
      auto* c = dynamic_cast<CIpAddressCtrl*>(sheet.broadcast.Item(kIdcIpAddress));
      c->ClearAddress();
      for (size_t i = 0; i < fields.size(); ++i) c->Field(static_cast<int>(i))->setText(QString::number(fields[i]));
    };
  };
  driver.Sheet(kWizardTitle)
      .PressSheet(kCmdWizNext)  // list mode, nothing chosen
      .Check(kIdcAddressMode, 1)
      .Do([&](vzk::ui::PropertySheet&) {
        EXPECT_TRUE(sheet.broadcast.Item(kIdcIpAddress)->isEnabled());
        EXPECT_FALSE(sheet.broadcast.Item(kIdcServerList)->isEnabled());
      })
      .PressSheet(kCmdWizNext)  // no address
      .Do(ip({127, 0, 0, 1}))
      .Type(kIdcPort, "")
      .PressSheet(kCmdWizNext)  // no port
      .Do(ip({127, 0, 0}))
      .Type(kIdcPort, std::to_string(qa_.port()))
      .PressSheet(kCmdWizNext)  // three fields
      .Do(ip({127, 77, 0, 9}))
      .PressSheet(kCmdWizNext)  // nobody there, and no host name
      .Do([&](vzk::ui::PropertySheet& s) {
        EXPECT_EQ(s.ActivePage(), &sheet.broadcast);
        EXPECT_EQ(d.connection, 0);
      })
      .Do(ip({127, 0, 0, 1}))
      .PressSheet(kCmdWizNext)
      .Do([&](vzk::ui::PropertySheet& s) {
        EXPECT_EQ(s.ActivePage(), &sheet.discover);
        EXPECT_EQ(Field(d.qorName), "QORA");
        EXPECT_EQ(Field(d.qorAddress), "127.0.0.1," + std::to_string(qa_.port()));
        EXPECT_NE(d.connection, 0);  // logged in, and kept for the discovery
      })
      .End(kIdCancel);
  driver.Box("Please select a server from the list!", kIdOk);
  driver.Box("Please enter an IP address and a port number!", kIdOk);
  driver.Box("Please enter an IP address and a port number!", kIdOk);
  driver.Box("All four fields need to be filled.", kIdOk);
  driver.Box("FAILED TO GET A VARNOSK SERVER WITH PROVIDED IP ADDRESS!", kIdOk);
  EXPECT_EQ(sheet.DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(ui.boxes.size(), 5u);
  for (size_t i : {0u, 1u, 2u, 4u}) EXPECT_EQ(ui.boxes[i].icon(), vzk::ui::kMbIconStop) << i;
}

TEST_F(DbfinderBroadcast, TheFileIsWrittenUnderItsLocksWhileTheServerRewritesIt) {
  if (!testkit::InPrivateNetwork()) return testkit::RunCaseInPrivateNetwork();
  const std::string file = a_.tree().root() + "/cfg/qordata.txt";
  constexpr int kEach = 25;
  std::vector<std::string> expected = FileNames(file);
  std::thread server([&] {
    testkit::Session s;
    ASSERT_TRUE(s.Login(qa_, "ADMIN", kAdminPassword));
    for (int i = 0; i < kEach; ++i) {
      const testkit::Reply r = s.Command("create qor SRV" + std::to_string(i) + " connect=SOCKET,STREAM,CLIENT,10.0.0." +
                                         std::to_string(i) + ",12203 qorid=" + std::to_string(200 + i));
      EXPECT_EQ(r.rc, 0) << r.text;
    }
  });
  for (int i = 0; i < kEach; ++i)
    EXPECT_TRUE(AddQorRecordIfAbsent(file, {100 + i, "WIZ" + std::to_string(i), "DOMW",
                                            "SOCKET,STREAM,CLIENT,10.0.1." + std::to_string(i) + ",12203"}));
  server.join();
  for (int i = 0; i < kEach; ++i) {
    expected.push_back("SRV" + std::to_string(i) + " DOMA " + std::to_string(200 + i) + " SOCKET,STREAM,CLIENT,10.0.0." +
                       std::to_string(i) + ",12203");
    expected.push_back("WIZ" + std::to_string(i) + " DOMW " + std::to_string(100 + i) + " SOCKET,STREAM,CLIENT,10.0.1." +
                       std::to_string(i) + ",12203");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FileNames(file), expected);
  // A record of that name stays as it is.
  EXPECT_TRUE(AddQorRecordIfAbsent(file, {99, "WIZ1", "OTHER", "SOCKET,STREAM,CLIENT,10.9.9.9,1"}));
  EXPECT_EQ(FileNames(file), expected);
}

}  // namespace
