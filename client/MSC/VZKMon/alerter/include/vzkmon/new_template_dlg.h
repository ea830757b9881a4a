#pragma once
// The "New Template" dialog: which action type a new action definition is of. It lists the
// alerter's types and hands back a copy of the chosen one, which the caller then owns.
#include <cstdint>
#include <memory>
#include <string>

#include "tmsg/session.h"
#include "vzk/ui/dialog.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/tree_item_list.h"

class QComboBox;

inline constexpr int kTarnNewTemplateDialogId = 928;
inline constexpr int kIdcNewTemplateTypeLabel = 9843;
inline constexpr int kIdcNewTemplateType = 9844;

inline constexpr const char* kTextNewTemplateTypeMissing = "A type must be specified.";

// Sorted as the platform's sorted combo boxes sort (ignoring case), and the first entry that
// begins with prefix (ignoring case; -1 for none).
void TarnComboAddSorted(QComboBox* combo, const std::string& text);
int TarnComboFindPrefix(const QComboBox* combo, const std::string& prefix);

class CTarnNewTemplateDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnNewTemplateDlg(QWidget* parent = nullptr);
  ~CTarnNewTemplateDlg() override;

  int SetContext(HTSESS session, intptr_t sessionTag, int32_t timeoutMs, const std::string& aqorName,
                 const std::string& agentName);
  int SetSession(HTSESS session);
  int SetSessionTag(intptr_t tag);
  int SetTimeout(int32_t ms);
  int SetAQorName(const std::string& name);
  int SetAgentName(const std::string& name);

  // The chosen type's copy, or none (not OK, or the kind not in the list).
  CTarnAlertActionType* GetActionType() const { return chosen_.get(); }
  std::unique_ptr<CTarnAlertActionType> TakeActionType() { return std::move(chosen_); }
  // 1 when the types were read whole.
  int LoadActionTypes(QComboBox* combo);

  std::string m_strKind;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  void OnOK() override;

 private:
  HTSESS session_ = nullptr;
  intptr_t sessionTag_ = 1000;
  int32_t timeoutMs_ = 5000;
  std::string aqorName_, agentName_;
  std::unique_ptr<CTarnCTreeItemList> types_;
  std::unique_ptr<CTarnAlertActionType> chosen_;
};
