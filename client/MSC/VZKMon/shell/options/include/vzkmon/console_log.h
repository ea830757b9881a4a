#pragma once
// The console's own log file: each text one line with the log's line head. The name is the
// console's setting ("..\log\vzkmon.log"), taken from the program's folder when relative.
#include <string>
#include <vector>

// Appends the lines; false when the file cannot be opened.
bool ConsoleLogWrite(const std::string& file, const std::vector<std::string>& lines);

// Creates the file empty (an existing one is cut to nothing); false when it cannot be.
bool ConsoleLogCreateEmpty(const std::string& file);

// The texts the console writes to its log.
inline constexpr const char* kTextLogStarted = "Varnosk started...";
inline constexpr const char* kTextLogEnabled = "Varnosk logging enabled...";
inline constexpr const char* kTextLogDisabled = "Varnosk logging disabled...";
inline constexpr const char* kTextLogFileChanged = "Varnosk log file changed to %s";
inline constexpr const char* kTextLogNotOpened = "Log file %s could not be opened!\nLogging will not occur!";
