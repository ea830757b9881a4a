#pragma once
// CMonitorInterval, the monitor interval page (template 141): the last page, except for
// ORACLE, whose Next adds the backup log page.
#include <string>

#include "dbfinder/wizard_page.h"

namespace dbfinder {

enum : int {
  kIddMonitorInterval = 141,
  kIdcIntervalText = 1055,
  kIdcIntervalLabel = 1059,
  kIdcIntervalNumber = 1061,
  kIdcIntervalUnit = 1080,
  kIdcNoteLabel = 1142,
  kIdcNoteText = 1056,
};

class CMonitorInterval : public CWizardPage {
 public:
  explicit CMonitorInterval(CWizardDlg& wizard);
  std::string number = "0";
  std::string unit = "Seconds";

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  bool OnWizardFinish() override;

 private:
  // Reads the interval into the wizard state; false (its message shown) when it is empty or
  // its seconds would not fit.
  bool TakeInterval();
};

// The seconds of an interval of the number text in the unit; false when the text is empty
// or the seconds do not fit a signed 32-bit value. Text that is no number counts 0.
bool IntervalSeconds(const std::string& number, const std::string& unit, int32_t* seconds);

// Shows the confirmation; true when its OK did the action (the wizard may end).
bool Confirm(CWizardData& data, QWidget* owner);

}  // namespace dbfinder
