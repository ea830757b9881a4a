/*
 * Declares a wizard page that holds a backup kind and two log paths and has its own step when the
 * wizard finishes.
 */
#pragma once
// CBackupLog, the backup log page (template 143), for ORACLE only.
#include <string>

#include "dbfinder/wizard_page.h"

namespace dbfinder {

// Not in numeric order: the offline path, 1076, lies below the online label, 1138.
enum : int {
  kIddBackupLog = 143,
  kIdcBackupText = 1066,
  kIdcBackupNote = 1067,
  kIdcNoBackup = 1068,
  kIdcEbuBackup = 1069,
  kIdcRmanBackup = 1070,
  kIdcOnlineLabel = 1138,
  kIdcOnlineKind = 1139,
  kIdcOnlinePath = 1073,
  kIdcOfflineLabel = 1140,
  kIdcOfflineKind = 1141,
  kIdcOfflinePath = 1076,
};

class CBackupLog : public CWizardPage {
 public:
  explicit CBackupLog(CWizardDlg& wizard);
  std::string onlinePath, offlinePath;
  // Starts as no backup, so the kind is defined before SetKind is ever called.
  int32_t backupKind = kBackupNone;

 protected:
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnWizardFinish() override;

 private:
  void SetKind(int32_t kind);
};

}  // namespace dbfinder
