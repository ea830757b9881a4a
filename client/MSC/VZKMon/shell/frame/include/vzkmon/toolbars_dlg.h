#pragma once
// The Toolbars dialog: which of the frame's four bars show. The caller sets the check boxes'
// flags and which bars are available; a bar that is not available keeps its box disabled.
// The dialog reads and writes no setting: the frame decides what to show.
#include "vzk/ui/dialog.h"

inline constexpr int kToolbarsDialogId = 134;

class CTarnToolbarsDlg : public vzk::ui::Dialog {
 public:
  static constexpr int kIdcStandard = 1002;
  static constexpr int kIdcWindows = 1003;
  static constexpr int kIdcActivities = 1004;
  static constexpr int kIdcServers = 1006;

  explicit CTarnToolbarsDlg(QWidget* parent = nullptr);

  void SetStandardAvailable(int on) { standardAvailable_ = on; }
  void SetActivitiesAvailable(int on) { activitiesAvailable_ = on; }
  void SetWindowsAvailable(int on) { windowsAvailable_ = on; }
  void SetServersAvailable(int on) { serversAvailable_ = on; }

  // The check boxes' flags, set before DoModal and read after OK.
  int standard = 0;
  int windows = 0;
  int activities = 0;
  int servers = 0;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;

 private:
  int standardAvailable_ = 0;
  int activitiesAvailable_ = 0;
  int windowsAvailable_ = 0;
  int serversAvailable_ = 0;
};
