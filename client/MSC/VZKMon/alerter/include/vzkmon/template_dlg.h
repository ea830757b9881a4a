/*
 * Declares a dialog that edits the texts of a single template held in its public members. The
 * setters give it the edit mode, the side (input or output) and the lists of existing templates.
 * GetAccepted then reports the outcome, and the caller reads the members. The dialog changes
 * neither list, since it holds them as pointers to const.
 */
#pragma once
// The "Input Template" / "Output Template" dialog: one template's name, its source (a file
// of the alerter's template folder, or the text itself) and its delimiter. It owns no
// template: the Input / Output Templates dialog reads the texts back after OK.
#include <QLineEdit>
#include <string>

#include "vzk/ui/dialog.h"
#include "vzkmon/name_edit.h"

// A forward declaration is enough because the class holds only pointers to the list.
class CTarnAlertEventActionTemplateList;

inline constexpr int kTarnTemplateDialogId = 945;
inline constexpr int kIdcTemplateNameLabel = 9823;
inline constexpr int kIdcTemplateName = 9824;
inline constexpr int kIdcTemplateSource = 9825;
inline constexpr int kIdcTemplateFileRadio = 9826;
inline constexpr int kIdcTemplateFile = 9827;
inline constexpr int kIdcTemplateStringRadio = 9828;
inline constexpr int kIdcTemplateString = 9829;
inline constexpr int kIdcTemplateDelimiterLabel = 9830;
inline constexpr int kIdcTemplateDelimiter = 9831;
inline constexpr int kIdcTemplateHelp = 9832;

inline constexpr const char* kTextTemplateNameMissing = "A template name must be specified.";
inline constexpr const char* kTextTemplateFileMissing = "With the selected template type, a file must be specified.";
inline constexpr const char* kTextTemplateStringMissing =
    "With the selected template type, a string must be specified.";
inline constexpr const char* kTextInputTemplateExists = "An input template with this name already exists.";
inline constexpr const char* kTextOutputTemplateExists = "An output template with this name already exists.";
// The name must be a plain file name: "order.txt" fits this rule, while "sub/order.txt" and
// "..\order.txt" do not.
inline constexpr const char* kTextTemplateFileOutside =
    "A template file is named without \"/\", \"\\\" or \"..\": it lies in the alerter's template folder.";

class CTarnTemplateDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnTemplateDlg(QWidget* parent = nullptr);
  ~CTarnTemplateDlg() override;

  int SetEditMode(int editMode);
  int SetOutput(int output);
  int SetInputList(const CTarnAlertEventActionTemplateList* list);
  int SetOutputList(const CTarnAlertEventActionTemplateList* list);
  int GetAccepted() const { return accepted_; }

  std::string m_strName, m_strFile, m_strString, m_strDelimiter;
  // Selects which of m_strFile and m_strString is the template's source; a new dialog starts with
  // File.
  int m_nSource = 0;  // 0 File, 1 String

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  void OnOK() override;

 private:
  void OnSource(int choice);
  void EnableSource();

  int editMode_ = 0;
  int output_ = 0;
  // Borrowed, not owned: whoever sets a list must keep it alive for as long as the dialog may use
  // it. Null until set.
  const CTarnAlertEventActionTemplateList* inputList_ = nullptr;
  const CTarnAlertEventActionTemplateList* outputList_ = nullptr;
  int changed_ = 0;
  int accepted_ = 0;
  bool loading_ = false;
  CTarnNameEdit nameEdit_;
};
