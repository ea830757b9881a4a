#pragma once
// The console's workspace timer: each tick runs one step of the workspace loader.
#include "vzkmon/timer_object.h"

class ConsoleApp;

class WorkspaceTimer : public TimerObject {
 public:
  explicit WorkspaceTimer(ConsoleApp& app) : app_(app) {}
  void OnTimer(uint32_t systemTime) override;

 private:
  ConsoleApp& app_;
};
