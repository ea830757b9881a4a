#pragma once
// The Log page of the console's Options sheet: the console's log file, whether it logs, and
// whether a start appends to the file or begins it afresh.
#include <cstdint>
#include <string>

#include "vzkmon/tarn_property_sheet.h"

inline constexpr int kOptionsLogTemplate = 142;
inline constexpr int kIdcLogEnabled = 1040;
inline constexpr int kIdcLogAppend = 1041;
inline constexpr int kIdcLogFile = 1043;
inline constexpr int kIdcLogBrowse = 1044;

class CTarnOptionsLogCPropertyPage : public CTarnPropertyPage {
 public:
  CTarnOptionsLogCPropertyPage();

  std::string file = "..\\log\\vzkmon.log";
  int32_t enabled = 0;
  int32_t append = 0;

  // The file-open dialog "Log File"; a chosen path becomes the file name. Silent otherwise.
  void OnBrowse();

 protected:
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
};
