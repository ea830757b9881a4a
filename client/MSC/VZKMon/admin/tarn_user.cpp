#include "vzkmon/tarn_user.h"

#include <strings.h>

#include <QCursor>

#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/items_to_free.h"
#include "vzkmon/menu_resource.h"
#include "vzkmon/new_user_dlg.h"
#include "vzkmon/tree_item_list.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCUser, Object)

namespace {

constexpr size_t kCommandLimit = 256;  // the command buffer, its terminating zero included
constexpr const char* kBuiltInCaps[] = {"admin", "config", "user"};

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

void TarnEnsureUserMenu() {
  using vzk::ui::MenuDef;
  if (LoadMenuResource(kTarnUserMenu)) return;
  SetMenuResource(kTarnUserMenu,
                  MenuDef::Popup("", {MenuDef::Popup("User", {MenuDef::Item("Insert", kTarnCmdInsert),
                                                              MenuDef::Item("Edit", kTarnCmdEditProperties),
                                                              MenuDef::Item("Delete", kTarnCmdDelete)})}));
}

std::string TarnPasswordRefusal(const std::string& password) {
  for (const unsigned char c : password)
    if (c < 0x20 || c == 0x7F) return "The password is not valid: it holds a control character.";
  if (password.find_first_of(" \t;=\"'") != std::string::npos)
    return "The password is not valid: it may not hold a blank, ';', '=' or a quote.";
  return {};
}

int TarnLoginId(HTSESS session, std::string* id) {
  char buf[32] = {};
  if (TSESS_GetLoginID(session, buf, sizeof buf) < 0) return -1;
  id->assign(buf, strnlen(buf, sizeof buf));
  return 0;
}

bool TarnIsLoginUser(HTSESS session, const std::string& name) {
  std::string id;
  return TarnLoginId(session, &id) == 0 && strcasecmp(id.c_str(), name.c_str()) == 0;
}

CTarnCUser::CTarnCUser() = default;

CTarnCUser::CTarnCUser(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                       HTSESS session, intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow,
                       CTarnCTreeItem* parent, const std::string& qorName, const std::string& group,
                       uint32_t capability, int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, treeWindow, parent, 0,
                     bitmapIndex) {
  SetQorName(qorName);
  SetGroup(group);
  SetCapability(capability);
}

CTarnCUser::CTarnCUser(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                       HTSESS session, intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree, CTarnCTreeItem* parent,
                       const std::string& qorName, const std::string& group, uint32_t capability,
                       int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, tree, parent, 0,
                     bitmapIndex) {
  SetQorName(qorName);
  SetGroup(group);
  SetCapability(capability);
}

CTarnCUser::~CTarnCUser() = default;

int CTarnCUser::SetQorName(const std::string& name) {
  qorName_ = Upper(name);
  return 1;
}
int CTarnCUser::SetGroup(const std::string& group) {
  group_ = group;
  return 1;
}
int CTarnCUser::SetCapability(uint32_t mask) {
  capability_ = mask;
  return 1;
}
int CTarnCUser::SetPassword(const std::string& password) {
  password_ = password;
  return 1;
}
int CTarnCUser::SetCapNames(std::shared_ptr<const CTarnCapNames> names) {
  capNames_ = std::move(names);
  return 1;
}

std::string CTarnCUser::CapabilityList(uint32_t mask) const {
  std::string list;
  for (int bit = 0; bit < 32; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    std::string name;
    if (bit < 3) {
      name = kBuiltInCaps[bit];
    } else if (capNames_ != nullptr) {
      const auto it = capNames_->find(bit);
      if (it != capNames_->end()) name = it->second;
    }
    if (name.empty()) return {};
    list += (list.empty() ? "" : ",") + name;
  }
  return list;
}

int CTarnCUser::RunCommand(const std::string& command, const char* operation, const char* failText) {
  CTarnCommandRequest q;
  q.session = GetSession();
  q.timeoutMs = GetTimeout();
  q.target = qorName_;
  q.kind = CTarnTargetKind::kQorUsers;
  q.command = command;
  q.limit = kCommandLimit;
  q.values = {{"The user name", GetName(), CTarnValueKind::kName}, {"The QOR name", qorName_, CTarnValueKind::kName}};
  if (!group_.empty()) q.values.push_back({"The group", group_, CTarnValueKind::kName});
  q.owner = GetTreeWindow();
  q.texts = {std::string("Error sending '") + operation + "' message to server",
             std::string("Error retrieving '") + operation + "' status from server", failText};
  const int ok = TarnRunCommand(q);
  password_.clear();
  return ok;
}

int CTarnCUser::CreateOnServer() {
  QWidget* owner = GetTreeWindow();
  if (GetName().empty()) {
    password_.clear();
    TarnShowFailure(owner, "User name must be specified");
    return 0;
  }
  if (password_.empty()) {
    TarnShowFailure(owner, "A password be specified");
    return 0;
  }
  if (const std::string why = TarnPasswordRefusal(password_); !why.empty()) {
    password_.clear();
    TarnShowFailure(owner, why);
    return 0;
  }
  std::string command = "create user " + GetName() + " password=" + password_ + " cap=\"" +
                        ((capability_ & kTarnCapAdminBit) != 0 ? "admin" : "user") + "\"";
  if (!group_.empty()) command += " group=" + group_;
  return RunCommand(command, "Create User", "Error creating User on server");
}

int CTarnCUser::AlterOnServer(int withCapability) {
  QWidget* owner = GetTreeWindow();
  if (GetName().empty()) {
    password_.clear();
    TarnShowFailure(owner, "User name must be specified");
    return 0;
  }
  std::string command = "alter user " + GetName();
  if (!password_.empty()) {
    if (const std::string why = TarnPasswordRefusal(password_); !why.empty()) {
      password_.clear();
      TarnShowFailure(owner, why);
      return 0;
    }
    command += " password=" + password_;
  }
  if (withCapability == 1) {
    const std::string caps = CapabilityList(capability_);
    if (caps.empty() && capability_ != 0) {
      password_.clear();
      TarnShowFailure(owner, "The user's rights cannot be sent: a capability of the QOR is not known.");
      return 0;
    }
    command += " cap=\"" + caps + "\"";
    if (!group_.empty()) command += " group=" + group_;
  }
  return RunCommand(command, "Alter User", "Error altering User on server");
}

int CTarnCUser::DeleteOnServer() {
  if (GetName().empty()) {
    TarnShowFailure(GetTreeWindow(), "User name must be specified");
    return 0;
  }
  return RunCommand("delete user " + GetName(), "Delete User", "Error deleting User on server");
}

int CTarnCUser::ShowContextMenu(vzk::tctree::TcNode*, const vzk::tctree::TcNotification*, QWidget* ownerWindow,
                                const std::string&) {
  if (GetMenuId() == 0) return 1;
  TarnEnsureUserMenu();
  std::optional<vzk::ui::MenuDef> menu = LoadMenuResource(static_cast<uint32_t>(GetMenuId()));
  if (!menu || menu->items.empty() || menu->items.front().separator || menu->items.front().id != 0) return 0;
  std::string id;
  if (TarnLoginId(GetSession(), &id) != 0) return 0;
  if (ownerWindow == nullptr) return 0;
  vzk::ui::MenuDef popup = menu->items.front();
  const bool own = strcasecmp(id.c_str(), GetName().c_str()) == 0;
  for (vzk::ui::MenuDef& item : popup.items)
    if (item.id == kTarnCmdDelete) item.grayed = own;
  vzk::ui::TrackPopupMenu(ownerWindow, popup, QCursor::pos(), true);
  return 1;
}

int CTarnCUser::OnCommand(uint32_t id) {
  switch (id) {
    case kTarnCmdInsert: InsertUser(); return 1;
    case kTarnCmdDelete: ConfirmDelete(); return 1;
    case kTarnCmdEditProperties: EditUser(); return 1;
    default: return 0;
  }
}

int CTarnCUser::InsertUser() {
  CTarnNewUserDlg dlg(GetTreeWindow());
  dlg.SetCommand(kTarnCmdInsert);
  dlg.userName.clear();
  dlg.administrator = 0;
  dlg.SetUser(nullptr);
  dlg.SetOwnerItem(this);
  dlg.DoModal();
  return 1;
}

int CTarnCUser::EditUser() {
  CTarnNewUserDlg dlg(GetTreeWindow());
  dlg.SetCommand(kTarnCmdEditProperties);
  dlg.userName = GetName();
  dlg.administrator = (capability_ & kTarnCapAdminBit) != 0 ? 1 : 0;
  dlg.SetUser(this);
  dlg.SetOwnerItem(this);
  dlg.DoModal();
  return 1;
}

int CTarnCUser::ConfirmDelete() {
  vzk::tctree::TcTree* window = GetTreeWindow();
  const int answer = vzk::ui::MessageBox(window, "OK to delete " + GetName() + "?", "",
                                         vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion);
  if (answer != vzk::ui::kIdYes) return 1;
  if (DeleteOnServer() == 0) return 1;
  CTarnCTreeItemList* list = GetOwnerList();
  if (list == nullptr) return 1;
  std::unique_ptr<CTarnCTreeItem> self = list->RemoveItem(this, 1);
  if (window != nullptr) {
    // Shown afresh, so that a list left empty says so.
    list->RemoveFromTree(window, nullptr, 0);
    list->InsertIntoTree(window, nullptr, 1);
  }
  CTarnItemsToFree::Post(std::move(self));
  return 1;
}
