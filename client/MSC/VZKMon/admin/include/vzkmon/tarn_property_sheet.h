#pragma once
// The bases of every administration property sheet and page: help by keyword (each page
// names its help file and keyword; the sheet's Help looks up the active page's), one OK for
// all pages (a page's OK runs the OK of every other page once), and pages that the sheet
// owns because they were added while it was open.
//
// A page's OnOK does its own work first and calls CTarnPropertyPage::OnOK at its end. A page
// that refuses its values (a field empty, two passwords that differ) calls RefuseOk and
// returns without calling the base: the sheet then stays open on that page with what was
// typed.
#include <memory>
#include <string>
#include <vector>

#include "vzk/ui/property_sheet.h"

class CTarnPropertyPage;

class CTarnPropertySheet : public vzk::ui::PropertySheet {
  VZK_DECLARE_DYNAMIC(CTarnPropertySheet)

 public:
  explicit CTarnPropertySheet(const std::string& caption, QWidget* parent = nullptr, int startPage = 0);
  // The destructor does not delete the pages (they are the caller's, or owned ones that
  // DeleteOwnedPages deletes).
  ~CTarnPropertySheet() override;

  virtual void SetHelpPath(const std::string& file) { helpFile_ = file; }
  virtual void SetHelpKey(const std::string& key);
  const std::string& HelpPath() const { return helpFile_; }
  const std::string& HelpKey() const { return helpKey_; }

  bool IsBusy() const { return busy_; }
  void SetBusy(bool on) { busy_ = on; }
  // GetApplied/SetApplied are the layer's: set by Apply Now, read by pages during their OK.

  // A page added while the sheet is open: added to the sheet and kept for DeleteOwnedPages.
  int AddOwnedPage(std::unique_ptr<CTarnPropertyPage> page);
  int DeleteOwnedPages();
  int OwnedPageCount() const { return static_cast<int>(owned_.size()); }

  // Asked by a page whose OK refused; the sheet stays open on it.
  void RefuseClose(CTarnPropertyPage* page);
  bool HasRefusal() const { return refused_ != nullptr; }

 protected:
  void OnCreate() override;

 private:
  void OnHelp();
  // Runs the OK of the active page (which runs every other page's); false when one refused.
  bool RunPagesOk();

  std::vector<std::unique_ptr<CTarnPropertyPage>> owned_;
  std::string helpFile_;
  std::string helpKey_;
  bool busy_ = false;
  CTarnPropertyPage* refused_ = nullptr;
};

class CTarnPropertyPage : public vzk::ui::PropertyPage {
  VZK_DECLARE_DYNAMIC(CTarnPropertyPage)

 public:
  explicit CTarnPropertyPage(const vzk::ui::DialogDef& def, const std::string& caption = "");

  virtual void SetHelpPath(const std::string& file) { helpFile_ = file; }
  virtual const std::string& GetHelpPath() const { return helpFile_; }
  virtual void SetHelpKey(const std::string& key) { helpKey_ = key; }
  virtual const std::string& GetHelpKey() const { return helpKey_; }

  bool OnSetActive() override;
  bool OnKillActive() override;
  // The base part of every page's OK: the OK of every other page once, then the applied
  // flag cleared.
  void OnOK() override;
  // The sheet runs the OKs itself (one for all pages): the layer's per-page apply does
  // nothing here.
  bool OnApply() override { return true; }

 protected:
  // This page's values are refused: the sheet stays open on it.
  void RefuseOk();
  CTarnPropertySheet* TarnSheet() const;

 private:
  std::string helpFile_;
  std::string helpKey_;
};
