/*
 * Collects, on the wizard's finishing page, which of two Oracle backup tools is in use, if either,
 * and the full paths of its online and offline logs. A click on a radio button goes to SetKind,
 * which keeps the kind and the two edits in step. On Finish the edits are read, checked and stored
 * in the shared wizard data, and the result of Confirm becomes the page's answer.
 */
#include "dbfinder/backup_log.h"

#include "dbfinder/messages.h"
#include "dbfinder/monitor_interval.h"
#include "dbfinder/page_label.h"
#include "dbfinder/wizard_dlg.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"

namespace dbfinder {

namespace {

using vzk::ui::ControlKind;

// Each label sentence is split over three controls in one row so that its middle word can be bold:
// the parts start at 20, 126 and 158. The last part is left blank here because it names the
// server, which OnSetActive fills in.
vzk::ui::DialogDef Table() {
  return PageTemplate(
      kIddBackupLog, 311, 170,
      {
          {kIdcBackupText, ControlKind::kStatic,
           "Errors of Orcale backup logs can be monitored during backup processes. An event can be sent to the "
           "Alerter when errors are found.",
           20, 40, 270, 18},
          PageLabel(kIdcBackupNote,
                    "Note: the Enterprise backup is the backup utility of Oracle 7, the Recovery Manager the one of "
                    "Oracle 8.",
                    20, 60, 270, 16),
          {kIdcNoBackup, ControlKind::kRadioButton, "Don't use a backup", 20, 80, 84, 10, vzk::ui::kStyleGroup},
          {kIdcEbuBackup, ControlKind::kRadioButton, "Use the Enterprise backup", 106, 80, 100, 10},
          {kIdcRmanBackup, ControlKind::kRadioButton, "Use the Recovery Manager", 208, 80, 100, 10},
          {1071, ControlKind::kStatic, "Enter a full pathname of the", 20, 98, 104, 8},
          PageLabel(kIdcOnlineLabel, "Online", 126, 98, 30, 8),
          {kIdcOnlineKind, ControlKind::kStatic, "", 158, 98, 140, 8},
          {kIdcOnlinePath, ControlKind::kEdit, "", 20, 110, 270, 12, vzk::ui::kStyleAutoHScroll},
          {1075, ControlKind::kStatic, "Enter a full pathname of the", 20, 130, 104, 8},
          PageLabel(kIdcOfflineLabel, "Offline", 126, 130, 30, 8),
          {kIdcOfflineKind, ControlKind::kStatic, "", 158, 130, 140, 8},
          {kIdcOfflinePath, ControlKind::kEdit, "", 20, 142, 270, 12, vzk::ui::kStyleAutoHScroll},
      });
}

}  // namespace

CBackupLog::CBackupLog(CWizardDlg& wizard) : CWizardPage(wizard, Table(), 171) {
  OnNotify(kIdcNoBackup, vzk::ui::ControlNotify::kClicked, [this] { SetKind(kBackupNone); });
  OnNotify(kIdcEbuBackup, vzk::ui::ControlNotify::kClicked, [this] { SetKind(kBackupEbu); });
  OnNotify(kIdcRmanBackup, vzk::ui::ControlNotify::kClicked, [this] { SetKind(kBackupRman); });
}

void CBackupLog::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcOnlinePath, onlinePath);
  dx.MaxChars(kIdcOnlinePath, onlinePath, 256);
  dx.Text(kIdcOfflinePath, offlinePath);
  dx.MaxChars(kIdcOfflinePath, offlinePath, 256);
}

// Disabling an edit does not empty it here, so going to no backup and back keeps the typed paths.
void CBackupLog::SetKind(int32_t kind) {
  backupKind = kind;
  EnableItem(kIdcOnlinePath, kind != kBackupNone);
  EnableItem(kIdcOfflinePath, kind != kBackupNone);
}

bool CBackupLog::OnInitDialog() {
  CheckButton(kIdcNoBackup, 1);
  EnableItem(kIdcOnlinePath, false);
  EnableItem(kIdcOfflinePath, false);
  for (int id : {kIdcOnlineLabel, kIdcOfflineLabel})
    if (auto* l = dynamic_cast<CPageLabel*>(Item(id))) l->SetBold(true);
  return CWizardPage::OnInitDialog();
}

bool CBackupLog::OnSetActive() {
  PostButtons(vzk::ui::kWizBack | vzk::ui::kWizFinish);
  // Read on each visit, since the server may have been changed on an earlier page in the meantime.
  const std::string qor = Field(Data().qorName);
  SetItemText(kIdcOnlineKind, "Backup Log file on the " + qor + " machine:");
  SetItemText(kIdcOfflineKind, "Backup Log file on the " + qor + " machine :");
  UpdateData(true);
  return true;
}

bool CBackupLog::OnWizardFinish() {
  SetForward(1);
  if (!UpdateData(true)) return false;
  // Both paths are needed as soon as a backup is chosen; with none, blank paths pass.
  if (backupKind != kBackupNone && (onlinePath.empty() || offlinePath.empty())) {
    Box(this, "Please enter Online and Offline Log file names.", vzk::ui::kMbIconStop);
    return false;
  }
  CWizardData& d = Data();
  // Just the chosen tool's two fields are written. The other tool's, and with no backup all four,
  // keep what they held, so the kind says which paths count.
  d.backupKind = backupKind;
  if (backupKind == kBackupEbu) {
    SetField(d.ebuOnlineLog, onlinePath);
    SetField(d.ebuOfflineLog, offlinePath);
  } else if (backupKind == kBackupRman) {
    SetField(d.rmanOnlineLog, onlinePath);
    SetField(d.rmanOfflineLog, offlinePath);
  }
  return Confirm(d, this);
}

}  // namespace dbfinder
