#pragma once
// The alert popup: one modeless "Alerts" window a process, listing the alerts (350) handed
// to it, one line each with time, event object and message, with the details of the
// selected one, and buttons to dismiss one or all. The popup owns the messages it lists and
// frees them when their lines go (dismissed, or the window destroyed).
//
// Failures are shown once each in a warning box captioned "Error" until the popup is reset
// (TALERTDG_Destroy, or the operator's Close). Every call runs on the thread of the user
// interface.
#include "tmsg/ipc.h"

class QApplication;
class QObject;
class QWidget;

// 0 when the popup exists or was made; -1 without an instance, with a parent that is not a
// window, or when the window cannot be built.
int TALERTDG_Create(QApplication* instance, QObject* parent);

// Destroys the window (its alerts with it) and resets the popup.
void TALERTDG_Destroy();

// 0 when the popup took the message (it owns it now), or when there is no popup (the
// message stays the caller's); -1 when the popup refused it (the caller keeps it).
int TALERTDG_AddAlert(TIPC_MSG* alert);

// The popup window while it exists, else NULL.
QWidget* TALERTDG_GetWindow();

namespace talertdg {

inline constexpr int kDialogId = 801;
// Window messages of the popup: an alert to add (lParam: the message handle; the answer 0
// or -1) and the list's selection notice.
inline constexpr unsigned kMsgAddAlert = 1025;  // kWmUser + 1
inline constexpr unsigned kMsgSelection = 1184;  // kWmUser + 160

// Controls of the dialog.
enum : int {
  kIdList = 8003,
  kIdIncident = 8005,
  kIdPriority = 8007,
  kIdTime = 8009,
  kIdEventObject = 8011,
  kIdAlertObject = 8013,
  kIdMessage = 8015,
  kIdDismiss = 8016,
  kIdDismissAll = 8017,
  kIdClose = 2,
};

}  // namespace talertdg
