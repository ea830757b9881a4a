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
#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

#include "vzk/ui/dialog.h"

class QPushButton;
class QStackedWidget;
class QTabBar;

namespace vzk::ui {

class PropertySheet;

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
  // The page's own commit and discard steps; the bases do nothing (a page never ends a
  // dialog itself).
  void OnOK() override;
  void OnCancel() override;

 protected:
  void reject() override;  // Escape on a page is the sheet's Cancel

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
  int PageCount() const { return static_cast<int>(pages_.size()); }
  PropertyPage* Page(int i) const;
  PropertyPage* ActivePage() const { return Page(active_); }
  int ActiveIndex() const { return active_; }
  // Makes page i active; false when the current page vetoed leaving or page i refused.
  bool SetActivePage(int i);
  // Makes page i (its OnInitDialog) when it was never shown, so that its controls hold its
  // values; false when there is no page i.
  bool MakePage(int i);

  // Shows the sheet modally; kIdOk or kIdCancel.
  int DoModal();

  bool GetApplied() const { return applied_; }
  void SetApplied(bool on);
  // After a change that cannot be undone: Cancel reads "Close".
  void CancelToClose();

  QPushButton* Button(uint32_t id) const;  // kIdOk, kIdCancel, kCmdApply, kCmdHelp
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
  void reject() override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bool CommitPages();
  void OnButton(uint32_t id);
  void OnTabChanged(int index);

  std::vector<QPointer<PropertyPage>> pages_;
  QTabBar* tabs_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* apply_ = nullptr;
  QPushButton* help_ = nullptr;
  int active_ = -1;
  int startPage_ = 0;
  bool applied_ = false;
  bool switching_ = false;
};

}  // namespace vzk::ui
