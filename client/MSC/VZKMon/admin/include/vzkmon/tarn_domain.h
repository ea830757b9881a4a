#pragma once
// The root node of the administration tree for one domain of QOR servers: opening it lists
// the domain's QORs on the QOR logged in to ("List QORS Domain=") as QOR nodes in name order,
// the QOR logged in to set apart by its node style; its menu offers "Insert Server".
#include <cstdint>
#include <string>

#include "vzkmon/tree_item.h"

inline constexpr int32_t kTarnDomainMenuId = 700;
inline constexpr uint16_t kTarnDomainBitmapA = 808;
inline constexpr uint16_t kTarnDomainBitmapB = 809;
inline constexpr int kTarnDomainPair = 0;  // its set in the administration tree's kind
inline constexpr uint32_t kTarnCmdInsertServer = 40014;
inline constexpr uint32_t kTarnCmdRefreshDomain = 40019;
// The node style of the QOR logged in to.
inline constexpr uint32_t kTarnConnectedQorStyle = 0xC0;
// The longest domain name a QOR keeps.
inline constexpr size_t kTarnDomainNameMax = 31;

class CTarnCDomain : public CTarnCTreeItem {
  VZK_DECLARE_DYNCREATE(CTarnCDomain)

 public:
  CTarnCDomain();
  CTarnCDomain(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
               intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow, CTarnCTreeItem* parent,
               intptr_t userData, int32_t bitmapIndex);
  CTarnCDomain(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
               intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree, CTarnCTreeItem* parent, intptr_t userData,
               int32_t bitmapIndex);
  ~CTarnCDomain() override;

  void Serialize(vzk::ui::Archive&) override {}
  // The QORs of the domain key as QOR nodes in name order. 0, without a message and without
  // children, when the key is no domain name, nothing answered, or the answer lacks a column
  // or has one of another type; 1 otherwise (also with no rows).
  int LoadChildren(const std::string& key, vzk::tctree::TcNode* node) override;
  // 40014 runs InsertServer; every other command answers 0.
  int OnCommand(uint32_t commandId) override;
  int IsDomain() override { return 1; }

  // The Server Properties sheet for a new QOR of this domain: 1 once it was shown, 0 without
  // a window.
  int InsertServer();

  // The text sent for the domain key ("" when the key is refused).
  static std::string ListText(const std::string& key);
};
