/*
 * Pings a list of database names on a background thread and gathers one answer entry per name.
 * Start launches the thread, and both callbacks run on that thread, not on the caller's. The list
 * is published under the mutex only after a pass that was not cancelled, and TakeList copies it
 * out from there.
 */
#include "dbfinder/ping_task.h"

#include <cstdio>

#include "dbfinder/messages.h"

namespace dbfinder {

std::string PingProgressText(int number, const std::string& name, int total) {
  char text[160];
  // Longer names shrink to their first character: a 33-character name beginning with P shows as
  // "P...".
  if (name.size() <= 32)
    std::snprintf(text, sizeof text, "Pinging name %d: %s of total %d names.", number, name.c_str(), total);
  else
    std::snprintf(text, sizeof text, "Pinging name %d: %c... of total %d names.", number, name.empty() ? ' ' : name[0],
                  total);
  return text;
}

PingTask::PingTask(std::vector<std::string> entries, int32_t type, int32_t connection,
                   std::function<void(const std::string&)> progress, std::function<void()> ended)
    : entries_(std::move(entries)),
      type_(type),
      connection_(connection),
      progress_(std::move(progress)),
      endedFn_(std::move(ended)) {}

PingTask::~PingTask() {
  // The loop looks at this flag only between pings, so the join can wait for a ping in progress.
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
}

void PingTask::Start() { thread_ = std::thread([this] { Run(); }); }

void PingTask::Run() {
  NamesBlock list;
  const int total = static_cast<int>(entries_.size());
  bool through = true;
  for (int i = 0; i < total; ++i) {
    if (cancel_) {
      through = false;
      break;
    }
    const NameEntry e = SplitEntry(entries_[static_cast<size_t>(i)]);
    const std::string name = e.name.substr(0, 63);
    progress_(PingProgressText(i + 1, name, total));
    // The entry starts out marked B, and keeps that mark for a type outside the pinged range.
    std::string answer = name + " B";
    if (type_ >= kTypeSybase && type_ <= kTypeMssql) {
      char errorText[400] = {};
      PingName(name, TypeName(type_), connection_, &answer, errorText);
    }
    list.Append(answer);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A cancel during the last ping drops its answer too.
    if (through && !cancel_) {
      result_ = list;
      complete_ = true;
    }
  }
  Log(complete_ ? "Ping task went through " + std::to_string(total) + " name(s)" : std::string("Ping task cancelled"));
  ended_ = true;
  endedFn_();
}

bool PingTask::TakeList(NamesBlock* block) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!complete_) return false;
  *block = result_;
  return true;
}

}  // namespace dbfinder
