#include "vzkmon/qor_svr_property_page.h"

#include <QComboBox>
#include <QLabel>
#include <QPalette>
#include <cstdio>

#include "vzk/ui/colors.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/items_to_free.h"
#include "vzkmon/tarn_a_qor.h"
#include "vzkmon/tarn_domain.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/tree_item_list.h"
#include "vzkmon/unix_install_dlg.h"

VZK_IMPLEMENT_DYNCREATE(CTarnQorSvrPropertyPage, CTarnPropertyPage)

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

constexpr const char* kTypes[] = {"HPUX (PA 1.0)", "HPUX (PA 1.1)", "WINDOWS 95", "WINDOWS NT"};
constexpr int kEdits[] = {kIdcQorName, kIdcQorDomain, kIdcQorSerial, kIdcQorAddress, kIdcQorPort};

vzk::ui::DialogDef QorPageTable() {
  vzk::ui::DialogDef d;
  d.id = kTarnQorPageTemplate;
  d.caption = "Server";
  d.cx = 252;
  d.cy = 124;
  constexpr int kLabelX = 7, kLabelW = 64, kFieldX = 74, kRow = 18;
  int y = 8;
  auto row = [&](int labelId, const char* label, ControlDef field) {
    d.controls.push_back({labelId, ControlKind::kStatic, label, kLabelX, y + 2, kLabelW, 8});
    d.controls.push_back(std::move(field));
    y += kRow;
  };
  row(-1, "Name:", {kIdcQorName, ControlKind::kEdit, "", kFieldX, y, 110, 12, vzk::ui::kStyleAutoHScroll});
  d.controls.push_back({kIdcQorTest, ControlKind::kPushButton, "&Test", 190, y - kRow, 50, 14});
  row(-1, "Domain:", {kIdcQorDomain, ControlKind::kEdit, "", kFieldX, y, 110, 12, vzk::ui::kStyleAutoHScroll});
  row(-1, "Serial #:",
      {kIdcQorSerial, ControlKind::kEdit, "", kFieldX, y, 60, 14, vzk::ui::kStyleReadOnly | vzk::ui::kStyleVScroll});
  // The type box is kept hidden: the type comes with the QOR.
  d.controls.push_back({kIdcQorType, ControlKind::kComboBox, "", kFieldX, y, 90, 60,
                        vzk::ui::kStyleDropDownList | vzk::ui::kStyleHidden | vzk::ui::kStyleDisabled});
  row(-1, "IP Address:", {kIdcQorAddress, ControlKind::kEdit, "", kFieldX, y, 166, 12, vzk::ui::kStyleAutoHScroll});
  row(-1, "Port:", {kIdcQorPort, ControlKind::kEdit, "", kFieldX, y, 50, 14, vzk::ui::kStyleVScroll});
  row(kIdcQorVersionLabel, "Version/Build:", {kIdcQorVersion, ControlKind::kStatic, "", kFieldX, y + 2, 110, 8});
  // Beside the version, which shows only when the page edits a QOR, as the button does.
  d.controls.push_back(
      {kIdcQorAdmin, ControlKind::kPushButton, "&Admin...", 190, y - kRow - 2, 50, 14, vzk::ui::kStyleHidden});
  return d;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

CTarnQorSvrPropertyPage::CTarnQorSvrPropertyPage() : CTarnPropertyPage(QorPageTable()) {
  for (const int id : kEdits) OnNotify(id, vzk::ui::ControlNotify::kChanged, [this] { MarkModified(); });
  OnNotify(kIdcQorType, vzk::ui::ControlNotify::kChanged, [this] { MarkModified(); });
  OnNotify(kIdcQorType, vzk::ui::ControlNotify::kSelChange, [this] { MarkModified(); });
  OnCommand(kIdcQorTest, [this] { OnTest(); });
  OnCommand(kIdcQorAdmin, [this] { OnAdmin(); });
}

CTarnQorSvrPropertyPage::~CTarnQorSvrPropertyPage() {
  // A node that no list took may be the item whose command runs this page.
  if (made_ != nullptr) CTarnItemsToFree::Post(std::move(made_));
}

int CTarnQorSvrPropertyPage::SetCommand(uint32_t command) {
  command_ = command;
  return 1;
}
int CTarnQorSvrPropertyPage::SetQor(CTarnCAQor* qor) {
  qor_ = qor;
  return 1;
}
int CTarnQorSvrPropertyPage::SetParentItem(CTarnCTreeItem* item) {
  parentItem_ = item;
  return 1;
}
int CTarnQorSvrPropertyPage::SetOwnerItem(CTarnCTreeItem* item) {
  ownerItem_ = item;
  return 1;
}

void CTarnQorSvrPropertyPage::MarkModified() {
  if (!IsCreated() || settingUp_) return;
  SetModified(true);
  modified_ = true;
}

void CTarnQorSvrPropertyPage::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcQorName, name);
  dx.MaxChars(kIdcQorName, name, 31);
  dx.Text(kIdcQorDomain, domain);
  dx.MaxChars(kIdcQorDomain, domain, 31);
  dx.Text(kIdcQorSerial, serial);
  dx.MaxChars(kIdcQorSerial, serial, 15);
  dx.ComboText(kIdcQorType, type);
  dx.MaxChars(kIdcQorType, type, 15);
  dx.Text(kIdcQorAddress, address);
  dx.MaxChars(kIdcQorAddress, address, 63);
  dx.Text(kIdcQorPort, port);
  dx.MaxChars(kIdcQorPort, port, 5);
}

bool CTarnQorSvrPropertyPage::OnInitDialog() {
  settingUp_ = true;
  if (auto* types = ItemAs<QComboBox>(kIdcQorType))
    for (const char* t : kTypes) types->addItem(t);
  nameEdit_.SubclassDlgItem(kIdcQorName, this);
  domainEdit_.SubclassDlgItem(kIdcQorDomain, this);
  serialEdit_.Attach(kIdcQorSerial, this, true);
  addressEdit_.SubclassDlgItem(kIdcQorAddress, this);
  portEdit_.Attach(kIdcQorPort, this, true);
  portEdit_.SetRange(0, 32767);
  CTarnPropertyPage::OnInitDialog();

  const bool edit = command_ == kTarnCmdEditProperties;
  SetItemText(kIdcQorVersion, "");
  ShowItem(kIdcQorVersion, edit);
  ShowItem(kIdcQorVersionLabel, edit);
  if (auto* v = ItemAs<QLabel>(kIdcQorVersion)) {
    QPalette pal = v->palette();
    pal.setColor(QPalette::WindowText, vzk::ui::ColorFromRef(kTarnQorVersionColor));
    pal.setColor(QPalette::Window, vzk::ui::SystemColor(vzk::ui::SysColor::kButtonFace));
    v->setPalette(pal);
    v->setAutoFillBackground(true);
  }
  if (edit && ownerItem_ != nullptr && ownerItem_->IsQor() != 0) {
    if (auto* q = dynamic_cast<CTarnCAQor*>(ownerItem_); q != nullptr && q->GetQorVersion(version.data()) == 1) {
      char text[64];
      std::snprintf(text, sizeof text, " %d.%d.%d : %d", version[0], version[1], version[2], version[3]);
      SetItemText(kIdcQorVersion, text);
    }
  }
  // The installation dialogs work on a QOR the page edits.
  ShowItem(kIdcQorAdmin, edit && qor_ != nullptr);
  if (edit) {
    if (auto* types = ItemAs<QComboBox>(kIdcQorType)) types->setCurrentIndex(types->findText(QString::fromStdString(type)));
    EnableItem(kIdcQorName, false);
  }
  settingUp_ = false;
  return true;
}

int CTarnQorSvrPropertyPage::OnTest() {
  UpdateData(true);
  HTSESS session = ownerItem_ != nullptr ? ownerItem_->GetSession() : nullptr;
  const int32_t timeout = ownerItem_ != nullptr ? ownerItem_->GetTimeout() : 0;
  bool resolved = false;
  if (session != nullptr) {
    TMSG_CMDID id{0, 0};
    const TMSG_TRIPLE none{{0, 0, 0}};
    if (TSESS_SendMessage(session, TMSG_TYPE_RESOLVE, &id, TSESS_GetOwnAddress(session), 1, &none,
                          static_cast<long>(name.size() + 1), name.c_str(), timeout) >= 0) {
      const CTarnReply reply(TSESS_GetMessage(session, TMSGQ_BY_CMDID, &id, 1, 1, timeout));
      resolved = reply.ok() && reply.get() != nullptr && TSESS_GetMessageType(reply.get()) == TMSG_TYPE_RESOLVERTN;
    }
  }
  vzk::ui::MessageBox(this, resolved ? kTarnQorTestOk : kTarnQorTestFailed, "", vzk::ui::kMbOk);
  return resolved ? 1 : 0;
}

void CTarnQorSvrPropertyPage::OnAdmin() {
  if (qor_ == nullptr || !UpdateData(true)) return;
  CTarnUnixInstallDlg dlg(this);
  dlg.SetSession(qor_->GetSession());
  dlg.SetSessionWord(static_cast<int32_t>(qor_->GetSessionTag()));
  dlg.SetTimeout(qor_->GetTimeout());
  dlg.SetQorName(name);
  dlg.SetDomain(domain);
  dlg.SetSerial(serial);
  dlg.SetAddress(address);
  dlg.SetPort(port);
  // The type box stays hidden: the platform is the QOR's own.
  const std::string platform = qor_->GetType();
  dlg.SetPlatformType(platform);
  dlg.homeDirectory = platform == kTarnTypeHp10 || platform == kTarnTypeHp11 ? kTarnDefaultUnixHome : "";
  dlg.DoModal();
}

void CTarnQorSvrPropertyPage::OnOK() {
  CTarnPropertySheet* sheet = TarnSheet();
  const bool applied = sheet != nullptr && sheet->GetApplied();
  if (modified_) {
    const char* missing = name.empty()      ? "Server name is required!"
                          : domain.empty()  ? "Domain is required!"
                          : address.empty() ? "IP address is required!"
                          : port.empty()    ? "Port is required!"
                                            : nullptr;
    if (missing != nullptr) {
      vzk::ui::MessageBox(this, missing, "", vzk::ui::kMbOk);
      RefuseOk();
      return;
    }
    domain = Upper(domain);
    if (command_ == kTarnCmdInsert) Insert(applied);
    else Edit(applied);
  }
  modified_ = false;
  CTarnPropertyPage::OnOK();
}

void CTarnQorSvrPropertyPage::Insert(bool applied) {
  if (ownerItem_ == nullptr) return;
  const std::string connect = "SOCKET,STREAM,CLIENT," + address + "," + port;
  std::unique_ptr<CTarnCAQor> node;
  if (CTarnTCTree* tree = ownerItem_->GetTCTree())
    node = std::make_unique<CTarnCAQor>(name, kTarnQorBitmapA, kTarnQorBitmapB, kTarnQorMenuId,
                                        ownerItem_->GetSession(), ownerItem_->GetSessionTag(),
                                        ownerItem_->GetTimeout(), tree, parentItem_, ownerItem_->GetUserData(), serial,
                                        connect, domain, type, tree->GetBitmapIndex(1, kTarnQorPair));
  else
    node = std::make_unique<CTarnCAQor>(name, kTarnQorBitmapA, kTarnQorBitmapB, kTarnQorMenuId,
                                        ownerItem_->GetSession(), ownerItem_->GetSessionTag(),
                                        ownerItem_->GetTimeout(), ownerItem_->GetTreeWindow(), parentItem_,
                                        ownerItem_->GetUserData(), serial, connect, domain, type, -1);
  if (node->CreateOnServer() == 0) return;
  CTarnCAQor* raw = node.get();
  CTarnCAQor* placed = Place(std::move(node), parentItem_);
  qor_ = placed != nullptr ? placed : raw;
  if (!applied) return;
  // Apply: the page goes on as the edit page of the new QOR.
  SetModified(false);
  if (CTarnPropertySheet* sheet = TarnSheet()) sheet->CancelToClose();
  ownerItem_ = qor_;
  command_ = kTarnCmdEditProperties;
  parentItem_ = nullptr;
  EnableItem(kIdcQorName, false);
}

void CTarnQorSvrPropertyPage::Edit(bool applied) {
  if (qor_ == nullptr) return;
  const std::string connect = "SOCKET,STREAM,CLIENT," + address + "," + port;
  const std::string oldConnect = qor_->GetConnect(), oldSerial = qor_->GetSerial(), oldDomain = qor_->GetDomainName(),
                    oldType = qor_->GetType();
  if (connect == oldConnect && serial == oldSerial && domain == oldDomain && Upper(type) == oldType) return;
  qor_->SetConnect(connect);
  qor_->SetSerial(serial);
  qor_->SetDomainName(domain);
  qor_->SetType(type);
  if (qor_->AlterOnServer() == 0) {
    qor_->SetConnect(oldConnect);
    qor_->SetSerial(oldSerial);
    qor_->SetDomainName(oldDomain);
    qor_->SetType(oldType);
    return;
  }
  if (domain != oldDomain) {
    CTarnCTreeItem* parent = qor_->GetParentItem();
    CTarnCTreeItemList* list = parent != nullptr && parent->IsDomain() != 0 ? parent->GetChildList() : nullptr;
    std::unique_ptr<CTarnCTreeItem> taken = list != nullptr ? list->RemoveItem(qor_, 1) : nullptr;
    if (taken != nullptr) {
      if (list->IsEmpty()) parent->Collapse(parent->GetNode(), 1);
      std::unique_ptr<CTarnCAQor> node(static_cast<CTarnCAQor*>(taken.release()));
      CTarnCAQor* placed = Place(std::move(node), parent);
      if (placed != nullptr) qor_ = placed;
      else if (made_ != nullptr) qor_ = made_.get();
      ownerItem_ = qor_;
    }
  }
  if (applied) {
    SetModified(false);
    if (CTarnPropertySheet* sheet = TarnSheet()) sheet->CancelToClose();
  }
}

CTarnCAQor* CTarnQorSvrPropertyPage::TakeListed(CTarnCTreeItem* domainItem, std::unique_ptr<CTarnCAQor> node) {
  if (domainItem->GetChildList() == nullptr) {
    // The domain lists its QORs afresh, the new one among them: the listed node is the one
    // the tree shows, and the one the page goes on with.
    node->SetParentItem(domainItem);
    domainItem->Expand(domainItem->GetName(), domainItem->GetNode());
    CTarnCTreeItemList* listed = domainItem->GetChildList();
    CTarnCTreeItem* same = listed != nullptr ? listed->FindByName(node->GetName()) : nullptr;
    if (auto* q = same != nullptr && same->IsQor() != 0 ? dynamic_cast<CTarnCAQor*>(same) : nullptr) {
      // The page's own node is shown nowhere now; it may be the item whose command opened
      // the page, so it is freed once that command has returned.
      CTarnItemsToFree::Post(std::move(node));
      return q;
    }
    made_ = std::move(node);
    return nullptr;
  }
  node->SetParentItem(domainItem);
  CTarnCAQor* raw = node.get();
  domainItem->GetChildList()->AddItem(std::move(node), 1, 1);
  return raw;
}

CTarnCAQor* CTarnQorSvrPropertyPage::Place(std::unique_ptr<CTarnCAQor> node, CTarnCTreeItem* parent) {
  if (parent == nullptr) {
    made_ = std::move(node);
    return nullptr;
  }
  const std::string d = node->GetDomainName();
  if (d == parent->GetName()) return TakeListed(parent, std::move(node));
  CTarnCTreeItemList* siblings = parent->GetOwnerList();
  if (siblings == nullptr) {
    made_ = std::move(node);
    return nullptr;
  }
  if (CTarnCTreeItem* other = siblings->FindByName(d); other != nullptr && other->IsDomain() != 0)
    return TakeListed(other, std::move(node));
  std::unique_ptr<CTarnCDomain> made;
  if (CTarnTCTree* tree = parent->GetTCTree())
    made = std::make_unique<CTarnCDomain>(d, kTarnDomainBitmapA, kTarnDomainBitmapB, kTarnDomainMenuId,
                                          parent->GetSession(), parent->GetSessionTag(), parent->GetTimeout(), tree,
                                          nullptr, parent->GetUserData(), tree->GetBitmapIndex(1, kTarnDomainPair));
  else
    made = std::make_unique<CTarnCDomain>(d, kTarnDomainBitmapA, kTarnDomainBitmapB, kTarnDomainMenuId,
                                          parent->GetSession(), parent->GetSessionTag(), parent->GetTimeout(),
                                          parent->GetTreeWindow(), nullptr, parent->GetUserData(), -1);
  node->SetParentItem(made.get());
  CTarnCAQor* raw = node.get();
  auto children = std::make_unique<CTarnCTreeItemList>(made.get());
  children->AddItem(std::move(node), 0, 1);
  made->SetChildList(std::move(children));
  siblings->AddItem(std::move(made), 1, 1);
  return raw;
}
