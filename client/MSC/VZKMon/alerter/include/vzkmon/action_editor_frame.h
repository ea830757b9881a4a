#pragma once
// The frame of every template and action editor: a tab control with the "General",
// "Delay / Repeat / Retry" and "Condition" pages, the agent-version gate, the time-window
// list, and OK, which checks the fields, formats the kind's texts through the codec (they
// must read back into the record, and fit what the alerter keeps), encodes the conditions
// and creates or alters the definition or event action on the alerter. A kind gives its
// General page (editor_kind_fields.h) and its ids (editor_kind.h).
//
// An action editor shows the action's key disabled, keeps a change flag (set only by the
// operator, never by the editor filling its controls) and saves a new action taken from a
// template and left untouched as a reference to it.
#include <QLineEdit>
#include <QScrollBar>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vzk/ui/dialog.h"
#include "vzkmon/action_editor.h"
#include "vzkmon/conds.h"
#include "vzkmon/editor_kind.h"
#include "vzkmon/editor_kind_fields.h"
#include "vzkmon/name_edit.h"
#include "vzkmon/range_edit.h"

class QListWidget;
class CTarnCTreeItem;
struct TACTEXTERNAL;

inline constexpr int kIdcCondTypesGroup = 1007;
inline constexpr int kIdcCondStandard = 1008;
inline constexpr int kIdcCondSet = 1009;
inline constexpr int kIdcCondReset = 1010;
inline constexpr int kIdcCondTimesGroup = 1011;
inline constexpr int kIdcCondNote = 1013;
inline constexpr int kIdcCondWindows = 1003;
inline constexpr int kIdcCondInsert = 1004;
inline constexpr int kIdcCondEdit = 1005;
inline constexpr int kIdcCondDelete = 1006;
inline constexpr int kIdcDisableAction = 1014;

// Offsets of the Delay / Repeat / Retry page's fields from its first id.
inline constexpr int kDelayValue = 1, kDelayUnit = 2, kRepeatValue = 5, kRepeatUnit = 6, kRepeatCount = 8,
                     kRetryValue = 11, kRetryUnit = 12, kRetryCount = 14, kRepeatOnDups = 16;

inline constexpr const char* kTextConditionTypes =
    "At least one of the condition types (Standard, Set, Reset) on the 'Condition' tab must be included.\n\n"
    "To disable the action, use the checkbox on the 'General' tab.";
inline constexpr const char* kTextConditionFormat = "Error formatting condition information!";
inline constexpr const char* kTextConditionGui = "Error decyphering conditions and initializing condition GUI!";
inline constexpr const char* kTextTabSelection = "Error during tab selection!";
inline constexpr const char* kTextTimeNotSelectedEdit = "Include / Exclude time not selected for editing!";
inline constexpr const char* kTextTimeNotSelectedDelete = "Include / Exclude time not selected for deletion!";
inline constexpr const char* kTextTimeCreate = "Error creating Include / Exclude time!";
inline constexpr const char* kTextTimeFormatted = "Error retrieving formatted Include / Exclude time!";
inline constexpr const char* kTextTimeForEdit = "Error retrieving Include / Exclude time for editing!";
inline constexpr const char* kTextTimeForDelete = "Error retrieving Include / Exclude time for deletion!";
inline constexpr const char* kTextConfirmDelete = "Confirm Delete";
inline constexpr const char* kTextTimesListMissing = "Error retrieving pointer to Include / Exclude times listbox!";

// An event action's tree line: sequence, kind and data (a password's value masked), tabbed.
std::string TarnEventActionLine(const std::string& sequence, const std::string& kind, const std::string& data);

class CTarnActionEditorFrame : public vzk::ui::Dialog, public CTarnActionEditor {
 public:
  CTarnActionEditorFrame(const CTarnEditorKind& kind, std::unique_ptr<CTarnEditorKindFields> fields);
  ~CTarnActionEditorFrame() override;

  // The opener's hand-over: the setters below and the members written directly.
  void HandOver(const CTarnActionHandOver& h) override;
  int DoModal() override { return vzk::ui::Dialog::DoModal(); }

  int SetCommand(int32_t v) { return Set(&m_nCommand, v); }
  int32_t GetCommand() const { return m_nCommand; }
  int SetType(const std::string& v) { return Set(&m_strType, v); }
  std::string GetType() const { return m_strType; }
  int SetData(const std::string& v) { return Set(&m_strData, v); }
  std::string GetData() const { return m_strData; }
  int SetFormat(const std::string& v) { return Set(&m_strFormat, v); }
  std::string GetFormat() const { return m_strFormat; }
  int SetActionDef(CTarnAlertActionDef* v) { return Set(&actionDef_, v); }
  int SetParentDef(CTarnAlertActionDef* v) { return Set(&parentDef_, v); }
  int SetEventAction(CTarnAlertEventAction* v) { return Set(&eventAction_, v); }
  int SetParentAction(CTarnAlertEventAction* v) { return Set(&parentAction_, v); }
  int SetActionType(CTarnAlertActionType* v) { return Set(&actionType_, v); }
  int SetRunWhen(int32_t v) { return Set(&m_nRunWhen, v); }
  int32_t GetRunWhen() const { return m_nRunWhen; }
  int SetInclude(const std::string& v) { return Set(&m_strInclude, v); }
  std::string GetInclude() const { return m_strInclude; }
  int SetExclude(const std::string& v) { return Set(&m_strExclude, v); }
  std::string GetExclude() const { return m_strExclude; }
  int SetUseData(int32_t v) { return Set(&m_nUseData, v); }
  int32_t GetUseData() const { return m_nUseData; }
  int SetUseTemplate(int32_t v) { return Set(&m_nUseTemplate, v); }
  int32_t GetUseTemplate() const { return m_nUseTemplate; }
  int SetTemplateName(const std::string& v) { return Set(&m_strTemplateRef, v); }
  std::string GetTemplateName() const { return m_strTemplateRef; }
  int32_t GetChanged() const { return m_nChanged; }

  const CTarnEditorKind& KindInfo() const { return kind_; }
  CTarnEditorKindFields& Fields() { return *fields_; }
  // The alerter's agent version as the gate reads it: at least 2.0.0.
  bool ConditionsAllowed() const;
  // Templates...: the controls read back, then the "Input / Output Templates" dialog of the
  // editor's alerter (both kinds of template) opened on *input and *output, which take its
  // two names on OK and go back into the controls. False when a field was refused or the
  // dialog cancelled (nothing changed then).
  bool ChooseTemplates(std::string* input, std::string* output);

  // Written by the opener.
  std::string m_strTemplateName;  // templates
  std::string m_strObjectMask, m_strEventID, m_strSequence;  // actions
  std::string m_strTimeDelay, m_strTimeDelayUnit;
  std::string m_strRepeatInterval, m_strRepeatIntervalUnit;
  int32_t m_nRepeatCount = 0;
  std::string m_strRetryInterval, m_strRetryIntervalUnit;
  int32_t m_nRetryCount = 0;
  int m_bRepeatOnDups = 0;
  int m_bDisable = 0;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  void OnOK() override;
  void OnControlNotify(int id, vzk::ui::ControlNotify code) override;

  void OnHelp();
  void OnTabSelChange();
  void OnInsertTime();
  void OnEditTime();
  void OnTimeListDblClk() { OnEditTime(); }
  void OnDeleteTime();
  void ShowGeneralPage();
  void ShowDelayPage();
  void ShowConditionPage();
  void InitConditionGui();

 private:
  template <class T>
  static int Set(T* field, const T& v) {
    *field = v;
    return 1;
  }
  bool IsAction() const { return kind_.variant == CTarnEditorVariant::kAction; }
  std::string Msg(const char* text, char point) const;
  void ShowPage(const std::vector<int>& ids);
  void SelectGeneral();
  QListWidget* Windows() const;
  void EnableEditDelete();
  // Adds a window from the time-window dialog's values; false after its message.
  bool AddWindow(int include, const std::string& sd, const std::string& st, const std::string& ed,
                 const std::string& et);
  void Filling(bool on) { filling_ += on ? 1 : -1; }
  // OK's steps after the checks: the texts, the conditions, then create or alter.
  bool MakeTexts(std::string* data, std::string* format);
  bool MakeConditions(int* runWhen, std::string* include, std::string* exclude);
  void CreateTemplate(const std::string& data, const std::string& format, int runWhen, const std::string& include,
                      const std::string& exclude);
  void AlterTemplate(const std::string& data, const std::string& format, int runWhen, const std::string& include,
                     const std::string& exclude);
  void CreateAction(bool byTemplate, const std::string& data, const std::string& format, int runWhen,
                    const std::string& include, const std::string& exclude);
  void AlterAction(const std::string& data, const std::string& format, int runWhen, const std::string& include,
                   const std::string& exclude);
  CTarnActionSettings NewSettings(const std::string& data, const std::string& format, int runWhen,
                                  const std::string& include, const std::string& exclude) const;
  CTarnCTreeItem* Parent() const;

  CTarnEditorKind kind_;
  std::unique_ptr<CTarnEditorKindFields> fields_;
  int32_t m_nCommand = 0;
  std::string m_strType, m_strData, m_strFormat;
  CTarnAlertActionDef* actionDef_ = nullptr;
  CTarnAlertActionDef* parentDef_ = nullptr;
  CTarnAlertEventAction* eventAction_ = nullptr;
  CTarnAlertEventAction* parentAction_ = nullptr;
  CTarnAlertActionType* actionType_ = nullptr;
  int32_t m_nRunWhen = 0;
  std::string m_strInclude, m_strExclude;
  int32_t m_nUseData = 0, m_nUseTemplate = 0, m_nChanged = 0;
  std::string m_strTemplateRef;
  CTarnCConds conds_;
  std::vector<std::unique_ptr<CTarnNameEdit>> nameEdits_;
  std::vector<std::unique_ptr<CTarnRangeEdit>> rangeEdits_;
  std::unique_ptr<TACTEXTERNAL> external_;
  std::vector<int> generalIds_, delayIds_, conditionIds_;
  std::vector<int> watched_;
  int filling_ = 0;
};
