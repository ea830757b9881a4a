// The server setup program's frame driven through its commands: Server Setup over an
// installation tree's database with the real setup library (and the real server started on
// what it wrote), the mail set-up's state machine through the pages' buttons, Pager Modem
// Setup with a stand-in on PATH, the About box and a library that is not there.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitterHandle>
#include <QTest>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "dynamic_splitter.h"
#include "mail_page_fixture.h"
#include "main_frame.h"
#include "setup_ids.h"
#include "server_setup_page.h"
#include "templates.h"
#include "testkit/argv_record.h"
#include "testkit/eventually.h"
#include "testkit/free_ports.h"
#include "testkit/install_tree.h"
#include "tsl/scrambler.h"

namespace {

namespace fs = std::filesystem;
using namespace tsetup_test;
using testkit::HostAccounts;
using vzk::ui::Dialog;

constexpr int kServerPage = tsetup::kServerSetupTemplateId;
constexpr int kIntro = tsetup::kMailIntroNtTemplateId;
constexpr int kAdmin = tsetup::kMailAdminTemplateId;
constexpr int kProfile = tsetup::kMailProfileTemplateId;

std::string Root(const std::string& name) { return testkit::RootProgram(name); }

// An installation tree whose bin folder holds the setup library.
class VzkSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = tree_.root() + "/bin";
    fs::create_directories(bin_);
    fs::create_symlink(Root("libtsetup.so"), bin_ + "/libtsetup.so");
    ASSERT_TRUE(app_.InitInstance(bin_));
    frame_ = app_.Frame();
    ASSERT_NE(frame_, nullptr);
  }
  void TearDown() override {
    if (frame_ != nullptr) frame_->close();
    unsetenv("VZK_ADMIN_GROUPS");
  }
  // The record as the configuration tool dumps it.
  std::string Mail() { return Dump(tree_.cfgPath()); }

  testkit::InstallTree tree_;
  std::string bin_;
  vzksetup::CTarnSetupApp app_;
  vzksetup::CMainFrame* frame_ = nullptr;
};

TEST_F(VzkSetup, TheFrameHasItsMenusToolBarAndPanesAndTheAboutBox) {
  EXPECT_EQ(frame_->windowTitle().toStdString(), "Zelko Varnosk Setup");
  std::vector<std::string> menus;
  for (QAction* a : frame_->menuBar()->actions()) menus.push_back(a->text().toStdString());
  EXPECT_EQ(menus, (std::vector<std::string>{"&File", "&View", "&Help"}));
  std::vector<std::string> file;
  for (QAction* a : frame_->menuBar()->actions()[0]->menu()->actions())
    file.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  EXPECT_EQ(file, (std::vector<std::string>{"Varnosk  &Server Setup...", "Varnosk &Mail Setup...",
                                            "Varnosk &Pager Modem Setup...", "-", "E&xit"}));
  auto* bar = qobject_cast<QToolBar*>(frame_->ControlBar(vzksetup::kIdViewToolbar));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->actions().size(), 5);
  EXPECT_EQ(frame_->PaneCount(), 4);
  EXPECT_EQ(frame_->PaneText(1), "CAP");

  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(vzksetup::kAboutDialog)
      .Do([](Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "About VZKSETUP");
        EXPECT_NE(d.findChild<QLabel*>(), nullptr);
      })
      .Press(1);
  EXPECT_TRUE(frame_->RouteCommand(vzksetup::kIdAppAbout));
  EXPECT_TRUE(driver.Finished());
}

std::vector<std::string> MenuTitles(QMenuBar* bar) {
  std::vector<std::string> out;
  for (QAction* a : bar->actions()) out.push_back(a->text().toStdString());
  return out;
}

// Drags a splitter's bar (1 the first) by the mouse to `to` in the splitter's coordinates.
void Drag(QSplitter* s, int bar, QPoint to) {
  QSplitterHandle* h = s->handle(bar);
  ASSERT_NE(h, nullptr);
  const QPoint from = h->rect().center();
  QTest::mousePress(h, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(h, h->mapFrom(s, to));
  QTest::mouseRelease(h, Qt::LeftButton, Qt::NoModifier, h->mapFrom(s, to));
}

TEST_F(VzkSetup, ADocumentWindowHasMenu129AndASplitterOfAtMostTwoByTwoPanes) {
  EXPECT_EQ(frame_->MenuResource(), 128u);
  ASSERT_TRUE(frame_->RouteCommand(vzksetup::kIdFileNew));
  auto* child = dynamic_cast<vzksetup::CChildFrame*>(frame_->ActiveChildFrame());
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(testkit::Eventually([&] {
    QCoreApplication::processEvents();
    return frame_->MenuResource() == 129u;
  }, 10000));
  EXPECT_EQ(MenuTitles(frame_->menuBar()), (std::vector<std::string>{"&File", "&Edit", "&View", "&Window", "&Help"}));
  std::vector<std::string> file;
  for (QAction* a : frame_->menuBar()->actions()[0]->menu()->actions()) file.push_back(a->text().toStdString());
  ASSERT_GE(file.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(file.begin(), file.begin() + 3),
            (std::vector<std::string>{"Varnosk  &Server Setup...", "Varnosk &Mail Setup...", "Varnosk &Pager Modem Setup..."}));
  EXPECT_EQ(file[4], "&New\tCtrl+N");
  EXPECT_EQ(file.back(), "E&xit");

  // One pane, the document's view, at first; Split makes the most there may be.
  vzksetup::DynamicSplitter* split = child->Splitter();
  ASSERT_NE(split, nullptr);
  child->SubWindow()->resize(420, 320);
  QCoreApplication::processEvents();
  EXPECT_EQ(split->Rows(), 1);
  EXPECT_EQ(split->Columns(), 1);
  EXPECT_EQ(split->Pane(0, 0), child->GetView());
  ASSERT_TRUE(child->RouteCommand(vzksetup::kIdWindowSplit));
  ASSERT_TRUE(child->RouteCommand(vzksetup::kIdWindowSplit));
  QCoreApplication::processEvents();
  ASSERT_EQ(split->Rows(), 2);
  ASSERT_EQ(split->Columns(), 2);
  std::set<QWidget*> panes;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      EXPECT_NE(dynamic_cast<vzksetup::CTarnSetupView*>(split->Pane(r, c)), nullptr) << r << c;
      panes.insert(split->Pane(r, c));
    }
  EXPECT_EQ(panes.size(), 4u);
  EXPECT_EQ(split->Pane(2, 0), nullptr);

  // A bar dragged so that a pane is left below 10 by 10 takes its row or column away;
  // one left at 10 or more stays.
  QSplitter* row0 = static_cast<QSplitter*>(split->widget(0));
  Drag(row0, 1, QPoint(row0->width() - 30, 5));
  QCoreApplication::processEvents();
  EXPECT_EQ(split->Columns(), 2);
  Drag(split, 1, QPoint(5, 3));
  ASSERT_TRUE(testkit::Eventually([&] {
    QCoreApplication::processEvents();
    return split->Rows() == 1;
  }, 10000)) << split->sizes()[0];
  EXPECT_EQ(split->Columns(), 2);
  EXPECT_EQ(split->Pane(0, 0), child->GetView());
  row0 = static_cast<QSplitter*>(split->widget(0));
  Drag(row0, 1, QPoint(row0->width() - 3, 5));
  ASSERT_TRUE(testkit::Eventually([&] {
    QCoreApplication::processEvents();
    return split->Columns() == 1;
  }, 10000)) << row0->sizes()[1];
  EXPECT_EQ(split->Pane(0, 0), child->GetView());

  // Closed, the menu of no document again.
  ASSERT_TRUE(frame_->RouteCommand(vzksetup::kIdFileClose));
  ASSERT_TRUE(testkit::Eventually([&] {
    QCoreApplication::processEvents();
    return frame_->MenuResource() == 128u;
  }, 10000));
  EXPECT_EQ(MenuTitles(frame_->menuBar()), (std::vector<std::string>{"&File", "&View", "&Help"}));
  EXPECT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());
}

TEST_F(VzkSetup, ServerSetupWritesWhatTheServerThenListensOnAndCancelledWritesNothing) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  const std::string before = Dump(tree_.cfgPath());
  driver.Dialog(kServerPage).Type(tsetup::kFieldPort, "3000").Press(tsetup::kCmdCancel);
  EXPECT_TRUE(frame_->RouteCommand(vzksetup::kIdConfigureServer));
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(Dump(tree_.cfgPath()), before);
  // The library was there for the command only.
  EXPECT_FALSE(Has(testkit::ReadWholeFile("/proc/self/maps"), "libtsetup.so"));

  const int port = testkit::FreePortTriple();
  ASSERT_GT(port, 0);
  driver.Dialog(kServerPage)
      .Type(tsetup::kFieldName, "SETUPQOR")
      .Type(tsetup::kFieldSerial, "4242")
      .Type(tsetup::kFieldDomain, "SALES")
      .Type(tsetup::kFieldPort, std::to_string(port))
      .Press(tsetup::kCmdNext);
  driver.Box("You must restart your Varnosk Server for changes to take effect!", vzk::ui::kIdOk);
  EXPECT_TRUE(frame_->RouteCommand(vzksetup::kIdConfigureServer));
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].caption, "Zelko Varnosk Setup");
  EXPECT_EQ(ui.boxes[0].icon(), static_cast<uint32_t>(vzk::ui::kMbIconInformation));
  const std::string written = Dump(tree_.cfgPath());
  EXPECT_TRUE(Has(written, "SETUPQOR")) << written;
  EXPECT_TRUE(Has(written, "SOCKET,STREAM,SERVER,0," + std::to_string(port))) << written;
  // Its writes left nothing behind that keeps the library loaded.
  EXPECT_FALSE(Has(testkit::ReadWholeFile("/proc/self/maps"), "libtsetup.so"));

  // The real server listens on the port written.
  vzk::os::Process server = tree_.Start({Root("vzkqornt"), "-debug"}, {}, "qor.out");
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(tree_.WaitForLog("QOR", testkit::kReadyLine)) << tree_.Log("QOR") << tree_.Output("qor.out");
  const testkit::ProgramResult ss = testkit::RunProgram({"ss", "-ltn", "-H", "sport = :" + std::to_string(port)});
  EXPECT_NE(ss.out.find(":" + std::to_string(port)), std::string::npos) << ss.out;
  server.Signal(SIGTERM);
  server.Wait(30000);
}

TEST_F(VzkSetup, WithoutTheLibraryInItsBinFolderEachCommandSaysSo) {
  fs::remove(bin_ + "/libtsetup.so");
  testkit::UiRecorder ui;
  EXPECT_TRUE(frame_->RouteCommand(vzksetup::kIdConfigureServer));
  EXPECT_TRUE(frame_->RouteCommand(vzksetup::kIdConfigureMail));
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].text, "Unable to configure server ...\nerror loading tsetup.dll!");
  EXPECT_EQ(ui.boxes[1].text, "Unable to configure mail ...\nerror loading tsetup.dll!");
}

TEST_F(VzkSetup, PagerModemSetupStartsTheProgramOnPathWithoutWaiting) {
  testkit::TempDir path("vzksetup_path");
  fs::create_symlink(std::string(VZK_TEST_BIN_DIR) + "/record_argv", path.path() + "/vzkmodem");
  const std::string record = path.path() + "/record";
  const std::string fifo = path.path() + "/hold";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string oldPath = std::getenv("PATH");
  setenv("PATH", (path.path() + ":" + oldPath).c_str(), 1);
  setenv("VZK_RECORD_FILE", record.c_str(), 1);
  // The stand-in waits on the FIFO: the command returns while it still runs.
  setenv("VZK_RECORD_WAIT", fifo.c_str(), 1);
  testkit::UiRecorder ui;
  EXPECT_TRUE(frame_->RouteCommand(vzksetup::kIdModemSetup));
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_FALSE(fs::exists(record));
  const int fd = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_TRUE(testkit::Eventually([&] { return fs::exists(record); }, 30000));
  testkit::ArgvRecord r;
  ASSERT_TRUE(testkit::ReadArgvRecord(record, &r));
  EXPECT_TRUE(r.sessionLeader);
  ASSERT_FALSE(r.argv.empty());

  // Without it on PATH: the start's error number.
  setenv("PATH", "/nonexistent-vzk", 1);
  EXPECT_TRUE(frame_->RouteCommand(vzksetup::kIdModemSetup));
  setenv("PATH", oldPath.c_str(), 1);
  unsetenv("VZK_RECORD_FILE");
  unsetenv("VZK_RECORD_WAIT");
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "CreateProcess 'vzkmodem' Failed: 2.");
}

// The mail set-up as the administrator's own account: the state machine's ways through
// the pages, and what was saved.
class VzkSetupMail : public VzkSetup {
 protected:
  void SetUp() override {
    VzkSetup::SetUp();
    // An administrator as the host knows one: a member of sudo.
    admins_ = "sudo";
    unsetenv("VZK_ADMIN_GROUPS");
    admin_ = AccountWithProfiles(accounts_, {"Alerts"}, "vzkq");
    ASSERT_TRUE(accounts_.AddToGroup(admin_, admins_));
    // The settings read at the start, and the tree the account writes.
    ASSERT_EQ(testkit::RunProgram({Root("cfgtool"), tree_.cfgPath(), Load(MailRecord(1, "olduser", "oldpw", "OLDPROF", "oldppw"))}).status, 0);
    ASSERT_EQ(testkit::RunProgram({"chown", "-R", admin_ + ":" + admin_, tree_.root() + "/cfg"}).status, 0);
    // The account reaches the library through the tree.
    ASSERT_EQ(chmod(tree_.root().c_str(), 0755), 0);
    ASSERT_EQ(chmod(bin_.c_str(), 0755), 0);
  }
  std::string Load(const std::string& text) {
    const std::string file = tree_.root() + "/mail.txt";
    std::ofstream(file) << text;
    return file;
  }
  // Runs Mail Setup with the effective user id of the administrator.
  void RunMail() {
    // Its groups too: the administrators' group makes it an administrator.
    const gid_t groups[] = {getgrnam(admins_.c_str())->gr_gid};
    ASSERT_EQ(setgroups(1, groups), 0);
    ASSERT_EQ(seteuid(getpwnam(admin_.c_str())->pw_uid), 0);
    EXPECT_TRUE(frame_->RouteCommand(vzksetup::kIdConfigureMail));
    ASSERT_EQ(seteuid(0), 0);
    const gid_t root[] = {0};
    ASSERT_EQ(setgroups(1, root), 0);
  }
  std::string Value(const std::string& name) {
    const std::string dump = Mail();
    const std::string key = "| " + name + " |";
    const size_t at = dump.find(key);
    if (at == std::string::npos) return "<none>";
    const size_t eol = dump.find('\n', at);
    std::string line = dump.substr(at, eol - at);
    line = line.substr(line.rfind("| ") + 2);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
  HostAccounts accounts_;
  std::string admins_, admin_;
};

TEST_F(VzkSetupMail, BackAndCancelEndWithoutSavingAndNoSavesAtOnce) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  const std::string before = Mail();
  // Back on the introduction page ends; Cancel ends.
  driver.Dialog(kIntro).Press(tsetup::kCmdBack);
  RunMail();
  driver.Dialog(kIntro).Press(tsetup::kCmdCancel);
  RunMail();
  // Yes, Back on the administrator page to the introduction page, Back there ends.
  driver.Dialog(kIntro).Check(tsetup::kMailYes, 1).Press(tsetup::kCmdNext);
  driver.Dialog(kAdmin).Do([](Dialog& d) { EXPECT_EQ(d.ItemText(tsetup::kAdminUser), "olduser"); }).Press(tsetup::kCmdBack);
  driver.Dialog(kIntro).Press(tsetup::kCmdBack);
  RunMail();
  // Back on the profile page to the administrator page, then Cancel.
  driver.Dialog(kIntro).Check(tsetup::kMailYes, 1).Press(tsetup::kCmdNext);
  driver.Dialog(kAdmin).Type(tsetup::kAdminUser, admin_).Type(tsetup::kAdminPassword, "apw")
      .Type(tsetup::kAdminConfirm, "apw").Press(tsetup::kCmdNext);
  driver.Dialog(kProfile).Press(tsetup::kCmdBack);
  driver.Dialog(kAdmin).Do([&](Dialog& d) { EXPECT_EQ(d.ItemText(tsetup::kAdminUser), admin_); }).Press(tsetup::kCmdCancel);
  RunMail();
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(Mail(), before);

  // "No" saves at once, with mail disabled and the values read at the start.
  driver.Dialog(kIntro).Press(tsetup::kCmdNext);
  RunMail();
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(Value("ENABLED"), "0");
  EXPECT_TRUE(Has(Value("FROM"), "OLDPROF")) << Mail();
  EXPECT_TRUE(Has(Value("USERNAME"), "olduser")) << Mail();
}

TEST_F(VzkSetupMail, YesThroughBothPagesSavesTheAccountAndProfile) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kIntro).Check(tsetup::kMailYes, 1).Press(tsetup::kCmdNext);
  driver.Dialog(kAdmin).Type(tsetup::kAdminUser, admin_).Type(tsetup::kAdminPassword, "account pw")
      .Type(tsetup::kAdminConfirm, "account pw").Press(tsetup::kCmdNext);
  driver.Dialog(kProfile)
      .Do([](Dialog& d) { EXPECT_EQ(d.ItemText(tsetup::kMessageLine), "Profile 'OLDPROF' not found in list of profiles!"); })
      .Choose(tsetup::kProfileList, "ALERTS")
      .Type(tsetup::kProfilePassword, "profile pw")
      .Type(tsetup::kProfileConfirm, "profile pw")
      .Press(tsetup::kCmdNext);
  RunMail();
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].text;
  EXPECT_EQ(Value("ENABLED"), "1");
  EXPECT_EQ(Value("PLATFORM"), "1");
  EXPECT_TRUE(Has(Value("FROM"), "ALERTS")) << Mail();
  EXPECT_TRUE(Has(Value("USERNAME"), admin_)) << Mail();
  EXPECT_FALSE(Has(Mail(), "account pw"));
  EXPECT_FALSE(Has(Mail(), "profile pw"));
  // The passwords come back through the scrambler.
  for (const auto& [name, clear] : std::vector<std::pair<std::string, std::string>>{{"USERPWD", "account pw"},
                                                                                   {"PASSWORD", "profile pw"}}) {
    const std::string text = Value(name);
    std::vector<char> back(text.size() / 2 + 1, '\0');
    ASSERT_GE(TSL_DecryptStringAsciz(text.c_str(), back.data()), 0) << name;
    EXPECT_EQ(std::string(back.data()), clear) << name;
  }
}

}  // namespace
