#pragma once
// The "Users" page (template 909) of the "Server Users" sheet: the users of one QOR, read
// with "Describe Users", with Insert User, Edit User and Delete User. Delete User is disabled
// while the logged-in user's own node is selected. The page names its QOR by the QOR node's
// name alone.
#include <cstdint>
#include <memory>
#include <string>

#include "vzkmon/tarn_property_sheet.h"
#include "vzkmon/tarn_user.h"
#include "vzkmon/tc_tree.h"

class CTarnCTreeItem;
class CTarnCTreeItemList;

inline constexpr int kTarnUsersPageTemplate = 909;
enum : int {
  kIdcUsersInsert = 9114,
  kIdcUsersDelete = 9115,
  kIdcUsersEdit = 9116,
  kIdcUsersTree = 9117,
};
inline constexpr const char* kTarnUsersInitFailed = "Error initializing users dialog";

class CTarnQorUsersPropertyPage : public CTarnPropertyPage {
  VZK_DECLARE_DYNAMIC(CTarnQorUsersPropertyPage)

 public:
  CTarnQorUsersPropertyPage();
  ~CTarnQorUsersPropertyPage() override;

  // 1 when all four were stored; a user list loaded before is deleted.
  int SetSessionContext(HTSESS session, intptr_t sessionTag, int32_t timeout, CTarnCTreeItem* qorNode);
  CTarnCTreeItemList* GetUserList() const { return users_.get(); }
  vzk::tctree::TcTree* GetTreeWindow() const { return treeWindow_; }

 protected:
  bool OnInitDialog() override;

 private:
  // 1 when listed (a status in place of the rows lists nobody); 0 when the list could not
  // be read.
  int LoadUsers();
  void ReadCapNames(const TMSG_TRIPLE& to);
  CTarnCUser* UserOf(vzk::tctree::TcNode* node) const;
  CTarnCUser* CurrentUser() const;
  void EnableDeleteFor(CTarnCUser* user);
  intptr_t OnTreeNotify(uint32_t msg, intptr_t lParam);

  int modified_ = 0;
  CTarnCTreeItem* qorNode_ = nullptr;
  HTSESS session_ = nullptr;
  intptr_t sessionTag_ = 1000;
  int32_t timeout_ = 5000;
  std::unique_ptr<CTarnCTreeItemList> users_;
  vzk::tctree::TcTree* treeWindow_ = nullptr;
  vzk::tctree::TcNode* currentNode_ = nullptr;
  CTarnTCTree tree_;
  std::shared_ptr<const CTarnCapNames> capNames_;
};
