#pragma once
// The launcher's splash window: a borderless 450 x 399 window, centred, with the splash
// picture and the buttons "Home Page" and "Close". When it is first shown it runs the
// first-run set-up, reads the installation root and arms a 4-second timer whose first tick
// replaces the process by the installation's console.
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace varnosk {

class LauncherForm : public QWidget {
 public:
  // Replaces the process by the program at path with the argument vector; returns the errno
  // when it could not (0 only from a stand-in that records the start).
  using ExecFunction = std::function<int(const std::string& path, const std::vector<std::string>& argv)>;

  // programPath: the launcher's own program file (absolute); exec: how the console replaces it.
  explicit LauncherForm(std::string programPath, ExecFunction exec = ExecProgram, std::string homePage = DefaultHomePage());

  // This process's program file, from /proc/self/exe.
  static std::string OwnProgram();
  static int ExecProgram(const std::string& path, const std::vector<std::string>& argv);
  // The home page's address that the build was given.
  static std::string DefaultHomePage();

  QPushButton* homePageButton() const { return homePage_; }
  QPushButton* closeButton() const { return close_; }
  QLabel* picture() const { return picture_; }
  const QTimer& timer() const { return timer_; }
  bool launchFlag() const { return launched_; }
  bool closeFlag() const { return closeArmed_; }
  const std::string& binFolder() const { return bin_; }
  const std::string& consolePath() const { return console_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormShow();
  void FormDeactivate();
  void HomePageClick();
  void CloseClick();
  void TimerTick();

  std::string program_;
  ExecFunction exec_;
  std::string homeUrl_;
  QLabel* picture_ = nullptr;
  QPushButton* homePage_ = nullptr;
  QPushButton* close_ = nullptr;
  QTimer timer_;
  bool shown_ = false;
  bool launched_ = false;
  bool closeArmed_ = false;
  std::string bin_;
  std::string console_;
};

}  // namespace varnosk
