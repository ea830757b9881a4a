#pragma once
// The "New Action" dialog: whether a new event action starts from an action type or from a
// template, which one, and its sequence. It lists the alerter's templates and types,
// suggests the next sequence in steps of ten, refuses one another action of the handler has
// (by value: 10 is 010), and hands back copies of the chosen template and type, which the
// caller then owns. OK with neither button chosen is a template choice: the dialog shows and
// checks the template then, and says so in m_nCreateFrom.
#include <cstdint>
#include <memory>
#include <string>

#include "tmsg/session.h"
#include "vzk/ui/dialog.h"
#include "vzkmon/alert_action_def.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/tree_item_list.h"

class QComboBox;

inline constexpr int kTarnNewActionDialogId = 923;
inline constexpr int kIdcNewActionGroup = 9257;
inline constexpr int kIdcNewActionFromTemplate = 9258;
inline constexpr int kIdcNewActionFromType = 9259;
inline constexpr int kIdcNewActionSequenceLabel = 9260;
inline constexpr int kIdcNewActionSequence = 9261;
inline constexpr int kIdcNewActionListLabel = 9262;
inline constexpr int kIdcNewActionTemplates = 9263;
inline constexpr int kIdcNewActionTypes = 9264;

inline constexpr const char* kTextNewActionSequenceMissing = "A sequence number must be specified.";
inline constexpr const char* kTextNewActionSequenceTaken = "A unique sequence number must be specified.";
inline constexpr const char* kTextNewActionTypeMissing = "A type must be specified.";
inline constexpr const char* kTextNewActionTemplateMissing = "A template must be specified.";
inline constexpr const char* kTextTemplatesNotLoaded = "Error occured loading Templates!";
inline constexpr const char* kTextTypesNotLoaded = "Error occured loading Types!";

// A sequence's value as the dialog compares them: leading blanks and a sign, then digits up
// to the first other character; 0 without digits.
int32_t TarnSequenceValue(const std::string& text);

class CTarnNewActionDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnNewActionDlg(QWidget* parent = nullptr);
  ~CTarnNewActionDlg() override;

  int SetContext(HTSESS session, intptr_t sessionTag, int32_t timeoutMs, const std::string& aqorName,
                 const std::string& agentName, CTarnCTreeItemList* siblings);
  int SetSession(HTSESS session);
  int SetSessionTag(intptr_t tag);
  int SetTimeout(int32_t ms);
  int SetAQorName(const std::string& name);
  int SetAgentName(const std::string& name);
  int SetEventActionList(CTarnCTreeItemList* siblings);

  CTarnAlertActionDef* GetTemplate() const { return template_.get(); }
  CTarnAlertActionType* GetActionType() const { return type_.get(); }
  std::unique_ptr<CTarnAlertActionDef> TakeTemplate() { return std::move(template_); }
  std::unique_ptr<CTarnAlertActionType> TakeActionType() { return std::move(type_); }

  // 1 when the list was read (templates: also with no rows).
  int LoadTemplates(QComboBox* combo);
  int LoadActionTypes(QComboBox* combo);

  int32_t m_nCreateFrom = -1;  // 0 Action Type, 1 Action Template, -1 none
  std::string m_strSequence;
  std::string m_strActionType;
  std::string m_strTemplate;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  void OnOK() override;

 private:
  void ShowList(bool types);
  std::unique_ptr<CTarnAlertActionType> CopyType(const std::string& name) const;

  HTSESS session_ = nullptr;
  intptr_t sessionTag_ = 1000;
  int32_t timeoutMs_ = 5000;
  std::string aqorName_, agentName_;
  CTarnCTreeItemList* siblings_ = nullptr;
  std::unique_ptr<CTarnCTreeItemList> templates_, types_;
  std::unique_ptr<CTarnAlertActionDef> template_;
  std::unique_ptr<CTarnAlertActionType> type_;
};
