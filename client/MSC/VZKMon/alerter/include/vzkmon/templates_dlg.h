#pragma once
// The "Input / Output Templates" dialog: the input and the output templates of one alerter,
// loaded from it each time the dialog opens. The operator inserts, edits and deletes them
// (each change shows in the lists only once the alerter made it) and chooses one input and
// one output template, which the caller reads after OK.
#include <QLineEdit>
#include <cstdint>
#include <memory>
#include <string>

#include "tmsg/session.h"
#include "vzk/ui/dialog.h"

class CTarnAlertEventActionTemplateList;
class QListWidget;

inline constexpr int kTarnTemplatesDialogId = 944;
inline constexpr int kIdcTemplatesInput = 9811;
inline constexpr int kIdcTemplatesInputName = 9812;
inline constexpr int kIdcTemplatesOutput = 9813;
inline constexpr int kIdcTemplatesOutputName = 9814;
inline constexpr int kIdcTemplatesGroup = 9815;
inline constexpr int kIdcTemplatesInputList = 9816;
inline constexpr int kIdcTemplatesOutputList = 9817;
inline constexpr int kIdcTemplatesInsert = 9818;
inline constexpr int kIdcTemplatesEdit = 9819;
inline constexpr int kIdcTemplatesDelete = 9820;
inline constexpr int kIdcTemplatesSelect = 9821;
inline constexpr int kIdcTemplatesHelp = 9822;

inline constexpr const char* kTextOutputTemplateNotFound =
    "Warning - Output template not found in list of output templates!";
inline constexpr const char* kTextInputTemplateNotFound =
    "Warning - Input template not found in list of input templates!";
inline constexpr const char* kTextTemplateEditNoSelection =
    "An item must be selected from the list, before it can be edited.";
inline constexpr const char* kTextTemplatesDialogInit = "An error occured initializing templates dialog!";

class CTarnTemplatesDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnTemplatesDlg(QWidget* parent = nullptr);
  ~CTarnTemplatesDlg() override;

  // mode 0: input and output templates; 1: input only; 2: output only. Non-zero.
  int SetContext(HTSESS session, int32_t sessionWord, int32_t timeout, const std::string& aqorName,
                 const std::string& agentName, int32_t mode);

  // 1 when every row was read; 0 after a failure shown, or without a message when the
  // reply's columns did not fit (the templates built so far are kept).
  int LoadInputTemplates();
  int LoadOutputTemplates();
  const CTarnAlertEventActionTemplateList* InputList() const { return inputList_.get(); }
  const CTarnAlertEventActionTemplateList* OutputList() const { return outputList_.get(); }
  int KindChoice() const { return kind_; }

  std::string m_InputTemplate;
  std::string m_OutputTemplate;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;

 private:
  int Load(bool output);
  // Shows the list of that side and acts on it.
  void ShowSide(bool output);
  QListWidget* Visible() const;
  CTarnAlertEventActionTemplateList* VisibleList() const;
  std::string& Chosen();
  void LabelSelect();
  void OnInput();
  void OnOutput();
  void OnInsert();
  void OnEdit();
  void OnDelete();
  void OnSelect();

  HTSESS session_ = nullptr;
  int32_t sessionWord_ = 1000;
  int32_t timeout_ = 30000;
  int32_t mode_ = 0;
  std::string aqorName_, agentName_;
  std::unique_ptr<CTarnAlertEventActionTemplateList> inputList_, outputList_;
  bool inputLoaded_ = false, outputLoaded_ = false;
  int kind_ = -1;
};
