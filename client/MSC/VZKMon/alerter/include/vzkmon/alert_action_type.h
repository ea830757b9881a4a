#pragma once
// One action type of an alerter as the console administers it: how actions of one kind run
// (internally, or as an outside program with its command line, files or pipes, templates,
// time-out and window options). A leaf of the action types page's tree; it creates, alters
// and deletes itself on its alerter, and opens the Action Types dialog for a new type or
// for itself.
#include <cstdint>
#include <string>

#include "vzkmon/tree_item.h"

inline constexpr int32_t kTarnAlertTypeMenu = 710;
inline constexpr uint16_t kTarnAlertTypeBitmapA = 829;
inline constexpr uint16_t kTarnAlertTypeBitmapB = 830;
inline constexpr int kTarnAlertTypeTreeKind = 6;

// The longest texts the alerter keeps for a type's fields (characters).
inline constexpr size_t kTarnAlerterNameMax = 31;
inline constexpr size_t kTarnAlerterCmdLineMax = 1024;
inline constexpr size_t kTarnAlerterPathMax = 255;

class CTarnAlertActionType : public CTarnCTreeItem {
  VZK_DECLARE_DYNCREATE(CTarnAlertActionType)

 public:
  CTarnAlertActionType();
  CTarnAlertActionType(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                       HTSESS session, intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow,
                       CTarnCTreeItem* parent, const std::string& aqorName, const std::string& agentName,
                       int32_t interfaceKind, const std::string& cmdLine, const std::string& inPath,
                       const std::string& outPath, const std::string& inTempl, const std::string& outTempl,
                       int32_t ipc, const std::string& pipeName, int32_t timeoutSecs, int32_t multiple,
                       int32_t minimized, int32_t bitmapIndex);
  CTarnAlertActionType(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                       HTSESS session, intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree,
                       CTarnCTreeItem* parent, const std::string& aqorName, const std::string& agentName,
                       int32_t interfaceKind, const std::string& cmdLine, const std::string& inPath,
                       const std::string& outPath, const std::string& inTempl, const std::string& outTempl,
                       int32_t ipc, const std::string& pipeName, int32_t timeoutSecs, int32_t multiple,
                       int32_t minimized, int32_t bitmapIndex);
  ~CTarnAlertActionType() override;

  int Expand(const std::string& key, vzk::tctree::TcNode* node) override;
  int LoadChildren(const std::string& key, vzk::tctree::TcNode* node) override;
  // 40001 Insert, 40010 Edit, 40002 Delete: 1 when the operation gave non-zero; others 0.
  int OnCommand(uint32_t commandId) override;
  int IsAlertActionType() override { return 1; }

  int SetAQorName(const std::string& name);
  std::string GetAQorName() const { return aqorName_; }
  int SetAgentName(const std::string& name);
  std::string GetAgentName() const { return agentName_; }
  int SetInterface(int32_t value);
  int32_t GetInterface() const { return interface_; }
  int SetCmdLine(const std::string& text);
  std::string GetCmdLine() const { return cmdLine_; }
  int SetInPath(const std::string& text);
  std::string GetInPath() const { return inPath_; }
  int SetOutPath(const std::string& text);
  std::string GetOutPath() const { return outPath_; }
  int SetInTempl(const std::string& text);
  std::string GetInTempl() const { return inTempl_; }
  int SetOutTempl(const std::string& text);
  std::string GetOutTempl() const { return outTempl_; }
  int SetIPC(int32_t value);
  int32_t GetIPC() const { return ipc_; }
  int SetPipeName(const std::string& text);
  std::string GetPipeName() const { return pipeName_; }
  int SetTimeout(int32_t seconds);
  int32_t GetTimeout() const { return timeoutSecs_; }
  int SetMultiple(int32_t flag);
  int32_t GetMultiple() const { return multiple_; }
  int SetMinimized(int32_t flag);
  int32_t GetMinimized() const { return minimized_; }
  // The message time-out of the item's exchanges (the base's time-out, which SetTimeout
  // above does not touch).
  int32_t GetMessageTimeout() const { return CTarnCTreeItem::GetTimeout(); }

  // "Internal", "External Standard", "External Command"; "" for another value.
  std::string GetInterfaceText() const;
  // 1: "File" when a path or template is set, else "None"; 2 "Anonymous Input / Output
  // Piping"; 3 "Named Pipes"; "" for another value.
  std::string GetIPCText() const;

  // 1 when the alerter took the command, else 0 with the failure shown.
  int CreateOnServer();
  int AlterOnServer();
  int DeleteOnServer();

  int InsertNew();
  int Edit();
  // Asks, deletes on the alerter and hands the item to its tree's host to be freed. 1 when
  // deleted.
  int ConfirmDelete();

  // The "create actiontype" or "alter actiontype" text of the type as it stands.
  std::string CommandText(bool create) const;

 private:
  int Send(const std::string& command, const char* verb, const char* failText) ;

  std::string aqorName_, agentName_;
  int32_t interface_ = 0;
  std::string cmdLine_, inPath_, outPath_, inTempl_, outTempl_;
  int32_t ipc_ = 0;
  std::string pipeName_;
  int32_t timeoutSecs_ = 0;
  int32_t multiple_ = 0;
  int32_t minimized_ = 0;
};
