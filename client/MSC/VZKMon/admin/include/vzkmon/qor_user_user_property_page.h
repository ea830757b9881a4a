#pragma once
// The "User" page (template 911) of the "User Properties" sheet, on which the logged-in user
// changes the own password: the command carries the new password alone, which the QOR takes
// from a user for his own entry.
#include <cstdint>
#include <string>

#include "vzkmon/tarn_property_sheet.h"

class CTarnCUser;
class CTarnCTreeItem;

inline constexpr int kTarnUserPageTemplate = 911;
enum : int {
  kIdcUserPageNameLabel = 9098,
  kIdcUserPageName = 9099,
  kIdcUserPagePasswordLabel = 9102,
  kIdcUserPagePassword = 9103,
  kIdcUserPageConfirmLabel = 9104,
  kIdcUserPageConfirm = 9105,
};

class CTarnQorUserUserPropertyPage : public CTarnPropertyPage {
  VZK_DECLARE_DYNAMIC(CTarnQorUserUserPropertyPage)

 public:
  CTarnQorUserUserPropertyPage();
  ~CTarnQorUserUserPropertyPage() override;

  int SetCommand(uint32_t command);
  int SetUser(CTarnCUser* user);
  int SetOwnerItem(CTarnCTreeItem* item);

  void OnOK() override;

  std::string userName;  // shown; set by the opener

 protected:
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  bool OnInitDialog() override;

 private:
  void MarkModified();

  int modified_ = 0;
  uint32_t command_ = 0;
  CTarnCUser* user_ = nullptr;
  CTarnCTreeItem* owner_ = nullptr;
  std::string newPassword_;
  std::string confirm_;
  bool settingUp_ = false;
};
