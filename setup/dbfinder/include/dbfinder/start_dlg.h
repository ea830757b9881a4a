#pragma once
// CStartDlg: the start window (template 147). It owns the wizard state, made from the
// command line when it initialises, and runs the passes of the wizard sheet.
#include <memory>
#include <string>

#include "dbfinder/wizard_data.h"
#include "vzk/ui/dialog.h"

namespace dbfinder {

class CWizardDlg;

enum : int {
  kIddStart = 147,
  kIdcStartBitmap = 1083,
  kIdcStartText = 1143,
  kIdcFinding = 1116,
  kIdcProgress = 1131,
};

class CStartDlg : public vzk::ui::Dialog {
 public:
  explicit CStartDlg(std::string commandLine, QWidget* parent = nullptr);
  ~CStartDlg() override;
  // The wizard state (made by OnInitDialog).
  CWizardData& Data() { return *data_; }
  // The sheet of the passes (made by Start).
  CWizardDlg* Sheet() const { return sheet_.get(); }
  int Progress() const;
  // The QOR data file that the server selection page starts from (the installation's).
  std::string qorDataFile;
  void SetProgress(int position);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;      // Start
  void OnCancel() override;  // Exit
  void paintEvent(QPaintEvent* e) override;

 private:
  std::string commandLine_;
  std::unique_ptr<CWizardData> data_;
  std::unique_ptr<CWizardDlg> sheet_;
  bool threads_ = false;
};

}  // namespace dbfinder
