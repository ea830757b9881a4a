#pragma once
// One named parameter of an alerter (a text value that time windows refer to between
// at-signs) as the console administers it: a leaf of the parameter definitions page's tree
// that creates, alters and deletes itself on its alerter and opens the Parameter Defs
// dialog for a new parameter or for its own value.
#include <cstdint>
#include <string>

#include "vzkmon/tree_item.h"

inline constexpr int32_t kTarnParameterMenu = 709;
inline constexpr uint16_t kTarnParameterBitmapA = 827;
inline constexpr uint16_t kTarnParameterBitmapB = 828;
inline constexpr int kTarnParameterTreeKind = 7;
// The longest value the alerter keeps (characters).
inline constexpr size_t kTarnAlerterValueMax = 127;

class CTarnAlertParameterDef : public CTarnCTreeItem {
  VZK_DECLARE_DYNCREATE(CTarnAlertParameterDef)

 public:
  CTarnAlertParameterDef();
  CTarnAlertParameterDef(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                         HTSESS session, intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow,
                         CTarnCTreeItem* parent, const std::string& aqorName, const std::string& agentName,
                         const std::string& value, int32_t bitmapIndex);
  CTarnAlertParameterDef(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                         HTSESS session, intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree,
                         CTarnCTreeItem* parent, const std::string& aqorName, const std::string& agentName,
                         const std::string& value, int32_t bitmapIndex);
  ~CTarnAlertParameterDef() override;

  int Expand(const std::string& key, vzk::tctree::TcNode* node) override;
  int LoadChildren(const std::string& key, vzk::tctree::TcNode* node) override;
  // 40001 Insert (1), 40002 Delete (1 when deleted), 40010 Edit (1); others 0.
  int OnCommand(uint32_t commandId) override;
  int IsAlertParameterDef() override { return 1; }

  int SetAQorName(const std::string& name);
  std::string GetAQorName() const { return aqorName_; }
  int SetAgentName(const std::string& name);
  std::string GetAgentName() const { return agentName_; }
  int SetValue(const std::string& value);
  std::string GetValue() const { return value_; }

  // 1 when the alerter took the command, else 0 with the failure shown.
  int CreateOnServer();
  int AlterOnServer();
  int DeleteOnServer();

  int InsertNew();
  int Edit();
  int ConfirmDelete();

 private:
  int Send(const std::string& verb, const std::string& failText, bool withValue);

  std::string aqorName_, agentName_, value_;
};
