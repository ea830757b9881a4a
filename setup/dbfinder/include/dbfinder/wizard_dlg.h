#pragma once
// CWizardDlg: the wizard sheet ("Entity Wizard") with its eight pages, the start page
// chosen from the wizard state, and the delete that shows the confirmation alone.
#include <QPointer>

#include "dbfinder/backup_log.h"
#include "dbfinder/broadcast.h"
#include "dbfinder/discover_db_list.h"
#include "dbfinder/entity_name.h"
#include "dbfinder/id_password.h"
#include "dbfinder/local_attribute.h"
#include "dbfinder/monitor_interval.h"
#include "dbfinder/select_db_name.h"
#include "dbfinder/wizard_data.h"
#include "vzk/ui/property_sheet.h"

namespace dbfinder {

inline constexpr const char* kWizardTitle = "Entity Wizard";

class CWizardDlg : public vzk::ui::PropertySheet {
 public:
  // startWindow: the window that the first page to finish its set-up hides (may be null).
  CWizardDlg(CWizardData& data, QWidget* startWindow = nullptr);
  ~CWizardDlg() override;

  // Runs one pass: the sheet's result, or 0 when it refused to run (its message shown).
  int DoModal();

  CWizardData& Data() const { return data_; }
  int forward = 1;  // the page being activated was reached going forward
  void HideStartWindow();
  // Moves the start window's progress bar on by step (modulo 100).
  void AddProgress(int step);

  CBroadcast broadcast;
  CDiscoverDBList discover;
  CSelectDBName selectName;
  CLocalAttribute location;
  CEntityName entityName;
  CIDPassword idPassword;
  CMonitorInterval monitorInterval;
  CBackupLog backupLog;

 private:
  CWizardData& data_;
  QPointer<QWidget> startWindow_;
};

}  // namespace dbfinder
