#pragma once
// CBroadcast, the server selection page (template 151): the QOR the entity belongs to.
#include <string>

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

 protected:
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;

 private:
  bool filled_ = false;  // the first activation of the run is over
};

}  // namespace dbfinder
