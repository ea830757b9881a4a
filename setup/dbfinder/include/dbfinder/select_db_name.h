#pragma once
// CSelectDBName, the connection name page (template 139): the discovered names in lists
// coloured by their ping results, or a typed name; for SYBASE an SQL server and an optional
// monitor ("MS") server.
#include <string>

#include "dbfinder/wizard_page.h"

class QColor;

namespace dbfinder {

enum : int {
  kIddSelectName = 139,
  kIdcSelectMode = 1122,
  kIdcEnterMode = 1123,
  kIdcNameList = 1135,
  kIdcNameEdit = 1136,
  kIdcNamePing = 1137,
  kIdcSqlList = 1062,
  kIdcSqlEdit = 1040,
  kIdcSqlPing = 1125,
  kIdcMsList = 1124,
  kIdcMsEdit = 1111,
  kIdcMsPing = 1126,
  kIdcColourNote = 1041,
  kIdcSelectBitmap = 1132,
};

class CSelectDBName : public CWizardPage {
 public:
  explicit CSelectDBName(CWizardDlg& wizard);
  std::string connectionName, sqlServer, msServer;

 protected:
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;

 private:
  void SetMode(bool select);
  bool SelectMode() const;
  void AddName(const std::string& name, const QColor& colour);
  void ListToEdit(int list, int edit);
  void OnPing(int edit);
  void PingOneName(const std::string& name);
};

}  // namespace dbfinder
