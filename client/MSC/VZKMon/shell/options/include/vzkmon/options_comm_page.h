#pragma once
// The Communications page of the console's Options sheet: where and how long the Server
// Logon enumerates, the wait for replies, and how much one tick of the message timer takes
// and how often it ticks.
#include <cstdint>
#include <string>

#include <QLineEdit>
#include <QScrollBar>

#include "vzkmon/range_edit.h"
#include "vzkmon/tarn_property_sheet.h"

inline constexpr int kOptionsCommTemplate = 137;
inline constexpr int kIdcEnumTimeout = 1008;
inline constexpr int kIdcMsgTimeout = 1010;
inline constexpr int kIdcNumberMsgs = 1015;
inline constexpr int kIdcElapseTimeMsgs = 1016;
inline constexpr int kIdcTimerMsgsTimeout = 1017;
inline constexpr int kIdcPort = 1019;
inline constexpr int kIdcIPAddress = 1037;
inline constexpr int32_t kOptionsPortMin = 2000;
inline constexpr int32_t kOptionsPortMax = 32768;

class CTarnOptionsCommCPropertyPage : public CTarnPropertyPage {
 public:
  CTarnOptionsCommCPropertyPage();

  int32_t enumTimeout = 1000;
  int32_t msgTimeout = 5000;
  int32_t elapseTimeMsgs = 0;
  int32_t numberMsgs = 0;
  int32_t timerMsgsTimeout = 650;
  std::string ipAddress = "0";
  int32_t port = 12203;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;

 private:
  // The edits 1008, 1010, 1016, 1015, 1017 and 1019, in that order.
  CTarnRangeEdit ranges_[6];
};
