#include "vzkmon/tarn_entity_qor.h"

#include "vzkmon/entity_svr_property_page.h"
#include "vzkmon/tarn_agent.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCEQor, Object)

CTarnCEQor::CTarnCEQor(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                       HTSESS session, intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow,
                       CTarnCTreeItem* parent, int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, treeWindow, parent, 0,
                     bitmapIndex) {}

CTarnCEQor::CTarnCEQor(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                       HTSESS session, intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree,
                       CTarnCTreeItem* parent, int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, tree, parent, 0,
                     bitmapIndex) {}

int CTarnCEQor::OnCommand(uint32_t id) { return id == kTarnCmdInsertEntity ? InsertEntity() : 0; }

int CTarnCEQor::InsertEntity() { return TarnRunEntitySheet(this, this, nullptr); }
