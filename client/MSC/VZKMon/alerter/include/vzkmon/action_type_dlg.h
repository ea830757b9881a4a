#pragma once
// The "Action Types" dialog: a new action type of an alerter, or the settings of one. OK
// checks the fields in their order, then creates the type on the alerter (and adds its item
// to the list of the type it was opened from) or alters the edited type, putting its old
// values back when the alerter refuses.
#include <cstdint>
#include <string>

#include <QLineEdit>
#include <QScrollBar>

#include "vzk/ui/dialog.h"
#include "vzkmon/name_edit.h"
#include "vzkmon/range_edit.h"

class CTarnAlertActionType;

inline constexpr int kTarnActionTypeDialogId = 918;
inline constexpr int kIdcTypeNameLabel = 9141;
inline constexpr int kIdcTypeName = 9142;
inline constexpr int kIdcTypeInterfaceLabel = 9144;
inline constexpr int kIdcTypeInterface = 9146;
inline constexpr int kIdcTypeIpcLabel = 9148;
inline constexpr int kIdcTypeIpc = 9150;
inline constexpr int kIdcTypeCmdLineLabel = 9151;
inline constexpr int kIdcTypeCmdLine = 9152;
inline constexpr int kIdcTypeInPathLabel = 9153;
inline constexpr int kIdcTypeInPath = 9154;
inline constexpr int kIdcTypeOutPathLabel = 9155;
inline constexpr int kIdcTypeOutPath = 9156;
inline constexpr int kIdcTypeInTemplLabel = 9157;
inline constexpr int kIdcTypeInTempl = 9158;
inline constexpr int kIdcTypeOutTemplLabel = 9159;
inline constexpr int kIdcTypeOutTempl = 9160;
inline constexpr int kIdcTypePipeNameLabel = 9161;
inline constexpr int kIdcTypePipeName = 9162;
inline constexpr int kIdcTypeOptions = 9163;
inline constexpr int kIdcTypeMultiple = 9164;
inline constexpr int kIdcTypeMinimized = 9165;
inline constexpr int kIdcTypeTimeoutLabel = 9166;
inline constexpr int kIdcTypeTimeout = 9167;
inline constexpr int kIdcTypeSecs = 9168;

inline constexpr const char* kTextTypeNameMissing = "An action type must be specified";
inline constexpr const char* kTextInterfaceMissing = "An Interface Method must be specified";
inline constexpr const char* kTextInPathMissing = "An Input Path must be specified";
inline constexpr const char* kTextOutPathMissing = "An Output Path must be specified";
inline constexpr const char* kTextInTemplMissing = "An Input Template must be specified";
inline constexpr const char* kTextOutTemplMissing = "An Output Template must be specified";
inline constexpr const char* kTextIpcMissing = "An IPC must be specified";
inline constexpr const char* kTextPipeNameMissing = "A Named Pipe must be specified for selected IPC";

class CTarnActionTypeDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnActionTypeDlg(QWidget* parent = nullptr);
  ~CTarnActionTypeDlg() override;

  int SetCommand(uint32_t command);
  uint32_t GetCommand() const { return command_; }
  int SetActionType(CTarnAlertActionType* type);
  int SetParentType(CTarnAlertActionType* type);
  int IsModified() const { return modified_; }

  // The values; the interface and the IPC as the alerter numbers them (0 or less: none
  // chosen).
  std::string m_strName;
  int32_t m_nInterface = -1;
  std::string m_strCmdLine, m_strInPath, m_strOutPath, m_strInTempl, m_strOutTempl;
  int32_t m_nIPC = 0;
  std::string m_strPipeName;
  int32_t m_nTimeout = 0;
  int m_bMultiple = 0;
  int m_bMinimized = 0;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  void OnOK() override;

 private:
  void OnFieldChange();
  // The first check that fails, or nullptr.
  const char* FirstMissing() const;
  void CreateType();
  void AlterType();

  uint32_t command_ = 0;
  CTarnAlertActionType* type_ = nullptr;
  CTarnAlertActionType* parentType_ = nullptr;
  int modified_ = 0;
  bool loading_ = false;
  CTarnNameEdit nameEdit_;
  CTarnRangeEdit timeoutEdit_;
};
