// The program vzkalertdg itself on a real X server, as the alerter runs it: ready, an alert
// taken, its row drawn (screenshot), and the operator's click on Close (through the X
// server's test extension) ending the program.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QRect>
#include <sstream>
#include <string>

#include "popup_records.h"
#include "testkit/run_program.h"
#include "testkit/screenshot.h"
#include "vzk/os/process.h"

namespace {

int AnswerWithin(int fd, long timeoutMs) {
  struct pollfd p {fd, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(timeoutMs)) <= 0) return -1;
  unsigned char b = 0;
  return read(fd, &b, 1) == 1 ? b : -1;
}

// A rectangle of the dialog in its units (352 x 201) on the window's pixels.
QRect InWindow(const QRect& window, int x, int y, int cx, int cy) {
  auto sx = [&](int v) { return window.left() + v * window.width() / 352; };
  auto sy = [&](int v) { return window.top() + v * window.height() / 201; };
  return QRect(QPoint(sx(x), sy(y)), QPoint(sx(x + cx), sy(y + cy)));
}

TEST(PopupDesktop, TheProgramShowsAlertsAndEndsWithClose) {
  ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  popuptest::Pipes pipes;
  vzk::os::SpawnSpec spec;
  spec.argv = {std::string(VZK_TEST_BIN_DIR) + "/../root/bin/vzkalertdg"};
  spec.stdinFd = pipes.in;
  spec.stdoutFd = pipes.answers;
  vzk::os::Process program;
  ASSERT_EQ(vzk::os::Spawn(spec, program), 0);
  ASSERT_EQ(AnswerWithin(pipes.fromProgram, 60000), talertpopup::kAnswerReady);
  const std::string record = popuptest::Record(
      TMSG_TYPE_ALERT, popuptest::AlertData(7, 2, popuptest::kTime, "QORT.DB1", "QORT.ALERTER", "Log device is full"));
  ASSERT_EQ(write(pipes.toProgram, record.data(), record.size()), static_cast<ssize_t>(record.size()));
  ASSERT_EQ(AnswerWithin(pipes.fromProgram, 30000), talertpopup::kAnswerTaken);

  const auto found = testkit::RunProgram({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Alerts$"}, 60000);
  ASSERT_EQ(found.status, 0) << found.err;
  const std::string id = found.out.substr(0, found.out.find('\n'));
  const auto geometry = testkit::RunProgram({"xdotool", "getwindowgeometry", "--shell", id});
  ASSERT_EQ(geometry.status, 0) << geometry.err;
  int x = 0, y = 0, w = 0, h = 0;
  std::istringstream lines(geometry.out);
  for (std::string l; std::getline(lines, l);) {
    const size_t eq = l.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = l.substr(0, eq);
    const int v = std::atoi(l.c_str() + eq + 1);
    if (key == "X") x = v;
    if (key == "Y") y = v;
    if (key == "WIDTH") w = v;
    if (key == "HEIGHT") h = v;
  }
  ASSERT_GT(w, 100) << geometry.out;
  const QRect window(x, y, w, h);

  // The row's text stands in the list, the message among the details.
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/alert_popup_desktop.png";
  QImage img;
  const QRect list = InWindow(window, 10, 18, 330, 12);
  EXPECT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    return testkit::ContrastPixels(i, list) > 20 && testkit::ContrastPixels(i, InWindow(window, 59, 149, 150, 10)) > 8;
  })) << "no row drawn within the deadline";

  // The operator closes the window: the program ends by itself, and well.
  const QRect close = InWindow(window, 221, 180, 50, 14);
  const auto click = testkit::RunProgram({"xdotool", "mousemove", "--sync", std::to_string(close.center().x()),
                                          std::to_string(close.center().y()), "click", "1"});
  ASSERT_EQ(click.status, 0) << click.err;
  int status = 0;
  const int rc = program.Wait(30000, &status);
  if (rc != 0) {
    program.Signal(SIGKILL);
    program.Wait(-1);
  }
  ASSERT_EQ(rc, 0) << "Close did not end the program";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
