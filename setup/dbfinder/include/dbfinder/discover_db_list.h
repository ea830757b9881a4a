#pragma once
// CDiscoverDBList, the database discovery page (template 134): the database type, then the
// tasks that log in to the QOR, find the agent's connection names and ping them from a
// worker thread, each with its status icon.
#include <memory>
#include <vector>

#include "dbfinder/wizard_page.h"

namespace dbfinder {

class PingTask;

enum : int {
  kIddDiscover = 134,
  kIdcTypeList = 1081,
  kIdcPingCheck = 1112,
  kIdcDiscoverText = 1121,
  kIdcTasksLabel = 1033,
  kIdcTask1Icon = 1114,
  kIdcTask1Text = 1115,
  kIdcTask2Icon = 1019,
  kIdcTask2Text = 1022,
  kIdcTask3Icon = 1025,
  kIdcTask3Text = 1016,
  kIdcCancelPing = 1144,
};

inline constexpr const char* kPingTaskText = "Ping Known Database Connection Names";

class CDiscoverDBList : public CWizardPage {
 public:
  explicit CDiscoverDBList(CWizardDlg& wizard);
  ~CDiscoverDBList() override;
  // 1 while the type of the command line is the only choice.
  int commandLineType = 1;
  // The icon a task shows now (kIconRunning, kIconDone, kIconFailed, or 0 for none).
  int TaskIcon(int iconControl) const;
  // A ping thread runs (its handle is set).
  bool PingRunning() const;
  // The threads of cancelled ping tasks whose last ping has not come back yet.
  size_t RetiredPings() const;

 protected:
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnQueryCancel() override;
  int OnWizardBack() override;
  int OnWizardNext() override;

 private:
  void OnTypeChosen();
  void ShowTasks(bool show);
  void SetTaskIcon(int iconControl, int icon);
  bool PingBlocks() const;  // a ping thread runs and was not asked to stop
  int RunTasks();
  int DiscoverNames();
  void WaitForPingThread();

  std::unique_ptr<PingTask> ping_;
  // Cancelled tasks: their threads end after their last ping; kept until then.
  std::vector<std::unique_ptr<PingTask>> retired_;
};

}  // namespace dbfinder
