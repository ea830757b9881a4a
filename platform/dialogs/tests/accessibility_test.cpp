// What assistive technology reads of the dialogs, on a real X server with the accessibility
// bus: a screen reader's client (pyatspi, in accessibility_probe.py) finds each edit of the
// login dialog by the text of the label before it and the alert popup's columns by their
// names, and a row it selects becomes the popup's current line, as a click would make it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAccessible>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/alert_data.h"
#include "testkit/run_program.h"
#include "vzk/dialogs/alertdg.h"
#include "vzk/dialogs/dyndlg_dialog.h"
#include "vzk/os/process.h"
#include "vzk/tctree/tctree.h"

namespace {

namespace alerts = testkit::alerts;
using vzk::tctree::TcTree;

// Runs the probe while the event loop keeps answering its questions; what it printed.
std::vector<std::string> Probe(const std::vector<std::string>& args, int* status) {
  char dir[] = "/tmp/a11y_probe_XXXXXX";
  EXPECT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/out";
  vzk::os::SpawnSpec spec;
  spec.argv = {"/usr/bin/python3", std::string(VZK_SOURCE_DIR) + "/platform/dialogs/tests/accessibility_probe.py",
               std::to_string(getpid())};
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.stdoutPath = out;
  vzk::os::Process p;
  EXPECT_EQ(vzk::os::Spawn(spec, p), 0);
  QElapsedTimer clock;
  clock.start();
  *status = -1;
  while (p.Wait(0, status) == ETIMEDOUT && clock.elapsed() < 90000) QTest::qWait(20);
  if (!p.reaped()) {
    ADD_FAILURE() << "the probe did not end";
    p.Signal(SIGKILL);
    p.Wait(-1, status);
  }
  std::vector<std::string> lines;
  std::ifstream in(out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  unlink(out.c_str());
  rmdir(dir);
  return lines;
}

TEST(Accessibility, EditsAreNamedByTheirLabelsAndTheAlertColumnsByTheirNames) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  // A screen reader starts the accessibility bus (the session bus starts it when asked);
  // Qt's bridge comes up once that bus is there.
  const testkit::ProgramResult bus = testkit::RunProgram(
      {"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
  ASSERT_EQ(bus.status, 0) << bus.out << bus.err;
  ASSERT_TRUE(QTest::qWaitFor([]() { return QAccessible::isActive(); }, 30000))
      << "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 and a session bus are needed";

  tdyndlg::Template t;
  ASSERT_TRUE(tdyndlg::ParseTemplate("DLGTITLE=Login;USER=;PASSWORD={,STYLE=PAS};DLGRESULT=OKCANCEL;", &t));
  tdyndlg::DynDialog login(t, nullptr);
  ASSERT_TRUE(login.Create());
  login.move(20, 20);

  ASSERT_EQ(TALERTDG_Create(qApp, nullptr), 0);
  auto* popup = dynamic_cast<vzk::ui::Dialog*>(TALERTDG_GetWindow());
  ASSERT_NE(popup, nullptr);
  popup->move(20, 260);
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(TALERTDG_AddAlert(alerts::LocalMessage(
                  TMSG_TYPE_ALERT, alerts::AlertData(42 + i, 1, alerts::kTime + 60 * i, "SRV" + std::to_string(i) + ".DISK",
                                                     "DISKWATCH", "Disk " + std::to_string(i) + " is full"))),
              0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&login, 30000));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, 30000));
  auto* list = dynamic_cast<TcTree*>(popup->Item(talertdg::kIdList));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->CurrentNode(), list->FirstNode());

  int status = -1;
  const std::vector<std::string> lines = Probe({"1"}, &status);
  std::ostringstream all;
  for (const std::string& l : lines) all << l << "\n";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << all.str();
  const std::set<std::string> seen(lines.begin(), lines.end());
  EXPECT_EQ(seen.count("edit\ttext\tUSER"), 1u) << all.str();
  EXPECT_EQ(seen.count("edit\tpassword text\tPASSWORD"), 1u) << all.str();
  EXPECT_EQ(seen.count("column\t0\tTime"), 1u) << all.str();
  EXPECT_EQ(seen.count("column\t1\tEvent Object"), 1u) << all.str();
  EXPECT_EQ(seen.count("column\t2\tMessage"), 1u) << all.str();
  EXPECT_EQ(seen.count("selected\t1\tTrue"), 1u) << all.str();
  // The row selected through the bus is the current line, and its details are shown.
  ASSERT_TRUE(QTest::qWaitFor([&]() { return list->CurrentNode() == list->NextSibling(list->FirstNode()); }, 10000));
  EXPECT_EQ(popup->ItemText(talertdg::kIdIncident), "43");
  TALERTDG_Destroy();
}

}  // namespace
