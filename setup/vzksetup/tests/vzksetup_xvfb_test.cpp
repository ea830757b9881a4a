// The real program on a real X server, run by an administrator's own account (a member of
// sudo that the test makes) while xdotool clicks and types into its dialogs as a person
// would: Server Setup, cancelled and then saved, with the real server started on what it
// wrote; Mail Setup through its three pages, the record read back by the alerter and the
// alerter's EMAIL action delivering with the chosen profile to aiosmtpd.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPoint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "alerter/tmapi.h"
#include "alerter_state_fixture.h"
#include "mail_pages.h"
#include "page_frame.h"
#include "server_setup_page.h"
#include "templates.h"
#include "testkit/eventually.h"
#include "testkit/free_ports.h"
#include "testkit/host_accounts.h"
#include "testkit/install_tree.h"
#include "testkit/run_program.h"
#include "testkit/screenshot.h"
#include "testkit/smtp_sink.h"
#include "tsetup_fixture.h"
#include "twin/twin.h"
#include "vzk/os/process.h"
#include "vzk/ui/dialog.h"

namespace {

namespace fs = std::filesystem;
using tsetup_test::Dump;
using tsetup_test::Has;

constexpr const char* kFrameTitle = "Zelko Varnosk Setup";
constexpr const char* kServerTitle = "Zelko Varnosk Server Setup";
constexpr const char* kMailTitle = "Zelko Varnosk Mail Setup";

std::string Xdo(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const testkit::ProgramResult r = testkit::RunProgram(argv, 15000);
  return r.status == 0 ? r.out : std::string();
}

std::set<std::string> Windows(const std::string& title) {
  std::istringstream ids(Xdo({"search", "--onlyvisible", "--name", "^" + title + "$"}));
  std::set<std::string> out;
  for (std::string id; ids >> id;) out.insert(id);
  return out;
}

// A visible window of exactly that title that is none of those in `except`, waited for;
// "" when none came.
std::string WaitWindow(const std::string& title, const std::set<std::string>& except = {}, long timeoutMs = 60000) {
  std::string found;
  testkit::Eventually([&] {
    for (const std::string& id : Windows(title))
      if (except.count(id) == 0) found = id;
    return !found.empty();
  }, timeoutMs, 100);
  return found;
}

bool Gone(const std::string& id, long timeoutMs = 30000) {
  return testkit::Eventually([&] {
    const std::string out = Xdo({"search", "--onlyvisible", "--name", "."});
    return out.find(id + "\n") == std::string::npos;
  }, timeoutMs, 100);
}

bool Keys(const std::string& window, const std::vector<std::string>& keys) {
  if (window.empty()) return false;
  Xdo({"windowfocus", "--sync", window});
  std::vector<std::string> a = {"xdotool", "key", "--delay", "60"};
  a.insert(a.end(), keys.begin(), keys.end());
  return testkit::RunProgram(a, 15000).status == 0;
}

bool Type(const std::string& window, const std::string& text) {
  if (window.empty()) return false;
  Xdo({"windowfocus", "--sync", window});
  return testkit::RunProgram({"xdotool", "type", "--delay", "40", text}, 15000).status == 0;
}

bool Click(const std::string& window, QPoint at) {
  if (window.empty()) return false;
  return testkit::RunProgram({"xdotool", "mousemove", "--sync", "--window", window, std::to_string(at.x()),
                              std::to_string(at.y()), "click", "1"},
                             15000).status == 0;
}

// Replaces what an edit holds with the text.
bool Fill(const std::string& window, QPoint at, const std::string& text) {
  return Click(window, at) && Keys(window, {"ctrl+a", "BackSpace"}) && (text.empty() || Type(window, text));
}

// Where the controls of a page's template are in its window: the same template on the same
// screen lays the program's page out alike.
std::map<int, QPoint> LayOut(const vzk::ui::DialogDef& def, const std::vector<int>& ids) {
  vzk::ui::Dialog d(def, nullptr);
  EXPECT_TRUE(d.Create());
  d.show();
  QCoreApplication::processEvents();
  std::map<int, QPoint> at;
  for (int id : ids) {
    QWidget* w = d.Item(id);
    EXPECT_NE(w, nullptr) << id;
    if (w != nullptr) at[id] = w->mapTo(&d, QPoint(w->width() / 2, w->height() / 2));
  }
  d.close();
  return at;
}

// The administrator's account (a member of sudo) and the program started as that account
// from its installation's bin folder.
class AdminProgram {
 public:
  explicit AdminProgram(testkit::HostAccounts& accounts) {
    user_ = testkit::HostAccounts::UniqueName("vzkx");
    EXPECT_TRUE(accounts.AddUser(user_));
    EXPECT_TRUE(accounts.AddToGroup(user_, "sudo"));
    EXPECT_TRUE(InSudo()) << "the membership did not stay";
    const passwd* pw = getpwnam(user_.c_str());
    EXPECT_NE(pw, nullptr);
    if (pw != nullptr) home_ = pw->pw_dir;
  }
  ~AdminProgram() { Stop(); }
  // Whether the account is in sudo; another test's account tool rewriting /etc/group at the
  // same moment can lose the change, which is made again then.
  bool InSudo() {
    for (int i = 0; i < 3; ++i) {
      if (Has(testkit::RunProgram({"id", "-Gn", user_}).out, "sudo")) return true;
      testkit::RunProgram({"gpasswd", "-a", user_, "sudo"});
    }
    return false;
  }
  const std::string& user() const { return user_; }
  const std::string& home() const { return home_; }

  // The program and its library in the tree's bin folder; the tree readable by the account
  // and its database the account's.
  void Install(const std::string& root) {
    root_ = root;
    const std::string bin = root + "/bin";
    fs::copy_file(testkit::RootProgram("vzksetup"), bin + "/vzksetup", fs::copy_options::overwrite_existing);
    fs::create_symlink(testkit::RootProgram("libtsetup.so"), bin + "/libtsetup.so");
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(chmod(bin.c_str(), 0755), 0);
    ASSERT_EQ(testkit::RunProgram({"chown", "-R", user_ + ":" + user_, root + "/cfg"}).status, 0);
    // The account's own copy of the display's cookie and its runtime folder.
    private_ = home_ + "/.vzkx";
    fs::create_directories(private_ + "/run");
    if (const char* xa = std::getenv("XAUTHORITY"); xa != nullptr && fs::exists(xa))
      fs::copy_file(xa, private_ + "/Xauthority", fs::copy_options::overwrite_existing);
    ASSERT_EQ(chmod((private_ + "/run").c_str(), 0700), 0);
    ASSERT_EQ(testkit::RunProgram({"chown", "-R", user_ + ":" + user_, private_}).status, 0);
  }

  void Start() {
    ASSERT_TRUE(InSudo());
    vzk::os::SpawnSpec spec;
    spec.argv = {"setpriv", "--reuid=" + user_, "--regid=" + user_, "--init-groups", "--",
                 "env", "-u", "VZK_REGISTRY_SYSTEM", "-u", "VZK_REGISTRY_USER",
                 "HOME=" + home_, "USER=" + user_, "LOGNAME=" + user_, "XAUTHORITY=" + private_ + "/Xauthority",
                 "XDG_RUNTIME_DIR=" + private_ + "/run", "QT_QPA_PLATFORM=xcb", root_ + "/bin/vzksetup"};
    spec.workingDir = root_ + "/bin";
    spec.stdoutPath = private_ + "/out";
    ASSERT_EQ(vzk::os::Spawn(spec, program_), 0);
    frame_ = WaitWindow(kFrameTitle);
    ASSERT_FALSE(frame_.empty()) << Output();
    // The program itself runs as the account.
    const std::string status = testkit::ReadFile("/proc/" + std::to_string(program_.pid()) + "/status");
    const std::string uid = std::to_string(getpwnam(user_.c_str())->pw_uid);
    EXPECT_TRUE(Has(status, "Uid:\t" + uid + "\t" + uid + "\t" + uid)) << status;
    EXPECT_TRUE(Has(testkit::ReadFile("/proc/" + std::to_string(program_.pid()) + "/comm"), "vzksetup"));
  }
  // Ends the program through File, Exit; its exit status.
  int Stop() {
    if (!program_.started() || ended_) return status_;
    if (!frame_.empty()) Keys(frame_, {"alt+f", "x"});
    if (program_.Wait(30000, &status_) != 0) {
      program_.Signal(SIGKILL);
      program_.Wait(-1, &status_);
    }
    ended_ = true;
    return status_;
  }
  // A command of the File menu by its mnemonic.
  bool Menu(const std::string& key) { return Keys(frame_, {"alt+f", key}); }
  const std::string& frame() const { return frame_; }
  std::string Output() const { return testkit::ReadFile(private_ + "/out"); }

 private:
  std::string user_, home_, root_, private_, frame_;
  vzk::os::Process program_;
  bool ended_ = false;
  int status_ = -1;
};

std::string Shots() {
  const std::string out = std::string(VZK_TEST_BIN_DIR) + "/vzksetup_screens";
  fs::create_directories(out);
  return out;
}

TEST(VzkSetupXvfb, ServerSetupByAnAdministratorWritesWhatTheServerListensOnAndCancelledWritesNothing) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  ASSERT_EQ(geteuid(), 0u) << "the account is made with useradd";
  const std::map<int, QPoint> at =
      LayOut(tsetup::ServerSetupTemplate(),
             {tsetup::kFieldName, tsetup::kFieldSerial, tsetup::kFieldDomain, tsetup::kFieldPort});
  testkit::HostAccounts accounts;
  AdminProgram admin(accounts);
  testkit::InstallTree tree;
  admin.Install(tree.root());
  const std::string before = Dump(tree.cfgPath());
  admin.Start();
  ASSERT_FALSE(admin.frame().empty());

  // Cancelled: nothing written, nothing shown.
  ASSERT_TRUE(admin.Menu("s"));
  std::string page = WaitWindow(kServerTitle);
  ASSERT_FALSE(page.empty()) << admin.Output();
  ASSERT_TRUE(Fill(page, at.at(tsetup::kFieldPort), "3000"));
  ASSERT_TRUE(Keys(page, {"Escape"}));
  ASSERT_TRUE(Gone(page));
  EXPECT_EQ(Windows(kFrameTitle), std::set<std::string>{admin.frame()});
  EXPECT_EQ(Dump(tree.cfgPath()), before);

  // Saved: the identity and listener, then the box that asks for a restart.
  const int port = testkit::FreePortTriple();
  ASSERT_GT(port, 0);
  ASSERT_TRUE(admin.Menu("s"));
  page = WaitWindow(kServerTitle, {page});
  ASSERT_FALSE(page.empty()) << admin.Output();
  ASSERT_TRUE(Fill(page, at.at(tsetup::kFieldName), "XQOR"));
  ASSERT_TRUE(Fill(page, at.at(tsetup::kFieldSerial), "5151"));
  ASSERT_TRUE(Fill(page, at.at(tsetup::kFieldDomain), "XDOM"));
  ASSERT_TRUE(Fill(page, at.at(tsetup::kFieldPort), std::to_string(port)));
  testkit::CaptureScreen(Shots() + "/server_page.png");
  ASSERT_TRUE(Keys(page, {"Return"}));
  const std::string box = WaitWindow(kFrameTitle, {admin.frame()});
  ASSERT_FALSE(box.empty()) << admin.Output();
  // The box's text and icon are in this picture, looked at.
  testkit::CaptureScreen(Shots() + "/restart_box.png");
  const std::string written = Dump(tree.cfgPath());
  EXPECT_TRUE(Has(written, "XQOR")) << written;
  EXPECT_TRUE(Has(written, "SOCKET,STREAM,SERVER,0," + std::to_string(port))) << written;
  ASSERT_TRUE(Keys(box, {"Return"}));
  ASSERT_TRUE(Gone(box));
  const int status = admin.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << admin.Output();

  // The real server listens on the port written.
  vzk::os::Process server = tree.Start({testkit::RootProgram("vzkqornt"), "-debug"}, {}, "qor.out");
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(tree.WaitForLog("QOR", testkit::kReadyLine)) << tree.Log("QOR") << tree.Output("qor.out");
  const testkit::ProgramResult ss = testkit::RunProgram({"ss", "-ltn", "-H", "sport = :" + std::to_string(port)});
  EXPECT_NE(ss.out.find(":" + std::to_string(port)), std::string::npos) << ss.out;
  server.Signal(SIGTERM);
  server.Wait(30000);
}

// The alerter's own state on the tree that the program writes.
class VzkSetupXvfbMail : public alerter_state::AlerterFixture {
 protected:
  void TearDown() override {
    if (!user_.empty() && TWIN_isUserProfileLoadedA(user_.c_str()) == 1) TWIN_unloadUserProfileA(user_.c_str());
    TMAPI_shutDown();
    AlerterFixture::TearDown();
  }
  testkit::HostAccounts accounts_;
  // The database closed while another process writes it, and opened again.
  void CloseDatabase() {
    TALERTER_Free(alert_);
    alert_ = nullptr;
    if (log_ != nullptr) TSL_LogClose(log_);
    log_ = nullptr;
    TSL_CfgClose(cfg_);
    cfg_ = nullptr;
  }
  void OpenDatabase() {
    cfg_ = TSL_CfgOpen(CfgPath().c_str(), TSL_CFG_READWRITE);
    ASSERT_NE(cfg_, nullptr);
    ASSERT_NE(Init(), nullptr) << alerter_state::StatusTexts();
  }
  std::string user_;
};

TEST_F(VzkSetupXvfbMail, MailSetupByAnAdministratorSavesWhatTheAlerterSendsWith) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  ASSERT_EQ(geteuid(), 0u) << "the account is made with useradd";
  const std::map<int, QPoint> intro = LayOut(tsetup::MailIntroNtTemplate(), {tsetup::kMailYes});
  const std::map<int, QPoint> adminAt =
      LayOut(tsetup::MailAdminTemplate(), {tsetup::kAdminUser, tsetup::kAdminPassword, tsetup::kAdminConfirm});
  const std::map<int, QPoint> profileAt = LayOut(
      tsetup::MailProfileTemplate(), {tsetup::kProfileList, tsetup::kProfilePassword, tsetup::kProfileConfirm});
  testkit::SmtpSink sink;
  ASSERT_TRUE(sink.Start()) << sink.error();
  AdminProgram admin(accounts_);
  user_ = admin.user();
  // The profile, made by mailprof in the account's hive, names the sink.
  const std::string hive = admin.home() + "/.vzk/registry-user.cfg";
  const testkit::ProgramResult made =
      testkit::RunProgram({"env", "VZK_REGISTRY_USER=" + hive, testkit::RootProgram("mailprof"), "add", "ALERTS",
                           "-host", "127.0.0.1", "-port", std::to_string(sink.port()), "-from",
                           "Varnosk Alerts <alerts@example.org>"});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  ASSERT_EQ(testkit::RunProgram({"chown", "-R", user_ + ":" + user_, admin.home() + "/.vzk"}).status, 0);
  // What the tmail of the EMAIL type reads and writes is reachable by the account.
  ASSERT_EQ(chmod((root_ + "/work").c_str(), 0777), 0);
  CloseDatabase();
  admin.Install(root_);
  admin.Start();
  ASSERT_FALSE(admin.frame().empty());

  ASSERT_TRUE(admin.Menu("m"));
  const std::string introPage = WaitWindow(kMailTitle);
  ASSERT_FALSE(introPage.empty()) << admin.Output();
  ASSERT_TRUE(Click(introPage, intro.at(tsetup::kMailYes)));
  testkit::CaptureScreen(Shots() + "/mail_intro.png");
  ASSERT_TRUE(Keys(introPage, {"Return"}));
  const std::string adminPage = WaitWindow(kMailTitle, {introPage});
  ASSERT_FALSE(adminPage.empty()) << admin.Output();
  ASSERT_TRUE(Fill(adminPage, adminAt.at(tsetup::kAdminUser), user_));
  ASSERT_TRUE(Fill(adminPage, adminAt.at(tsetup::kAdminPassword), "account pw"));
  ASSERT_TRUE(Fill(adminPage, adminAt.at(tsetup::kAdminConfirm), "account pw"));
  ASSERT_TRUE(Keys(adminPage, {"Return"}));
  const std::string profilePage = WaitWindow(kMailTitle, {introPage, adminPage});
  ASSERT_FALSE(profilePage.empty()) << admin.Output();
  ASSERT_TRUE(Click(profilePage, profileAt.at(tsetup::kProfileList)));
  ASSERT_TRUE(Keys(profilePage, {"Home", "Return"}));
  ASSERT_TRUE(Fill(profilePage, profileAt.at(tsetup::kProfilePassword), "profile pw"));
  ASSERT_TRUE(Fill(profilePage, profileAt.at(tsetup::kProfileConfirm), "profile pw"));
  testkit::CaptureScreen(Shots() + "/mail_profile.png");
  ASSERT_TRUE(Keys(profilePage, {"Return"}));
  ASSERT_TRUE(Gone(profilePage));
  // Saved, and nothing more shown.
  EXPECT_EQ(Windows(kFrameTitle), std::set<std::string>{admin.frame()});
  EXPECT_TRUE(Windows(kMailTitle).empty());
  const int status = admin.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << admin.Output();

  // The alerter reads the record back.
  OpenDatabase();
  ASSERT_EQ(TMAPI_init(), 0) << alerter_state::StatusTexts();
  TMAPI_INFO info{};
  ASSERT_EQ(TMAPI_getMapiInfo(cfg_, &info), 0) << alerter_state::StatusTexts();
  EXPECT_EQ(info.platform, 1);
  EXPECT_EQ(info.enabled, 1);
  EXPECT_EQ(std::string(info.userName), user_);
  EXPECT_EQ(std::string(info.userPassword), "account pw");
  EXPECT_EQ(std::string(info.from), "ALERTS");
  EXPECT_EQ(std::string(info.password), "profile pw");
  const std::string dump = Dump(CfgPath());
  EXPECT_FALSE(Has(dump, "account pw"));
  EXPECT_FALSE(Has(dump, "profile pw"));

  // An event starts the EMAIL action, which tmail delivers with the profile.
  Type("EMAIL", std::string(testkit::RootProgram("tmail")) + " -server -id @ACTION_ID@ -f @FROM@ -p1 @PASSWORD1@ -s @SUBJECT@ @TO@",
       "", 60);
  Action("1", "EMAIL", "{TO={ops@example.org};SUBJECT={Disk full on @EVENT_OBJECT@};MESSAGE={}}", "@EVENT_TEXT@");
  ASSERT_EQ(Event("K=1", "Disk C is 95% full."), 0) << alerter_state::StatusTexts();
  ASSERT_TRUE(DispatchUntil([&] { return OnlyStatus() == TALERTER_COMPLETE || OnlyStatus() == TALERTER_CANCELLED; }))
      << alerter_state::StatusTexts() << Log();
  ASSERT_EQ(OnlyStatus(), TALERTER_COMPLETE) << Log();
  ASSERT_TRUE(sink.WaitForMessages(1));
  // Python's own reading of the message as delivered.
  const testkit::ProgramResult parsed = testkit::RunProgram(
      {testkit::kDebianPython, "-c",
       "import email,sys\n"
       "m=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
       "print(m['X-RcptTo']);print(m['From']);print(m['Subject']);print(m.get_payload().strip())\n",
       sink.Messages()[0]});
  ASSERT_EQ(parsed.status, 0) << parsed.err;
  EXPECT_EQ(parsed.out, "ops@example.org\nVarnosk Alerts <alerts@example.org>\nDisk full on S1.DB1.X\nDisk C is 95% full.\n");
}

}  // namespace
