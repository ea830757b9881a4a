#pragma once
// CBroadcast, the server selection page (template 151): the QOR the entity belongs to, from
// the QORs the QOR data file lists and those that answer on the network, or by its address.
#include <optional>
#include <map>
#include <string>
#include <vector>

#include "dbfinder/qor_data_file.h"
#include "dbfinder/wizard_page.h"

namespace dbfinder {

enum : int {
  kIddBroadcast = 151,
  kIdcListMode = 1117,
  kIdcServerList = 1103,
  kIdcAddressMode = 1118,
  kIdcIpAddress = 1149,
  kIdcPort = 1108,
  kIdcBroadcastBitmap = 1134,
};

class CBroadcast : public CWizardPage {
 public:
  explicit CBroadcast(CWizardDlg& wizard);
  std::string port;
  std::string chosenName, chosenAddress;
  int freshSelection = 0;
  // The QOR data file that the list starts from.
  std::string qorDataFile = DefaultQorDataPath();
  // The list's texts after its first fill; null before.
  const std::vector<std::string>* Cache() const { return cache_ ? &*cache_ : nullptr; }
  // The login to the chosen QOR succeeded: a QOR that only answered on the network is now
  // added to the QOR data file (when it has no record of that name).
  void LoggedIn();

 protected:
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;

 private:
  void FillList();
  void SetListMode(bool list);
  void OnServerChosen();
  int AddressNext();

  std::optional<std::vector<std::string>> cache_;
  // The servers that answered the enumeration, by their list text (upper case).
  std::map<std::string, QorRecord> answered_;
  // The chosen server's answer, for the file once its login succeeded.
  std::optional<QorRecord> pending_;
};

}  // namespace dbfinder
