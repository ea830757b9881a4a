#pragma once
// Starting a script's command: in a terminal window of its own, through vzkhold, which runs
// the argument vector and, unless the window is to close, waits for Enter. No shell reads
// any of it; the working folder is the child's alone.
#include <string>
#include <vector>

namespace clisc {

// The terminal program: the user's setting "Terminal" of the key Software\Orvalen\Client
// Scripts in HKEY_CURRENT_USER, else x-terminal-emulator.
std::string TerminalProgram();

// vzkhold in the folder of this library (the installation's bin folder).
std::string HoldProgram();

// 0 when folder is one a child can start in, else the errno.
int CheckFolder(const std::string& folder);

// Finds the program that a command names as the child will: a name with a "/" from folder
// (the child's working folder; empty: the current one), any other name along PATH. 0 when it
// is an executable file, else the errno (ENOENT, EACCES).
int FindProgram(const std::string& name, const std::string& folder);

// <terminal> -T <title> -e <hold> /C|/K -- <command> <argument...>
std::vector<std::string> TerminalVector(const std::string& terminal, const std::string& title,
                                        const std::string& hold, bool closeWindow, const std::string& command,
                                        const std::vector<std::string>& arguments);

// The command line as the messages show it: vzkhold /C "<command> <arguments>".
std::string ShownCommandLine(bool closeWindow, const std::string& command, const std::string& arguments);

// Starts argv as a detached child in workingDir (empty: the current folder) and does not
// wait for it; the child is reaped when it ends. 0 or the errno.
int StartDetached(const std::vector<std::string>& argv, const std::string& workingDir);

}  // namespace clisc
