#include "vzkmon/tarn_property_sheet.h"

#include <QPushButton>

#include "vzk/ui/ids.h"
#include "vzk/ui/notifier.h"

namespace {
constexpr const char* kDefaultHelpFile = "vzkmon.hlp";
}

using vzk::ui::PropertyPage;
using vzk::ui::PropertySheet;
VZK_IMPLEMENT_DYNAMIC(CTarnPropertySheet, PropertySheet)
VZK_IMPLEMENT_DYNAMIC(CTarnPropertyPage, PropertyPage)

CTarnPropertySheet::CTarnPropertySheet(const std::string& caption, QWidget* parent, int startPage)
    : vzk::ui::PropertySheet(caption, parent, startPage) {
  OnCommand(vzk::ui::kCmdHelp, [this]() { OnHelp(); });
  OnUpdateCommand(vzk::ui::kCmdHelp, [this](vzk::ui::CmdUI& ui) { ui.Enable(!helpKey_.empty()); });
  OnCommand(vzk::ui::kCmdApply, [this]() {
    SetApplied(true);
    RunPagesOk();
  });
  OnCommand(vzk::ui::kIdOk, [this]() {
    if (RunPagesOk()) done(vzk::ui::kIdOk);
  });
}

CTarnPropertySheet::~CTarnPropertySheet() = default;

void CTarnPropertySheet::SetHelpKey(const std::string& key) {
  helpKey_ = key;
  RefreshButtons();
}

void CTarnPropertySheet::OnCreate() {
  // Apply Now is enabled exactly while the applied flag is set: at creation it is clear.
  Button(vzk::ui::kCmdApply)->setEnabled(GetApplied());
}

void CTarnPropertySheet::OnHelp() {
  if (helpKey_.empty()) return;
  if (helpFile_.empty()) helpFile_ = kDefaultHelpFile;
  vzk::ui::HelpRequest r;
  r.file = helpFile_;
  r.command = vzk::ui::HelpCommand::kKeyword;
  r.keyword = helpKey_;
  vzk::ui::ShowHelp(this, r);
}

bool CTarnPropertySheet::RunPagesOk() {
  vzk::ui::PropertyPage* active = ActivePage();
  if (active == nullptr) return false;
  // The active page's fields are read back first; a refusal keeps it. (Not its OnKillActive:
  // that would empty the help key of a sheet that stays open after Apply Now.)
  if (!active->UpdateData(true)) return false;
  refused_ = nullptr;
  active->OnOK();
  if (refused_ == nullptr) return true;
  // The page that refused is shown, with what was typed.
  for (int i = 0; i < PageCount(); ++i)
    if (Page(i) == refused_) SetActivePage(i);
  refused_ = nullptr;
  return false;
}

void CTarnPropertySheet::RefuseClose(CTarnPropertyPage* page) {
  if (refused_ == nullptr) refused_ = page;
}

int CTarnPropertySheet::AddOwnedPage(std::unique_ptr<CTarnPropertyPage> page) {
  if (page == nullptr) return 0;
  AddPage(page.get());
  owned_.push_back(std::move(page));
  return 1;
}

int CTarnPropertySheet::DeleteOwnedPages() {
  owned_.clear();
  return 1;
}

CTarnPropertyPage::CTarnPropertyPage(const vzk::ui::DialogDef& def, const std::string& caption)
    : vzk::ui::PropertyPage(def, caption) {}

CTarnPropertySheet* CTarnPropertyPage::TarnSheet() const { return dynamic_cast<CTarnPropertySheet*>(Sheet()); }

bool CTarnPropertyPage::OnSetActive() {
  if (CTarnPropertySheet* s = TarnSheet()) {
    s->SetHelpPath(helpFile_);
    s->SetHelpKey(helpKey_);
  }
  return vzk::ui::PropertyPage::OnSetActive();
}

bool CTarnPropertyPage::OnKillActive() {
  if (CTarnPropertySheet* s = TarnSheet()) {
    s->SetHelpPath("");
    s->SetHelpKey("");
  }
  return vzk::ui::PropertyPage::OnKillActive();
}

void CTarnPropertyPage::RefuseOk() {
  if (CTarnPropertySheet* s = TarnSheet()) s->RefuseClose(this);
}

void CTarnPropertyPage::OnOK() {
  CTarnPropertySheet* s = TarnSheet();
  if (s == nullptr || s->IsBusy()) return;
  s->SetBusy(true);
  for (int i = 0; i < s->PageCount(); ++i) {
    vzk::ui::PropertyPage* p = s->Page(i);
    if (p == nullptr || p == this) continue;
    // A page never shown is made first, so that its OK reads back the values it was given.
    s->MakePage(i);
    p->OnOK();
    if (s->HasRefusal()) break;  // nothing more commits once a page refused
  }
  s->SetBusy(false);
  s->SetApplied(false);
}
