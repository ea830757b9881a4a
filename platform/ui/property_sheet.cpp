#include "vzk/ui/property_sheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "vzk/ui/app_icon.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/notifier.h"

namespace vzk::ui {

VZK_IMPLEMENT_DYNAMIC(PropertyPage, Dialog)
VZK_IMPLEMENT_DYNAMIC(PropertySheet, CommandTarget)

PropertyPage::PropertyPage(const DialogDef& def, std::string caption)
    : Dialog(def, nullptr), caption_(caption.empty() ? def.caption : std::move(caption)) {}

void PropertyPage::SetModified(bool on) {
  modified_ = on;
  if (sheet_ != nullptr) sheet_->RefreshButtons();
}

bool PropertyPage::OnSetActive() { return true; }
bool PropertyPage::OnKillActive() { return UpdateData(true); }

bool PropertyPage::OnApply() {
  OnOK();
  SetModified(false);
  return true;
}

bool PropertyPage::OnQueryCancel() { return true; }
void PropertyPage::OnOK() {}
void PropertyPage::OnCancel() {}

void PropertyPage::reject() {
  if (sheet_ != nullptr) sheet_->PressButton(kIdCancel);
}

void PropertyPage::MakeOnce() {
  if (created_) return;
  created_ = true;
  OnInitDialog();
}

PropertySheet::PropertySheet(std::string caption, QWidget* parent, int startPage)
    : QDialog(parent), startPage_(startPage) {
  UseApplicationIcon();
  setWindowTitle(QString::fromUtf8(caption));
  setFont(MakeFont("MS Sans Serif", 8));
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabBar(this);
  tabs_->setDrawBase(true);
  stack_ = new QStackedWidget(this);
  layout->addWidget(tabs_);
  layout->addWidget(stack_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  apply_ = new QPushButton(QStringLiteral("&Apply"), this);
  help_ = new QPushButton(QStringLiteral("Help"), this);
  for (QPushButton* b : {ok_, cancel_, apply_, help_}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  ok_->setDefault(true);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this]() { OnButton(kIdOk); });
  connect(cancel_, &QPushButton::clicked, this, [this]() { OnButton(kIdCancel); });
  connect(apply_, &QPushButton::clicked, this, [this]() { OnButton(kCmdApply); });
  connect(help_, &QPushButton::clicked, this, [this]() { OnButton(kCmdHelp); });
  connect(tabs_, &QTabBar::currentChanged, this, [this](int i) { OnTabChanged(i); });
  apply_->setEnabled(false);
  help_->setEnabled(false);
}

PropertySheet::~PropertySheet() {
  // The pages are the caller's: take them out before Qt deletes the children.
  for (auto& p : pages_) {
    if (p) {
      p->sheet_ = nullptr;
      p->setParent(nullptr);
    }
  }
}

void PropertySheet::AddPage(PropertyPage* page) {
  if (page == nullptr) return;
  page->sheet_ = this;
  page->setParent(stack_, Qt::Widget);
  stack_->addWidget(page);
  pages_.emplace_back(page);
  switching_ = true;
  tabs_->addTab(QString::fromUtf8(page->Caption()).replace(QLatin1Char('&'), QString()));
  switching_ = false;
  if (active_ >= 0) tabs_->setCurrentIndex(active_);  // adding never changes the page
  QSize most(0, 0);
  for (auto& p : pages_)
    if (p) most = most.expandedTo(p->size());
  stack_->setMinimumSize(most);
}

PropertyPage* PropertySheet::Page(int i) const {
  if (i < 0 || i >= static_cast<int>(pages_.size())) return nullptr;
  return pages_[static_cast<size_t>(i)].data();
}

bool PropertySheet::SetActivePage(int i) {
  PropertyPage* next = Page(i);
  if (next == nullptr) return false;
  if (i == active_) return true;
  if (PropertyPage* cur = ActivePage(); cur != nullptr && !cur->OnKillActive()) {
    switching_ = true;
    tabs_->setCurrentIndex(active_);
    switching_ = false;
    return false;
  }
  next->MakeOnce();
  if (!next->OnSetActive()) {
    switching_ = true;
    tabs_->setCurrentIndex(active_);
    switching_ = false;
    return false;
  }
  active_ = i;
  switching_ = true;
  tabs_->setCurrentIndex(i);
  switching_ = false;
  stack_->setCurrentWidget(next);
  RefreshButtons();
  return true;
}

bool PropertySheet::MakePage(int i) {
  PropertyPage* p = Page(i);
  if (p == nullptr) return false;
  p->MakeOnce();
  return true;
}

void PropertySheet::OnTabChanged(int index) {
  if (switching_) return;
  SetActivePage(index);
}

void PropertySheet::SetApplied(bool on) {
  applied_ = on;
  RefreshButtons();
}

void PropertySheet::CancelToClose() {
  cancel_->setText(QStringLiteral("Close"));
  ok_->setEnabled(false);
}

QPushButton* PropertySheet::Button(uint32_t id) const {
  switch (id) {
    case kIdOk: return ok_;
    case kIdCancel: return cancel_;
    case kCmdApply: return apply_;
    case kCmdHelp: return help_;
    default: return nullptr;
  }
}

void PropertySheet::RefreshButtons() {
  bool modified = false;
  for (auto& p : pages_)
    if (p && p->IsModified()) modified = true;
  apply_->setEnabled(applied_ || modified);
  CmdUI ui(kCmdHelp);
  const bool known = UpdateCommand(ui);
  help_->setEnabled(known && ui.enabled());
}

void PropertySheet::PressButton(uint32_t id) { OnButton(id); }

void PropertySheet::OnButton(uint32_t id) {
  if (!ExecuteCommand(id)) {
    if (id == kIdOk) DefaultOk();
    else if (id == kIdCancel) DefaultCancel();
    else if (id == kCmdApply) DefaultApply();
  }
  RefreshButtons();
}

bool PropertySheet::CommitPages() {
  if (PropertyPage* cur = ActivePage(); cur != nullptr && !cur->OnKillActive()) return false;
  for (int i = 0; i < PageCount(); ++i) {
    PropertyPage* p = Page(i);
    if (p == nullptr || !p->IsCreated()) continue;
    if (!p->OnApply()) {
      SetActivePage(i);
      return false;
    }
  }
  return true;
}

void PropertySheet::DefaultApply() {
  CommitPages();
  RefreshButtons();
}

void PropertySheet::DefaultOk() {
  if (!CommitPages()) return;
  done(kIdOk);
}

void PropertySheet::DefaultCancel() {
  for (auto& p : pages_)
    if (p && p->IsCreated() && !p->OnQueryCancel()) return;
  for (auto& p : pages_)
    if (p && p->IsCreated()) p->OnCancel();
  done(kIdCancel);
}

void PropertySheet::OnCreate() {}

int PropertySheet::DoModal() {
  if (pages_.empty()) return -1;
  const int start = std::clamp(startPage_, 0, PageCount() - 1);
  active_ = -1;
  PropertyPage* first = Page(start);
  first->MakeOnce();
  first->OnSetActive();
  active_ = start;
  switching_ = true;
  tabs_->setCurrentIndex(start);
  switching_ = false;
  stack_->setCurrentWidget(first);
  OnCreate();
  RefreshButtons();
  setResult(kIdCancel);
  if (ModalObserver* o = GetModalObserver()) o->OnModalStart(this);
  const int r = exec() == kIdOk ? kIdOk : kIdCancel;
  if (ModalObserver* o = GetModalObserver()) o->OnModalEnd(this, r);
  return r;
}

void PropertySheet::reject() { OnButton(kIdCancel); }

void PropertySheet::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    if (help_->isEnabled()) OnButton(kCmdHelp);
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (ok_->isEnabled()) OnButton(kIdOk);
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace vzk::ui
