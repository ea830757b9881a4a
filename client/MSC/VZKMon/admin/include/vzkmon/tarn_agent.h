#pragma once
// The administration-tree node of one agent that a QOR runs. It mirrors the QOR's record of
// the agent (type, program and configuration files, connect string, autostart, terminate
// interval, run status) and changes it on the QOR by text commands: create, alter, delete,
// start, stop and list, each over the node's session in the administration exchange. It
// also asks the agent itself for its version.
//
// The fields as last confirmed by the QOR are kept beside the current ones: a create or
// alter that the QOR accepts, and every row of a list, confirm them. The confirmed status,
// not the current one, decides the context menu and IsRunning.
//
// The node sits under its QOR node and knows it only through the tree-item base (its name,
// IsQor, its child list).
#include <cstdint>
#include <string>
#include <vector>

#include "vzk/ui/frame.h"
#include "vzkmon/tree_item.h"

// The agent commands beyond those of every item.
inline constexpr uint32_t kTarnCmdInsertEntity = 40009;
inline constexpr uint32_t kTarnCmdStartAgent = 40012;
inline constexpr uint32_t kTarnCmdStopAgent = 40013;
inline constexpr uint32_t kTarnCmdRefresh = 40019;

// The connect string a new agent starts with.
inline constexpr const char* kTarnAgentDefaultConnect = "SOCKET,STREAM,SERVER";
inline constexpr const char* kTarnListAgentFailed = "List agent failed!";

class CTarnPropertyPage;

class CTarnCAgent : public CTarnCTreeItem {
  VZK_DECLARE_DYNCREATE(CTarnCAgent)

 public:
  CTarnCAgent();
  CTarnCAgent(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
              intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow, CTarnCTreeItem* parent,
              intptr_t userData, const std::string& qorName, const std::string& type, const std::string& pgmFile,
              const std::string& cfgFile, const std::string& connect, int32_t autoStart, const std::string& status,
              int32_t terminateInterval, int32_t bitmapIndex);
  CTarnCAgent(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
              intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree, CTarnCTreeItem* parent, intptr_t userData,
              const std::string& qorName, const std::string& type, const std::string& pgmFile,
              const std::string& cfgFile, const std::string& connect, int32_t autoStart, const std::string& status,
              int32_t terminateInterval, int32_t bitmapIndex);
  ~CTarnCAgent() override;

  void Serialize(vzk::ui::Archive& ar) override;
  // Builds the child list of the agent's entities from its "List Entities": those of its own
  // QOR first, then one group per other QOR. 0 without a parent item or a listing.
  int LoadChildren(const std::string& key, vzk::tctree::TcNode* node) override;
  // Lists the agent first, so that the menu follows its fresh status; 0 ("List agent
  // failed!") when that fails.
  int ShowContextMenu(vzk::tctree::TcNode* node, const vzk::tctree::TcNotification* notification,
                      QWidget* ownerWindow, const std::string& key) override;
  int OnCommand(uint32_t commandId) override;
  int IsAgent() override { return 1; }

  // Fields; setters answer 1. The QOR name and the type are kept upper-cased.
  virtual int SetQorName(const std::string& v);
  virtual std::string GetQorName() const { return qorName_; }
  virtual int SetType(const std::string& v);
  virtual std::string GetType() const { return type_; }
  virtual int SetPGMFile(const std::string& v);
  virtual std::string GetPGMFile() const { return pgmFile_; }
  virtual int SetCFGFile(const std::string& v);
  virtual std::string GetCFGFile() const { return cfgFile_; }
  virtual int SetConnect(const std::string& v);
  virtual std::string GetConnect() const { return connect_; }
  virtual int SetAutoStart(int32_t v);
  virtual int32_t GetAutoStart() const { return autoStart_; }
  virtual int SetStatus(const std::string& v);
  virtual std::string GetStatus() const { return status_; }
  virtual int SetTerminateInterval(int32_t v);
  virtual int32_t GetTerminateInterval() const { return terminateInterval_; }

  // The user's operations: 1 when they ran, 0 when they could not start.
  virtual int InsertAgent();
  virtual int EditAgent();
  virtual int DeleteAgent();
  // The entity sheet for a new entity under this agent.
  virtual int InsertEntity();
  virtual int StartAgent();
  virtual int StopAgent();

  virtual int IsPrimary() { return type_ == "PRIMARY" ? 1 : 0; }
  virtual int IsOS() { return type_ == "OS" ? 1 : 0; }
  virtual int IsRepository() { return type_ == "REPOSITORY" ? 1 : 0; }
  virtual int IsAlerter() { return type_ == "ALERTER" ? 1 : 0; }
  virtual int IsAnalyzer() { return type_ == "ANALYZER" ? 1 : 0; }
  virtual int IsRunning() { return confirmedStatus_ == "Running" ? 1 : 0; }

  // The QOR's side: 1 on success, 0 after the failure's message box. A create or alter
  // refuses, before anything is sent, values that the QOR would read as something else.
  virtual int CreateOnServer();
  virtual int AlterOnServer();
  virtual int DeleteOnServer();
  // 1 when listed (a status of return code 0 in place of a listing leaves the node as it
  // was); 0 when it could not be listed or the listing lacks a column.
  virtual int ListFromServer();
  virtual int StopOnServer();
  virtual int StartOnServer();
  virtual int CommitValues();

  // Asks the agent for its version (the QOR name, else the parent's name when the parent is
  // a QOR node) and keeps it as the node's version. 1 when the agent answered with its
  // version; 0, the version left as it was, when no target could be formed, the target did
  // not resolve, the question could not be sent, or no version came back. version (when
  // given) receives major, minor, release and build of the answer.
  int QueryVersion(const std::string& qorName, int32_t* version);

  // The confirmed copies.
  const std::string& ConfirmedStatus() const { return confirmedStatus_; }
  int32_t ConfirmedAutoStart() const { return confirmedAutoStart_; }

  // The create or alter command of the current fields ("create agent NAME type=..."), and
  // the reason it cannot be sent as it stands ("" when it can).
  std::string AgentCommand(const char* verb) const;
  std::string CommandRefusal(const char* verb) const;

 protected:
  // The "Agent Properties" sheet with the agent page, then the pages given, for editing this
  // node.
  int RunEditSheet(const std::string& helpKey, const std::vector<CTarnPropertyPage*>& morePages = {});
  // Start and Stop of a context menu by the confirmed status.
  void SetStartStop(vzk::ui::MenuDef* popup) const;
  // Tracks popup at the cursor, owned by ownerWindow.
  int TrackMenu(const vzk::ui::MenuDef& popup, QWidget* ownerWindow);

  // The resolve and GETVERSION exchange and where it ended.
  enum class VersionEnd { kNoTarget, kNotResolved, kNotSent, kNoAnswer, kOtherAnswer, kAnswered };
  VersionEnd AskVersion(const std::string& qorName, int32_t* version);

 private:
  void SetAgentFields(const std::string& qorName, const std::string& type, const std::string& pgmFile,
                      const std::string& cfgFile, const std::string& connect, int32_t autoStart,
                      const std::string& status, int32_t terminateInterval);
  int CreateOrAlter(bool create);
  int NameCommand(const char* verb, const char* emptyText, const char* operation, const char* failText);

  std::string qorName_, type_, pgmFile_, cfgFile_, connect_;
  int32_t autoStart_ = 0;
  std::string status_;
  int32_t terminateInterval_ = 0;
  std::string confirmedName_, confirmedType_, confirmedPgmFile_, confirmedCfgFile_, confirmedConnect_;
  int32_t confirmedAutoStart_ = 0;
  std::string confirmedStatus_;
  int32_t confirmedTerminateInterval_ = 0;
};
