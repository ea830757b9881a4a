#pragma once
// The client scripts library, libvzkclisc.so: the dialog that lists the client scripts (*.sc)
// of a folder, shows the console's context variables and runs the chosen script's command in
// a terminal window of its own. The console binds VZKCLISC_DoClientScriptsDlg by name.
#include <cstdint>

class QWidget;

// The dialogs' template numbers: "ClientScriptsDlg" and "ClientScriptArgDlg".
inline constexpr int VZKCLISC_SCRIPTS_DIALOG = 101;
inline constexpr int VZKCLISC_ARGUMENT_DIALOG = 102;

// What the dialog procedures are called with: the message, and for a command the control id
// in the low 16 bits of wParam with its notice code in the high 16 bits.
inline constexpr uint32_t VZKCLISC_WM_INITDIALOG = 0x0110;  // lParam: the creation parameter
inline constexpr uint32_t VZKCLISC_WM_COMMAND = 0x0111;
inline constexpr uint32_t VZKCLISC_BN_CLICKED = 0;
inline constexpr uint32_t VZKCLISC_LBN_SELCHANGE = 1;
inline constexpr uint32_t VZKCLISC_LBN_DBLCLK = 2;
inline constexpr uint32_t VZKCLISC_LBN_SETFOCUS = 4;
inline constexpr uint32_t VZKCLISC_LBN_KILLFOCUS = 5;

extern "C" {

// Shows the Client Scripts dialog modally over parent (may be null). context: the variables,
// NAME=value pairs each ended by ";", or null. folder: null, or a buffer of at least 256
// characters holding the scripts folder (empty: the current folder) that gets the folder last
// used. Returns 0; -1 when no Qt application runs or another call shows the dialog already.
int VZKCLISC_DoClientScriptsDlg(QWidget* parent, const char* context, char* folder);

// The procedure of "ClientScriptsDlg". Non-zero when it handled the message.
intptr_t ClientScriptsDialogProc(QWidget* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The procedure of "ClientScriptArgDlg"; its creation parameter is the prompt text (const
// char*). OK keeps what was typed for the run that asked.
intptr_t ClientScriptArgDialogProc(QWidget* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

}

using VZKCLISC_DoClientScriptsDlgFn = int (*)(QWidget* parent, const char* context, char* folder);
