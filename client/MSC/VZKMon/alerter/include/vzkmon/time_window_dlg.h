#pragma once
// The "Include / Exclude Times" dialog: one time window entered by the operator. The caller
// sets m_nIncludeExclude (0 Include, 1 Exclude) and the four texts (empty for a new window),
// runs it and, on IDOK, reads them back: trimmed, and valid as CTarnCStartEndTime::SetWindow
// takes them. Opening a day or time list offers the standard entries and keeps a text typed
// there (a parameter reference) among them.
#include <string>

#include "vzk/ui/dialog.h"

inline constexpr int kTimeWindowDialogId = 957;
inline constexpr int kIdcTimeInclude = 1012;
inline constexpr int kIdcTimeExclude = 1013;
inline constexpr int kIdcStartDayLabel = 1015;
inline constexpr int kIdcStartDay = 1016;
inline constexpr int kIdcStartTimeLabel = 1017;
inline constexpr int kIdcStartTime = 1018;
inline constexpr int kIdcTimeWindowHelp = 1021;
inline constexpr int kIdcDaysGroup = 1024;
inline constexpr int kIdcEndDayLabel = 1025;
inline constexpr int kIdcEndDay = 1026;
inline constexpr int kIdcEndTimeLabel = 1027;
inline constexpr int kIdcEndTime = 1028;
inline constexpr int kIdcTimesGroup = 1029;

inline constexpr const char* kTextStartDayMissing = "Start day of week must be specified!";
inline constexpr const char* kTextStartTimeMissing = "Start time must be specified!";
inline constexpr const char* kTextEndDayMissing = "End day of week must be specified!";
inline constexpr const char* kTextEndTimeMissing = "End time must be specified!";
inline constexpr const char* kTextStartDayInvalid = "Start day of week is invalid!";
inline constexpr const char* kTextStartTimeInvalid = "Start time is invalid!";
inline constexpr const char* kTextEndDayInvalid = "End day of week is invalid!";
inline constexpr const char* kTextEndTimeInvalid = "End time is invalid!";
inline constexpr const char* kTextTimesSame = "Start / End times cannot be the same!";

class CTarnTimeWindowDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnTimeWindowDlg(QWidget* parent = nullptr);

  int m_nIncludeExclude = -1;  // the checked radio button: 0 Include, 1 Exclude, -1 none
  std::string m_strStartDay;
  std::string m_strStartTime;
  std::string m_strEndDay;
  std::string m_strEndTime;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  void OnOK() override;

 private:
  // Refills the list of a day or time combo box as it opens.
  void OnDropDown(int id);
};
