#pragma once
// The window list dialog (904, "Windows"): the Names of a set of window definitions, of
// which the operator picks one; OK gives its index in the set, or no index at all.
#include <cstdint>
#include <string>

#include "vzk/ui/dialog.h"
#include "vzkmon/wnd_def_array.h"

class CTarnWindowListDlg : public vzk::ui::Dialog {
 public:
  static constexpr int kDialogId = 904;
  static constexpr int kLabel = 9023;
  static constexpr int kList = 9024;

  explicit CTarnWindowListDlg(QWidget* parent = nullptr);
  // The dialog's table.
  static vzk::ui::DialogDef Template();

  void SetClass(const std::string& cls) { class_ = cls; }
  void SetWndDefArray(const CTarnCWndDefArray* defs) { defs_ = defs; }
  // Room for the chosen indexes (one is chosen at most).
  void SetSelectionBuffer(int32_t* buffer) { buffer_ = buffer; }
  void SetSelectionCount(int n) { count_ = n; }
  int GetSelectionCount() const { return count_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  std::string class_;
  const CTarnCWndDefArray* defs_ = nullptr;
  int32_t* buffer_ = nullptr;
  int count_ = 0;
};
