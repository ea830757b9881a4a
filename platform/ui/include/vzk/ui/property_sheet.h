#pragma once
// Property sheets: tabbed pages, each a dialog built from a table, with OK, Cancel, Apply
// (kCmdApply) and Help (kCmdHelp). A page is made (OnInitDialog) when it is first shown.
// Leaving a page asks its OnKillActive, which may veto (the page stays); entering asks
// OnSetActive. Apply and OK validate the active page, then call OnApply of every page that
// was made; OK then closes the sheet. Apply is enabled while the sheet's applied flag is set
// or a page is marked modified. Help is enabled when an update handler of the sheet says so.
//
// Pages belong to the caller (they usually live on the same stack as the sheet) and must
// outlive the sheet's modal run.
//
// In wizard mode (SetWizardMode before DoModal) the sheet shows no tabs and has Back, Next,
// Finish and Cancel. The pages say which of them work by posting kPsmSetWizButtons to the
// sheet with the flags kWizBack, kWizNext and kWizFinish in lParam (Finish takes the place
// of Next while its flag is set). Next and Back ask the active page's OnWizardNext /
// OnWizardBack: 0 goes to the page after / before, -1 stays, another value is the template
// id of the page to go to; then the active page's OnKillActive and the new page's
// OnSetActive run as for a tab. Finish asks OnWizardFinish: true ends the sheet with
// kCmdWizFinish. Cancel asks the active page's OnQueryCancel, which may veto, then the
// OnCancel of every page that was made, and ends the sheet with kIdCancel. Pages may be
// added and removed while the sheet runs, and the program may make any page active. With
// the context-help button (SetContextHelp) the title bar's "?" becomes a help request to the
// notifier for the active page (context: its template id).
#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

#include "vzk/ui/dialog.h"
#include "vzk/ui/message.h"

class QPushButton;
class QStackedWidget;
class QTabBar;

namespace vzk::ui {

class PropertySheet;

// The message by which a wizard's page sets the sheet's buttons, and its flags.
inline constexpr uint32_t kPsmSetWizButtons = kWmUser + 112;  // 1136
enum : uint32_t {
  kWizBack = 0x1,
  kWizNext = 0x2,
  kWizFinish = 0x4,
};

class PropertyPage : public Dialog {
  VZK_DECLARE_DYNAMIC(PropertyPage)

 public:
  // The tab shows caption, or the template's caption when caption is empty.
  explicit PropertyPage(const DialogDef& def, std::string caption = "");

  PropertySheet* Sheet() const { return sheet_; }
  const std::string& Caption() const { return caption_; }
  bool IsCreated() const { return created_; }
  void SetModified(bool on = true);
  bool IsModified() const { return modified_; }

  virtual bool OnSetActive();    // true
  virtual bool OnKillActive();   // UpdateData(true): false keeps the page
  virtual bool OnApply();        // OnOK, then not modified; true
  virtual bool OnQueryCancel();  // true
  // A wizard's buttons (see above); the bases give 0, 0 and true.
  virtual int OnWizardBack();
  virtual int OnWizardNext();
  virtual bool OnWizardFinish();
  // The page's own commit and discard steps; the bases do nothing (a page never ends a
  // dialog itself).
  void OnOK() override;
  void OnCancel() override;

 protected:
  void reject() override;  // Escape on a page is the sheet's Cancel
  // In a wizard, Enter that no button of the page takes goes on to the sheet (Next, Finish).
  void keyPressEvent(QKeyEvent* e) override;

 private:
  friend class PropertySheet;
  void MakeOnce();

  PropertySheet* sheet_ = nullptr;
  std::string caption_;
  bool modified_ = false;
  bool created_ = false;
};

class PropertySheet : public QDialog, public CommandTarget {
  VZK_DECLARE_DYNAMIC(PropertySheet)

 public:
  explicit PropertySheet(std::string caption, QWidget* parent = nullptr, int startPage = 0);
  ~PropertySheet() override;

  void AddPage(PropertyPage* page);
  // Takes a page out of the sheet (also while it runs: when it was the active page, the page
  // now at its place, or else the one before it, becomes active without a veto). The page
  // keeps what it holds and may be added again.
  void RemovePage(PropertyPage* page);
  void RemovePage(int i);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  PropertyPage* Page(int i) const;
  int PageIndex(const PropertyPage* page) const;  // -1 when it is not in the sheet
  PropertyPage* ActivePage() const { return Page(active_); }
  int ActiveIndex() const { return active_; }
  // Makes page i active; false when the current page vetoed leaving or page i refused.
  bool SetActivePage(int i);
  bool SetActivePage(PropertyPage* page);
  // The page that a run starts on (as given to the constructor).
  void SetStartPage(int i) { startPage_ = i; }

  // Wizard mode and the title bar's context-help button; both before DoModal.
  void SetWizardMode();
  bool IsWizardMode() const { return wizard_; }
  void SetContextHelp(bool on);
  // What a page's posted kPsmSetWizButtons does.
  void SetWizardButtons(uint32_t flags);
  uint32_t WizardButtons() const { return wizardButtons_; }
  // Makes page i (its OnInitDialog) when it was never shown, so that its controls hold its
  // values; false when there is no page i.
  bool MakePage(int i);

  // Shows the sheet modally; kIdOk or kIdCancel (a wizard: kCmdWizFinish or kIdCancel).
  int DoModal();

  bool GetApplied() const { return applied_; }
  void SetApplied(bool on);
  // After a change that cannot be undone: Cancel reads "Close".
  void CancelToClose();

  // kIdOk, kIdCancel, kCmdApply, kCmdHelp; in wizard mode kCmdWizBack, kCmdWizNext,
  // kCmdWizFinish and kIdCancel.
  QPushButton* Button(uint32_t id) const;
  // Acts as a click of that button (also for a disabled one, as a program may).
  void PressButton(uint32_t id);
  // Enables Apply and Help by the sheet's state.
  void RefreshButtons();

  // The standard handling of the buttons; a handler of the sheet's own for the id (its
  // command map) runs instead and may call these.
  void DefaultApply();
  void DefaultOk();
  void DefaultCancel();

 protected:
  // After the sheet's window is made, before it is shown; the base does nothing.
  virtual void OnCreate();
  // The title bar's context-help button: the base asks the notifier for the active page's
  // help.
  virtual void OnContextHelp();
  void reject() override;
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;

 private:
  bool CommitPages();
  void OnButton(uint32_t id);
  void OnTabChanged(int index);
  void WizardStep(uint32_t id);
  void WizardCancel();

  std::vector<QPointer<PropertyPage>> pages_;
  QTabBar* tabs_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* apply_ = nullptr;
  QPushButton* help_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* finish_ = nullptr;
  QWidget* line_ = nullptr;
  uint32_t wizardButtons_ = kWizBack | kWizNext;
  bool wizard_ = false;
  int active_ = -1;
  int startPage_ = 0;
  bool applied_ = false;
  bool switching_ = false;
};

}  // namespace vzk::ui
