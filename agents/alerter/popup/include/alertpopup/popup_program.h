#pragma once
// The popup program's work on the user-interface thread: it makes the alert popup, says
// ready, takes the records that arrive on its input (alertpopup/popup_wire.h), hands each
// alert to the popup and answers it, and asks the application to quit when the input ends
// or the operator closes the window. vzkalertdg is this with an application around it.
#include <QObject>
#include <QPointer>
#include <memory>

#include "alertpopup/popup_wire.h"

class QApplication;
class QSocketNotifier;
class QWidget;

namespace talertpopup {

class PopupProgram : public QObject {
 public:
  // in: the descriptor records arrive on (made non-blocking here); answers: where the ready
  // and answer bytes go. Neither is owned.
  PopupProgram(QApplication* app, int in, int answers);
  ~PopupProgram() override;

  // Makes the window and writes the ready byte; false when the window cannot be made.
  bool Start();
  // True once the input ended or the window was closed; the application was asked to quit.
  bool ended() const { return ended_; }

 private:
  void ReadInput();
  void Take(const std::vector<unsigned char>& record);
  void Answer(uint8_t answer);
  void End();

  QApplication* app_;
  int in_;
  int answers_;
  bool ended_ = false;
  RecordReader reader_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QPointer<QWidget> window_;
};

// A notifier for the program: message boxes appear without holding up the alerts that
// follow (the operator's answer is not waited for), beeps and help as on the desktop.
void InstallModelessNotifier();

}  // namespace talertpopup
