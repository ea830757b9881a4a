#include "vzkmon/qor_users_property_page.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "tmsg/queue.h"
#include "tsl/bytes.h"
#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/tree_item_list.h"

VZK_IMPLEMENT_DYNAMIC(CTarnQorUsersPropertyPage, CTarnPropertyPage)

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

vzk::ui::DialogDef UsersPageTable() {
  vzk::tctree::TcTree::RegisterWindowClass();
  vzk::ui::DialogDef d;
  d.id = kTarnUsersPageTemplate;
  d.caption = "Users";
  d.cx = 220;
  d.cy = 150;
  d.controls = {
      ControlDef::Custom(kIdcUsersTree, "TCTREE", 7, 7, 206, 112, 0x2400),
      {kIdcUsersInsert, ControlKind::kPushButton, "Insert User", 7, 127, 62, 14},
      {kIdcUsersEdit, ControlKind::kPushButton, "Edit User", 79, 127, 62, 14},
      {kIdcUsersDelete, ControlKind::kPushButton, "Delete User", 151, 127, 62, 14},
  };
  return d;
}

unsigned char* CopyBytes(const unsigned char* p, size_t n) {
  auto* out = static_cast<unsigned char*>(std::malloc(n > 0 ? n : 1));
  if (out != nullptr && n > 0) std::memcpy(out, p, n);
  return out;
}

enum class Listing { kFailed, kNoRows, kListed };

// Sends a listing command to the QOR and takes its answer: a result with its dictionary,
// whose data is the offset of the rows part, the dictionary, then the rows.
Listing ReadListing(HTSESS session, const TMSG_TRIPLE& to, const char* command, int32_t timeoutMs,
                    CTarnResultSet* out) {
  TMSG_CMDID id{0, 0};
  if (TSESS_SendMessage(session, TMSG_TYPE_COMMAND, &id, nullptr, 1, &to, static_cast<long>(std::strlen(command) + 1),
                        command, timeoutMs) < 0)
    return Listing::kFailed;
  const CTarnReply reply(TSESS_GetMessage(session, TMSGQ_BY_CMDID, &id, 1, 1, timeoutMs));
  if (!reply.ok()) return Listing::kFailed;
  TMSG_HEADER h{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(reply.get()), &h) != 0 || h.type != TMSG_TYPE_RESULTDICT)
    return Listing::kNoRows;
  if (TSESS_ConvertMessage(reply.get(), nullptr, 0) != 0 || TMSG_ReadHeader(TSESS_GetMessageHeader(reply.get()), &h) != 0)
    return Listing::kFailed;
  const unsigned char* d = TSESS_GetMessageData(reply.get());
  const size_t n = h.dataLength > 0 ? static_cast<size_t>(h.dataLength) : 0;
  if (d == nullptr || n < 4) return Listing::kFailed;
  const int32_t rowsAt = tsl::Load32(d);
  if (rowsAt < 4 || static_cast<size_t>(rowsAt) > n) return Listing::kFailed;
  out->dict.reset(CopyBytes(d + 4, static_cast<size_t>(rowsAt) - 4));
  out->dictLength = rowsAt - 4;
  out->rows.reset(CopyBytes(d + rowsAt, n - static_cast<size_t>(rowsAt)));
  out->rowsLength = static_cast<long>(n - static_cast<size_t>(rowsAt));
  return out->dict != nullptr && out->rows != nullptr ? Listing::kListed : Listing::kFailed;
}

// A capability mask as the QOR writes it ("0x5"): a hexadecimal number of 32 bits at most.
bool ParseMask(const std::string& text, uint32_t* mask) {
  size_t i = 0;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) i = 2;
  if (i == text.size() || text.size() - i > 8) return false;
  uint32_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    v = v * 16 + static_cast<uint32_t>(digit);
  }
  *mask = v;
  return true;
}

}  // namespace

CTarnQorUsersPropertyPage::CTarnQorUsersPropertyPage() : CTarnPropertyPage(UsersPageTable()) {
  using vzk::tctree::kTcNotifyOpen;
  using vzk::tctree::kTcNotifyRightButton;
  using vzk::tctree::kTcNotifySelect;
  for (uint32_t msg : {kTcNotifySelect, kTcNotifyOpen, kTcNotifyRightButton})
    vzk::ui::SetMessageHandler(this, msg, [this, msg](intptr_t, intptr_t l) { return OnTreeNotify(msg, l); });
  // The commands of a user's context menu go to the user whose menu it was.
  OnCommandRange(kTarnCmdInsert, kTarnCmdEditProperties, [this](uint32_t id) {
    CTarnCUser* user = treeWindow_ != nullptr ? UserOf(treeWindow_->NotifiedNode()) : nullptr;
    if (user == nullptr) user = CurrentUser();
    if (user != nullptr) user->OnCommand(id);
  });
  OnCommand(kIdcUsersInsert, [this] {
    if (CTarnCUser* u = CurrentUser()) u->InsertUser();
  });
  OnCommand(kIdcUsersEdit, [this] {
    if (CTarnCUser* u = CurrentUser()) u->EditUser();
  });
  OnCommand(kIdcUsersDelete, [this] {
    if (CTarnCUser* u = CurrentUser()) u->ConfirmDelete();
  });
}

CTarnQorUsersPropertyPage::~CTarnQorUsersPropertyPage() {
  // The control's nodes point at the users: they go first.
  if (treeWindow_ != nullptr) treeWindow_->DeleteAll();
}

int CTarnQorUsersPropertyPage::SetSessionContext(HTSESS session, intptr_t sessionTag, int32_t timeout,
                                                 CTarnCTreeItem* qorNode) {
  users_.reset();
  session_ = session;
  sessionTag_ = sessionTag;
  timeout_ = timeout;
  qorNode_ = qorNode;
  return 1;
}

CTarnCUser* CTarnQorUsersPropertyPage::UserOf(vzk::tctree::TcNode* node) const {
  if (node == nullptr || treeWindow_ == nullptr) return nullptr;
  auto* item = static_cast<CTarnCTreeItem*>(treeWindow_->UserPointer(node));
  if (item == nullptr || users_ == nullptr || !users_->Contains(item)) return nullptr;
  return dynamic_cast<CTarnCUser*>(item);
}

CTarnCUser* CTarnQorUsersPropertyPage::CurrentUser() const {
  return treeWindow_ != nullptr ? UserOf(treeWindow_->CurrentNode()) : nullptr;
}

void CTarnQorUsersPropertyPage::EnableDeleteFor(CTarnCUser* user) {
  std::string id;
  if (user == nullptr || TarnLoginId(session_, &id) != 0) return;
  EnableItem(kIdcUsersDelete, strcasecmp(id.c_str(), user->GetName().c_str()) != 0);
}

intptr_t CTarnQorUsersPropertyPage::OnTreeNotify(uint32_t msg, intptr_t lParam) {
  const auto* rec = reinterpret_cast<const vzk::tctree::TcNotification*>(lParam);
  vzk::tctree::TcNode* node = vzk::tctree::TcTree::NodeOf(rec);
  CTarnCUser* user = UserOf(node);
  if (user == nullptr) return 0;
  currentNode_ = node;
  if (msg == vzk::tctree::kTcNotifySelect) {
    EnableDeleteFor(user);
  } else if (msg == vzk::tctree::kTcNotifyOpen) {
    user->EditUser();
  } else if (msg == vzk::tctree::kTcNotifyRightButton) {
    treeWindow_->MakeCurrent(node);
    treeWindow_->Mark(node, true);
    EnableDeleteFor(user);
    user->ShowContextMenu(node, rec, this, rec != nullptr ? rec->text : "");
  }
  return 0;
}

bool CTarnQorUsersPropertyPage::OnInitDialog() {
  CTarnPropertyPage::OnInitDialog();
  treeWindow_ = dynamic_cast<vzk::tctree::TcTree*>(Item(kIdcUsersTree));
  if (treeWindow_ == nullptr || tree_.Init(treeWindow_, 2) == 0) {
    TarnShowFailure(this, kTarnUsersInitFailed);
    return false;
  }
  if (LoadUsers() == 0) return false;
  if (users_ != nullptr) {
    users_->InsertIntoTree(treeWindow_, nullptr, 1);
    if (vzk::tctree::TcNode* first = treeWindow_->FirstNode()) {
      treeWindow_->MakeCurrent(first);
      treeWindow_->Mark(first, true);
      // The first node is selected without a notice: its Delete follows it here.
      EnableDeleteFor(UserOf(first));
    }
    treeWindow_->setFocus();
  }
  return true;
}

void CTarnQorUsersPropertyPage::ReadCapNames(const TMSG_TRIPLE& to) {
  auto names = std::make_shared<CTarnCapNames>();
  CTarnResultSet result;
  if (ReadListing(session_, to, "Describe Caps", timeout_, &result) == Listing::kListed) {
    TarnReadRows(result, {{"Capability", kTarnColumnText}, {"BitNumber", kTarnColumnText}},
                 [&names](const CTarnRowView& row) {
                   const std::string bit = row.Text(1);
                   char* end = nullptr;
                   const long n = std::strtol(bit.c_str(), &end, 10);
                   if (!bit.empty() && *end == '\0' && n >= 3 && n < 32 && !row.Text(0).empty())
                     (*names)[static_cast<int>(n)] = row.Text(0);
                   return true;
                 });
  }
  capNames_ = std::move(names);
}

int CTarnQorUsersPropertyPage::LoadUsers() {
  users_.reset();
  if (qorNode_ == nullptr) return 0;
  const std::string qor = qorNode_->GetName();
  const CTarnExchangeTexts texts = TarnResolveTexts(CTarnTargetKind::kQorUsers);
  if (!TarnCheckValue({"The QOR name", qor, CTarnValueKind::kName}).empty()) {
    TarnShowFailure(this, texts.fail);
    return 0;
  }
  const CTarnResolved resolved = TarnResolve(session_, qor, timeout_);
  switch (resolved.end) {
    case CTarnResolveEnd::kNotSent: TarnShowFailure(this, texts.send); return 0;
    case CTarnResolveEnd::kNoReply: TarnShowFailure(this, texts.retrieve); return 0;
    case CTarnResolveEnd::kNotResolved: TarnShowFailure(this, texts.fail); return 0;
    case CTarnResolveEnd::kResolved: break;
  }
  CTarnResultSet result;
  const Listing listed = ReadListing(session_, resolved.address, "Describe Users", timeout_, &result);
  if (listed == Listing::kFailed) return 0;
  if (listed == Listing::kNoRows) return 1;
  if (capNames_ == nullptr) ReadCapNames(resolved.address);
  enum { kName, kGroup, kMask };
  auto list = std::make_unique<CTarnCTreeItemList>(nullptr);
  const int index = tree_.GetBitmapIndex(2, 0);
  const CTarnReadOutcome out = TarnReadRows(
      result, {{"UserName", kTarnColumnText}, {"Group", kTarnColumnText}, {"CapMask", kTarnColumnText}},
      [&](const CTarnRowView& row) {
        uint32_t mask = 0;
        // A missing mask gives no rights; one that is no number refuses its row.
        if (row.Has(kMask) && !row.Text(kMask).empty() && !ParseMask(row.Text(kMask), &mask)) return true;
        auto user = std::make_unique<CTarnCUser>(row.Text(kName), kTarnUserBitmapA, kTarnUserBitmapB, kTarnUserMenu,
                                                 session_, sessionTag_, timeout_, &tree_, nullptr, qor,
                                                 row.Text(kGroup), mask, index);
        user->SetCapNames(capNames_);
        user->SetDisplayText(user->GetName());
        list->AddItem(std::move(user), 0, 0);
        return true;
      });
  if (out.end == CTarnReadEnd::kColumns || out.end == CTarnReadEnd::kWrongType || out.end == CTarnReadEnd::kBadLayout)
    return 0;
  users_ = std::move(list);
  return 1;
}
