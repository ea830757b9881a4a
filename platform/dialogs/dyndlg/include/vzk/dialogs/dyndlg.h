#pragma once
// Dynamic dialogs: modal dialogs built from a template text (dyndlg_template.h) to ask the
// operator for values; the answer to a dialog request (530) that another program sends to a
// console; and console commands for an entity's agent that ask for values first.
//
// The instance is the program's application object (it may be absent); the owner is the
// window the dialog is centred over (absent: the screen). Every call runs on the thread of
// the user interface. Nothing is thrown out of these calls.
#include "tmsg/session.h"

class QApplication;
class QWidget;

// The dialog's result: 1 OK, 2 Cancel, 6 Yes, 7 No (or the time-out result), or -1 when the
// template cannot be read or the dialog cannot be built. *answer (when answer is given)
// becomes the answer text "LABEL = value ; ..." for free() when the result is positive and
// not 2, else NULL.
int TDYNDLG_DoCustomDlg(QApplication* instance, QWidget* owner, const char* templateText, char** answer);

// Answers a dialog request: shows its dialog and, when the request wants a reply, sends the
// result and answer text (540) to its sender. -1 when the message is not a 530 whose word 0
// is 0 (or is too short), or when the reply could not be sent; 0 otherwise. The caller keeps
// and frees the message.
int TDYNDLG_HandleDialogRequest(HTSESS s, TIPC_MSG* request, QApplication* instance, QWidget* owner);

// Runs a console command described by parms (dyndlg_command.h) on the agent at objectPath
// (a QOR name and an agent name joined by "."), for entity entityId. -1 for a missing
// argument, a list without a command, a refused value or a failed resolve; 0 otherwise (also
// when the operator cancelled or the command failed: the outcome was shown).
int TDYNDLG_ExecuteCommand(HTSESS s, QApplication* instance, QWidget* owner, const char* objectPath,
                           const char* entityId, const char* parms, long timeoutMs);

// Centres window over owner (absent: the screen's work area), kept inside the screen.
void TDYNDLG_CenterWindow(QWidget* window, QWidget* owner);
