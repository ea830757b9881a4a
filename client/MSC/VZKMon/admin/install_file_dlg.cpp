#include "vzkmon/install_file_dlg.h"

#include <cstdint>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef InstallFileTable() {
  constexpr uint32_t kHidden = vzk::ui::kStyleHidden | vzk::ui::kStyleDisabled;
  vzk::ui::DialogDef d;
  d.id = kTarnInstallFileTemplate;
  d.caption = "Install";
  d.cx = 222;
  d.cy = 100;
  d.controls = {
      {kIdcInstallFileLabel, ControlKind::kStatic, "Archive File:", 7, 8, 208, 8},
      {kIdcInstallFileArchive, ControlKind::kEdit, "", 7, 18, 208, 12, vzk::ui::kStyleAutoHScroll},
      {kIdcInstallFileSerialLabel, ControlKind::kStatic, "Serial #:", 7, 40, 50, 8},
      {kIdcInstallFileSerial, ControlKind::kEdit, "", 60, 38, 70, 14, vzk::ui::kStyleVScroll},
      {kIdcInstallFileTimeoutLabel, ControlKind::kStatic, "Response Time-out:", 7, 60, 70, 8, kHidden},
      {kIdcInstallFileTimeout, ControlKind::kEdit, "", 80, 58, 40, 14, vzk::ui::kStyleVScroll | kHidden},
      {kIdcInstallFileStartGroup, ControlKind::kGroupBox, "Start Server", 140, 36, 75, 38, kHidden},
      {kIdcInstallFileStartYes, ControlKind::kRadioButton, "Yes", 148, 48, 40, 10, vzk::ui::kStyleGroup | kHidden},
      {kIdcInstallFileStartNo, ControlKind::kRadioButton, "No", 148, 60, 40, 10, kHidden},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 54, 80, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 118, 80, 50, 14},
  };
  return d;
}

}  // namespace

CTarnInstallFileDlg::CTarnInstallFileDlg(QWidget* parent) : vzk::ui::Dialog(InstallFileTable(), parent) {}

bool CTarnInstallFileDlg::OnInitDialog() {
  serialEdit_.Attach(kIdcInstallFileSerial, this, true);
  serialEdit_.SetRange(1, INT32_MAX);
  timeoutEdit_.Attach(kIdcInstallFileTimeout, this, true);
  timeoutEdit_.SetRange(0, 9999);
  return vzk::ui::Dialog::OnInitDialog();
}

void CTarnInstallFileDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcInstallFileLabel, label);
  dx.MaxChars(kIdcInstallFileLabel, label, 31);
  dx.Text(kIdcInstallFileArchive, archiveFile);
  dx.MaxChars(kIdcInstallFileArchive, archiveFile, 127);
  dx.Text(kIdcInstallFileSerial, serial);
  dx.MaxChars(kIdcInstallFileSerial, serial, 15);
  dx.Text(kIdcInstallFileTimeout, responseTimeout);
  dx.MaxChars(kIdcInstallFileTimeout, responseTimeout, 4);
  dx.Radio(kIdcInstallFileStartYes, startServer);
}
