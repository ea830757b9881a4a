#pragma once
// The "Login" prompt that a QOR's request for a login (550) opens in the middle of a resolve:
// the user it names, and the password for it.
#include <string>

#include "vzk/ui/dialog.h"

inline constexpr int kLogonPromptDialogId = 991;
inline constexpr int kIdcLogonPromptUser = 10089;
inline constexpr int kIdcLogonPromptPasswordLabel = 10088;
inline constexpr int kIdcLogonPromptPassword = 10087;

class CTarnLogonPromptDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnLogonPromptDlg(QWidget* parent = nullptr);

  std::string user;
  std::string password;

 protected:
  // The "User:" label names the user the prompt was opened with.
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
};
