#pragma once
// The tree item of one user of a QOR: its name (upper-cased), the QOR that holds it, its
// group and capability mask as the QOR lists them, and a password held only for the next
// command. It creates, alters and deletes the user on its QOR with the users' commands.
//
// The capability option of a command names every right of the mask: "admin", "config" and
// "user" for bits 0 to 2, and for any other bit the name the QOR gave it (SetCapNames), so
// that an alter keeps the rights the console does not show. A password travels inside the
// command as one word: one the command language would split or quote is refused before
// anything is sent. The password is emptied after every command attempt.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "vzkmon/tree_item.h"

inline constexpr uint16_t kTarnUserBitmapA = 824;
inline constexpr uint16_t kTarnUserBitmapB = 825;
inline constexpr int32_t kTarnUserMenu = 708;
inline constexpr uint32_t kTarnCapAdminBit = 1;
inline constexpr int kTarnUserFieldMax = 31;  // characters of a user name or password

// The names of the capability bits above the three built-in ones, by bit number.
using CTarnCapNames = std::map<int, std::string>;

// Registers menu 708 ("Insert", "Edit", "Delete") unless the program has one.
void TarnEnsureUserMenu();
// The reason a password cannot go into a command as one word ("" when it can).
std::string TarnPasswordRefusal(const std::string& password);
// True when the session's login id names this user (case does not matter: the QOR lists
// names in lower case, items keep them upper-cased and the login id is as typed). False
// when the login id cannot be read.
bool TarnIsLoginUser(HTSESS session, const std::string& name);
// 0 when the session's login id was read into *id.
int TarnLoginId(HTSESS session, std::string* id);

class CTarnCUser : public CTarnCTreeItem {
  VZK_DECLARE_DYNCREATE(CTarnCUser)

 public:
  CTarnCUser();
  CTarnCUser(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
             intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow, CTarnCTreeItem* parent,
             const std::string& qorName, const std::string& group, uint32_t capability, int32_t bitmapIndex);
  CTarnCUser(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
             intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree, CTarnCTreeItem* parent,
             const std::string& qorName, const std::string& group, uint32_t capability, int32_t bitmapIndex);
  ~CTarnCUser() override;

  int Expand(const std::string&, vzk::tctree::TcNode*) override { return 1; }
  int LoadChildren(const std::string&, vzk::tctree::TcNode*) override { return 1; }
  // Menu 708, with Delete grayed on the logged-in user's own node.
  int ShowContextMenu(vzk::tctree::TcNode* node, const vzk::tctree::TcNotification* notification,
                      QWidget* ownerWindow, const std::string& key) override;
  int OnCommand(uint32_t commandId) override;
  int IsUser() override { return 1; }

  int SetQorName(const std::string& name);
  std::string GetQorName() const { return qorName_; }
  int SetGroup(const std::string& group);
  std::string GetGroup() const { return group_; }
  int SetCapability(uint32_t mask);
  uint32_t GetCapability() const { return capability_; }
  int SetPassword(const std::string& password);
  bool HasPassword() const { return !password_.empty(); }
  int SetCapNames(std::shared_ptr<const CTarnCapNames> names);
  std::shared_ptr<const CTarnCapNames> GetCapNames() const { return capNames_; }

  // 1 when the QOR took the command, else 0 with the failure shown.
  int CreateOnServer();
  // withCapability 1 sends the capability option and the group as well.
  int AlterOnServer(int withCapability);
  int DeleteOnServer();

  // Run the user dialog (insert or edit) or ask and delete; 1.
  int InsertUser();
  int EditUser();
  int ConfirmDelete();

  // The capability list of the mask ("admin,user"); "" when a bit has no known name.
  std::string CapabilityList(uint32_t mask) const;

 private:
  int RunCommand(const std::string& command, const char* operation, const char* failText);

  std::string qorName_;
  std::string group_;
  uint32_t capability_ = 0;
  std::string password_;
  std::shared_ptr<const CTarnCapNames> capNames_;
};
