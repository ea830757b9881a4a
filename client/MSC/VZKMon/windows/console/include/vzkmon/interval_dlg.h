#pragma once
// The "Refresh Interval" dialog: a number and a unit (Seconds, Minutes, Hours, Days). The
// console's Interval command shows it in global mode, with a box that asks to save the
// interval as the start-up default; a monitor window shows it in per-window mode, where the
// "Synch Interval" box tells whether the window follows the synchronised interval.
#include <QLineEdit>
#include <QScrollBar>
#include <cstdint>
#include <string>

#include "vzk/ui/dialog.h"
#include "vzkmon/range_edit.h"

inline constexpr int kIntervalDialogId = 999;
inline constexpr int kIdcIntervalNumber = 1030;
inline constexpr int kIdcIntervalUnit = 1032;
inline constexpr int kIdcIntervalText = 1033;
inline constexpr int kIdcIntervalIcon = 140;
inline constexpr int kIdcIntervalCheck = 1039;
inline constexpr int kIdcIntervalHelp = 3;

inline constexpr const char* kIntervalGlobalText =
    "WARNING:  The lower you set the refresh interval the greater Zelko Varnosk impacts the performance of your "
    "database server.  Please read help for additional performance considerations.";
inline constexpr const char* kIntervalSynchedText =
    "To remove this window from the 'Synched Interval', uncheck the Synch Interval checkbox and then set the desired "
    "refresh interval.  Please read help for additional performance considerations.";
inline constexpr const char* kIntervalOwnText =
    "This window has been removed from the 'Synched Interval' and must be closed and reopened to be placed back on "
    "the 'Synched Interval'.  Please read help for additional performance considerations.";
inline constexpr const char* kIntervalSaveCaption = "Save as default / startup refresh interval";

class CTarnIntervalDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnIntervalDlg(QWidget* parent = nullptr);

  void SetPerWindowMode(bool on) { perWindow_ = on; }

  // Set before the dialog runs, read after OK.
  int32_t number = 0;
  std::string unit;  // at most 16 characters
  int check = 0;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;

 private:
  void OnCheck();

  bool perWindow_ = false;
  CTarnRangeEdit numberEdit_;
};
