#include "dbfinder/monitor_interval.h"

#include <QComboBox>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "dbfinder/messages.h"

#include "dbfinder/confirm_dlg.h"
#include "dbfinder/page_label.h"
#include "dbfinder/wizard_dlg.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"

namespace dbfinder {

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef Table() {
  return PageTemplate(
      kIddMonitorInterval, 310, 167,
      {
          {kIdcIntervalText, ControlKind::kStatic,
           "A database instance can be monitored for availability.  Enter an interval or specify 0 seconds to "
           "disable this feature.",
           20, 42, 270, 20},
          {kIdcIntervalLabel, ControlKind::kStatic, "Monitor Status Every", 20, 72, 80, 8},
          {kIdcIntervalNumber, ControlKind::kComboBox, "", 104, 70, 50, 80},
          {kIdcIntervalUnit, ControlKind::kComboBox, "", 160, 70, 60, 60, vzk::ui::kStyleDropDownList},
          PageLabel(kIdcNoteLabel, "Note:", 20, 96, 30, 8),
          PageLabel(kIdcNoteText,
                    "When the instance becomes unavailable, the Alerter will receive an ENTITY_DOWN Set event "
                    "message. When the instance becomes available, the Aleter will receive an ENTITY_DOWN Reset "
                    "Event message.",
                    54, 96, 236, 40),
      });
}

}  // namespace

CMonitorInterval::CMonitorInterval(CWizardDlg& wizard) : CWizardPage(wizard, Table(), 176) {}

bool CMonitorInterval::OnInitDialog() {
  auto* n = ItemAs<QComboBox>(kIdcIntervalNumber);
  for (const char* v : {"0", "1", "2", "5", "10", "30", "60", "90", "120", "240", "360"}) n->addItem(v);
  auto* u = ItemAs<QComboBox>(kIdcIntervalUnit);
  for (const char* v : {"Seconds", "Minutes", "Hours"}) u->addItem(v);
  return CWizardPage::OnInitDialog();
}

void CMonitorInterval::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.ComboText(kIdcIntervalNumber, number);
  dx.ComboText(kIdcIntervalUnit, unit);
}

bool CMonitorInterval::OnSetActive() {
  PostButtons(Data().type == kTypeOracle ? vzk::ui::kWizBack | vzk::ui::kWizNext
                                         : vzk::ui::kWizBack | vzk::ui::kWizFinish);
  UpdateData(true);
  return true;
}

bool IntervalSeconds(const std::string& number, const std::string& unit, int32_t* seconds) {
  if (number.empty()) return false;
  const long long factor = unit == "Hours" ? 3600 : unit == "Minutes" ? 60 : 1;
  errno = 0;
  char* end = nullptr;
  const long long n = std::strtoll(number.c_str(), &end, 10);  // no digits: 0
  if (errno == ERANGE) return false;
  const long long s = n * factor;  // |n| < 2^63 / 3600 once it fits the check below
  if (n > INT32_MAX || n < INT32_MIN || s > INT32_MAX || s < INT32_MIN) return false;
  *seconds = static_cast<int32_t>(s);
  return true;
}

bool CMonitorInterval::TakeInterval() {
  const std::string n = ItemText(kIdcIntervalNumber);
  int32_t seconds = 0;
  if (!IntervalSeconds(n, ItemText(kIdcIntervalUnit), &seconds)) {
    Box(this, "Please enter a time interval!", vzk::ui::kMbIconStop);
    return false;
  }
  Data().monitorInterval = seconds;
  return true;
}

int CMonitorInterval::OnWizardNext() {
  SetForward(1);
  if (!TakeInterval()) return -1;
  if (Wizard().PageCount() < 8) Wizard().AddPage(&Wizard().backupLog);
  UpdateData(true);
  return 0;
}

bool CMonitorInterval::OnWizardFinish() {
  SetForward(1);
  if (!TakeInterval()) return false;
  UpdateData(true);
  return Confirm(Data(), this);
}

bool Confirm(CWizardData& data, QWidget* owner) {
  CConfirmDlg dlg(data, owner);
  return dlg.DoModal() == vzk::ui::kIdOk;
}

}  // namespace dbfinder
