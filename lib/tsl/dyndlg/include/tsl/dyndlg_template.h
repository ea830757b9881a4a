#pragma once
// Dialog templates: a parameter list that describes a dialog to ask the operator for values.
//
//   DLGTITLE=caption;            DLGDESC=text[,LINES=n];   DLGTIMEOUT=seconds;   DLGBEEP;
//   DLGERR=status text;          DLGRESULT=OK|OKCANCEL|YESNO|YESNOCANCEL[,default button];
//   any other KEY=initial value[,STYLE=words]   (one input field labelled KEY)
//
// Style words (their first three letters count): PAS password, REQ required, OPT optional,
// REA read-only. A setting written inside the braces of its value (PASSWORD={,STYLE=PAS})
// counts as the further value it stands for. No widgets here: the dialog is built from what
// this reads (dyndlg_layout.h).
#include <string>
#include <vector>

namespace tdyndlg {

// Dialog results: the ids of the buttons.
inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;
inline constexpr int kResultYes = 6;
inline constexpr int kResultNo = 7;

inline constexpr size_t kTitleMax = 127;  // characters of the caption
inline constexpr int kDefaultDescLines = 6;

enum class Buttons {
  kOk,
  kOkCancel,
  kYesNo,
  kYesNoCancel,
  kCancelOnly,  // the template had no parameter at all
};

struct Field {
  std::string label;  // the key as written
  std::string value;  // the initial value, then what the operator typed
  bool styled = false;  // a STYLE value was given
  bool password = false;
  bool required = false;
  bool readOnly = false;
};

struct Template {
  bool empty = false;  // no parameter: "No Dialog Template Provided", Cancel only
  std::string title;
  bool hasDescription = false;
  std::string description;  // escapes resolved
  int descriptionLines = kDefaultDescLines;
  int timeoutSeconds = 0;  // 0: no time-out
  bool beep = false;
  bool hasStatusLine = false;
  std::string statusText;
  Buttons buttons = Buttons::kOk;
  int defaultButton = kResultOk;
  std::vector<Field> fields;
};

inline constexpr const char* kNoTemplateTitle = "No Dialog Template Provided";

// Reads a template text (NULL counts as empty). False only when memory ran out.
bool ParseTemplate(const char* text, Template* out);

// The result a time-out ends the dialog with: the default button's.
int TimeoutResult(const Template& t);

// The button ids of a button set, in the order they stand (OK, Yes, No, Cancel).
std::vector<int> ButtonIds(Buttons b);

// For each field: its label, " = ", its value and " ; ". A value that holds ";", ",", "{",
// "}" or a double quote is written between braces ("PASSWORD = {s3cret;x} ; "), so that a
// reader of parameter lists gives it back whole and it cannot add or hide fields; a value
// that braces cannot carry (CarriedInAnswer) is written empty. Every other value is written
// as it stands.
std::string AnswerText(const std::vector<Field>& fields);

// Whether an answer carries the value whole: its braces and double quotes pair up.
bool CarriedInAnswer(const std::string& value);
// Why the value of the field labelled label cannot be carried.
std::string UncarriedReason(const std::string& label);

// The field of a label, compared without regard to case, or nullptr.
const Field* FindField(const std::vector<Field>& fields, const std::string& label);

}  // namespace tdyndlg
