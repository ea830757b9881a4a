// The popup program's loop: records in, alerts into the popup, one answer byte each.
#include "alertpopup/popup_program.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWidget>
#include <cstdio>

#include "tmsg/session.h"
#include "tsl/status.h"
#include "vzk/dialogs/alertdg.h"
#include "vzk/ui/notifier.h"

namespace talertpopup {

namespace {

// Why a record was refused goes to standard error, which the alerter's own is.
void ReportRefusal(const char* why) {
  std::fprintf(stderr, "vzkalertdg: alert refused: %s\n", why);
  if (TSL_GetStatusCount() > 0) TSL_PrintStatus(stderr);
  TSL_ResetStatus(0);
}

class ModelessNotifier : public vzk::ui::Notifier {
 public:
  int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, uint32_t flags) override {
    auto* box = new QMessageBox(owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromUtf8(text));
    box->setWindowTitle(QString::fromUtf8(caption));
    if ((flags & vzk::ui::kMbIconMask) == vzk::ui::kMbIconExclamation) box->setIcon(QMessageBox::Warning);
    box->setModal(false);
    box->show();
    return vzk::ui::DefaultAnswer(flags);
  }
  void Beep(uint32_t sound) override { desktop_->Beep(sound); }
  bool Help(QWidget* owner, const vzk::ui::HelpRequest& request) override { return desktop_->Help(owner, request); }

 private:
  vzk::ui::Notifier* desktop_ = &vzk::ui::GetNotifier();
};

}  // namespace

void InstallModelessNotifier() {
  static ModelessNotifier notifier;
  vzk::ui::SetNotifier(&notifier);
}

PopupProgram::PopupProgram(QApplication* app, int in, int answers) : app_(app), in_(in), answers_(answers) {}

PopupProgram::~PopupProgram() { TALERTDG_Destroy(); }

bool PopupProgram::Start() {
  if (TALERTDG_Create(app_, nullptr) != 0 || TALERTDG_GetWindow() == nullptr) return false;
  window_ = TALERTDG_GetWindow();
  // The operator's Close destroys the window: the program's work is done.
  connect(window_.data(), &QObject::destroyed, this, [this] { End(); });
  fcntl(in_, F_SETFL, fcntl(in_, F_GETFL) | O_NONBLOCK);
  notifier_ = std::make_unique<QSocketNotifier>(in_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { ReadInput(); });
  Answer(kAnswerReady);
  return true;
}

void PopupProgram::ReadInput() {
  unsigned char buf[4096];
  for (;;) {
    const ssize_t n = read(in_, buf, sizeof buf);
    if (n > 0) {
      reader_.Feed(buf, static_cast<size_t>(n));
      std::vector<unsigned char> record;
      for (RecordReader::Item item; !ended_ && (item = reader_.Next(&record)) != RecordReader::Item::kNone;) {
        if (item == RecordReader::Item::kRecord) {
          Take(record);
        } else {
          ReportRefusal("its length is out of bounds");
          Answer(kAnswerRefused);
        }
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The alerter closed its end (or the pipe broke): a record cut short is never taken.
    if (reader_.InsideRecord()) ReportRefusal("the input ended inside a record");
    End();
    return;
  }
}

void PopupProgram::Take(const std::vector<unsigned char>& record) {
  TIPC_MSG* m = MessageOfRecord(record);
  if (m == nullptr) {
    ReportRefusal("not one valid message of its record's length");
    Answer(kAnswerRefused);
    return;
  }
  // From here the popup's own checks of the alert hold; a row owns the message it lists.
  if (TALERTDG_AddAlert(m) != 0) {
    TSESS_FreeMessage(m);
    ReportRefusal("the popup did not take it");
    Answer(kAnswerRefused);
    return;
  }
  Answer(kAnswerTaken);
}

void PopupProgram::Answer(uint8_t answer) {
  for (;;) {
    const ssize_t n = write(answers_, &answer, 1);
    if (n == 1) return;
    if (n < 0 && errno == EINTR) continue;
    // Nobody reads the answers any more: the alerter is gone.
    End();
    return;
  }
}

void PopupProgram::End() {
  if (ended_) return;
  ended_ = true;
  if (notifier_) notifier_->setEnabled(false);
  app_->quit();
}

}  // namespace talertpopup
