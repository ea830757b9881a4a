#pragma once
// The Change Default Server dialog: the IPv4 address and TCP port of the QOR the console
// contacts by default. Find asks the QORs answering there for their identity and fills in
// the server's name and domain; the caller reads the results after OK.
#include <string>

#include "vzk/ui/dialog.h"
#include "vzkmon/name_edit.h"

inline constexpr int kDefaultServerDialogId = 902;
inline constexpr int kIdcIPAddress = 10078;
inline constexpr int kIdcPort = 10080;
inline constexpr int kIdcFrame = 10082;
inline constexpr int kIdcServerNameLabel = 10083;
inline constexpr int kIdcFind = 10084;
inline constexpr int kIdcServerName = 10085;
inline constexpr int kIdcIPAddressLabel = 10086;
inline constexpr int kIdcDomainLabel = 10087;
inline constexpr int kIdcDomain = 10088;
inline constexpr int kIdcDefaultServerHelp = 9018;

inline constexpr const char* kTextNoServerFound =
    "FAILED to find a Varnosk server ! \n\rPlease make sure that the server information is correct";
inline constexpr long kFindTimeoutMs = 10000;

class CTarnDefaultServerDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnDefaultServerDlg(QWidget* parent = nullptr);

  void SetIPAddress(const std::string& text) { ipAddress = text; }
  void SetPort(int value) { port = value; }

  std::string serverName;  // at most 31 characters
  std::string ipAddress;   // "%d.%d.%d.%d"
  int32_t port = 0;        // 2000 to 32768
  std::string title;       // the window title when not empty
  int verified = 0;        // the address and port were found by a search
  int32_t verifiedPort = 0;
  std::string verifiedAddress;
  std::string connectString, serialNumber, domain;
  // How long Find waits for answers.
  long findTimeoutMs = kFindTimeoutMs;

  // Find (button 10084): the search with its messages.
  void OnFind();

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  void OnOK() override;

 private:
  CTarnNameEdit nameEdit_;
};
