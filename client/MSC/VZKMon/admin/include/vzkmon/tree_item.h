#pragma once
// The common base of every object the console administers in a tree (domain, QOR, agent,
// entity, user, rule, store, the alerter's definitions): its name, its two bitmaps, its
// context menu, the session through which it talks to its server, its node in the tree
// control and its owned list of children.
//
// An item owns its child list, its two bitmaps and its tab stops; a list owns its items.
// Deleting an item deletes its whole subtree of objects but leaves its node in the control:
// the list operations insert and remove nodes. An item that is shown keeps the node that
// shows it; the control's node keeps the item as its user pointer.
//
// Every concrete item class has three constructors: a default one, one bound to a bare tree
// window and one bound to a tree wrapper (CTarnTCTree), taking in this order: name, first
// and second bitmap id, menu id, session, session tag, time-out, the window or wrapper,
// parent item, user word, the class's own fields, and last a bitmap index. The name is
// stored upper-cased. A bitmap index of -1 makes the item load and register its own pair
// (LoadBitmaps); any other is a shared set of the wrapper, and nothing is loaded.
#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tmsg/session.h"
#include "vzk/tctree/tctree.h"
#include "vzk/ui/runtime_class.h"
#include "vzkmon/bitmap_resource.h"

class CTarnCTreeItemList;
class CTarnTCTree;
class QWidget;

// Context-menu commands of the administration objects; property pages are told their case
// with the same ids.
inline constexpr uint32_t kTarnCmdInsert = 40001;
inline constexpr uint32_t kTarnCmdDelete = 40002;
inline constexpr uint32_t kTarnCmdEditProperties = 40010;
inline constexpr uint32_t kTarnCmdInstallObjects = 40020;
inline constexpr uint32_t kTarnCmdUninstallObjects = 40021;
inline constexpr uint32_t kTarnCmdEntityWizard = 40023;
inline constexpr uint32_t kTarnCmdEntityActionFirst = 50000;  // 50000 + i runs entity action i
inline constexpr uint32_t kTarnCmdEntityActionLast = 50255;
// The item at this position of a context menu, when it is the placeholder of
// kTarnCmdInstallObjects, is shown with kTarnInstallObjectsText.
inline constexpr size_t kTarnInstallObjectsPosition = 4;
inline constexpr const char* kTarnInstallObjectsText = "Install/Reinstall Varnosk Objects";

class CTarnCTreeItem : public vzk::ui::Object {
 public:
  CTarnCTreeItem();
  // Frees the child list (and with it the subtree), the bitmaps and the tab stops; the node
  // stays in the control.
  ~CTarnCTreeItem() override;
  CTarnCTreeItem(const CTarnCTreeItem&) = delete;
  CTarnCTreeItem& operator=(const CTarnCTreeItem&) = delete;

  // Opens the item: loads the children once (LoadChildren) and inserts them under node. 0
  // when the children cannot be loaded (the item is then left without children).
  virtual int Expand(const std::string& key, vzk::tctree::TcNode* node);
  // Removes the children's nodes; with deleteChildren the child list goes too, so that the
  // next Expand loads it again. 0 when there are no children.
  virtual int Collapse(vzk::tctree::TcNode* node, int deleteChildren);
  // Builds the child list from the server; 0 on failure.
  virtual int LoadChildren(const std::string& key, vzk::tctree::TcNode* node) = 0;
  // Shows the item's context menu at the cursor, owned by ownerWindow, whose command route
  // takes the command chosen (the owner hands it to the item's OnCommand). 1 with no menu
  // (menu id 0); 0 when the menu cannot be loaded, has no popup or there is no owner.
  virtual int ShowContextMenu(vzk::tctree::TcNode* node, const vzk::tctree::TcNotification* notification,
                              QWidget* ownerWindow, const std::string& key);
  // Carries out a command of the context menu; non-zero when handled.
  virtual int OnCommand(uint32_t commandId) = 0;

  // Kind tests: each subclass answers 1 for its own kind.
  virtual int IsDomain() { return 0; }
  virtual int IsQor() { return 0; }
  virtual int IsAgent() { return 0; }
  virtual int IsEntityQor() { return 0; }
  virtual int IsUser() { return 0; }
  virtual int IsEntity() { return 0; }
  virtual int IsAnalyzerRule() { return 0; }
  virtual int IsAlertParameterDef() { return 0; }
  virtual int IsAlertActionType() { return 0; }
  virtual int IsAlertActionDef() { return 0; }
  virtual int IsAlertEventHandler() { return 0; }
  virtual int IsAlertEventAction() { return 0; }
  virtual int IsRepositoryStore() { return 0; }

  // The window that property sheets and message boxes of the item take as their parent:
  // the tree window; null without one. DetachTreeWnd ends that use (0 for none, else 1).
  virtual QWidget* AttachTreeWnd();
  virtual int DetachTreeWnd(QWidget* window);

  // Fields. Setters answer 1.
  int SetName(const std::string& name, int upperCase);
  std::string GetName() const { return name_; }
  const std::string& NamePtr() const { return name_; }
  int SetBitmapIdA(uint16_t id);
  uint16_t GetBitmapIdA() const { return bitmapIdA_; }
  int SetBitmapIdB(uint16_t id);
  uint16_t GetBitmapIdB() const { return bitmapIdB_; }
  int SetMenuId(int32_t id);
  int32_t GetMenuId() const { return menuId_; }
  int SetSession(HTSESS session);
  HTSESS GetSession() const { return session_; }
  int SetSessionTag(intptr_t tag);
  intptr_t GetSessionTag() const { return sessionTag_; }
  int SetTimeout(int32_t ms);
  int32_t GetTimeout() const { return timeout_; }
  int SetTreeWindow(vzk::tctree::TcTree* window);
  vzk::tctree::TcTree* GetTreeWindow() const { return treeWindow_; }
  int SetParentItem(CTarnCTreeItem* parent);
  CTarnCTreeItem* GetParentItem() const { return parent_; }
  int SetOwnerList(CTarnCTreeItemList* list);
  CTarnCTreeItemList* GetOwnerList() const { return ownerList_; }
  // The item takes the list (null deletes the one it had).
  int SetChildList(std::unique_ptr<CTarnCTreeItemList> list);
  CTarnCTreeItemList* GetChildList() const { return childList_.get(); }
  int SetBitmapIndex(int32_t index);
  int32_t GetBitmapIndex() const { return bitmapIndex_; }
  int SetNode(vzk::tctree::TcNode* node);
  vzk::tctree::TcNode* GetNode() const { return node_; }
  // A text shown in place of the name (tabs separate columns).
  int SetDisplayText(const std::string& text);
  std::string GetDisplayText() const { return displayText_; }
  int HasDisplayText() const { return displayTextFlag_; }
  // The display text when one is set, else the name.
  const std::string& NodeText() const { return displayTextFlag_ != 0 ? displayText_ : name_; }
  int SetTCTree(CTarnTCTree* tree);
  CTarnTCTree* GetTCTree() const { return tcTree_; }
  int SetUserData(intptr_t word);
  intptr_t GetUserData() const { return userData_; }
  int SetNodeStyle(uint32_t style);
  uint32_t GetNodeStyle() const { return nodeStyle_; }
  int SetVersion(int32_t major, int32_t minor, int32_t release, int32_t build);
  // 0 when version is null.
  int GetVersion(int32_t* version) const;

  // Keeps a copy of count values and hands them to the control as its tab stops. 0 when
  // values is null or count is below 1 or above the control's column limit.
  int SetTabStops(int32_t count, int32_t unit, const int32_t* values);
  int32_t GetTabStopCount() const { return tabStopCount_; }
  int32_t GetTabStopUnit() const { return tabStopUnit_; }
  const std::vector<int32_t>& GetTabStops() const { return tabStops_; }

  // 0 when the stored (major, minor, release) equals the triple, 1 when it is higher, -1
  // when it is lower; the build is not compared.
  int CompareVersion(int32_t major, int32_t minor, int32_t release) const;

  // Loads the two bitmaps from their ids and, with a tree window, registers them as one set
  // (second, first, second, first), keeping its index (-1 when the control refused). 1.
  int LoadBitmaps();
  const CTarnLoadedBitmap* GetBitmapA() const { return bitmapA_.get(); }
  const CTarnLoadedBitmap* GetBitmapB() const { return bitmapB_.get(); }

 protected:
  // The binding constructors of the subclasses: the fields in order, then the bitmaps.
  CTarnCTreeItem(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
                 intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow, CTarnCTreeItem* parent,
                 intptr_t userData, int32_t bitmapIndex);
  CTarnCTreeItem(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
                 intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree, CTarnCTreeItem* parent, intptr_t userData,
                 int32_t bitmapIndex);

 private:
  friend class CTarnCTreeItemList;

  std::string name_;
  uint16_t bitmapIdA_ = 0;
  uint16_t bitmapIdB_ = 0;
  int32_t menuId_ = 0;
  HTSESS session_ = nullptr;
  intptr_t sessionTag_ = 0;
  int32_t timeout_ = 0;
  QPointer<vzk::tctree::TcTree> treeWindow_;
  CTarnCTreeItem* parent_ = nullptr;
  CTarnCTreeItemList* ownerList_ = nullptr;
  std::unique_ptr<CTarnCTreeItemList> childList_;
  std::array<int32_t, 4> version_{};
  std::unique_ptr<CTarnLoadedBitmap> bitmapA_, bitmapB_;
  int32_t bitmapIndex_ = -1;
  vzk::tctree::TcNode* node_ = nullptr;
  std::string displayText_;
  int32_t tabStopCount_ = 0;
  int32_t tabStopUnit_ = 0;
  std::vector<int32_t> tabStops_;
  int displayTextFlag_ = 0;
  CTarnTCTree* tcTree_ = nullptr;
  intptr_t userData_ = 0;
  uint32_t nodeStyle_ = 0;
};
