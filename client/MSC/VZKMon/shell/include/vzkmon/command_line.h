#pragma once
// The console's command line: -A<server>,<port>, -U <user>, -P <password>, -W <file>, -S
// (accepted, no effect), or a file name when the first token does not begin with "-".
#include <cstdint>
#include <string>

struct ConsoleCommandLine {
  std::string workspace;  // file name to open as a monitor document (at most 255 characters)
  bool hasServer = false; // -A gave a server and a port
  std::string server;
  int32_t port = 0;
  std::string portText;   // the port exactly as typed after the comma (the instance title)
  std::string user;
  std::string password;
};

// Parses the text after the program name.
ConsoleCommandLine ParseConsoleCommandLine(const char* text);

// The program's arguments after its name, joined by single blanks.
std::string JoinCommandLine(int argc, char** argv);

// Overwrites with blanks, in the argument memory itself, the value of every -P option of the
// joined command line, so that the password no longer shows in the process's command line.
void BlankPasswordArguments(int argc, char** argv);

// Joins, parses and blanks the password at once; the joined copy is wiped before returning.
ConsoleCommandLine ReadConsoleCommandLine(int argc, char** argv);
