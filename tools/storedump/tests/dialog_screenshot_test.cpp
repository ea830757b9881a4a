// The exporter's dialog on a real X server: its labels drawn where the table puts them
// (captured from the root window with ImageMagick's import; the picture stays in the test
// folder to be looked at), and the program itself ended by Escape with -1, writing nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <filesystem>
#include <string>

#include "storedump/export_dialog.h"
#include "testkit/screenshot.h"
#include "vzk/os/process.h"

namespace {

namespace fs = std::filesystem;

using testkit::DarkPixels;

// Runs a program to its end (killed after the deadline): its exit status, or -1.
int RunTool(const std::vector<std::string>& argv, long timeoutMs = 60000, const std::string& out = "") {
  vzk::os::SpawnSpec spec;
  spec.argv = argv;
  spec.stdoutPath = out;
  vzk::os::Process p;
  if (vzk::os::Spawn(spec, p) != 0) return -1;
  int status = 0;
  if (p.Wait(timeoutMs, &status) != 0) {
    p.Signal(SIGKILL);
    p.Wait(-1);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StoreDumpScreenshot, TheDialogsLabelsAreDrawnOnARealDisplay) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  storedump::ExportDialog dlg;
  ASSERT_TRUE(dlg.Create());
  dlg.SetItemText(storedump::kIdServer, "QOR1");
  dlg.SetItemText(storedump::kIdStartDate, "2021/01/05");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 30000));
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/storedump_dialog_screenshot.png";
  const int labels[] = {1000, 1002, 1004, 1006, 1009, 1012, 1014, 1016, 1018, 1020, 1, 2};
  QImage img;
  // Taken once every label looked at below shows its text on a painted background.
  const bool drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    for (int id : labels) {
      QWidget* w = dlg.Item(id);
      if (!testkit::ShowsInk(i, QRect(w->mapToGlobal(QPoint(0, 0)), w->size()))) return false;
    }
    return true;
  });
  ASSERT_TRUE(drawn) << "no text appeared within the deadline";
  for (int id : labels) {
    QWidget* w = dlg.Item(id);
    EXPECT_GT(DarkPixels(img, QRect(w->mapToGlobal(QPoint(0, 0)), w->size())), 8) << id << " " << dlg.ItemText(id);
  }
  // Text typed into a field shows; an empty field stays empty.
  for (int id : {storedump::kIdServer, storedump::kIdStartDate}) {
    QWidget* w = dlg.Item(id);
    EXPECT_GT(DarkPixels(img, QRect(w->mapToGlobal(QPoint(4, 4)), w->size() - QSize(8, 8))), 8) << id;
  }
  QWidget* empty = dlg.Item(storedump::kIdEntity);
  EXPECT_EQ(DarkPixels(img, QRect(empty->mapToGlobal(QPoint(4, 4)), empty->size() - QSize(8, 8))), 0);
}

TEST(StoreDumpScreenshot, EscapeEndsTheProgramWithMinusOneAndNothingWritten) {
  char templ[] = "/tmp/storedump_x_XXXXXX";
  const std::string dir = mkdtemp(templ);
  const std::string tool = std::string(VZK_TEST_BIN_DIR) + "/../root/bin/storedump";
  vzk::os::SpawnSpec spec;
  spec.argv = {"env", "-C", dir, tool};
  vzk::os::Process p;
  ASSERT_EQ(vzk::os::Spawn(spec, p), 0);
  // The window, once it is mapped; then Escape as a person would press it.
  const std::string ids = dir + "/../" + fs::path(dir).filename().string() + ".ids";
  ASSERT_EQ(RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "Repository Export Utility"}, 60000, ids), 0);
  std::string window;
  {
    FILE* f = std::fopen(ids.c_str(), "r");
    char buf[64] = {};
    if (f != nullptr && std::fgets(buf, sizeof buf, f) != nullptr) window = buf;
    if (f != nullptr) std::fclose(f);
    std::remove(ids.c_str());
  }
  ASSERT_FALSE(window.empty());
  window.erase(window.find_last_not_of("\n") + 1);
  int status = 0;
  for (int tries = 0; tries < 30; ++tries) {
    RunTool({"xdotool", "windowactivate", "--sync", window});
    RunTool({"xdotool", "key", "--window", window, "Escape"});
    if (p.Wait(2000, &status) == 0) break;
  }
  if (!p.reaped()) {
    p.Signal(SIGKILL);
    p.Wait(-1, &status);
    FAIL() << "Escape did not end the program";
  }
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_TRUE(fs::is_empty(dir)) << "the cancelled program wrote a file";
  fs::remove_all(dir);
}

}  // namespace
