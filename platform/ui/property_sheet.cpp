/*
 * Runs a modal dialog of several pages, either with tabs and OK, Cancel and Apply, or as a wizard
 * with Back, Next and Finish. DoModal needs at least one page; it activates the start page and
 * enters the event loop. Button clicks, Escape and a page's own reject meet in OnButton, which
 * offers the id to the command route before the built-in action. A tab click or wizard step goes
 * through SetActivePage, where the old page and then the new one may refuse. active_ holds the
 * current page's index, and switching_ is set while the code itself moves the tab bar to match it.
 */
#include "vzk/ui/property_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWhatsThis>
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
// False keeps the page in front: SetActivePage and CommitPages both stop when UpdateData(true)
// fails.
bool PropertyPage::OnKillActive() { return UpdateData(true); }

// The default saves through OnOK, so a page that overrides only OnOK is served by the sheet's OK
// and Apply alike.
bool PropertyPage::OnApply() {
  OnOK();
  SetModified(false);
  return true;
}

bool PropertyPage::OnQueryCancel() { return true; }
int PropertyPage::OnWizardBack() { return 0; }
int PropertyPage::OnWizardNext() { return 0; }
bool PropertyPage::OnWizardFinish() { return true; }
void PropertyPage::OnOK() {}
void PropertyPage::OnCancel() {}

// Closing the page alone would leave the sheet standing, so a reject becomes the sheet's Cancel,
// where pages may still veto.
void PropertyPage::reject() {
  if (sheet_ != nullptr) sheet_->PressButton(kIdCancel);
}

void PropertyPage::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (enter && sheet_ != nullptr && sheet_->IsWizardMode()) {
    for (QPushButton* b : findChildren<QPushButton*>()) {
      if (b->isDefault() && b->isVisible()) return Dialog::keyPressEvent(e);
    }
    // Qt hands an ignored key event to the parent widget, so Enter climbs to the sheet, which
    // presses Finish or Next. A visible default button on the page gets the key first.
    e->ignore();
    return;
  }
  Dialog::keyPressEvent(e);
}

void PropertyPage::MakeOnce() {
  if (created_) return;
  // Set before the call, so that a nested MakeOnce from OnInitDialog does not initialise twice.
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
    // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one would
    // take the default away from OK.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  ok_->setDefault(true);
  // A wizard's buttons, shown by SetWizardMode, under a line as on the desktop.
  back_ = new QPushButton(QStringLiteral("< &Back"), this);
  next_ = new QPushButton(QStringLiteral("&Next >"), this);
  finish_ = new QPushButton(QStringLiteral("Finish"), this);
  // Index 0 is the stretch, so the wizard buttons land between it and OK.
  buttons->insertWidget(1, back_);
  buttons->insertWidget(2, next_);
  buttons->insertWidget(3, finish_);
  for (QPushButton* b : {back_, next_, finish_}) {
    b->setAutoDefault(false);
    b->hide();
  }
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  line->hide();
  line_ = line;
  layout->addWidget(line_);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this]() { OnButton(kIdOk); });
  connect(cancel_, &QPushButton::clicked, this, [this]() { OnButton(kIdCancel); });
  connect(apply_, &QPushButton::clicked, this, [this]() { OnButton(kCmdApply); });
  connect(help_, &QPushButton::clicked, this, [this]() { OnButton(kCmdHelp); });
  connect(back_, &QPushButton::clicked, this, [this]() { OnButton(kCmdWizBack); });
  connect(next_, &QPushButton::clicked, this, [this]() { OnButton(kCmdWizNext); });
  connect(finish_, &QPushButton::clicked, this, [this]() { OnButton(kCmdWizFinish); });
  connect(tabs_, &QTabBar::currentChanged, this, [this](int i) { OnTabChanged(i); });
  apply_->setEnabled(false);
  help_->setEnabled(false);
  SetMessageHandler(this, kPsmSetWizButtons, [this](intptr_t, intptr_t flags) {
    SetWizardButtons(static_cast<uint32_t>(flags));
    return intptr_t{0};
  });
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
  // The first tab added to an empty QTabBar becomes current and emits currentChanged; without the
  // flag that would activate the page before DoModal does.
  switching_ = true;
  tabs_->addTab(QString::fromUtf8(page->Caption()).replace(QLatin1Char('&'), QString()));
  switching_ = false;
  if (active_ >= 0) tabs_->setCurrentIndex(active_);  // adding never changes the page
  QSize most(0, 0);
  for (auto& p : pages_)
    if (p) most = most.expandedTo(p->size());
  // Takes the largest width and the largest height separately: pages of 200x100 and 150x180 give
  // 200x180.
  stack_->setMinimumSize(most);
}

void PropertySheet::RemovePage(PropertyPage* page) { RemovePage(PageIndex(page)); }

// The page goes back to the caller without a parent and is not deleted. Removing page 0 while 2 is
// active only shifts active_ to 1. Removing active page 2 of three makes page 1 active; with no
// page left, active_ stays -1.
void PropertySheet::RemovePage(int i) {
  PropertyPage* page = Page(i);
  if (page == nullptr) return;
  pages_.erase(pages_.begin() + i);
  switching_ = true;
  tabs_->removeTab(i);
  switching_ = false;
  stack_->removeWidget(page);
  page->hide();
  page->sheet_ = nullptr;
  page->setParent(nullptr);
  if (i < active_) {
    --active_;
  } else if (i == active_) {
    // The page at its place, or else the one before it; nobody may veto, the page is gone.
    active_ = -1;
    const int next = i < PageCount() ? i : i - 1;
    if (PropertyPage* p = Page(next)) {
      p->MakeOnce();
      p->OnSetActive();
      active_ = next;
      stack_->setCurrentWidget(p);
    }
  }
  switching_ = true;
  if (active_ >= 0) tabs_->setCurrentIndex(active_);
  switching_ = false;
  RefreshButtons();
}

int PropertySheet::PageIndex(const PropertyPage* page) const {
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].data() == page && page != nullptr) return static_cast<int>(i);
  return -1;
}

bool PropertySheet::SetActivePage(PropertyPage* page) { return SetActivePage(PageIndex(page)); }

void PropertySheet::SetWizardMode() {
  wizard_ = true;
  tabs_->hide();
  for (QPushButton* b : {ok_, apply_, help_}) b->hide();
  for (QWidget* w : {static_cast<QWidget*>(back_), static_cast<QWidget*>(next_), line_}) w->show();
  SetWizardButtons(wizardButtons_);
}

void PropertySheet::SetContextHelp(bool on) { setWindowFlag(Qt::WindowContextHelpButtonHint, on); }

// The flags are stored even outside wizard mode, so that SetWizardMode can apply them later.
// Finish takes the place of Next: kWizBack with kWizFinish enables Back, hides Next and makes
// Finish the default.
void PropertySheet::SetWizardButtons(uint32_t flags) {
  wizardButtons_ = flags;
  if (!wizard_) return;
  back_->setEnabled((flags & kWizBack) != 0);
  next_->setEnabled((flags & kWizNext) != 0);
  const bool finish = (flags & kWizFinish) != 0;
  next_->setVisible(!finish);
  finish_->setVisible(finish);
  finish_->setDefault(finish);
  next_->setDefault(!finish);
}

PropertyPage* PropertySheet::Page(int i) const {
  if (i < 0 || i >= static_cast<int>(pages_.size())) return nullptr;
  return pages_[static_cast<size_t>(i)].data();
}

// The current page may refuse to leave before the next one is even initialised, and active_
// changes only after both agree. Asking for the page already active succeeds without calling
// either hook.
bool PropertySheet::SetActivePage(int i) {
  PropertyPage* next = Page(i);
  if (next == nullptr) return false;
  if (i == active_) return true;
  if (PropertyPage* cur = ActivePage(); cur != nullptr && !cur->OnKillActive()) {
    // After a click the tab bar already shows the new tab, so it is set back; the flag stops that
    // change from coming round through OnTabChanged.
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

// Only the label changes: the button still sends kIdCancel. With OK disabled, Enter in a tabbed
// sheet does nothing.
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
    case kCmdWizBack: return back_;
    case kCmdWizNext: return next_;
    case kCmdWizFinish: return finish_;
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

// A handler on the command route that takes the id replaces the built-in action altogether. Help
// has no built-in action, so it works only through such a handler.
void PropertySheet::OnButton(uint32_t id) {
  if (!ExecuteCommand(id)) {
    if (wizard_ && (id == kCmdWizBack || id == kCmdWizNext || id == kCmdWizFinish)) WizardStep(id);
    else if (wizard_ && id == kIdCancel) WizardCancel();
    else if (id == kIdOk) DefaultOk();
    else if (id == kIdCancel) DefaultCancel();
    else if (id == kCmdApply) DefaultApply();
  }
  RefreshButtons();
}

// The active page's data is taken first, then the created pages apply in order. The first refusal
// ends the loop and asks for that page to be shown; pages before it have already applied and are
// not rolled back.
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

// Two passes, so that a veto comes before any page has been told OnCancel.
void PropertySheet::DefaultCancel() {
  for (auto& p : pages_)
    if (p && p->IsCreated() && !p->OnQueryCancel()) return;
  for (auto& p : pages_)
    if (p && p->IsCreated()) p->OnCancel();
  done(kIdCancel);
}

// The page's answer picks the target: -1 stays, 0 takes the neighbour, and another value names a
// page by its template id. On page 1, Next with 0 leads to page 2. Past either end, or with an
// unknown id, there is no such page and SetActivePage changes nothing.
void PropertySheet::WizardStep(uint32_t id) {
  PropertyPage* page = ActivePage();
  if (page == nullptr) return;
  if (id == kCmdWizFinish) {
    if (page->OnWizardFinish()) done(static_cast<int>(kCmdWizFinish));
    return;
  }
  const int r = id == kCmdWizNext ? page->OnWizardNext() : page->OnWizardBack();
  if (r == -1) return;
  int target = -1;
  if (r == 0) {
    target = ActiveIndex() + (id == kCmdWizNext ? 1 : -1);
  } else {
    for (int i = 0; i < PageCount() && target < 0; ++i)
      if (Page(i)->Template().id == r) target = i;
  }
  SetActivePage(target);
}

// Unlike DefaultCancel, this asks only the active page, yet still tells every created one.
void PropertySheet::WizardCancel() {
  if (PropertyPage* page = ActivePage(); page != nullptr && !page->OnQueryCancel()) return;
  for (auto& p : pages_)
    if (p && p->IsCreated()) p->OnCancel();
  done(kIdCancel);
}

void PropertySheet::OnCreate() {}

void PropertySheet::OnContextHelp() {
  HelpRequest r;
  r.command = HelpCommand::kContext;
  if (PropertyPage* p = ActivePage()) r.context = static_cast<uint32_t>(p->Template().id);
  ShowHelp(this, r);
}

bool PropertySheet::event(QEvent* e) {
  // After the title bar's "?", a click on a control asks what it is; the question reaches
  // the window when no control answers it.
  if (e->type() == QEvent::WhatsThis && (windowFlags() & Qt::WindowContextHelpButtonHint) != 0) {
    if (QWhatsThis::inWhatsThisMode()) QWhatsThis::leaveWhatsThisMode();
    OnContextHelp();
    e->accept();
    return true;
  }
  return QDialog::event(e);
}

int PropertySheet::DoModal() {
  if (pages_.empty()) return -1;
  // An out-of-range start is pulled in: with three pages, 5 becomes 2 and -1 becomes 0.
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
  if (wizard_) SetWizardButtons(wizardButtons_);
  if (ModalObserver* o = GetModalObserver()) o->OnModalStart(this);
  const int done = exec();
  const int win = wizard_ ? static_cast<int>(kCmdWizFinish) : kIdOk;
  // A result other than the mode's own success code is reported as kIdCancel.
  const int r = done == win ? win : kIdCancel;
  if (ModalObserver* o = GetModalObserver()) o->OnModalEnd(this, r);
  return r;
}

// QDialog brings Escape and the title bar's close button here, so both get the same handlers and
// vetoes as Cancel. done() does not call reject, so closing does not come back here.
void PropertySheet::reject() { OnButton(kIdCancel); }

void PropertySheet::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    if (help_->isEnabled()) OnButton(kCmdHelp);
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (wizard_) {
      if (finish_->isVisible() && finish_->isEnabled()) OnButton(kCmdWizFinish);
      else if (next_->isVisible() && next_->isEnabled()) OnButton(kCmdWizNext);
    } else if (ok_->isEnabled()) {
      OnButton(kIdOk);
    }
    // Enter is used up even when no button was pressed; QDialog would otherwise click the default
    // button itself.
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace vzk::ui
