/*
 * Lays out the Communications page and moves its seven values between the controls and the page's
 * public fields. The constructor builds the control table, OnInitDialog then binds a range edit to
 * each number box, and DoDataExchange carries the values and checks the port. The address box is a
 * custom control, so its class is registered before the table that names it is built.
 */
#include "vzkmon/options_comm_page.h"

#include <climits>
#include <iterator>

#include "vzk/ui/data_exchange.h"
#include "vzkmon/ip_addr.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

// The position here picks the element of ranges_ in OnInitDialog, so both arrays need the same
// number of entries.
constexpr int kRangeIds[] = {kIdcEnumTimeout, kIdcMsgTimeout, kIdcElapseTimeMsgs,
                             kIdcNumberMsgs, kIdcTimerMsgsTimeout, kIdcPort};
constexpr uint32_t kNumber = vzk::ui::kStyleVScroll | vzk::ui::kStyleAutoHScroll;

vzk::ui::DialogDef CommTable() {
  RegisterIPAddrClass();
  vzk::ui::DialogDef d;
  d.id = kOptionsCommTemplate;
  d.caption = "Communications";
  d.cx = 250;
  d.cy = 176;
  d.controls = {
      {-1, ControlKind::kGroupBox, "Connection Enumeration", 7, 5, 236, 62},
      {-1, ControlKind::kStatic, "IP Address:", 14, 20, 130, 8},
      ControlDef::Custom(kIdcIPAddress, "IPAddr", 150, 17, 80, 13, 0, vzk::ui::kStyleTabStop),
      {-1, ControlKind::kStatic, "Port:", 14, 35, 130, 8},
      {kIdcPort, ControlKind::kEdit, "", 150, 33, 60, 12, kNumber},
      {-1, ControlKind::kStatic, "Enumeration Timeout (Millisecs):", 14, 50, 130, 8},
      {kIdcEnumTimeout, ControlKind::kEdit, "", 150, 48, 60, 12, kNumber},
      {-1, ControlKind::kGroupBox, "Timeouts", 7, 71, 236, 47},
      {-1, ControlKind::kStatic, "Msg Timeout (Millisecs):", 14, 85, 130, 8},
      {kIdcMsgTimeout, ControlKind::kEdit, "", 150, 83, 60, 12, kNumber},
      {-1, ControlKind::kStatic, "Timeout for Msg Timer (Millisecs):", 14, 101, 130, 8},
      {kIdcTimerMsgsTimeout, ControlKind::kEdit, "", 150, 99, 60, 12, kNumber},
      {-1, ControlKind::kGroupBox, "Msg Processing", 7, 122, 236, 47},
      {-1, ControlKind::kStatic, "Number Msgs to Process:", 14, 136, 130, 8},
      {kIdcNumberMsgs, ControlKind::kEdit, "", 150, 134, 60, 12, kNumber},
      {-1, ControlKind::kStatic, "Time for Msg Processing (Millisecs):", 14, 152, 130, 8},
      {kIdcElapseTimeMsgs, ControlKind::kEdit, "", 150, 150, 60, 12, kNumber},
  };
  return d;
}

}  // namespace

CTarnOptionsCommCPropertyPage::CTarnOptionsCommCPropertyPage() : CTarnPropertyPage(CommTable()) {
  SetHelpKey("Options Communications");
}

bool CTarnOptionsCommCPropertyPage::OnInitDialog() {
  CTarnPropertyPage::OnInitDialog();
  for (size_t i = 0; i < std::size(kRangeIds); ++i) {
    ranges_[i].Attach(kRangeIds[i], this, true);
    // The same wide limits serve every number box. The narrower ones for the port come only with
    // the exchange, so 1999 can be typed and is refused when OK is pressed.
    ranges_[i].SetRange(0, INT32_MAX);
  }
  EnableItem(kIdcIPAddress, true);
  return true;
}

void CTarnOptionsCommCPropertyPage::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Int(kIdcEnumTimeout, enumTimeout);
  dx.Int(kIdcMsgTimeout, msgTimeout);
  dx.Int(kIdcElapseTimeMsgs, elapseTimeMsgs);
  dx.Int(kIdcNumberMsgs, numberMsgs);
  dx.Int(kIdcTimerMsgsTimeout, timerMsgsTimeout);
  dx.Int(kIdcPort, port);
  // Checks the value that the line above has just exchanged, so it has to follow it. Both ends are
  // allowed: 2000 and 32768 pass, 32769 does not.
  dx.Range(kIdcPort, port, kOptionsPortMin, kOptionsPortMax);
  DDX_IPAddr(dx, kIdcIPAddress, ipAddress);
}
