#pragma once
// The family of an alerter's list pages: the alerter's objects of one kind as nodes of a
// tree, the selected object's settings below it, and Insert, Edit and Delete buttons and a
// context menu per node that hand the work to the items. A member says what it lists, how
// a row becomes an item and how an item's settings are shown.
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vzkmon/admin_exchange.h"
#include "vzkmon/tarn_property_sheet.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/tree_item.h"

class CTarnCAgent;
class CTarnCTreeItemList;

// What differs between the members.
struct CTarnAlertListKind {
  int templateId;
  const char* caption;
  int treeId, insertId, editId, deleteId;
  int treeKind;
  const char* setupFailure;
  const char* listCommand;
  const char* listFailure;
  bool versioned;  // the items gate on the alerter's version
};

class CTarnAlertListPropertyPage : public CTarnPropertyPage {
  VZK_DECLARE_DYNAMIC(CTarnAlertListPropertyPage)

 public:
  ~CTarnAlertListPropertyPage() override;

  // 1 when all four were stored (a session that is not logged in is refused); the loaded
  // list goes.
  int SetContext(HTSESS session, intptr_t sessionWord, int32_t timeout, CTarnCAgent* agent);
  int SetSession(HTSESS session);
  int SetSessionWord(intptr_t word);
  int SetTimeout(int32_t ms);
  int SetAgent(CTarnCAgent* agent);

  // 1 when every row was read; 0 after the failure was shown, or without a message when
  // the reply lacked a column.
  int LoadList();

  const CTarnAlertListKind& Kind() const { return kind_; }
  CTarnCTreeItemList* GetList() const { return list_.get(); }
  vzk::tctree::TcTree* GetTreeWindow() const { return treeWindow_; }
  CTarnTCTree* GetTCTree() { return &tree_; }
  // The item of the tree's current node, null without one.
  CTarnCTreeItem* CurrentItem() const;

  void OnOK() override;
  bool OnSetActive() override;

 protected:
  CTarnAlertListPropertyPage(const vzk::ui::DialogDef& table, const CTarnAlertListKind& kind);

  bool OnInitDialog() override;

  // The member's columns and its item of a row (null refuses the row).
  virtual const std::vector<CTarnColumnSpec>& Columns() const = 0;
  virtual std::unique_ptr<CTarnCTreeItem> MakeItem(const CTarnRowView& row) = 0;
  // A stand-in item with the member's defaults, for Insert on an empty tree.
  virtual std::unique_ptr<CTarnCTreeItem> MakeBlank() = 0;
  // Shows the item's settings below the tree; null clears them.
  virtual void ShowSettings(CTarnCTreeItem* item) = 0;

  // What the members build their items with.
  CTarnCAgent* Agent() const { return agent_; }
  HTSESS Session() const { return session_; }
  intptr_t SessionWord() const { return sessionWord_; }
  int32_t Timeout() const { return timeout_; }
  std::string AgentQorName() const;
  std::string AgentName() const;
  int BitmapIndex(int pair) const { return tree_.GetBitmapIndex(kind_.treeKind, pair); }
  // The settings shown for the current node again (a click on a control that only shows).
  void ShowCurrent() { ShowSettings(CurrentItem()); }

 private:
  bool Populate();
  CTarnCTreeItem* ItemOf(vzk::tctree::TcNode* node) const;
  intptr_t OnTreeNotify(uint32_t msg, intptr_t lParam);
  void OnMenuCommand(uint32_t id);
  void OnInsert();
  void OnEdit();
  void OnDelete();
  void GiveVersion(CTarnCTreeItem* item) const;

  CTarnAlertListKind kind_;
  CTarnCAgent* agent_ = nullptr;
  HTSESS session_ = nullptr;
  intptr_t sessionWord_ = 1000;
  int32_t timeout_ = 5000;
  std::unique_ptr<CTarnCTreeItemList> list_;
  QPointer<vzk::tctree::TcTree> treeWindow_;
  intptr_t notifyWord_ = 0;
  CTarnTCTree tree_;
  bool bound_ = false;
  bool populated_ = false;
};
