/*
 * Shows the splash window and takes the start from the first-run set-up to the console. The first
 * show event queues FormShow, which runs the set-up, works out the bin folder and console path
 * from the registry and starts the timer if the window is still visible. The first tick changes to
 * that folder and replaces the process. The paths are set before the timer starts, so the tick can
 * rely on them; closing the window stops the timer.
 */
#include "varnosk/launcher_form.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <cerrno>
#include <climits>

#include "varnosk/first_run.h"
#include "varnosk/launcher_texts.h"
#include "vzk/registry/registry.h"
#include "vzk/ui/notifier.h"

#ifndef VARNOSK_HOME_PAGE
#define VARNOSK_HOME_PAGE ""
#endif

// Stands outside the namespaces because Q_INIT_RESOURCE declares a function that must be found at
// global scope.
static void InitSplashResource() { Q_INIT_RESOURCE(splash); }

namespace varnosk {

namespace {

constexpr int kWidth = 450, kHeight = 399;
constexpr int kLaunchDelayMs = 4000;

void ErrorBox(QWidget* owner, const std::string& text) {
  vzk::ui::MessageBox(owner, text, kErrorCaption, vzk::ui::kMbOk);
}

}  // namespace

LauncherForm::LauncherForm(std::string programPath, ExecFunction exec, std::string homePage)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      program_(std::move(programPath)),
      exec_(std::move(exec)),
      homeUrl_(std::move(homePage)) {
  InitSplashResource();
  setWindowTitle(QStringLiteral("Form1"));
  setFixedSize(kWidth, kHeight);
  picture_ = new QLabel(this);
  picture_->setGeometry(0, 0, kWidth, kHeight);
  picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QImageReader reader(QStringLiteral(":/varnosk/splash.gif"), "gif");
  picture_->setPixmap(QPixmap::fromImage(reader.read()));
  homePage_ = new QPushButton(QStringLiteral("Home Page"), this);
  homePage_->setGeometry(112, 328, 105, 25);
  close_ = new QPushButton(QStringLiteral("Close"), this);
  close_->setGeometry(256, 328, 105, 25);
  connect(homePage_, &QPushButton::clicked, this, [this] { HomePageClick(); });
  connect(close_, &QPushButton::clicked, this, [this] { CloseClick(); });
  timer_.setInterval(kLaunchDelayMs);
  connect(&timer_, &QTimer::timeout, this, [this] { TimerTick(); });
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Centres the window on the primary screen, whose origin need not be 0,0. A 1920 x 1080 screen
    // at 0,0 puts it at x = (1920 - 450) / 2 = 735 and y = (1080 - 399) / 2 = 340.
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - kWidth) / 2, area.y() + (area.height() - kHeight) / 2);
  }
}

std::string LauncherForm::OwnProgram() {
  char path[PATH_MAX] = {};
  // readlink adds no terminating null, so the string is built from the returned length; a failure
  // gives an empty string.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

int LauncherForm::ExecProgram(const std::string& path, const std::vector<std::string>& argv) {
  // execv wants pointers to writable characters and a null at the end of the list, so the words
  // are copied and must outlive av.
  std::vector<std::string> words = argv;
  std::vector<char*> av;
  for (auto& w : words) av.push_back(w.data());
  av.push_back(nullptr);
  ::execv(path.c_str(), av.data());
  // Reached only when execv failed, as a successful one does not return.
  return errno;
}

std::string LauncherForm::DefaultHomePage() { return VARNOSK_HOME_PAGE; }

void LauncherForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window gets a show event each time it is shown again; the set-up must run only for the
  // first.
  if (shown_) return;
  shown_ = true;
  // The set-up's boxes come once the window is on the screen, from the event loop.
  QTimer::singleShot(0, this, [this] { FormShow(); });
}

void LauncherForm::FormShow() {
  std::string error;
  switch (FirstRunSetup(this, program_, &error)) {
    case FirstRunOutcome::kCloseWindow:
      // The rest still reads the root (and may say what else is missing); a closed window
      // arms no timer.
      close();
      break;
    case FirstRunOutcome::kError:
      // As an error of an event handler: the application's box, and the handler ends here.
      vzk::ui::MessageBox(this, error, kApplicationTitle, vzk::ui::kMbOk | vzk::ui::kMbIconStop);
      // The timer was not started, so the window stays up without launching until the user closes
      // it.
      return;
    case FirstRunOutcome::kGoOn:
      break;
  }
  if (VZKREG_KeyExists(VZKREG_HKEY_LOCAL_MACHINE, kCompanyKey) != 1) {
    ErrorBox(this, kCannotOpenKey);
    close();
    return;
  }
  std::string root;
  // An empty root is refused like an unreadable one, since it would make the bin folder "/bin".
  if (VZKREG_GetString(VZKREG_HKEY_LOCAL_MACHINE, kCompanyKey, kHomeValue, &root) != VZKREG_OK || root.empty()) {
    ErrorBox(this, std::string(kCannotOpenKey) + ": \"" + kHomeValue + "\"");
    close();
    return;
  }
  bin_ = root + "/bin";
  console_ = bin_ + "/" + kConsoleProgram;
  if (isVisible()) timer_.start();
}

void LauncherForm::TimerTick() {
  // The timer repeats, so the flag and the stop keep this to a single attempt, even when the
  // launch fails.
  if (launched_) return;
  launched_ = true;
  timer_.stop();
  // The working folder survives exec, so the console begins in its own bin folder.
  if (::chdir(bin_.c_str()) != 0) {
    ErrorBox(this, kErrorLaunching);
    return;
  }
  if (exec_(console_, {kConsoleName}) != 0) ErrorBox(this, kErrorLaunching);
}

void LauncherForm::HomePageClick() { QDesktopServices::openUrl(QUrl(QString::fromStdString(homeUrl_))); }

void LauncherForm::CloseClick() {
  // The first click only sets the flag, which is not reset, so a second click closes however much
  // later it comes.
  if (closeArmed_) close();
  closeArmed_ = true;
}

void LauncherForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // ActivationChange comes for a gain as well as a loss; only the loss matters here.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) FormDeactivate();
}

void LauncherForm::FormDeactivate() {
  // A box of the launcher itself may take the activation.
  if (!isEnabled() || !isVisible() || QApplication::activeModalWidget() != nullptr) return;
  // Checked again from the event loop, because the window may have been closed, regained the
  // activation or opened a modal box by then.
  QTimer::singleShot(0, this, [this] {
    if (isVisible() && !isActiveWindow() && QApplication::activeModalWidget() == nullptr) {
      raise();
      activateWindow();
    }
  });
}

void LauncherForm::closeEvent(QCloseEvent* event) {
  // A closed launcher starts no console.
  timer_.stop();
  QWidget::closeEvent(event);
}

}  // namespace varnosk
