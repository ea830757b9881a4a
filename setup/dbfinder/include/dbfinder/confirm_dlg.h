#pragma once
// CConfirmDlg: the Confirmation dialog (template 144) with the summary of the entity; its
// OK inserts (and for the first entity of its type installs the objects), alters or deletes
// the entity of the wizard state.
#include <string>

#include "dbfinder/wizard_data.h"
#include "vzk/ui/dialog.h"

namespace dbfinder {

enum : int {
  kIddConfirm = 144,
  kIdcSummary = 1079,
};

// The summary text; every line ends with "\r\n".
std::string SummaryText(const CWizardData& data);

class CConfirmDlg : public vzk::ui::Dialog {
 public:
  CConfirmDlg(CWizardData& data, QWidget* parent = nullptr);
  std::string summary;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  void OnOK() override;

 private:
  void Append(const std::string& text);
  bool Failed(int32_t rc, const char* errorText);
  CWizardData& data_;
};

}  // namespace dbfinder
