#pragma once
// One action definition of an alerter, shown to operators as a template: a named, reusable
// action (a kind with its data and format, delay, repeat and retry settings, run state and
// conditions). A leaf of the templates page's tree; it creates, alters and deletes itself on
// its alerter, and opens its kind's template editor for a new definition or for itself.
// The item's version is the alerter's: from 2.0.0 on, commands carry the run state.
#include <cstdint>
#include <string>

#include "vzkmon/action_settings.h"
#include "vzkmon/tree_item.h"

class CTarnAlertActionType;

inline constexpr int32_t kTarnAlertDefMenu = 711;
inline constexpr uint16_t kTarnAlertDefBitmapA = 831;
inline constexpr uint16_t kTarnAlertDefBitmapB = 832;
inline constexpr int kTarnAlertDefTreeKind = 5;
// The bitmap pair of the tree kind: 1 for a disabled definition (NEVER), else 0.
inline int TarnAlertDefBitmapPair(int32_t runWhen) { return runWhen == 1 ? 1 : 0; }

class CTarnAlertActionDef : public CTarnCTreeItem, public CTarnActionSettingsFields {
  VZK_DECLARE_DYNCREATE(CTarnAlertActionDef)

 public:
  CTarnAlertActionDef();
  CTarnAlertActionDef(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                      HTSESS session, intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow,
                      CTarnCTreeItem* parent, const std::string& aqorName, const std::string& agentName,
                      const CTarnActionSettings& settings, int32_t bitmapIndex);
  CTarnAlertActionDef(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                      HTSESS session, intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree, CTarnCTreeItem* parent,
                      const std::string& aqorName, const std::string& agentName, const CTarnActionSettings& settings,
                      int32_t bitmapIndex);
  ~CTarnAlertActionDef() override;

  int Expand(const std::string& key, vzk::tctree::TcNode* node) override;
  int LoadChildren(const std::string& key, vzk::tctree::TcNode* node) override;
  // 40001 Insert, 40010 Edit, 40002 Delete: 1 when the operation gave non-zero; others 0.
  int OnCommand(uint32_t commandId) override;
  int IsAlertActionDef() override { return 1; }

  int SetAQorName(const std::string& name);
  std::string GetAQorName() const { return aqorName_; }
  int SetAgentName(const std::string& name);
  std::string GetAgentName() const { return agentName_; }

  // 1 when the alerter took the command, else 0 with the failure shown.
  int CreateOnServer();
  int AlterOnServer();
  int DeleteOnServer();
  // The definition's type as the alerter lists it (the caller owns it), or null after the
  // failure was shown.
  std::unique_ptr<CTarnAlertActionType> LoadActionType();

  int InsertNew();
  int Edit();
  // Asks, deletes on the alerter and hands the item to its tree's host to be freed. 1 when
  // deleted.
  int ConfirmDelete();

  // The create or alter text as it stands; false when the run state is none of the three.
  bool CommandText(bool create, std::string* out) const;

 private:
  int Send(bool create);

  std::string aqorName_, agentName_;
};
