#pragma once
// The wizard's message boxes, titled with the application's title, and its log.
#include <cstdint>
#include <string>

class QWidget;

namespace dbfinder {

inline constexpr const char* kAppTitle = "Entity Setup";

// A message box of the notifier with the application's title; each is also logged.
int Box(QWidget* owner, const std::string& text, uint32_t flags);

// The program's log, dbfinder.log in the log folder beside the program's folder (the
// program opens it; lines written before or without it are dropped).
void OpenLog(const std::string& path);
void CloseLog();
void Log(const std::string& line);
// The log's place for the running program: <program folder>/../log/dbfinder.log.
std::string DefaultLogPath();

}  // namespace dbfinder
