#pragma once
// The first "Install" dialog of a remote installation (template 913): the archive file to
// install and the serial number. The response time-out and the start-server choice travel
// with it but stay hidden.
#include <QLineEdit>
#include <QScrollBar>
#include <string>

#include "vzk/ui/dialog.h"
#include "vzkmon/range_edit.h"

inline constexpr int kTarnInstallFileTemplate = 913;
enum : int {
  kIdcInstallFileLabel = 9834,
  kIdcInstallFileArchive = 9835,
  kIdcInstallFileSerialLabel = 9836,
  kIdcInstallFileSerial = 9837,
  kIdcInstallFileTimeoutLabel = 9838,
  kIdcInstallFileTimeout = 9839,
  kIdcInstallFileStartGroup = 9840,
  kIdcInstallFileStartYes = 9841,
  kIdcInstallFileStartNo = 9842,
};
inline constexpr const char* kTarnArchiveFileLabel = "Zelko Archive File:";

class CTarnInstallFileDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnInstallFileDlg(QWidget* parent = nullptr);

  std::string label = kTarnArchiveFileLabel;
  std::string archiveFile;
  std::string serial;
  std::string responseTimeout;
  int startServer = -1;  // 0 Yes, 1 No, -1 none

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;

 private:
  CTarnRangeEdit serialEdit_, timeoutEdit_;
};
