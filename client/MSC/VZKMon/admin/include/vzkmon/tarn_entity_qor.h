#pragma once
// The group node under an agent that collects the entities of one other QOR. Its child list
// is given when it is made; "Insert Entity" on it inserts an entity of that QOR.
#include <cstdint>
#include <string>

#include "vzkmon/tree_item.h"

inline constexpr uint16_t kTarnEntityQorBitmapA = 820;
inline constexpr uint16_t kTarnEntityQorBitmapB = 821;
inline constexpr int kTarnEntityQorPair = 7;  // its set in the administration tree's kind

class CTarnCEQor : public CTarnCTreeItem {
  VZK_DECLARE_DYNCREATE(CTarnCEQor)

 public:
  CTarnCEQor() = default;
  CTarnCEQor(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
             intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow, CTarnCTreeItem* parent,
             int32_t bitmapIndex);
  CTarnCEQor(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
             intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree, CTarnCTreeItem* parent, int32_t bitmapIndex);

  int LoadChildren(const std::string&, vzk::tctree::TcNode*) override { return 1; }
  int OnCommand(uint32_t commandId) override;
  int IsEntityQor() override { return 1; }
  // The entity sheet with this group as the new entity's parent.
  int InsertEntity();
};
