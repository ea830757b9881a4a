/*
 * Shows message boxes, beeps and logs help requests through Qt, behind a Notifier that the program
 * can swap. Callers fetch the current one with GetNotifier, which gives the built-in desktop one
 * unless SetNotifier has installed another. Button set, icon and default button are packed in one
 * flags word; Buttons turns it into an ordered id list that both MessageBox and DefaultAnswer rely
 * on.
 */
#include "vzk/ui/notifier.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <vector>

#include "vzk/ui/app_icon.h"

namespace vzk::ui {

namespace {

// The positions here are what the default-button flags count. The list is never empty: an unknown
// set gives OK alone, so ids[0] in DefaultAnswer is valid.
std::vector<int> Buttons(uint32_t flags) {
  switch (flags & kMbButtonsMask) {
    case kMbOkCancel: return {kIdOk, kIdCancel};
    case kMbAbortRetryIgnore: return {kIdAbort, kIdRetry, kIdIgnore};
    case kMbYesNoCancel: return {kIdYes, kIdNo, kIdCancel};
    case kMbYesNo: return {kIdYes, kIdNo};
    case kMbRetryCancel: return {kIdRetry, kIdCancel};
    default: return {kIdOk};
  }
}

QMessageBox::StandardButton QtButton(int id) {
  switch (id) {
    case kIdCancel: return QMessageBox::Cancel;
    case kIdAbort: return QMessageBox::Abort;
    case kIdRetry: return QMessageBox::Retry;
    case kIdIgnore: return QMessageBox::Ignore;
    case kIdYes: return QMessageBox::Yes;
    case kIdNo: return QMessageBox::No;
    default: return QMessageBox::Ok;
  }
}

class DesktopNotifier : public Notifier {
 public:
  int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, uint32_t flags) override {
    UseApplicationIcon();
    QMessageBox box(owner);
    box.setText(QString::fromUtf8(text));
    box.setWindowTitle(QString::fromUtf8(caption));
    switch (flags & kMbIconMask) {
      case kMbIconStop: box.setIcon(QMessageBox::Critical); break;
      case kMbIconQuestion: box.setIcon(QMessageBox::Question); break;
      case kMbIconExclamation: box.setIcon(QMessageBox::Warning); break;
      case kMbIconInformation: box.setIcon(QMessageBox::Information); break;
      default: break;
    }
    const std::vector<int> ids = Buttons(flags);
    // clickedButton gives a pointer, so each button is kept with the id to return for it.
    std::vector<std::pair<QAbstractButton*, int>> made;
    for (int id : ids) made.emplace_back(box.addButton(QtButton(id)), id);
    const int def = DefaultAnswer(flags);
    for (auto& [b, id] : made)
      if (id == def) box.setDefaultButton(static_cast<QPushButton*>(b));
    box.exec();
    for (auto& [b, id] : made)
      if (box.clickedButton() == b) return id;
    // Closed by the window manager: the box's escape answer.
    return ids.size() == 1 ? ids[0] : (flags & kMbButtonsMask) == kMbYesNo ? kIdNo : kIdCancel;
  }

  void Beep(uint32_t) override { QApplication::beep(); }

  bool Help(QWidget*, const HelpRequest& r) override {
    std::fprintf(stderr, "help requested: file \"%s\" keyword \"%s\" context %u\n", r.file.c_str(),
                 r.keyword.c_str(), r.context);
    return false;
  }
};

Notifier* g_notifier = nullptr;

}  // namespace

void Notifier::Tone(uint32_t, uint32_t) { Beep(kBeepSimple); }

// A position past the end of the set falls back to the first button: kMbYesNo with
// kMbDefaultButton3 gives i = 2 against a size of 2, so the answer is kIdYes.
int DefaultAnswer(uint32_t flags) {
  const std::vector<int> ids = Buttons(flags);
  size_t i = 0;
  if ((flags & kMbDefaultMask) == kMbDefaultButton2) i = 1;
  if ((flags & kMbDefaultMask) == kMbDefaultButton3) i = 2;
  return ids[i < ids.size() ? i : 0];
}

// The pointer is kept but not owned, so the notifier must outlive its use; null brings the desktop
// one back.
void SetNotifier(Notifier* notifier) { g_notifier = notifier; }

Notifier& GetNotifier() {
  static DesktopNotifier desktop;
  return g_notifier != nullptr ? *g_notifier : desktop;
}

}  // namespace vzk::ui
