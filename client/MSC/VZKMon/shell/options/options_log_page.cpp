/*
 * Builds the Log page and keeps a file name and two check boxes in step with the page's public
 * fields. The constructor ties the Browse button to OnBrowse, which asks for a path and then
 * exchanges data twice, first out of the controls and then back into them.
 */
#include "vzkmon/options_log_page.h"

#include "vzk/ui/common_dialogs.h"
#include "vzk/ui/data_exchange.h"

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef LogTable() {
  vzk::ui::DialogDef d;
  d.id = kOptionsLogTemplate;
  d.caption = "Log";
  d.cx = 250;
  d.cy = 176;
  d.controls = {
      {-1, ControlKind::kStatic, "File:", 14, 16, 24, 8},
      {kIdcLogFile, ControlKind::kEdit, "", 40, 14, 150, 12, vzk::ui::kStyleAutoHScroll},
      {kIdcLogBrowse, ControlKind::kPushButton, "Browse ...", 196, 13, 47, 14},
      {kIdcLogEnabled, ControlKind::kCheckBox, "Enable Log", 14, 36, 100, 10},
      {kIdcLogAppend, ControlKind::kCheckBox, "Append To Log", 14, 52, 100, 10},
  };
  return d;
}

// Any non-zero stored value counts as ticked, so 5 goes to the box as 1.
int Flag(int32_t v) { return v != 0 ? 1 : 0; }

}  // namespace

CTarnOptionsLogCPropertyPage::CTarnOptionsLogCPropertyPage() : CTarnPropertyPage(LogTable()) {
  SetHelpKey("Options Log");
  OnCommand(kIdcLogBrowse, [this]() { OnBrowse(); });
}

void CTarnOptionsLogCPropertyPage::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcLogFile, file);
  int on = Flag(enabled), add = Flag(append);
  dx.Check(kIdcLogEnabled, on);
  dx.Check(kIdcLogAppend, add);
  enabled = on;
  append = add;
}

void CTarnOptionsLogCPropertyPage::OnBrowse() {
  vzk::ui::FileDialogRequest r;
  r.title = "Log File";
  r.defaultExtension = "log";
  r.initialName = file;
  r.filter = "Log Files (*.log)|*.log||";
  const std::optional<std::string> chosen = vzk::ui::GetCommonDialogs().FileName(this, r);
  if (!chosen) return;
  // The boxes keep what was clicked before the dialog.
  UpdateData(true);
  // Has to follow the read above, which also overwrites file with the text of the edit.
  file = *chosen;
  UpdateData(false);
}
