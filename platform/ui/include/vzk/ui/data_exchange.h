#pragma once
// Moving values between a dialog's controls and its members, with validation. A dialog's
// DoDataExchange names each control with its member; the same code loads the controls
// (saving false) and reads them back (saving true). A refused value shows the layer's
// message, focuses its control and stops the exchange: later calls of the same pass do
// nothing and UpdateData returns false.
#include <cstdint>
#include <string>

namespace vzk::ui {

class Dialog;

// The layer's refusal texts ("%d" and "%g" filled in).
inline constexpr const char* kTextNotAnInteger = "Enter a whole number.";
inline constexpr const char* kTextNotANumber = "Enter a number.";
inline constexpr const char* kTextIntegerRange = "Enter a whole number from %d to %d.";
inline constexpr const char* kTextNumberRange = "Enter a number from %g to %g.";
inline constexpr const char* kTextTooLong = "Enter at most %d characters.";

class DataExchange {
 public:
  DataExchange(Dialog* dialog, bool saving) : dialog_(dialog), saving_(saving) {}

  bool saving() const { return saving_; }
  bool failed() const { return failed_; }
  Dialog* dialog() const { return dialog_; }

  void Text(int id, std::string& value);
  // A whole number: blanks around it are allowed, anything else refuses it.
  void Int(int id, int32_t& value);
  void Double(int id, double& value);
  void Check(int id, int& value);      // 0, 1 or 2
  void Radio(int firstId, int& index);  // the group that starts at firstId; -1 none
  void ComboIndex(int id, int& index);  // -1 none
  void ComboText(int id, std::string& value);
  void ListIndex(int id, int& index);

  // Validations of the value just exchanged for that control. Loading, MaxChars also limits
  // the field's length.
  void MaxChars(int id, const std::string& value, int maxChars);
  void Range(int id, int32_t value, int32_t min, int32_t max);
  void Range(int id, double value, double min, double max);

  // Shows text as a refusal of that control's value (for a dialog's own checks).
  void Refuse(int id, const std::string& text);
  // Stops the pass without a message: the control showed its own and took the focus.
  void Fail() { failed_ = true; }

 private:
  Dialog* dialog_;
  bool saving_;
  bool failed_ = false;
};

}  // namespace vzk::ui
