#pragma once
// The "Parameter Defs" dialog: a new parameter of an alerter, or a new value for one. OK
// creates the parameter (and adds its item beside the item the dialog was opened from) or
// alters the value when it differs, putting the old one back when the alerter refuses.
#include <QLineEdit>
#include <cstdint>
#include <string>

#include "vzk/ui/dialog.h"
#include "vzkmon/name_edit.h"

class CTarnAlertParameterDef;
class CTarnCTreeItem;

inline constexpr int kTarnParameterDefDialogId = 916;
inline constexpr int kIdcParameterLabel = 9133;
inline constexpr int kIdcParameter = 9134;
inline constexpr int kIdcParameterValueLabel = 9135;
inline constexpr int kIdcParameterValue = 9136;

inline constexpr const char* kTextParameterNameMissing = "A parameter name must be specified";
inline constexpr const char* kTextParameterValueMissing = "A value must be specified";

class CTarnParameterDefDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnParameterDefDlg(QWidget* parent = nullptr);
  ~CTarnParameterDefDlg() override;

  int SetCommand(uint32_t command);
  uint32_t GetCommand() const { return command_; }
  int SetParameterDef(CTarnAlertParameterDef* parameter);
  // The item the dialog was opened from: a new parameter takes its session, names and tree
  // and joins its list.
  int SetOwnerItem(CTarnCTreeItem* item);

  std::string m_strParameter;
  std::string m_strValue;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  void OnOK() override;

 private:
  int modified_ = 0;
  bool loading_ = false;
  uint32_t command_ = 0;
  CTarnAlertParameterDef* parameter_ = nullptr;
  CTarnCTreeItem* owner_ = nullptr;
  CTarnNameEdit nameEdit_;
};
