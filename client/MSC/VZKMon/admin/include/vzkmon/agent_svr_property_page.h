#pragma once
// The "Agent" page of every agent property sheet (template 907). For insert (40001) the user
// describes a new agent of a QOR: OK creates it on the QOR and puts its node under the QOR
// node; Apply Now then turns the page into the edit page of the new agent. For edit (40010)
// it shows an agent, lets its Auto Start change, starts and stops it and shows its version.
//
// The openers fill the fields directly and set the command, QOR name, agent, parent item and
// owner item through the setters. The page owns the node it makes until the tree takes it.
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "vzkmon/name_edit.h"
#include "vzkmon/range_edit.h"
#include "vzkmon/tarn_property_sheet.h"

class CTarnCAgent;
class CTarnCTreeItem;

inline constexpr int kTarnAgentPageTemplate = 907;
// The page's controls.
enum : int {
  kIdcAgentName = 9048,
  kIdcAgentType = 9049,
  kIdcAgentPgmFile = 9050,
  kIdcAgentCfgFile = 9051,
  kIdcAgentConnect = 9052,
  kIdcAgentAutoStart = 9053,
  kIdcAgentStatus = 9054,
  kIdcAgentTerminate = 9055,
  kIdcAgentStart = 9056,
  kIdcAgentStop = 9057,
  kIdcAgentStatusLabel = 9058,
  kIdcAgentVersionLabel = 9059,
  kIdcAgentVersion = 40025,
};
// The colour (0x00BBGGRR) of the version text.
inline constexpr uint32_t kTarnAgentVersionColor = 0xC02000;
inline constexpr const char* kTarnInvalidAgentType = "Invalid agent type!";

class CTarnAgentSvrPropertyPage : public CTarnPropertyPage {
  VZK_DECLARE_DYNAMIC(CTarnAgentSvrPropertyPage)

 public:
  CTarnAgentSvrPropertyPage();
  ~CTarnAgentSvrPropertyPage() override;

  // The "Agent Properties" sheet that inserts an agent of qor under parent, the page owned by
  // owner, modal on window; terminateInterval is the page's first Terminate value.
  static void RunInsertSheet(QWidget* window, const std::string& qor, CTarnCTreeItem* parent, CTarnCTreeItem* owner,
                             const std::string& terminateInterval);

  int SetCommand(uint32_t command);
  int SetQorName(const std::string& name);
  int SetAgent(CTarnCAgent* agent);
  int SetParentItem(CTarnCTreeItem* item);
  int SetOwnerItem(CTarnCTreeItem* item);
  uint32_t GetCommand() const { return command_; }
  CTarnCAgent* GetAgent() const { return agent_; }
  CTarnCTreeItem* GetParentItem() const { return parentItem_; }

  void OnOK() override;

  // The fields, filled by the openers.
  std::string name, type, pgmFile, cfgFile, connect, status, terminateInterval;
  int autoStart = -1;  // 0 "No", 1 "Yes"
  std::array<int32_t, 4> version{};

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;

 private:
  void MarkModified();
  void OnStart();
  void OnStop();
  void SetButtonsByStatus(const std::string& status);
  void ShowVersion();
  bool CheckValues();
  void Insert(bool applied);
  void Edit(bool applied);

  uint32_t command_ = 0;
  std::string qorName_;
  CTarnCAgent* agent_ = nullptr;
  CTarnCTreeItem* parentItem_ = nullptr;
  CTarnCTreeItem* ownerItem_ = nullptr;
  std::unique_ptr<CTarnCAgent> made_;  // a node made by insert that no list has taken
  bool modified_ = false;
  bool settingUp_ = false;  // the page sets its own fields
  CTarnNameEdit nameEdit_;
  CTarnRangeEdit intervalEdit_;
};
