#pragma once
// The two dialogs of the library and what runs a script from the first.
#include <string>

#include "script_entry.h"
#include "vzk/ui/dialog.h"

namespace clisc {

// Control ids of "ClientScriptsDlg".
enum : int {
  kIdExecute = 1,
  kIdExit = 2,
  kIdFolder = 1000,
  kIdBrowse = 1001,
  kIdScripts = 1003,
  kIdContext = 1006,
  kIdRefresh = 1007,
};
// Control ids of "ClientScriptArgDlg".
enum : int {
  kIdArgOk = 1,
  kIdArgCancel = 2,
  kIdArgValue = 1000,
  kIdArgPrompt = 1005,
};

vzk::ui::DialogDef ScriptsDialogTemplate();
vzk::ui::DialogDef ArgumentDialogTemplate();

// The line selected in the script list, or -1.
int SelectedScript(vzk::ui::Dialog& dialog);

// Runs the script of the selected line: 0 (also when nothing is selected), or -1 after a
// message when it cannot run.
int RunSelectedScript(vzk::ui::Dialog& dialog);

// Starts the entry's command; the prompts of its arguments are asked first. 0, or -1 when it
// did not start (a message said why, unless a prompt was cancelled).
int StartScriptCommand(vzk::ui::Dialog& dialog, const ScriptEntry& entry);

// Asks for one argument in "ClientScriptArgDlg" over owner; prompt as the script has it (a
// leading "!" hides what is typed). False when cancelled.
bool AskScriptArgument(QWidget* owner, const std::string& prompt, std::string* answer);

}  // namespace clisc
