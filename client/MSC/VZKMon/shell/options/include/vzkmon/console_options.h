#pragma once
// The console's own settings in its configuration database: the logo banner at start-up,
// how it finds and talks to its QOR, how many messages one tick of the message timer takes
// and how often it ticks, and its log file.
#include <cstdint>
#include <string>

struct ConsoleOptions {
  int32_t banner = 1;                             // Options/Startup Banner
  std::string ipAddress = "0";                    // Options/Communications IPAddress
  int32_t port = 12203;                           // Port
  int32_t enumTimeout = 1000;                     // EnumTimeout (ms)
  int32_t msgTimeout = 5000;                      // MsgTimeout (ms)
  int32_t numberMsgs = 0;                         // NumberMsgs (0: no bound)
  int32_t elapseTimeMsgs = 0;                     // ElapseTimeMsgs (ms, 0: no bound)
  int32_t timerMsgsTimeout = 650;                 // TimerMsgsTimeout (ms)
  std::string logFile = "..\\log\\vzkmon.log";  // Options/Log File
  int32_t logEnabled = 0;                         // Enabled
  int32_t logAppend = 0;                          // Append
};

// The texts are read into buffers of this many characters.
inline constexpr long kConsoleOptionTextMax = 255;

// Reads every key into *options, whose values stand for the keys that are missing. 0, or -1
// when the database cannot be opened or a read fails with an error (the rest then unread).
int ReadConsoleOptions(const std::string& cfgFile, ConsoleOptions* options);

// Writes every key, the width of the docked Servers / Entities bar second, in the order of the
// table above. 0, or -1 when the database cannot be opened or a write fails (the keys after
// it unwritten).
int WriteConsoleOptions(const std::string& cfgFile, const ConsoleOptions& options, int32_t treeDockedWidth);
